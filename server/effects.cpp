// Effects: the pure rules (effects.h) and the Server members that keep the timers by slot, answer
// hasEffect, run the timers in the tick and tell the viewers (message 13).
#include "effects.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "bridge/criteria_roles_effects.h"
#include "bridge/entity_catalogue.h"
#include "rules.h"
#include "server.h"

namespace zven::server {

static_assert(EFFECT_ACTION_TICKS == TICKS_PER_SECOND, "effects act once a second of ticks");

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

//-----------------------------------------------------------------------------
// [SECTION] Server: timers by slot
//-----------------------------------------------------------------------------

namespace {

float secondsOf(std::int32_t ticks) { return static_cast<float>(ticks) / static_cast<float>(TICKS_PER_SECOND); }

effect_t effectMessage(eint_t slot, int effectSL, std::int32_t ticks) {
    effect_t m{};
    m.entitySL = slot;
    m.remainTM = secondsOf(ticks);
    m.subType = static_cast<zint_t>(effectSL);
    return m;
}

}  // namespace

session_t* Server::sessionBySlot(eint_t slot) {
    for (auto& s : sessions_)
        if (!s->closed && s->slot == slot) return s.get();
    return nullptr;
}

const session_t* Server::sessionBySlot(eint_t slot) const {
    for (const auto& s : sessions_)
        if (!s->closed && s->slot == slot) return s.get();
    return nullptr;
}

bool Server::effectViewers(eint_t slot, std::uint8_t& zone, std::int32_t& fldX, std::int32_t& fldY) {
    // Creatures first: they are many and found by slot at once; the players are few.
    if (const creature_t* c = creatureAt(slot)) {
        zone = c->zone;
        fldX = c->fldX;
        fldY = c->fldY;
        return true;
    }
    if (const session_t* s = sessionBySlot(slot)) {
        zone = s->zone;
        fldX = s->fldX;
        fldY = s->fldY;
        return true;
    }
    return false;  // no entity there, or one effects do not touch (a projectile)
}

void Server::inflictEffect(eint_t slot, int effectSL, float seconds) {
    if (slot < 0 || slot >= MAX_ENTITY || effectSL < 0 || effectSL >= MAX_EFFECT) return;
    const std::int32_t ticks = effectTicks(seconds, TICKS_PER_SECOND);
    std::uint8_t zone = 0;
    std::int32_t fldX = 0, fldY = 0;
    if (ticks == 0 || !effectViewers(slot, zone, fldX, fldY)) return;
    effect_timers& t = effects_[slot];
    // A new infliction never shortens one that runs: the longer of the two stands, and a running
    // effect keeps its rhythm of actions.
    if (ticks <= t.remaining[effectSL]) return;
    if (t.remaining[effectSL] <= 0) t.action[effectSL] = 0;
    t.remaining[effectSL] = ticks;
    sendToViewers(zone, fldX, fldY, writeEffect(effectMessage(slot, effectSL, ticks)));
}

void Server::clearEffects(eint_t slot) {
    auto found = effects_.find(slot);
    if (found == effects_.end()) return;
    const effect_timers t = found->second;
    effects_.erase(found);
    std::uint8_t zone = 0;
    std::int32_t fldX = 0, fldY = 0;
    if (!effectViewers(slot, zone, fldX, fldY)) return;  // gone already: its viewers had message 3
    for (int e = 0; e < MAX_EFFECT; ++e)
        if (t.remaining[e] > 0) sendToViewers(zone, fldX, fldY, writeEffect(effectMessage(slot, e, 0)));
}

bool Server::hasEffect(eint_t slot, int effectSL) const {
    if (slot < 0 || slot >= MAX_ENTITY || effectSL < 0 || effectSL >= MAX_EFFECT) return false;
    return effectApplies(effectSL, [&](int e) { return effectBase(slot, e); });
}

bool Server::effectBase(eint_t slot, int effectSL) const {
    auto found = effects_.find(slot);
    if (found != effects_.end() && found->second.remaining[effectSL] > 0) return true;
    // Bound effects are the players': the block near the player grants them.
    if (effect[effectSL].boundBlock == 0) return false;
    const session_t* s = sessionBySlot(slot);
    if (s == nullptr) return false;
    // The world's field cache fills on a read; the answer itself changes nothing.
    World& world = const_cast<World&>(world_);
    const std::uint8_t zone = s->zone;
    return boundBlockNear(effectSL, static_cast<std::int64_t>(std::floor(s->worldX)),
                          static_cast<std::int64_t>(std::floor(s->worldY)),
                          [&](std::int64_t x, std::int64_t y, int layer) { return world.blockAt(zone, x, y, layer); });
}

void Server::sendEffectsTo(const session_t& viewer, eint_t slot) {
    auto found = effects_.find(slot);
    if (found == effects_.end()) return;
    for (int e = 0; e < MAX_EFFECT; ++e)
        if (found->second.remaining[e] > 0)
            send(viewer, writeEffect(effectMessage(slot, e, found->second.remaining[e])));
}

void Server::stepEffects() {
    if (effects_.empty()) return;
    effectScratch_.clear();
    for (auto it = effects_.begin(); it != effects_.end();) {
        const eint_t slot = it->first;
        std::uint8_t zone = 0;
        std::int32_t fldX = 0, fldY = 0;
        if (!effectViewers(slot, zone, fldX, fldY)) {  // the entity is gone
            it = effects_.erase(it);
            continue;
        }
        const effect_step step = stepEffectTimers(it->second, [&](int e) {
            return effectDominated(e, [&](int d) { return effectBase(slot, d); });
        });
        for (int e = 0; e < MAX_EFFECT; ++e)
            if (step.ended[e]) sendToViewers(zone, fldX, fldY, writeEffect(effectMessage(slot, e, 0)));
        if (step.acted()) effectScratch_.push_back({slot, step.heal, step.decay});
        it = it->second.any() ? std::next(it) : effects_.erase(it);
    }
    // Health changes after the walk over the table: a death clears the victim's timers.
    for (const effect_action& a : effectScratch_) {
        if (creature_t* c = creatureAt(a.slot)) {
            const int full = c->type < MAX_ENTITY_TYPE ? entityType[c->type].maxHealth : 0;
            if (a.heal > 0 && c->health < full) {
                c->health = static_cast<std::uint16_t>(std::min<int>(c->health + a.heal, full));
                broadcastCreature(*c);
            }
            // Nobody dealt the blow: a creature that burns to death gives no kill to anyone.
            for (int kind = 0; kind < MAX_DAMAGE; ++kind)
                if (a.decay[kind] > 0 && hurtCreature(*c, a.decay[kind], kind, nullptr, 0.0f, 0.0f)) break;
        } else if (session_t* s = sessionBySlot(a.slot)) {
            if (a.heal > 0 && s->health < maxPlayerHealth()) {
                s->health = static_cast<std::uint16_t>(std::min(s->health + a.heal, maxPlayerHealth()));
                s->changed = s->dirty = true;
            }
            for (int kind = 0; kind < MAX_DAMAGE; ++kind)
                if (a.decay[kind] > 0 && hurtPlayer(*s, a.decay[kind], kind)) break;
        }
    }
}

}  // namespace zven::server
