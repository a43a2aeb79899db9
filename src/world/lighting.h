// Per-tile colour light over the 3 x 3 window: one light map of 384 x 384 cells, each the maximum
// of the daylight level and the square, linearly fading light of every emitting block in the
// window. No occlusion: light passes through walls.
//
// Guarding. `lightMap` points at the map readers see; it is world state under worldMutex. A full
// recompute is done into a second map outside the lock (only the network thread writes the window
// it reads) and swapped in under the lock, so a reader never sees a half-computed map and the
// main thread waits at most for the swap.
#pragma once

#include <cstdint>

#include "bridge/zven_types.h"

namespace zven {

inline constexpr int LIGHT_MAP_SIZE = 3 * FIELD_SIZE;  // 384

// One cell: light per channel (0 dark, 1 full; never above the brightest source that lit it) and
// whether the wall on the tile is opaque.
struct light_t {
    float red, green, blue;
    bool shade;
};

// Indexed [x][y] with x = lclX * 128 + blockX, y = lclY * 128 + blockY.
using lightMap_t = light_t[LIGHT_MAP_SIZE][LIGHT_MAP_SIZE];

// The map readers see. Under worldMutex.
extern light_t (*lightMap)[LIGHT_MAP_SIZE];

// Daylight every cell starts from: 1.0 by day, 0.1 by night, 0 in the cavern. Under worldMutex.
extern float sunLight;

// Computes the whole map from `sun` and the blocks of `local` (world_state.h) into `out`. Reads
// the window without the lock: call it on the network thread or where no other thread runs.
void computeLightMap(lightMap_t& out, float sun);

// Recomputes the whole map from sunLight into the spare map, then makes it the map readers see
// under worldMutex. Raises no flags. Must be called without holding worldMutex.
void fillLightMap();

// Adds the light of `lightIQ` centred on map cell (blockX, blockY), 0..383 each, to `map`: every
// cell within the light's range (Chebyshev) takes per channel the maximum of its own value and the
// colour times min((R - |dx|) / R, (R - |dy|) / R). Nothing for a range of 0 or less.
void illuminate(lightMap_t& map, const light_ctx& lightIQ, int blockX, int blockY);

// Daylight of an hour of the game day: 1.0 from hour 6 to 17, else 0.1.
float daylightLevel(int hour) noexcept;

// The day cycle on a time-of-day message: stores currentHour, sets sunLight to the hour's daylight
// in the overworld and to 0 in the cavern (the own entity's zone), recomputes the map and raises
// every fieldLightTK flag. Must be called without holding worldMutex (network thread).
void applyTimeOfDay(std::uint8_t hour);

// What one changed block of layer `layer` (0 floor, 1 wall) asks of the light map, from the new
// and the old block of that layer and the wall now on the tile.
struct light_change_t {
    bool full;  // a light source was placed or removed where it can shine: recompute the map
    int range;  // then: the larger of the two ranges, the square of lightTK flags to raise
};
light_change_t blockLightChange(zint_t newId, zint_t oldId, int layer, zint_t wallOnTile) noexcept;

// Raises both layers' lightTK on the square of cells within `range` of map cell (cx, cy), clipped
// to the map.
void raiseLightSquare(int cx, int cy, int range) noexcept;

// A wall change that needs no recompute: the cell's shade follows the new wall, and the 3 x 3 cells
// around it have their lightTK raised. Caller holds worldMutex.
void updateShade(int cx, int cy, zint_t newWall);

// The light of tile (posX, posY) of window field (lclX, lclY), alpha 1. posX and posY are clamped
// to 0..127; lclX and lclY must be 0..2. Caller holds worldMutex.
color_t getLocalLight(int lclX, int lclY, int posX, int posY);

}  // namespace zven
