// Light-map speed: a full recompute (fillLightMap) over a generated cavern window, over the same
// window at noon in the overworld, and over a dense worst case with a range-8 lamp on every fourth
// tile. The goal is at most 1.5 ms median for each on one core, Release.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bridge/block_catalogue.h"
#include "bridge/catalogue.h"
#include "bridge/texture_loader.h"
#include "world/lighting.h"
#include "world/world_state.h"
#include "worldgen/world_generator.h"

using namespace zven;

namespace {

void ignoreTexture(std::uint32_t* texture, const element_t*) { *texture = 1; }

void prepareCatalogue() {
    static bool built = false;
    if (built) return;
    setTextureLoader(ignoreTexture);
    libMain();
    built = true;
}

// The 3 x 3 window around (fldX, fldY) of `zone`, generated from a fixed seed.
void generateWindow(zint_t zone, std::int32_t fldX, std::int32_t fldY) {
    prepareCatalogue();
    initGenerator(12345);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            field_t& field = local[x][y];
            std::memset(static_cast<void*>(&field), 0, sizeof field);
            field.zone = zone;
            field.fldX = fldX + x - 1;
            field.fldY = fldY + y - 1;
            useGenerator(&field);
        }
}

int countEmitters() {
    int count = 0;
    for (int x = 0; x < LIGHT_MAP_SIZE; ++x)
        for (int y = 0; y < LIGHT_MAP_SIZE; ++y) {
            const field_t& field = local[x / FIELD_SIZE][y / FIELD_SIZE];
            const block_st& wall = block[1][field.block[x % FIELD_SIZE][y % FIELD_SIZE][1]];
            const block_st& floor = block[0][field.block[x % FIELD_SIZE][y % FIELD_SIZE][0]];
            if (wall.light.range >= 2 || (wall.transparent && floor.light.range >= 2)) ++count;
        }
    return count;
}

void runFill(benchmark::State& state, float sun) {
    sunLight = sun;
    state.counters["emitters"] = countEmitters();
    for (auto _ : state) {
        fillLightMap();
        benchmark::ClobberMemory();
    }
}

void BM_fillLightMap_cavern(benchmark::State& state) {
    generateWindow(CAVERN, 3, -2);
    runFill(state, 0.0f);
}
BENCHMARK(BM_fillLightMap_cavern)->Unit(benchmark::kMicrosecond);

void BM_fillLightMap_overworldNoon(benchmark::State& state) {
    generateWindow(OVERWORLD, 3, -2);
    runFill(state, 1.0f);
}
BENCHMARK(BM_fillLightMap_overworldNoon)->Unit(benchmark::kMicrosecond);

// A lit range-8 lamp (LIT_LIMESTONE_LAMP) on every fourth tile of the window, stone floor elsewhere.
void BM_fillLightMap_denseLamps(benchmark::State& state) {
    prepareCatalogue();
    for (int x = 0; x < LIGHT_MAP_SIZE; ++x)
        for (int y = 0; y < LIGHT_MAP_SIZE; ++y) {
            zint_t* tile = local[x / FIELD_SIZE][y / FIELD_SIZE].block[x % FIELD_SIZE][y % FIELD_SIZE];
            tile[0] = LIMESTONE_FLOOR;
            tile[1] = (x % 2 == 0 && y % 2 == 0) ? LIT_LIMESTONE_LAMP : NO_WALL;
        }
    runFill(state, 0.1f);
}
BENCHMARK(BM_fillLightMap_denseLamps)->Unit(benchmark::kMicrosecond);

}  // namespace
