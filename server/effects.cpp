// Effects: the pure rules of effects.h.
#include "effects.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "bridge/criteria_roles_effects.h"
#include "rules.h"

namespace zven::server {

//-----------------------------------------------------------------------------
// [SECTION] Pure rules
//-----------------------------------------------------------------------------

bool effect_timers::any() const noexcept {
    return std::any_of(remaining.begin(), remaining.end(), [](std::int32_t r) { return r > 0; });
}

bool effect_step::acted() const noexcept {
    return heal > 0 || std::any_of(decay.begin(), decay.end(), [](std::uint64_t d) { return d > 0; });
}

std::int32_t effectTicks(float seconds, int ticksPerSecond) noexcept {
    if (!(seconds > 0.0f) || ticksPerSecond <= 0) return 0;  // NaN lands here too
    const double capped = std::min(static_cast<double>(seconds), static_cast<double>(MAX_EFFECT_SECONDS));
    // A hair under a whole tick counts as that tick: 0.1 s is 5 ticks although 0.1f is a little more.
    return static_cast<std::int32_t>(std::ceil(capped * ticksPerSecond - 1e-4));
}

std::uint64_t absorbWithEffects(std::uint64_t decay, const defense_st& defense, int damageKind,
                                bool shattered) noexcept {
    if (!shattered) return absorbDecay(decay, defense, damageKind);
    if (damageKind >= 0 && damageKind < MAX_DAMAGE && defense[damageKind] == IMMUNE) return 0;
    return decay;
}

namespace {

// base(e), asked once per effect.
class memo_base {
public:
    explicit memo_base(const std::function<bool(int)>& base) : base_(base) {}
    bool operator()(int e) {
        if (!known_[e]) known_[e] = base_(e);
        return *known_[e];
    }

private:
    const std::function<bool(int)>& base_;
    std::array<std::optional<bool>, MAX_EFFECT> known_{};
};

bool applies(int effectSL, memo_base& base, int depth);

// Whether any effect along the chain above `effectSL` applies, looked at from `depth`.
bool dominatedAt(int effectSL, memo_base& base, int depth) {
    if (depth >= MAX_EFFECT) return false;  // a cycle in the chain: stop looking up
    zint_t d = effect[effectSL].dominator;
    for (int step = 0; step < MAX_EFFECT && d < MAX_EFFECT; ++step, d = effect[d].dominator)
        if (applies(d, base, depth + 1)) return true;
    return false;
}

bool applies(int effectSL, memo_base& base, int depth) {
    if (effectSL < 0 || effectSL >= MAX_EFFECT) return false;
    if (dominatedAt(effectSL, base, depth)) return false;
    return base(effectSL);
}

}  // namespace

bool effectApplies(int effectSL, const std::function<bool(int)>& base) {
    memo_base memo(base);
    return applies(effectSL, memo, 0);
}

bool effectDominated(int effectSL, const std::function<bool(int)>& base) {
    if (effectSL < 0 || effectSL >= MAX_EFFECT) return false;
    memo_base memo(base);
    return dominatedAt(effectSL, memo, 0);
}

bool boundBlockNear(int effectSL, std::int64_t tileX, std::int64_t tileY,
                    const std::function<zint_t(std::int64_t, std::int64_t, int)>& blockAt) {
    if (effectSL < 0 || effectSL >= MAX_EFFECT) return false;
    const effect_st& e = effect[effectSL];
    if (e.boundBlock == 0 || e.boundLayer > 1 || e.boundRange <= 0) return false;
    // The client scans 2r offsets per axis, −r … r − 1, around the tile it stands on; the same
    // square here, so the icon on the HUD and the rule agree tile for tile.
    const std::int32_t r = std::min<std::int32_t>(e.boundRange, FIELD_SIZE);
    for (std::int32_t dy = -r; dy < r; ++dy)
        for (std::int32_t dx = -r; dx < r; ++dx)
            if (blockAt(tileX + dx, tileY + dy, e.boundLayer) == e.boundBlock) return true;
    return false;
}

effect_step stepEffectTimers(effect_timers& timers, const std::function<bool(int)>& dominated) {
    effect_step out;
    for (int e = 0; e < MAX_EFFECT; ++e) {
        if (timers.remaining[e] <= 0) continue;
        --timers.remaining[e];
        if (++timers.action[e] >= EFFECT_ACTION_TICKS) {
            timers.action[e] = 0;
            if (!dominated(e)) {
                const decaying_st& d = effect[e].sub.Decaying;
                if (e == HEALING)
                    out.heal += HEALING_PER_ACTION;
                else if (d.decay > 0 && d.subType < MAX_DAMAGE)
                    out.decay[d.subType] =
                        d.decay > UINT64_MAX - out.decay[d.subType] ? UINT64_MAX : out.decay[d.subType] + d.decay;
            }
        }
        if (timers.remaining[e] == 0) {
            timers.action[e] = 0;
            out.ended[e] = true;
        }
    }
    return out;
}

}  // namespace zven::server
