// The projectiles in flight: launched by players' stars and bows and by shooting creatures, they
// fly straight at their type's speed, stop at walls (unless their type has noClip), pass through
// as many targets as they pierce and dissipate after their type's despawnTM. GAME.md
// ("Projectiles") says the same in words; the geometry of a flight is in combat.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "combat.h"
#include "game_link.h"
#include "visibility.h"

namespace zven::server {

class Projectiles : public SeenKind {
public:
    explicit Projectiles(const game_parts& parts) : parts_(parts) {}
    Projectiles(const Projectiles&) = delete;
    Projectiles& operator=(const Projectiles&) = delete;

    // Launches a projectile of `type` (a type of the projectile pool) from a world position
    // along (dirX, dirY): it gets its own slot, flies at its type's speed from this tick on, is
    // stopped by walls unless its type has noClip, passes through `pierce` entities (at least one,
    // at most MAX_PIERCE) dealing `decay` and the effect to each, and dissipates after its type's
    // despawnTM. One shot by a player (fromPlayer) hits creatures, one shot by a creature hits
    // players; the shooter itself is never hit. Viewers get it (4) and the type's shoot event
    // (22). Returns its slot, or -1 when the pool or the slots are full or the type shoots nothing.
    eint_t launch(zint_t type, std::uint8_t zone, double worldX, double worldY, float dirX, float dirY,
                  std::uint64_t decay, int pierce, int effect, float effectSeconds, eint_t shooterSlot,
                  bool fromPlayer);
    // One tick of flight for every projectile; those that ended leave the table.
    void step(double dt);

    std::size_t count() const noexcept;
    // The projectile in flight in `slot`, or null.
    const projectile_t* at(eint_t slot) const noexcept;
    // The pool's limit is its catalogue limit times this factor (poolLimit, creatures.h).
    void setPoolFactor(unsigned factor) noexcept { poolFactor_ = factor; }

    void forEachSeen(const std::function<void(const body_t&)>& visit) const override;
    message_t entityMessage(const body_t& body) const override;
    bool carriesEffects() const noexcept override { return false; }

private:
    void fly(std::size_t index, double dt);
    void strike(const projectile_t& shot, eint_t target);
    void end(projectile_t& p);

    game_parts parts_;
    std::vector<projectile_t> flying_;                   // at most the projectile pool's limit live
    std::vector<std::pair<double, eint_t>> hitScratch_;  // a shot's candidates in one tick
    unsigned poolFactor_ = 1;
};

}  // namespace zven::server
