// The effect timers of the world's entities; see effect_timers.h.
#include "effect_timers.h"

#include <algorithm>
#include <cmath>

#include "bridge/criteria_roles_effects.h"
#include "outbox.h"
#include "rules.h"
#include "world.h"

namespace zven::server {

static_assert(EFFECT_ACTION_TICKS == TICKS_PER_SECOND, "effects act once a second of ticks");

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

bool EffectTimers::placeOf(eint_t slot, place_t& at) const {
    // Creatures first: they are many and found by slot at once; the players are few.
    if (const creature_t* c = parts_.link.creatureAt(slot)) {
        at = c->place();
        return true;
    }
    if (const session_t* s = parts_.sessions.bySlot(slot)) {
        at = s->place();
        return true;
    }
    return false;  // no entity there, or one effects do not touch (a projectile)
}

void EffectTimers::inflict(eint_t slot, int effectSL, float seconds) {
    if (slot < 0 || slot >= MAX_ENTITY || effectSL < 0 || effectSL >= MAX_EFFECT) return;
    const std::int32_t ticks = effectTicks(seconds, TICKS_PER_SECOND);
    place_t at;
    if (ticks == 0 || !placeOf(slot, at)) return;
    effect_timers& t = timers_[slot];
    // A new infliction never shortens one that runs: the longer of the two stands, and a running
    // effect keeps its rhythm of actions.
    if (ticks <= t.remaining[effectSL]) return;
    if (t.remaining[effectSL] <= 0) t.action[effectSL] = 0;
    t.remaining[effectSL] = ticks;
    parts_.out.sendToViewers(at, writeEffect(effectMessage(slot, effectSL, ticks)));
}

void EffectTimers::clear(eint_t slot) {
    auto found = timers_.find(slot);
    if (found == timers_.end()) return;
    const effect_timers t = found->second;
    timers_.erase(found);
    place_t at;
    if (!placeOf(slot, at)) return;  // gone already: its viewers had message 3
    for (int e = 0; e < MAX_EFFECT; ++e)
        if (t.remaining[e] > 0) parts_.out.sendToViewers(at, writeEffect(effectMessage(slot, e, 0)));
}

bool EffectTimers::has(eint_t slot, int effectSL) const {
    if (slot < 0 || slot >= MAX_ENTITY || effectSL < 0 || effectSL >= MAX_EFFECT) return false;
    return effectApplies(effectSL, [&](int e) { return base(slot, e); });
}

bool EffectTimers::base(eint_t slot, int effectSL) const {
    auto found = timers_.find(slot);
    if (found != timers_.end() && found->second.remaining[effectSL] > 0) return true;
    // Bound effects are the players': the block near the player grants them.
    if (effect[effectSL].boundBlock == 0) return false;
    const session_t* s = parts_.sessions.bySlot(slot);
    if (s == nullptr) return false;
    // The world's field cache fills on a read; the answer itself changes nothing.
    World& world = parts_.world;
    const std::uint8_t zone = s->zone;
    return boundBlockNear(effectSL, floorTile(s->worldX), floorTile(s->worldY),
                          [&](std::int64_t x, std::int64_t y, int layer) { return world.blockAt(zone, x, y, layer); });
}

void EffectTimers::sendTo(const session_t& viewer, eint_t slot) {
    auto found = timers_.find(slot);
    if (found == timers_.end()) return;
    for (int e = 0; e < MAX_EFFECT; ++e)
        if (found->second.remaining[e] > 0)
            parts_.out.send(viewer, writeEffect(effectMessage(slot, e, found->second.remaining[e])));
}

void EffectTimers::step() {
    if (timers_.empty()) return;
    actions_.clear();
    for (auto it = timers_.begin(); it != timers_.end();) {
        const eint_t slot = it->first;
        place_t at;
        if (!placeOf(slot, at)) {  // the entity is gone
            it = timers_.erase(it);
            continue;
        }
        const effect_step step = stepEffectTimers(
            it->second, [&](int e) { return effectDominated(e, [&](int d) { return base(slot, d); }); });
        for (int e = 0; e < MAX_EFFECT; ++e)
            if (step.ended[e]) parts_.out.sendToViewers(at, writeEffect(effectMessage(slot, e, 0)));
        if (step.acted()) actions_.push_back({slot, step.heal, step.decay});
        it = it->second.any() ? std::next(it) : timers_.erase(it);
    }
    // Health changes after the walk over the table: a death clears the victim's timers.
    for (const action_t& a : actions_) {
        if (creature_t* c = parts_.link.creatureAt(a.slot)) {
            parts_.link.healCreature(*c, a.heal);
            // Nobody dealt the blow: a creature that burns to death gives no kill to anyone.
            for (int kind = 0; kind < MAX_DAMAGE; ++kind)
                if (a.decay[kind] > 0 && parts_.link.hurtCreature(*c, a.decay[kind], kind, nullptr, 0.0f, 0.0f)) break;
        } else if (session_t* s = parts_.sessions.bySlot(a.slot)) {
            if (a.heal > 0 && s->health < maxPlayerHealth()) {
                s->health = static_cast<std::uint16_t>(std::min(s->health + a.heal, maxPlayerHealth()));
                s->books.changed = s->books.dirty = true;
            }
            for (int kind = 0; kind < MAX_DAMAGE; ++kind)
                if (a.decay[kind] > 0 && parts_.link.hurtPlayer(*s, a.decay[kind], kind)) break;
        }
    }
}

}  // namespace zven::server
