// Materials shared by floors and walls of the block-art generator: planks, wooden walls, natural
// rock, bricks, square tiles and grass. Each fills a whole 8 × 8 cell (opaque) at (ox, oy) of a
// sprite; seeds give each material its own noise so neighbouring blocks do not look alike.
//
// Floors are flat (no bevel); walls get a light top-left and a dark bottom-right edge so that a
// wall reads as standing above the floor around it.
#pragma once

#include "block_canvas.h"

namespace zven::blockart {

// Three tones of one material, light to dark, and an accent (knots, grain, specks).
struct Tones {
    Rgba light, mid, dark, accent;
};

void planksFloor(Sprite& s, const Tones& t, int seed);
void woodWall(Sprite& s, const Tones& t, int seed);
void rockFloor(Sprite& s, const Tones& t, int seed);
void rockWall(Sprite& s, const Tones& t, int seed);
void brickWall(Sprite& s, const Tones& t, Rgba mortar, int seed);
void tileFloor(Sprite& s, const Tones& t, Rgba grout, int seed);
void grassFloor(Sprite& s, const Tones& t, int seed);

// Light top and left edge, dark bottom and right edge of an 8 × 8 cell at (ox, oy).
void bevel(Sprite& s, int ox, int oy, float lightGain, float darkGain);

}  // namespace zven::blockart
