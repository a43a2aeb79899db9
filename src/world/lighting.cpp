// The light map; see lighting.h.
#include "world/lighting.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "bridge/block_catalogue.h"
#include "bridge/shared_state.h"
#include "world/world_state.h"

namespace zven {

namespace {

// Two maps: the one readers see and the spare a full recompute fills.
lightMap_t mapA;
lightMap_t mapB;

}  // namespace

light_t (*lightMap)[LIGHT_MAP_SIZE] = mapA;
float sunLight = 0.0f;

void illuminate(lightMap_t& map, const light_ctx& lightIQ, int blockX, int blockY) {
    const int range = lightIQ.range;
    if (range <= 0) return;
    const float r = static_cast<float>(range);
    const int y0 = std::max(blockY - range, 0), y1 = std::min(blockY + range, LIGHT_MAP_SIZE - 1);
    const int x0 = std::max(blockX - range, 0), x1 = std::min(blockX + range, LIGHT_MAP_SIZE - 1);
    for (int y = y0; y <= y1; ++y) {
        const float fy = (r - static_cast<float>(std::abs(y - blockY))) / r;
        for (int x = x0; x <= x1; ++x) {
            const float fx = (r - static_cast<float>(std::abs(x - blockX))) / r;
            const float factor = std::min(fx, fy);
            light_t& cell = map[x][y];
            cell.red = std::max(cell.red, lightIQ.red * factor);
            cell.green = std::max(cell.green, lightIQ.green * factor);
            cell.blue = std::max(cell.blue, lightIQ.blue * factor);
        }
    }
}

void computeLightMap(lightMap_t& out, float sun) {
    for (int x = 0; x < LIGHT_MAP_SIZE; ++x)
        for (int y = 0; y < LIGHT_MAP_SIZE; ++y) out[x][y] = {sun, sun, sun, false};
    for (int y = 0; y < LIGHT_MAP_SIZE; ++y) {
        for (int x = 0; x < LIGHT_MAP_SIZE; ++x) {
            const field_t& field = local[x / FIELD_SIZE][y / FIELD_SIZE];
            const int bx = x % FIELD_SIZE, by = y % FIELD_SIZE;
            const block_st& floorB = block[0][field.block[bx][by][0]];
            const block_st& wallB = block[1][field.block[bx][by][1]];
            if (wallB.light.range >= 2)
                illuminate(out, wallB.light, x, y);
            else if (wallB.transparent && floorB.light.range >= 2)
                illuminate(out, floorB.light, x, y);
            out[x][y].shade = !wallB.transparent;
        }
    }
}

void fillLightMap() {
    // Only the network thread swaps the map, so it may read which one is in front without the lock.
    lightMap_t& spare = lightMap == mapA ? mapB : mapA;
    float sun;
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        sun = sunLight;
    }
    computeLightMap(spare, sun);
    std::lock_guard<std::mutex> lock(worldMutex);
    lightMap = spare;
}

color_t getLocalLight(int lclX, int lclY, int posX, int posY) {
    const light_t& cell = lightMap[lclX * FIELD_SIZE + std::clamp(posX, 0, FIELD_SIZE - 1)]
                                  [lclY * FIELD_SIZE + std::clamp(posY, 0, FIELD_SIZE - 1)];
    return {cell.red, cell.green, cell.blue, 1.0f};
}

}  // namespace zven
