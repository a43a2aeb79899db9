// Combat: what swords and shots do. The geometry is pure (aim, the slice's half-disc, knockback,
// a swept hit box test, the tiles a shot crosses) so the tests can take it as tables; the usage
// rules (usage_rules.h) swing the swords and the projectiles (projectiles.h) fly the shots.
// GAME.md says the same in words ("Swords", "Shots").
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "body.h"
#include "bridge/zven_types.h"

namespace zven::server {

// Tiles a knocked-back target is pushed, along the blow.
inline constexpr float KNOCKBACK_TILES = 0.5f;
// Entities one shot may pass through at most, whatever its data says; its list of the entities
// it already hit is this long.
inline constexpr int MAX_PIERCE = 16;
// A projectile type without a dissipation time of its own still ends after this many seconds.
inline constexpr float PROJECTILE_FALLBACK_SECONDS = 2.0f;
// Half the largest hit box of any entity type (the Voenix's 2 tiles) times √2, the farthest a
// target's centre can lie from the nearest point of its hit box: the margin when looking for
// targets near a point.
inline constexpr double TARGET_MARGIN = 1.5;

// The unit direction of an aim (tiles from the wielder); an aim of no length (or not finite)
// counts as aiming east, as the client draws it.
void aimDirection(float relX, float relY, float& dirX, float& dirY) noexcept;

// Whether a slice of `reach` tiles aimed along the unit direction (aimX, aimY) cuts a target
// whose centre lies (dx, dy) tiles from the wielder's centre and whose hit box is `hitBox` tiles
// wide: its centre lies within reach + hitBox/2 of the wielder, and not behind him — the
// half-disc in front of the aim, widened by half the hit box, so a target straddling the edge is cut.
bool inSlice(double dx, double dy, float hitBox, float aimX, float aimY, float reach) noexcept;

// The push of a blow on a target (dx, dy) tiles away from the blow's origin: `tiles` along the
// line from the origin to the target; along the unit direction (fallbackX, fallbackY) when the two
// coincide.
void knockback(double dx, double dy, float fallbackX, float fallbackY, float tiles, float& pushX,
               float& pushY) noexcept;

// The first fraction t of the move (mx, my) from (x0, y0), 0 ≤ t ≤ 1, at which the moving point
// lies within `half` tiles of (cx, cy) on both axes (a square hit box, as the client draws
// entities); none when the move passes by. A point that starts inside hits at t = 0.
std::optional<double> sweepHit(double x0, double y0, double mx, double my, double cx, double cy,
                               double half) noexcept;

// The fraction t at which the move (mx, my) from (x0, y0) first enters a tile for which
// blocks(tileX, tileY) holds, walking the tiles the segment crosses in order; the tile it starts
// in never stops it (a shot from a player standing in a wall leaves it). Nothing when no tile on
// the way blocks. Bounded by the tiles the segment can cross.
template <class Blocks>
std::optional<double> firstBlockingTile(double x0, double y0, double mx, double my, Blocks&& blocks) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(mx) || !std::isfinite(my)) return std::nullopt;
    std::int64_t tx = static_cast<std::int64_t>(std::floor(x0)), ty = static_cast<std::int64_t>(std::floor(y0));
    const int stepX = mx > 0 ? 1 : (mx < 0 ? -1 : 0), stepY = my > 0 ? 1 : (my < 0 ? -1 : 0);
    const double inf = HUGE_VAL;
    double nextX = stepX == 0 ? inf : ((stepX > 0 ? static_cast<double>(tx + 1) - x0 : x0 - static_cast<double>(tx)) / std::fabs(mx));
    double nextY = stepY == 0 ? inf : ((stepY > 0 ? static_cast<double>(ty + 1) - y0 : y0 - static_cast<double>(ty)) / std::fabs(my));
    const double deltaX = stepX == 0 ? inf : 1.0 / std::fabs(mx), deltaY = stepY == 0 ? inf : 1.0 / std::fabs(my);
    const int bound = static_cast<int>(std::ceil(std::fabs(mx)) + std::ceil(std::fabs(my))) + 2;
    for (int i = 0; i < bound; ++i) {
        double t;
        if (nextX <= nextY) {
            t = nextX;
            tx += stepX;
            nextX += deltaX;
        } else {
            t = nextY;
            ty += stepY;
            nextY += deltaY;
        }
        if (!(t <= 1.0)) return std::nullopt;
        if (blocks(tx, ty)) return t;
    }
    return std::nullopt;
}

// Whether a shot of artifact[roleSL][artifactSL] is paid with one of the `arrows` the player
// carries instead of its zEnergy cost: bows do, while he has any.
bool paysWithArrow(std::int32_t roleSL, std::int32_t artifactSL, std::uint8_t arrows) noexcept;

// A live projectile: an entity with its own slot that flies straight at its type's speed.
// Its body's type is a projectile type, its direction a unit vector, its speed its type's.
struct projectile_t : body_t {
    std::uint64_t decay = 0;
    int pierce = 1;            // entities it may still hit
    int effect = NO_EFFECT;    // effect_e inflicted on a hit, NO_EFFECT for none
    float effectSeconds = 0;
    eint_t shooter = -1;
    bool fromPlayer = true;    // hits creatures; else hits players
    int ticksLeft = 0;         // until it dissipates
    std::array<eint_t, MAX_PIERCE> hit{};  // entities already hit, never hit twice
    int hitCount = 0;
    bool ended = false;

    bool alreadyHit(eint_t slotSL) const noexcept;
};

}  // namespace zven::server
