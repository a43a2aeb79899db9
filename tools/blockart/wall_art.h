// The wall layer of the block-art generator, split by kind of block. Each function appends its
// blocks; wallArt() (wall_art.cpp) gathers them in identifier order.
#pragma once

#include "block_canvas.h"

namespace zven::blockart {

// Builds one wall entry; where it lies and whether it is opaque come from the block catalogue.
// Transparent walls start from a clear sprite and draw only their shape.
BlockArt wall(const char* name, bool animated, std::function<void(Sprite&, int)> draw);
// A wall that shows the image of another block's column (drawn by that block).
BlockArt sharedWall(const char* name);

void addMineralWalls(std::vector<BlockArt>& v);  // rock, bricks, lamps, ores, gems, wires, devices
void addPlantWalls(std::vector<BlockArt>& v);    // grass, bushes, trees, crops, mushrooms, flowers
void addCraftedWalls(std::vector<BlockArt>& v);  // portals, torches, fences, food, bottles, wisps

}  // namespace zven::blockart
