// The 3 x 3 window of fields around the player: which field each cell holds, which cells are
// still to be fetched, the field request in flight, the slide when the player crosses into the
// next field, and the reset of all per-connection world state. The data lives in world_state.h;
// this module holds the rules. It sends nothing: each step tells the network thread whether
// `segmentSF` must go out as a field request and whether the light map must be recomputed.
//
// Threads: every function here that changes state is called on the network thread with
// worldMutex held (resetWorldState also once on the main thread before the network thread
// exists). Redraw flags are raised after the data they announce is stored.
//
// Coordinates: field coordinates are signed 32-bit and may be anything the server sends. Window
// arithmetic (own field ± 1, a field's offset from the own field) is done in 64 bits; a window
// cell whose field would lie beyond the 32-bit range holds no field, is never requested and stays
// empty.
#pragma once

#include <cstdint>

#include "bridge/zven_types.h"

namespace zven {

// The field of window cell (lclX, lclY) around the own field (ownX, ownY): (ownX + lclX - 1,
// ownY + lclY - 1). False when that is outside the 32-bit range.
bool windowCellField(std::int32_t ownX, std::int32_t ownY, int lclX, int lclY, std::int32_t& fldX,
                     std::int32_t& fldY) noexcept;

// The window cell of field (fldX, fldY) seen from the own field: lclX = fldX - ownX + 1, likewise
// lclY. False when it lies outside the window.
bool windowCellOf(std::int32_t fldX, std::int32_t fldY, std::int32_t ownX, std::int32_t ownY, int& lclX,
                  int& lclY) noexcept;

// Labels every cell with the own zone and its field coordinates. Caller holds worldMutex.
void localPositions(zint_t zone, std::int32_t ownX, std::int32_t ownY);

// Marks every cell that can hold a field as pending and points segmentSF at the own field, column
// 0 (the request to send next). Caller holds worldMutex.
void requestWholeWindow(zint_t zone, std::int32_t ownX, std::int32_t ownY);

// Points segmentSF at column 0 of the first pending cell in scan order (x fastest) and returns
// true: the caller sends it. False when nothing is pending: the window is complete and the caller
// recomputes the light map and raises every fieldLightTK flag. Caller holds worldMutex.
bool relocateSegment(zint_t zone, std::int32_t ownX, std::int32_t ownY);

// What the own entity's update did to the window; the caller acts on it after releasing the lock.
struct window_step_t {
    bool send = false;     // send segmentSF as a field request
    bool relight = false;  // recompute the light map, then raise fieldLightTK of `lightCells`
    bool lightCells[3][3] = {};
};

// The window step of an update of the own entity, before the update is stored: `before` is the own
// zone and field as stored, (zone, fldX, fldY) those of the update. A forced reload (forceSegments,
// set by a reload message), a change of zone or a jump of more than one field requests all nine
// fields again; otherwise each of the four moves whose condition holds slides the window by one
// field, east, west, north, south in that order. Caller holds worldMutex.
window_step_t stepWindow(const segment_t& before, zint_t zone, std::int32_t fldX, std::int32_t fldY);

// How a received segment fits the request in flight.
enum segment_fit_e : int {
    SEGMENT_STORED = 0,    // stored; segmentSF now names the next column: send it
    SEGMENT_COMPLETE = 1,  // stored the last column; the field is complete: relocateSegment
    SEGMENT_MISFIT = 2,    // other zone or outside the window: nothing stored, relocateSegment
    SEGMENT_UNWANTED = 3,  // inside the window but not the field and column awaited: dropped
};

// Stores the two block columns of a segment into the window when it is exactly the field and
// column of segmentSF and that cell is pending. Caller holds worldMutex.
segment_fit_e storeSegment(const segment_t& location, const zint_t blocks[2][FIELD_SIZE][2], zint_t zone,
                           std::int32_t ownX, std::int32_t ownY);

// The cell a "generate the field" answer is for: segmentSF's field if it lies in the window and is
// pending. On true, `target` holds the zone and field to generate. Caller holds worldMutex.
bool generationTarget(zint_t zone, std::int32_t ownX, std::int32_t ownY, int& lclX, int& lclY,
                      segment_t& target);

// Copies a generated field into cell (lclX, lclY), clears its pending mark and raises both of its
// fieldBlockTK flags. Caller holds worldMutex.
void storeGeneratedField(int lclX, int lclY, const field_t& generated);

// Raises all 18 fieldLightTK flags (after a full light-map recompute).
void raiseAllFieldLight() noexcept;

// The world half of the return to the unconnected state, idempotent: the nine fields, the entity
// table, the seed mark and the generator, the stand-in own entity, the own entity's artifact and
// criterion pointer, the status, the effect order, the event slots, the fetch state. Caller holds
// worldMutex (or runs before any other thread exists).
void resetWorldState();

}  // namespace zven
