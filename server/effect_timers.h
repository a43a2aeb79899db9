// The effect timers of the entities in the world (players and creatures), by slot: starting and
// ending them, whether an effect applies (timers, bound blocks, dominance; effects.h), their
// actions once a second, and message 13 to the entity's viewers. GAME.md ("Effects") says the
// same in words.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "effects.h"
#include "game_link.h"

namespace zven::server {

class EffectTimers {
public:
    explicit EffectTimers(const game_parts& parts) : parts_(parts) {}
    EffectTimers(const EffectTimers&) = delete;
    EffectTimers& operator=(const EffectTimers&) = delete;

    // Starts effect `effect` on the entity in `slot` for `seconds` (the longer of this and what
    // still runs stands) and tells the entity's viewers (13); nothing for a slot without an
    // entity, an effect outside the table or a duration not above 0.
    void inflict(eint_t slot, int effect, float seconds);
    // Ends every effect timer of the slot; viewers of an entity still present get 13 with 0.
    void clear(eint_t slot);
    // Drops the slot's timers without a word (its entity has left and its viewers had message 3).
    void forget(eint_t slot) { timers_.erase(slot); }
    // Whether the effect is present: its timer runs or (players) its bound block is near, and no
    // effect along its dominator chain is present.
    bool has(eint_t slot, int effect) const;
    // The running timers of `slot`, to a viewer who has just come to see it.
    void sendTo(const session_t& viewer, eint_t slot);
    // One tick of every timer: timers that end go out as 13 with 0; the actions (decay, healing)
    // follow, after the walk over the table.
    void step();

private:
    struct action_t {
        eint_t slot;
        int heal;
        std::array<std::uint64_t, MAX_DAMAGE> decay;
    };

    // Where the entity in `slot` is (its viewers are those of that place); false when the slot
    // holds no entity effects touch (none, or a projectile).
    bool placeOf(eint_t slot, place_t& at) const;
    // What a timer alone or a bound block grants before dominance.
    bool base(eint_t slot, int effect) const;

    game_parts parts_;
    // Only entities with a running timer have an entry, so the table is bounded by the slots.
    std::unordered_map<eint_t, effect_timers> timers_;
    std::vector<action_t> actions_;
};

}  // namespace zven::server
