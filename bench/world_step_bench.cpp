// The per-frame world step: one frame over the 10 000 entity slots with none, 100 and every slot
// present, and with 64 pending events. Particles and sounds go to no-op outputs, so the figure is
// the step's own cost (lock, dead reckoning, timers, window test, event hand-over).
#include <benchmark/benchmark.h>

#include <cstring>
#include <mutex>

#include "bridge/criteria_roles_effects.h"
#include "bridge/shared_state.h"
#include "ui/world_step.h"
#include "world/world_state.h"

using namespace zven;

namespace {

const world_step_io quiet{
    [](zint_t, float, float, float) {}, [](const element_t*, float, float) {}, [] {}, [] {},
    [] { return 7u; },
};

// `present` entities spread over the window around an own entity in slot 0, all moving.
void fill(int present) {
    std::lock_guard<std::mutex> lock(worldMutex);
    std::memset(entityTable, 0, sizeof entityTable);
    for (int s = 0; s < present; ++s) {
        const int slot = present == MAX_ENTITY ? s : s * (MAX_ENTITY / present);
        entity_t& e = entity[slot];
        e = {};
        e.subType = s % 3 == 0 ? PLAYER : SHEEP;
        e.posX = static_cast<float>(s % 128);
        e.posY = static_cast<float>((s / 128) % 128);
        e.speed = 1.0f;
        e.dirX = 1.0f;
        e.effectTM[BURNING].remaining = 1e9f;
        entityTable[slot] = 1;
    }
    entitySelf = &entity[0];
}

void BM_worldStep(benchmark::State& state) {
    fill(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        worldStep(1e-6f, INGAME_MENU, quiet);  // a tiny step keeps every entity inside the window
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_worldStep)->Arg(1)->Arg(100)->Arg(MAX_ENTITY);

void BM_worldStepWithEvents(benchmark::State& state) {
    fill(100);
    eventType[DECAY_EVENT] = {3, 1, false, nullptr};
    for (auto _ : state) {
        state.PauseTiming();
        {
            std::lock_guard<std::mutex> lock(worldMutex);
            for (event_t& ev : event) ev = {DECAY_EVENT, 0, 0, 1.0f, 2.0f};
        }
        state.ResumeTiming();
        worldStep(1e-6f, INGAME_MENU, quiet);
    }
}
BENCHMARK(BM_worldStepWithEvents);

}  // namespace
