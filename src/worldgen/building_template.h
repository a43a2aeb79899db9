// Building templates: full-field images of floor and wall identifiers stamped onto a generated field.
//
// A template (`zbld`) is an embedded asset of 65 536 bytes: 128 × 128 × 2 little-endian uint16, in
// the order of field_t::block ([x][y][layer]). 0 keeps the generated block; EXPLICIT_AIR in the
// wall layer removes the wall; anything else replaces the block and marks the tile's `unique`
// entry for that layer with the largest 64-bit value, so a timed block (a lit lamp) never changes.
// Templates never touch `biome` and are not moved, rotated or clipped. Depends on zven_bridge.
#pragma once

#include <cstddef>

#include "bridge/element.h"
#include "bridge/zven_types.h"

namespace zven {

inline constexpr std::size_t ZBLD_SIZE = FIELD_SIZE * FIELD_SIZE * 2 * sizeof(zint_t);  // 65 536
inline constexpr std::uint64_t UNIQUE_FOREVER = 18446744073709551615ull;

// Applies `buildFL` to `fieldIQ`. A template of any other size is reported and ignored.
void insertBuilding(field_t* fieldIQ, const element_t* buildFL);

}  // namespace zven
