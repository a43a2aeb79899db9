// The costs the effect rules add to a tick:
//   BM_boundSquareOven       one bound-effect question for a player (the oven's 32 × 32 square of
//                            wall reads through the server's field cache, over four generated
//                            fields, and no oven in it: the whole square is read)
//   BM_boundSquareJunglegem  the same for the Junglegem tree's 16 × 16 square
//   BM_stepTimers/N          one tick of the timers of N entities with burning and venom running
//                            (what the tick does for every entity carrying an effect)
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bridge/catalogue.h"
#include "effects.h"
#include "support/temp_dir.h"
#include "world.h"
#include "world_store.h"

using namespace zven;
using namespace zven::server;

namespace {

struct GeneratedWorld {
    zven::test::TempDir dir;  // first, so it is removed after the store has closed
    WorldStore store;
    World world{&store};
    bool ok = false;
    GeneratedWorld() {
        libMain();
        std::string error;
        ok = dir.ok() && store.open(dir.file("world"), error) && world.start(777);
    }
};

void boundSquare(benchmark::State& state, int effectSL) {
    GeneratedWorld g;
    if (!g.ok) {
        state.SkipWithError("no world");
        return;
    }
    // A tile at the corner of four fields, so the square spans all of them.
    const std::int64_t x = 0, y = 0;
    const auto wallAt = [&](std::int64_t wx, std::int64_t wy, int layer) {
        // No bound block anywhere: the whole square is read.
        const zint_t id = g.world.blockAt(OVERWORLD, wx, wy, layer);
        return id == effect[effectSL].boundBlock ? static_cast<zint_t>(0) : id;
    };
    for (auto _ : state) benchmark::DoNotOptimize(boundBlockNear(effectSL, x, y, wallAt));
}

void BM_boundSquareOven(benchmark::State& state) { boundSquare(state, OVEN); }
void BM_boundSquareJunglegem(benchmark::State& state) { boundSquare(state, ENCHANTED_HARVEST); }

void BM_stepTimers(benchmark::State& state) {
    libMain();
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<effect_timers> timers(count);
    const auto notDominated = [](int) { return false; };
    std::uint64_t dealt = 0;
    for (auto _ : state) {
        for (effect_timers& t : timers) {
            // Keep them running: a long burning and venom on every entity.
            if (t.remaining[BURNING] <= 0) t.remaining[BURNING] = t.remaining[SCORPION_VENOM] = 30000;
            dealt += stepEffectTimers(t, notDominated).decay[BURNING_DAMAGE];
        }
    }
    benchmark::DoNotOptimize(dealt);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_boundSquareOven)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_boundSquareJunglegem)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_stepTimers)->Arg(64)->Arg(1064)->Unit(benchmark::kMicrosecond);
