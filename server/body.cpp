// Bodies: the wire record and the slot table; see body.h.
#include "body.h"

namespace zven::server {

truncated_entity_pk entityOf(const body_t& body) noexcept {
    // Value-initialised, so every field not set below starts at zero.
    truncated_entity_pk e{};
    e.active = true;
    e.slot = body.slot;
    e.zone = body.zone;
    e.fldX = body.fldX;
    e.fldY = body.fldY;
    // Position within the field, derived from the authoritative world position and the field
    // index.
    e.posX = insideField(body.worldX, body.fldX);
    e.posY = insideField(body.worldY, body.fldY);
    e.speed = body.speed;
    e.dirX = body.dirX;
    e.dirY = body.dirY;
    e.subType = body.type;
    return e;
}

eint_t EntitySlots::take() noexcept {
    // A scan from 0 returns the lowest free slot, at a cost of up to MAX_ENTITY checks.
    for (int i = 0; i < MAX_ENTITY; ++i)
        if (!used_[static_cast<std::size_t>(i)]) {
            used_[static_cast<std::size_t>(i)] = true;
            return static_cast<eint_t>(i);
        }
    return -1;
}

void EntitySlots::give(eint_t slot) noexcept {
    // An out-of-range slot, including the -1 of a failed take, is ignored. Giving back a free slot
    // changes nothing.
    if (slot >= 0 && slot < MAX_ENTITY) used_[static_cast<std::size_t>(slot)] = false;
}

}  // namespace zven::server
