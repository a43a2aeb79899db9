// The light map; see lighting.h.
#include "world/lighting.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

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

namespace {

// The window of the map a light of `range` around (blockX, blockY) reaches, clipped; worked out in
// 64 bits because a range may be any 32-bit value.
struct span_t {
    int x0, x1, y0, y1;
};
span_t reach(int blockX, int blockY, std::int64_t range) noexcept {
    auto clip = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, LIGHT_MAP_SIZE - 1)); };
    return {clip(blockX - range), clip(blockX + range), clip(blockY - range), clip(blockY + range)};
}

// One kind of light among the window's emitters: every emitter of the same range and colour.
struct light_class_t {
    light_ctx light;
    std::vector<std::uint32_t> cells;  // x * LIGHT_MAP_SIZE + y
    int x0, x1, y0, y1;                // bounding box of the emitters
};

bool sameLight(const light_ctx& a, const light_ctx& b) noexcept {
    return a.range == b.range && a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Every emitter of one class lights a cell by its Chebyshev distance alone, and the light fades
// with distance, so the brightest contribution a cell gets from the class is that of the nearest
// emitter. When emitters are dense, the distance to the nearest one is found for the whole reach
// at once (an exact two-pass chessboard distance transform) instead of drawing every square; the
// values written are the same as illuminate's, cell for cell.
void illuminateClass(lightMap_t& map, const light_class_t& kind) {
    const std::int64_t range = kind.light.range;
    const span_t box = reach(kind.x0, kind.y0, range);
    const span_t far = reach(kind.x1, kind.y1, range);
    const int x0 = box.x0, x1 = far.x1, y0 = box.y0, y1 = far.y1;
    const std::int64_t area = static_cast<std::int64_t>(x1 - x0 + 1) * (y1 - y0 + 1);
    const std::int64_t side = 2 * std::min<std::int64_t>(range, LIGHT_MAP_SIZE) + 1;
    const bool squaresAreCheaper = static_cast<std::int64_t>(kind.cells.size()) * side * side <= 4 * area;
    if (squaresAreCheaper || range > 254) {
        for (std::uint32_t cell : kind.cells)
            illuminate(map, kind.light, static_cast<int>(cell / LIGHT_MAP_SIZE), static_cast<int>(cell % LIGHT_MAP_SIZE));
        return;
    }

    // Made on first use by each thread that recomputes (in the client only the network thread).
    thread_local std::unique_ptr<std::uint8_t[][LIGHT_MAP_SIZE]> distanceMap;
    if (!distanceMap) distanceMap = std::make_unique<std::uint8_t[][LIGHT_MAP_SIZE]>(LIGHT_MAP_SIZE);
    auto distance = distanceMap.get();
    const auto cap = static_cast<std::uint8_t>(range);  // at the range the light has faded to nothing
    for (int x = x0; x <= x1; ++x) std::memset(&distance[x][y0], cap, static_cast<std::size_t>(y1 - y0 + 1));
    for (std::uint32_t cell : kind.cells) distance[cell / LIGHT_MAP_SIZE][cell % LIGHT_MAP_SIZE] = 0;
    auto relax = [](std::uint8_t& d, std::uint8_t neighbour) {
        if (neighbour + 1 < d) d = static_cast<std::uint8_t>(neighbour + 1);
    };
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y) {
            std::uint8_t& d = distance[x][y];
            if (y > y0) relax(d, distance[x][y - 1]);
            if (x > x0) {
                relax(d, distance[x - 1][y]);
                if (y > y0) relax(d, distance[x - 1][y - 1]);
                if (y < y1) relax(d, distance[x - 1][y + 1]);
            }
        }
    for (int x = x1; x >= x0; --x)
        for (int y = y1; y >= y0; --y) {
            std::uint8_t& d = distance[x][y];
            if (y < y1) relax(d, distance[x][y + 1]);
            if (x < x1) {
                relax(d, distance[x + 1][y]);
                if (y < y1) relax(d, distance[x + 1][y + 1]);
                if (y > y0) relax(d, distance[x + 1][y - 1]);
            }
        }

    // The colour at each distance, computed exactly as illuminate computes it.
    const float r = static_cast<float>(range);
    float red[256], green[256], blue[256];
    for (int d = 0; d < cap; ++d) {
        const float factor = (r - static_cast<float>(d)) / r;
        red[d] = kind.light.red * factor;
        green[d] = kind.light.green * factor;
        blue[d] = kind.light.blue * factor;
    }
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y) {
            const std::uint8_t d = distance[x][y];
            if (d >= cap) continue;
            light_t& cell = map[x][y];
            cell.red = std::max(cell.red, red[d]);
            cell.green = std::max(cell.green, green[d]);
            cell.blue = std::max(cell.blue, blue[d]);
        }
}

}  // namespace

void illuminate(lightMap_t& map, const light_ctx& lightIQ, int blockX, int blockY) {
    const int range = lightIQ.range;
    if (range <= 0) return;
    const float r = static_cast<float>(range);
    const span_t span = reach(blockX, blockY, range);
    for (int x = span.x0; x <= span.x1; ++x) {
        const float fx = (r - static_cast<float>(std::abs(x - blockX))) / r;
        for (int y = span.y0; y <= span.y1; ++y) {
            const float fy = (r - static_cast<float>(std::abs(y - blockY))) / r;
            const float factor = std::min(fx, fy);
            light_t& cell = map[x][y];
            cell.red = std::max(cell.red, lightIQ.red * factor);
            cell.green = std::max(cell.green, lightIQ.green * factor);
            cell.blue = std::max(cell.blue, lightIQ.blue * factor);
        }
    }
}

void computeLightMap(lightMap_t& out, float sun) {
    // Emitters grouped by their light; the lists keep their memory from one recompute to the next.
    thread_local std::vector<light_class_t> classes;
    for (light_class_t& kind : classes) kind.cells.clear();

    // Visited column by column (the map and the fields are stored [x][y]); the result does not
    // depend on the order, since lights combine by maximum.
    for (int x = 0; x < LIGHT_MAP_SIZE; ++x) {
        for (int y = 0; y < LIGHT_MAP_SIZE; ++y) {
            const field_t& field = local[x / FIELD_SIZE][y / FIELD_SIZE];
            const zint_t* tile = field.block[x % FIELD_SIZE][y % FIELD_SIZE];
            const block_st& floorB = block[0][tile[0]];
            const block_st& wallB = block[1][tile[1]];
            out[x][y] = {sun, sun, sun, !wallB.transparent};
            // A wall that emits outshines its floor; a floor shines only through a transparent wall.
            const light_ctx* light = nullptr;
            if (wallB.light.range >= 2)
                light = &wallB.light;
            else if (wallB.transparent && floorB.light.range >= 2)
                light = &floorB.light;
            if (light == nullptr) continue;
            auto kind = std::find_if(classes.begin(), classes.end(),
                                     [&](const light_class_t& k) { return sameLight(k.light, *light); });
            if (kind == classes.end()) kind = classes.insert(classes.end(), light_class_t{*light, {}, x, x, y, y});
            if (kind->cells.empty()) {
                kind->x0 = kind->x1 = x;
                kind->y0 = kind->y1 = y;
            }
            kind->x1 = std::max(kind->x1, x);
            kind->y0 = std::min(kind->y0, y);
            kind->y1 = std::max(kind->y1, y);
            kind->cells.push_back(static_cast<std::uint32_t>(x * LIGHT_MAP_SIZE + y));
        }
    }
    for (const light_class_t& kind : classes)
        if (!kind.cells.empty()) illuminateClass(out, kind);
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
