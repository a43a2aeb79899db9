// The body every entity of the server has — players, creatures and projectiles alike: its slot in
// the shared entity table, its type, where it is and how it moves. Each kind adds its own record
// on top (session_t, creature_t, projectile_t); what is done to a body (a step along the axes, the
// wire record of messages 4, 6 and 12, a change of field) is written here once.
#pragma once

#include <cstdint>
#include <vector>

#include "bridge/zven_types.h"
#include "geometry.h"
#include "net/wire_reader.h"

namespace zven::server {

struct body_t {
    eint_t slot = -1;
    zint_t type = NULL_ENTITY;  // entity_e: PLAYER, a creature's type or a projectile's
    std::uint8_t zone = OVERWORLD;
    std::int32_t fldX = 0, fldY = 0;
    double worldX = 0, worldY = 0;  // world tiles, the authority; the wire's pos = world − 128·fld
    float dirX = 0, dirY = 0;       // where it went last tick (0 on a blocked axis)
    float speed = 0;                // tiles a second

    place_t place() const noexcept { return place_t{zone, fldX, fldY}; }
    // After a move: puts the field right for the position. True, with the field it left in `left`,
    // when the body crossed into another field.
    bool refile(place_t& left) noexcept {
        const std::int32_t fx = fieldOfPoint(worldX), fy = fieldOfPoint(worldY);
        if (fx == fldX && fy == fldY) return false;
        left = place();
        fldX = fx;
        fldY = fy;
        return true;
    }
};

// What one step along the axes did: the heading components that moved (0 on an axis that did not)
// and the tile the body stands on after it.
struct axes_step {
    float movedX = 0, movedY = 0;
    std::int64_t tileX = 0, tileY = 0;
};

// One tick's move of `body` along (headX, headY) at `speed` tiles a second for `dt` seconds, first
// along x, then along y, so a body slides along a wall instead of sticking to it. An axis moves
// when the step stays on the tile or `mayEnter(tileX, tileY)` takes the next tile; the tile it
// stands on never stops it, so a body inside a wall (one placed on it) can always walk out. An
// axis with a heading of 0 stays.
template <class MayEnter>
axes_step stepAxes(body_t& body, float headX, float headY, float speed, double dt, MayEnter&& mayEnter) {
    axes_step step;
    step.tileX = floorTile(body.worldX);
    step.tileY = floorTile(body.worldY);
    if (headX != 0) {
        const double next = body.worldX + static_cast<double>(headX) * speed * dt;
        const std::int64_t nextTile = floorTile(next);
        if (nextTile == step.tileX || mayEnter(nextTile, step.tileY)) {
            body.worldX = next;
            step.movedX = headX;
            step.tileX = nextTile;
        }
    }
    if (headY != 0) {
        const double next = body.worldY + static_cast<double>(headY) * speed * dt;
        const std::int64_t nextTile = floorTile(next);
        if (nextTile == step.tileY || mayEnter(step.tileX, nextTile)) {
            body.worldY = next;
            step.movedY = headY;
            step.tileY = nextTile;
        }
    }
    return step;
}

// The body's part of the entity record messages 4, 6 and 12 carry: slot, type, place, position
// inside the field, speed and direction; the kinds add theirs (name, health, tendency, …).
truncated_entity_pk entityOf(const body_t& body) noexcept;

// The shared table of entity slots (0 … MAX_ENTITY − 1): one per player, creature and live
// projectile. A slot given back may be taken again at once.
class EntitySlots {
public:
    EntitySlots() : used_(MAX_ENTITY, false) {}
    // The lowest free slot, now taken; -1 when every slot is taken.
    eint_t take() noexcept;
    void give(eint_t slot) noexcept;

private:
    std::vector<bool> used_;
};

}  // namespace zven::server
