// How the parts of the game talk to each other. Each part (creatures, projectiles, effect timers,
// block timers, the usage rules) owns its own state and works with the few shared things in
// game_parts; what it needs done to state another part owns — hurting an entity, starting an
// effect, launching a shot, setting a block for a rule — it asks through GameLink, which the
// engine (server.h) answers by handing the call to the part that owns that state. No part sees
// another part's tables or the engine.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "bridge/zven_types.h"
#include "combat.h"
#include "creatures.h"
#include "session.h"

namespace zven::server {

inline constexpr int TICKS_PER_SECOND = 50;
inline constexpr std::chrono::microseconds TICK_PERIOD{1000000 / TICKS_PER_SECOND};

class World;
class Outbox;
class Visibility;
struct server_options;

class GameLink {
public:
    // Players. Deals `decay` of kind `damageKind` (damage_e) to a player; true when it killed him.
    virtual bool hurtPlayer(session_t& s, std::uint64_t decay, int damageKind) = 0;
    // Adds zEnergy (saturating); a new maximum goes out in the status.
    virtual void gainZEnergy(session_t& s, std::uint64_t amount) = 0;
    // Puts the player on the walkable tile (worldX, worldY) of `zone` (a port, a portal's other
    // side): his use ends, his viewers change, and his client reloads its window.
    virtual void placePlayer(session_t& s, zint_t zone, std::int64_t worldX, std::int64_t worldY) = 0;

    // Creatures (creature_table.h). A creature_t pointer stays valid until the end of the tick.
    virtual creature_t* creatureAt(eint_t slot) = 0;
    virtual void forCreaturesNear(std::uint8_t zone, double worldX, double worldY, double radius,
                                  const std::function<void(creature_t&)>& visit) = 0;
    virtual bool hurtCreature(creature_t& c, std::uint64_t decay, int damageKind, session_t* attacker, float pushX,
                              float pushY) = 0;
    virtual void healCreature(creature_t& c, int points) = 0;
    virtual creature_t* woollySheepAt(std::uint8_t zone, std::int64_t tileX, std::int64_t tileY) = 0;
    virtual bool shearSheep(session_t& s, std::int64_t tileX, std::int64_t tileY) = 0;

    // Effect timers (effect_timers.h).
    virtual void inflictEffect(eint_t slot, int effect, float seconds) = 0;
    virtual void clearEffects(eint_t slot) = 0;
    virtual bool hasEffect(eint_t slot, int effect) const = 0;
    virtual void sendEffectsTo(const session_t& viewer, eint_t slot) = 0;

    // Projectiles (projectiles.h): launches a projectile of `type` from a world position along
    // (dirX, dirY); the slot of the new shot, or -1 (see Projectiles::launch).
    virtual eint_t launchProjectile(zint_t type, std::uint8_t zone, double worldX, double worldY, float dirX,
                                    float dirY, std::uint64_t decay, int pierce, int effect, float effectSeconds,
                                    eint_t shooterSlot, bool fromPlayer) = 0;

    // Blocks. Sets a block for a rule and tells the viewers (block timers and power follow);
    // false when it cannot be set.
    virtual bool setRuleBlock(zint_t zone, std::int64_t worldX, std::int64_t worldY, int layer, zint_t id) = 0;
    // Starts (or, for a block without a timer, drops) the block timer of the tile.
    virtual void noteTimer(zint_t zone, std::int64_t worldX, std::int64_t worldY, int layer, zint_t id) = 0;
    // Saves have failed for so long that uses changing the world are refused (save_alarm.h).
    virtual bool changesRefused() const = 0;

protected:
    ~GameLink() = default;
};

// The shared things every part works with.
struct game_parts {
    World& world;
    SessionTable& sessions;
    EntitySlots& slots;
    Outbox& out;
    Visibility& visibility;
    GameLink& link;
    const server_options& options;
};

}  // namespace zven::server
