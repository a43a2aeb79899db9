// Block art entries placed by the block catalogue (see block_canvas.h).
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "block_canvas.h"
#include "bridge/block_catalogue.h"
#include "bridge/block_names.h"
#include "bridge/catalogue.h"
#include "bridge/texture_loader.h"

namespace zven::blockart {

namespace {

// Stores texture handle 0 for every request, so no texture is loaded.
void loadNothing(std::uint32_t* texture, const element_t*) { *texture = 0; }

// Catalogue units to whole cells, rounded to nearest: a size of 2 × blockT gives 2.
int cells(float units) { return static_cast<int>(std::lround(units / blockT)); }

}  // namespace

void buildBlockCatalogue() {
    // Installed before libMain so that building the catalogue uses the stub loader.
    setTextureLoader(loadNothing);
    libMain();
}

BlockArt catalogueBlock(int layer, const char* name, bool animated, std::function<void(Sprite&, int)> draw) {
    const int id = blockIdByName(layer, name);
    // A negative id means the name is unknown in that layer; the generator stops with status 1.
    if (id < 0) {
        std::fprintf(stderr, "zven-blockart: no %s block named %s\n", layer == 0 ? "floor" : "wall", name);
        std::exit(1);
    }
    const block_st& entry = block[layer][id];
    BlockArt art;
    art.name = name;
    art.id = id;
    // texX is converted like the sizes, giving the atlas column in cells.
    art.column = cells(entry.texX);
    art.w = cells(entry.sizeX);
    art.h = cells(entry.sizeY);
    art.opaque = !entry.transparent;
    art.animated = animated;
    art.draw = std::move(draw);
    return art;
}

}  // namespace zven::blockart
