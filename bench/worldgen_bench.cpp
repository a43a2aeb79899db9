// World generation speed: one noise evaluation (alone, and per point of a batch on each path), a
// land field, the spawn field, an ocean field, a cavern field, and the 3 × 3 window of fields a
// player's arrival fills around each.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "worldgen/noise_batch.h"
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

// One noise value per point, 4096 points per call along a row (the points of the scalar row
// above), on each path; items are points.
void noiseBatch(benchmark::State& state, noise_path_e path) {
    if (!noisePathAvailable(path)) {
        state.SkipWithError("path not available on this processor");
        return;
    }
    osn_context* ctx = nullptr;
    open_simplex_noise(SEED, &ctx);
    constexpr std::size_t n = 4096;
    std::vector<double> x(n), y(n), out(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = 0.37 + 0.731 * static_cast<double>(i);
        y[i] = -12.8 + 0.293 * static_cast<double>(i);
    }
    for (auto _ : state) {
        noise2Batch(path, ctx, x.data(), y.data(), out.data(), n);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
    open_simplex_noise_free(ctx);
}
void BM_noise2Batch_scalar(benchmark::State& state) { noiseBatch(state, noise_path_e::SCALAR); }
void BM_noise2Batch_sse2(benchmark::State& state) { noiseBatch(state, noise_path_e::SSE2); }
void BM_noise2Batch_avx2(benchmark::State& state) { noiseBatch(state, noise_path_e::AVX2); }
BENCHMARK(BM_noise2Batch_scalar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_noise2Batch_sse2)->Unit(benchmark::kMicrosecond);
void BM_noise2Batch_avx512(benchmark::State& state) { noiseBatch(state, noise_path_e::AVX512); }
BENCHMARK(BM_noise2Batch_avx2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_noise2Batch_avx512)->Unit(benchmark::kMicrosecond);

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

// The land field and the cavern window on each noise path (the rows above use the path in use).
void fieldOnPath(benchmark::State& state, noise_path_e path, zint_t zone, std::int32_t fx, std::int32_t fy, int n) {
    const noise_path_e before = noisePathInUse();
    if (!selectNoisePath(path)) {
        state.SkipWithError("path not available on this processor");
        return;
    }
    generateWindow(state, zone, fx, fy, n);
    selectNoisePath(before);
}
void BM_landFieldOnPath(benchmark::State& state) {
    fieldOnPath(state, static_cast<noise_path_e>(state.range(0)), OVERWORLD, 9, -5, 1);
}
void BM_cavernWindowOnPath(benchmark::State& state) {
    fieldOnPath(state, static_cast<noise_path_e>(state.range(0)), CAVERN, 5, 6, 3);
}
// Arguments: 0 scalar, 1 SSE2, 2 AVX2, 3 AVX-512.
BENCHMARK(BM_landFieldOnPath)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cavernWindowOnPath)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The spawn field (the spawn point is its tile (64, 64)) and the window around it, where the
// safe-space terms shape the land.
void BM_spawnField(benchmark::State& state) { generateWindow(state, OVERWORLD, -1, -1, 1); }
void BM_overworldSpawnWindow3x3(benchmark::State& state) { generateWindow(state, OVERWORLD, -2, -2, 3); }
BENCHMARK(BM_spawnField)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_overworldSpawnWindow3x3)->Unit(benchmark::kMillisecond);

// Field (6, 7) is 98 % ocean (one noise value per tile decides it); its window around (6, 7) has
// some land. The cavern field and window at the same place.
void BM_oceanField(benchmark::State& state) { generateWindow(state, OVERWORLD, 6, 7, 1); }
void BM_cavernField(benchmark::State& state) { generateWindow(state, CAVERN, 6, 7, 1); }
void BM_overworldWindow3x3(benchmark::State& state) { generateWindow(state, OVERWORLD, 5, 6, 3); }
void BM_cavernWindow3x3(benchmark::State& state) { generateWindow(state, CAVERN, 5, 6, 3); }
BENCHMARK(BM_oceanField)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cavernField)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_overworldWindow3x3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cavernWindow3x3)->Unit(benchmark::kMillisecond);

}  // namespace
