// Effects on entities: the timers of every entity by slot, dominance, the effects bound to a block
// near the player (the oven's warmth, the Junglegem tree's enchanted harvest) and the periodic
// action of a running effect (the decaying effects deal their decay, healing heals). The pure
// parts are here so the tests can take them as tables; the timers of the entities in the world
// and their step in the tick are effect_timers.h. GAME.md says the same in words.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "bridge/zven_types.h"

namespace zven::server {

// The longest an inflicted effect lasts, in seconds; a longer request is cut to it (the HUD shows
// at most 10:00 sensibly, and the catalogue's longest is 30 s).
inline constexpr float MAX_EFFECT_SECONDS = 600.0f;
// A running effect acts once for every whole second it has run (the 50th tick, the 100th, …,
// its last tick included): a decaying effect deals its `decay` of its kind, healing gives
// HEALING_PER_ACTION health points.
inline constexpr int EFFECT_ACTION_TICKS = 50;
inline constexpr int HEALING_PER_ACTION = 1;
// Mining within reach of a Junglegem tree (the enchanted harvest) gains this many times the
// block's zEnergy.
inline constexpr std::uint64_t ENCHANTED_HARVEST_FACTOR = 2;

// The timers of one entity, counted in whole ticks so a second is exactly EFFECT_ACTION_TICKS.
struct effect_timers {
    std::array<std::int32_t, MAX_EFFECT> remaining{};  // ticks left; the effect runs while above 0
    std::array<std::int32_t, MAX_EFFECT> action{};     // ticks since the effect last acted
    bool any() const noexcept;
};

// Ticks of an inflicted duration: `seconds` × ticksPerSecond rounded up, cut to
// MAX_EFFECT_SECONDS; 0 for a duration that is not above 0 or not a number.
std::int32_t effectTicks(float seconds, int ticksPerSecond) noexcept;

// Whether effect `effectSL` applies, given `base(e)`: whether effect e runs or is granted by its
// bound block, before dominance. An effect is suppressed while any effect along its dominator
// chain applies; the chain is followed to MAX_EFFECT steps and MAX_EFFECT levels deep, so a
// faulty catalogue with a cycle still answers. `base` is asked at most once per effect. False for
// an effect outside 0 … MAX_EFFECT − 1.
bool effectApplies(int effectSL, const std::function<bool(int)>& base);

// Whether an effect along the dominator chain of `effectSL` applies (see effectApplies).
bool effectDominated(int effectSL, const std::function<bool(int)>& base);

// Whether effect `effectSL`'s bound block stands in its bound layer near a player on tile
// (tileX, tileY): the square the client's HUD scans, offsets −boundRange … boundRange − 1 on each
// axis. False for an effect without a bound block. `blockAt(x, y, layer)` reads the world.
bool boundBlockNear(int effectSL, std::int64_t tileX, std::int64_t tileY,
                    const std::function<zint_t(std::int64_t, std::int64_t, int)>& blockAt);

// What is left of `decay` of kind `damageKind` after `defense` (absorbDecay), for a victim that
// is `shattered`: then the defence absorbs nothing, though an IMMUNE entry still blocks its kind.
std::uint64_t absorbWithEffects(std::uint64_t decay, const defense_st& defense, int damageKind,
                                bool shattered) noexcept;

// What one tick of an entity's timers did.
struct effect_step {
    std::array<std::uint64_t, MAX_DAMAGE> decay{};  // decay dealt, by damage kind (damage_e)
    int heal = 0;                                   // health points healed
    std::array<bool, MAX_EFFECT> ended{};           // timers that ran out in this tick
    bool acted() const noexcept;
};

// Advances every running timer by one tick. An effect that completes a whole second acts unless
// `dominated(e)`: a decaying effect (its `sub.Decaying.decay` above 0) adds that decay of its
// kind, HEALING adds HEALING_PER_ACTION. A timer that reaches 0 is ended and its action count
// starts again from 0 next time.
effect_step stepEffectTimers(effect_timers& timers, const std::function<bool(int)>& dominated);

}  // namespace zven::server
