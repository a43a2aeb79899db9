// The light map; see lighting.h.
#include "world/lighting.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "bridge/block_catalogue.h"
#include "bridge/shared_state.h"
#include "world/field_window.h"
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

float daylightLevel(int hour) noexcept {
    const double day = hour >= 6 && hour <= 17 ? 1.0 : 0.0;
    return static_cast<float>(0.9 * day + 0.1);
}

void applyTimeOfDay(std::uint8_t hour) {
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        currentHour.store(hour);
        sunLight = entitySelf->zone == OVERWORLD ? daylightLevel(hour) : 0.0f;
    }
    fillLightMap();
    raiseAllFieldLight();
}

light_change_t blockLightChange(zint_t newId, zint_t oldId, int layer, zint_t wallOnTile) noexcept {
    const int layerSL = layer == 0 ? 0 : 1;
    const int newRange = block[layerSL][newId].light.range;
    const int oldRange = block[layerSL][oldId].light.range;
    const bool source = newRange > 1 || oldRange > newRange;
    const bool canShine = layerSL == 1 || block[1][wallOnTile].transparent;
    return {source && canShine, std::max(newRange, oldRange)};
}

void raiseLightSquare(int cx, int cy, int range) noexcept {
    const std::int64_t r = std::max(range, 0);
    const int x0 = static_cast<int>(std::max<std::int64_t>(cx - r, 0));
    const int x1 = static_cast<int>(std::min<std::int64_t>(cx + r, LIGHT_MAP_SIZE - 1));
    const int y0 = static_cast<int>(std::max<std::int64_t>(cy - r, 0));
    const int y1 = static_cast<int>(std::min<std::int64_t>(cy + r, LIGHT_MAP_SIZE - 1));
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y) {
            lightTK[x][y][0].store(true);
            lightTK[x][y][1].store(true);
        }
}

void updateShade(int cx, int cy, zint_t newWall) {
    if (cx < 0 || cx >= LIGHT_MAP_SIZE || cy < 0 || cy >= LIGHT_MAP_SIZE) return;
    lightMap[cx][cy].shade = !block[1][newWall].transparent;
    raiseLightSquare(cx, cy, 1);
}

color_t getLocalLight(int lclX, int lclY, int posX, int posY) {
    const light_t& cell = lightMap[lclX * FIELD_SIZE + std::clamp(posX, 0, FIELD_SIZE - 1)]
                                  [lclY * FIELD_SIZE + std::clamp(posY, 0, FIELD_SIZE - 1)];
    return {cell.red, cell.green, cell.blue, 1.0f};
}

}  // namespace zven
