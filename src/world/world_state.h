// The client's world state apart from the entity table (bridge/shared_state.h): the own entity,
// the player's private status and criteria, the world-event slots, the effect order of the HUD,
// and the 3 x 3 window of fields around the player with its fetch state and redraw flags.
//
// Guarding. Everything here except the redraw flags is world state under worldMutex
// (bridge/shared_state.h). The network thread is the only writer of the window (`local`) and of
// its fetch state, so it may read them without the lock; it writes them under the lock, and every
// other thread reads them under it. Heavy work (generating a field, computing light) is done into
// scratch memory outside the lock and copied or swapped in under it.
//
// Redraw flags (`…TK`) are atomics: the network thread raises one after the data it announces is
// stored; the renderer takes it with an exchange to false before it reads that data under the
// lock, so a flag raised while the renderer serves it is never lost, only served again.
//
// Lifetime: per connection. resetWorldState (field_window.h), through the network layer's resetLogicData, returns all of it to the unconnected
// state.
#pragma once

#include <atomic>
#include <cstdint>

#include "bridge/element.h"
#include "bridge/zven_types.h"

namespace zven {

//-----------------------------------------------------------------------------
// Own entity, status, criteria
//-----------------------------------------------------------------------------

// Stand-in own entity used while no server has given us one; the movement and usage fields the
// input callbacks write land here when offline.
extern entity_t entityDF;

// The own entity: &entityDF until the server's reply names a slot, then &entity[slot].
extern entity_t* entitySelf;

// The player's counts per criterion (message 9); the own entity's criterion pointer points here.
extern std::uint32_t criterionSelf[MAX_CRITERION];

// The player's private status (message 23).
extern status_t statusSelf;

//-----------------------------------------------------------------------------
// World events and the HUD's effect order
//-----------------------------------------------------------------------------

inline constexpr int MAX_EVENT_SLOTS = 64;

// World events from the server (message 22); a slot is free while its subType is 0 (NO_EVENT).
// The network thread fills the first free slot; the main thread's world step turns each event
// into particles and sound and frees the slot.
extern event_t event[MAX_EVENT_SLOTS];

// Copies `incoming` into the first free slot (0 to 63) and returns true; false, and nothing stored,
// when all 64 are taken. Caller holds worldMutex, so the main thread sees a slot only complete.
bool storeEvent(const event_t& incoming) noexcept;

// The order in which the HUD shows the active effects of the own entity; NO_EFFECT marks an empty
// place. Main thread (the HUD), cleared by resetLogicData.
extern zint_t effectSequence[MAX_EFFECT];

//-----------------------------------------------------------------------------
// Sounds asked for by the network thread
//-----------------------------------------------------------------------------
// The network thread decides that a sound plays (a creature hit, a block mined, a reload that
// silences everything) but does not drive the sound engine, which sits above it; it queues the
// request here and the main thread plays the queue in order once per frame.

inline constexpr int MAX_SOUND_REQUESTS = 64;

struct sound_request_t {
    const element_t* sample;  // null: stop every playing sound
    float relX, relY;         // position relative to the player, in tiles
};

// Queues a request; false (and dropped) when the queue is full. Caller holds worldMutex.
bool queueSound(const element_t* sample, float relX, float relY) noexcept;

// Moves the queued requests, oldest first, into `out` (at most MAX_SOUND_REQUESTS) and empties the
// queue; returns how many. Caller holds worldMutex.
int takeSounds(sound_request_t* out) noexcept;

//-----------------------------------------------------------------------------
// The window of fields
//-----------------------------------------------------------------------------

// local[lclX][lclY] holds the field (player fldX + lclX - 1, player fldY + lclY - 1) of the
// player's zone; local[1][1] is the player's own field. 9 x 360 464 bytes.
extern field_t local[3][3];

// True while the window field still has to be fetched.
extern bool sendTK[3][3];

// The field request in flight: zone, field and the first column of the next wanted segment.
extern segment_t segmentSF;

// Set by message 12, consumed by the next update of the own entity (network thread only).
extern bool forceSegments;

// True once the world seed has arrived in this connection.
extern bool autSeed;

//-----------------------------------------------------------------------------
// Redraw flags for the field renderer (atomics, see the guarding note above)
//-----------------------------------------------------------------------------

// Rebuild positions and texture coordinates of the whole mesh of [lclX][lclY][layer].
extern std::atomic<bool> fieldBlockTK[3][3][2];
// Rebuild the light of the whole mesh.
extern std::atomic<bool> fieldLightTK[3][3][2];
// Rebuild the quad of one block [lclX][lclY][blockX][blockY][layer].
extern std::atomic<bool> blockTK[3][3][FIELD_SIZE][FIELD_SIZE][2];
// Rebuild the light of one tile's quad, by light-map cell [lclX * 128 + x][lclY * 128 + y][layer].
extern std::atomic<bool> lightTK[3 * FIELD_SIZE][3 * FIELD_SIZE][2];

}  // namespace zven
