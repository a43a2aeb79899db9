// The 124 wall blocks of the wall atlas, gathered in identifier order (see wall_art.h).
// NO_WALL (column 0) and EXPLICIT_AIR (column 64) stand for "no wall here": the field renderer
// draws a quad for every tile, so their cells must stay fully transparent.
#include "wall_art.h"

#include <algorithm>

namespace zven::blockart {

BlockArt wall(const char* name, bool animated, std::function<void(Sprite&, int)> draw) {
    return catalogueBlock(1, name, animated, std::move(draw));
}

BlockArt sharedWall(const char* name) {
    BlockArt b = catalogueBlock(1, name, false, [](Sprite&, int) {});
    b.shared = true;
    return b;
}

std::vector<BlockArt> wallArt() {
    std::vector<BlockArt> v;
    v.push_back(wall("NO_WALL", false, [](Sprite&, int) {}));
    v.push_back(wall("EXPLICIT_AIR", false, [](Sprite&, int) {}));
    addMineralWalls(v);
    addPlantWalls(v);
    addCraftedWalls(v);
    std::sort(v.begin(), v.end(), [](const BlockArt& a, const BlockArt& b) { return a.id < b.id; });
    return v;
}

}  // namespace zven::blockart
