// Combat: the pure geometry of combat.h.
#include "combat.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "bridge/artifact_catalogue.h"
#include "bridge/text_table.h"

namespace zven::server {

//-----------------------------------------------------------------------------
// [SECTION] Geometry
//-----------------------------------------------------------------------------

void aimDirection(float relX, float relY, float& dirX, float& dirY) noexcept {
    const double length = std::hypot(static_cast<double>(relX), static_cast<double>(relY));
    // The negated comparison also catches NaN. A zero, tiny or non-finite offset aims along +x.
    if (!(length > 1e-6) || !std::isfinite(length)) {
        dirX = 1;
        dirY = 0;
        return;
    }
    // A unit vector: rel (3, 4) gives (0.6, 0.8).
    dirX = static_cast<float>(relX / length);
    dirY = static_cast<float>(relY / length);
}

bool inSlice(double dx, double dy, float hitBox, float aimX, float aimY, float reach) noexcept {
    // A reach that is zero, negative or NaN never hits.
    if (!(reach > 0) || !std::isfinite(dx) || !std::isfinite(dy)) return false;
    // A negative hit box counts as 0.
    const double half = std::max(0.0f, hitBox) / 2.0;
    // The target's edge may reach past the weapon by half its box. Example: reach 2 with hitBox 1
    // hits up to 2.5 tiles away.
    if (std::hypot(dx, dy) > static_cast<double>(reach) + half) return false;
    // Behind the wielder is what lies more than half a hit box behind the line across the aim.
    return dx * aimX + dy * aimY >= -half;
}

void knockback(double dx, double dy, float fallbackX, float fallbackY, float tiles, float& pushX,
               float& pushY) noexcept {
    const double length = std::hypot(dx, dy);
    // Pushes away from the source along (dx, dy), scaled to `tiles`. Example: (3, 4) with tiles 2
    // gives (1.2, 1.6).
    if (length > 1e-6 && std::isfinite(length)) {
        pushX = static_cast<float>(dx / length * tiles);
        pushY = static_cast<float>(dy / length * tiles);
        return;
    }
    // Bodies on the same spot are pushed along the fallback, which is scaled but not normalised
    // here.
    pushX = fallbackX * tiles;
    pushY = fallbackY * tiles;
}

std::optional<double> sweepHit(double x0, double y0, double mx, double my, double cx, double cy,
                               double half) noexcept {
    // Times are fractions of the move, from 0 at the start to 1 at its end.
    double enter = 0, leave = 1;
    // Slab by slab: the part of the move during which the point lies within the box on that axis.
    auto slab = [&](double start, double move, double centre) {
        const double low = centre - half, high = centre + half;
        // With no movement on this axis, the point is inside for the whole move or not at all.
        if (move == 0) return start >= low && start <= high;
        double t1 = (low - start) / move, t2 = (high - start) / move;
        if (t1 > t2) std::swap(t1, t2);
        enter = std::max(enter, t1);
        leave = std::min(leave, t2);
        return enter <= leave;
    };
    // A negative or NaN half never hits, and the y slab is tested only when the x slab overlaps.
    if (!(half >= 0) || !slab(x0, mx, cx) || !slab(y0, my, cy)) return std::nullopt;
    // The fraction of the move at first contact, 0 when the point starts inside. Example: x0 0, mx
    // 10, cx 5, half 1 gives t1 0.4 and t2 0.6, so 0.4.
    return enter;
}

bool paysWithArrow(std::int32_t roleSL, std::int32_t artifactSL, std::uint8_t arrows) noexcept {
    // No arrows means no bow shot. Both indices are bounds-checked before the catalogue is read.
    if (arrows == 0 || roleSL < 0 || roleSL >= MAX_ROLE || artifactSL < 0 || artifactSL >= MAX_ROLE_ARTIFACT) return false;
    // The bow is recognised by the identity of its description pointer.
    return artifact[roleSL][artifactSL].desc == &T_Bow;
}

bool projectile_t::alreadyHit(eint_t slotSL) const noexcept {
    // Only the first hitCount entries are searched.
    return std::find(hit.begin(), hit.begin() + hitCount, slotSL) != hit.begin() + hitCount;
}

}  // namespace zven::server
