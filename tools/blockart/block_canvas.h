// Drawing primitives for the block-art generator: an RGBA sprite with its origin at the top-left
// pixel (as the image file is stored), colour helpers, a seeded hash for texture noise and a
// pixel-grid painter that reads palette letters.
//
// Depends only on the standard library. Everything is deterministic: the same code paints the same
// pixels on every run and every host (no floating-point transcendental results decide a pixel's
// palette entry except through fixed thresholds on integer hashes).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pixels/rgba.h"

namespace zven::blockart {

using pixels::hex;
using pixels::mix;
using pixels::Rgba;
using pixels::clear;
// Colour with red, green and blue scaled by f (clamped), alpha kept.
inline Rgba scale(Rgba c, float f) { return pixels::shade(c, f); }

// Hash of (x, y, seed) into 0..1, the texture-noise source of every block.
float noise01(int x, int y, int seed);

// An image in pixels, w × h, row 0 at the top: a block's sprite, an atlas frame, the sheet.
struct Sprite {
    int w = 0, h = 0;
    std::vector<Rgba> px;

    Sprite(int width, int height, Rgba background = clear)
        : w(width), h(height), px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background) {}
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
    }
    Rgba get(int x, int y) const { return inside(x, y) ? px[index(x, y)] : clear; }
    // Writes one pixel; outside the sprite nothing happens.
    void set(int x, int y, Rgba c) {
        if (inside(x, y)) px[index(x, y)] = c;
    }
    // Writes one pixel only where something is already drawn (details on a silhouette).
    void over(int x, int y, Rgba c) {
        if (get(x, y).a != 0) set(x, y, c);
    }
    void fill(Rgba c) { px.assign(px.size(), c); }
    void rect(int x, int y, int rw, int rh, Rgba c) {
        for (int j = y; j < y + rh; ++j)
            for (int i = x; i < x + rw; ++i) set(i, j, c);
    }
};

// Palette of a pixel grid: letter → colour. '.' and ' ' are always transparent (left untouched).
struct Palette {
    std::vector<std::pair<char, Rgba>> entries;
    Palette(std::initializer_list<std::pair<char, Rgba>> list) : entries(list) {}
    // Unknown letters are a mistake in a grid; they abort the generator with a message.
    Rgba at(char letter) const;
};

// Paints a grid of palette letters (first string = top row) with its top-left pixel at (ox, oy).
void paint(Sprite& s, int ox, int oy, std::initializer_list<std::string_view> rows, const Palette& pal);

// Fills a rectangle with a three-tone speckle: each pixel takes `dark` with probability pDark,
// `light` with probability pLight, otherwise `base`; decided by noise01(x, y, seed).
void speckle(Sprite& s, int x, int y, int w, int h, Rgba base, Rgba dark, Rgba light, float pDark,
             float pLight, int seed);

// One block's art: where it lies in its layer's atlas and how it is drawn.
struct BlockArt {
    std::string name;  // the block's enumerator name, shown on the contact sheet
    int id = 0;        // identifier in its layer
    int column = 0;    // atlas column (8-pixel cells from the left)
    int w = 1, h = 1;  // size in cells
    bool opaque = true;     // fills every pixel of its cells
    bool animated = false;  // differs between the four frames
    std::function<void(Sprite&, int frame)> draw;  // draws frame 0..3 into a (8w × 8h) sprite
    bool shared = false;    // uses the image of another block (drawn by that one)
};

// A block's art entry with its identifier, atlas column, size and opacity taken from the block
// catalogue (which must be built first: buildBlockCatalogue), so the atlas and the game can never
// disagree about where a block lies. An unknown name ends the program.
BlockArt catalogueBlock(int layer, const char* name, bool animated, std::function<void(Sprite&, int)> draw);

// Builds the block catalogue with libMain and a texture loader that loads nothing.
void buildBlockCatalogue();

std::vector<BlockArt> floorArt();
std::vector<BlockArt> wallArt();

}  // namespace zven::blockart
