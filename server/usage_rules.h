// The usage rules: what players do with their artifacts and to the world, applied to sessions. A
// held usage (message 10) starts a use on the aimed tile that runs in the tick and ends in mining,
// placing, an interaction, a sword's slice, a shot, a lootbox opened or a wire turned; the
// artifact choice (message 8), the return to the port (message 16) and the player's own timers
// (role change, boost, return); damage, death and zEnergy; traps stepped onto; blocks set by a rule
// with the power of batteries along wires. The pure rules are in rules.h, combat.h and
// block_behaviour.h; GAME.md says the same in words.
#pragma once

#include <cstdint>

#include "bridge/zven_types.h"
#include "combat.h"
#include "game_link.h"
#include "rules.h"

namespace zven::server {

class UsageRules {
public:
    explicit UsageRules(const game_parts& parts) : parts_(parts) {}
    UsageRules(const UsageRules&) = delete;
    UsageRules& operator=(const UsageRules&) = delete;

    // Message 10: the held usage and the aim are stored; a press starts a use at once.
    void usageMessage(session_t& s, const usage_t& usage);
    // Message 8: granted or refused by the unlock rule; 23 and 4 to the player after either.
    void chooseArtifact(session_t& s, std::int32_t roleSL, std::int32_t artifactSL);
    // Message 16: within the port's radius the return's countdown starts.
    void returnToPort(session_t& s);
    // One tick of the player's use and of his timers (role change, boost, return to the port).
    void step(session_t& s, float dt);
    // Ends the use in progress without its effect.
    void cancelUsage(session_t& s);

    // Deals `decay` of kind `damageKind` (damage_e) to a player: the wielded artifact's defence
    // absorbs its share, whole health points go (decay short of a point is carried), and the drop
    // reaches everyone who sees him in this tick. At 0 health he dies: half the zEnergy is lost
    // (zEnergyMax stays), the running use and return end, health is full again and he wakes at his
    // port; everyone reads "NAME died". True when this blow killed him.
    bool hurtPlayer(session_t& s, std::uint64_t decay, int damageKind);
    // Adds zEnergy (saturating); a new maximum goes out in the status.
    void gainZEnergy(session_t& s, std::uint64_t amount);
    // The player stepped onto the tile: a trap there hurts him (and may inflict its effect).
    void stepOnto(session_t& s, std::int64_t tileX, std::int64_t tileY);
    // Sets a block for a rule and tells the viewers; starts or drops the tile's block timer, and a
    // wall set looks at the power along wires again.
    bool setRuleBlock(zint_t zone, std::int64_t worldX, std::int64_t worldY, int layer, zint_t id);

private:
    void stepUsage(session_t& s, float dt);
    bool beginUsage(session_t& s);
    // Saves have failed for long (save_alarm.h): a use of this kind changes the world and is refused.
    bool refusedNow(usage_kind_e kind) const;
    void completeUsage(session_t& s);
    void stepTimers(session_t& s, float dt);
    void interact(session_t& s, std::int64_t tileX, std::int64_t tileY);
    bool portIsAt(const session_t& s, zint_t wall, std::int64_t tileX, std::int64_t tileY) const;
    // The player stands within his port's radius (a return may start and goes on).
    bool withinPortRadius(const session_t& s) const;
    // Moves the player to his port tile (or the nearest walkable tile within PORT_LANDING_RADIUS).
    // False, with the player left where he is, when there is no room there.
    bool moveToPort(session_t& s);
    void diePlayer(session_t& s);
    // The end of a sword's or a shooter's use.
    void fight(session_t& s, usage_kind_e kind, const usage_st& u);
    void slice(session_t& s, const sliceEntity_st& blade, float aimX, float aimY);
    void openLootbox(session_t& s, std::int64_t tileX, std::int64_t tileY);
    // The power a battery carries along wires after a wall changed at (x, y).
    void powerAround(zint_t zone, std::int64_t x, std::int64_t y, zint_t placed);

    game_parts parts_;
};

}  // namespace zven::server
