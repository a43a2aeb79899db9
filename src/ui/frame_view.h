// A consistent copy of the world state one game-view frame draws from: the own entity, the private
// status, the criteria counters, which effects apply, and the tile under the inspection cursor.
// Taken once per frame under worldMutex (takeFrameView, game_frame.h), so the HUD, the inspection
// overlay and the artifact screens never read the world while the network thread writes it.
#pragma once

#include <cstdint>

#include "bridge/zven_types.h"

namespace zven {

struct frame_view_t {
    entity_t self;                             // copy of the own entity
    status_t status;                           // private status and stray count
    std::uint32_t criteria[MAX_CRITERION];     // the player's criterion counters
    bool effectActive[MAX_EFFECT];             // hasEffect of each effect at the time of the copy
    zint_t effectOrder[MAX_EFFECT];            // the HUD's icon order (effectSequence)
    // The tile under the inspection cursor (cx, cy): its floor and wall identifiers, valid when
    // the tile lies inside the field window.
    double inspectX, inspectY;
    bool tileValid;
    zint_t tile[2];
};

}  // namespace zven
