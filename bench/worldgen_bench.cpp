// World generation speed: one noise evaluation, one overworld field, one cavern field, and the
// 3 × 3 window of fields a player's arrival fills (both zones).
#include <benchmark/benchmark.h>

#include <memory>

#include "worldgen/open_simplex_noise.h"
#include "worldgen/world_generator.h"

using namespace zven;

namespace {

constexpr std::int32_t SEED = 12345;

void BM_noise2(benchmark::State& state) {
    osn_context* ctx = nullptr;
    open_simplex_noise(SEED, &ctx);
    double x = 0.37, y = -12.8, sum = 0;
    for (auto _ : state) {
        sum += open_simplex_noise2(ctx, x, y);
        x += 0.731;
        y += 0.293;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
    open_simplex_noise_free(ctx);
}
BENCHMARK(BM_noise2);

// Fields (fx, fy) .. (fx + n - 1, fy + n - 1) of one zone, generated once per iteration.
void generateWindow(benchmark::State& state, zint_t zone, std::int32_t fx, std::int32_t fy, int n) {
    initGenerator(SEED);
    auto field = std::make_unique<field_t>();
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                field->zone = zone;
                field->fldX = fx + i;
                field->fldY = fy + j;
                useGenerator(field.get());
                benchmark::ClobberMemory();
            }
    }
    state.SetItemsProcessed(state.iterations() * n * n);
    stopGenerator();
}

// Field (6, 7) of seed 12345 is almost all ocean; (9, -5) has no ocean and four biomes, so it
// measures the land rules, where nearly all the time goes to noise.
void BM_landField(benchmark::State& state) { generateWindow(state, OVERWORLD, 9, -5, 1); }
void BM_landWindow3x3(benchmark::State& state) { generateWindow(state, OVERWORLD, 8, -6, 3); }
BENCHMARK(BM_landField)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_landWindow3x3)->Unit(benchmark::kMillisecond);

// A mostly ocean field near the spawn, and fields far from it.
void BM_overworldField(benchmark::State& state) { generateWindow(state, OVERWORLD, 6, 7, 1); }
void BM_cavernField(benchmark::State& state) { generateWindow(state, CAVERN, 6, 7, 1); }
void BM_overworldWindow3x3(benchmark::State& state) { generateWindow(state, OVERWORLD, 5, 6, 3); }
void BM_cavernWindow3x3(benchmark::State& state) { generateWindow(state, CAVERN, 5, 6, 3); }
void BM_overworldSpawnWindow3x3(benchmark::State& state) { generateWindow(state, OVERWORLD, -2, -2, 3); }
BENCHMARK(BM_overworldField)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cavernField)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_overworldWindow3x3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cavernWindow3x3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_overworldSpawnWindow3x3)->Unit(benchmark::kMillisecond);

}  // namespace
