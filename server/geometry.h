// Where things are in the server's world: world tiles (double positions, 128 per field), fields
// and the 3 × 3 window of fields a player sees around his own. Every part of the server measures
// with these, so a rule of place is written once. Pure, header only.
#pragma once

#include <cmath>
#include <cstdint>

#include "bridge/zven_types.h"

namespace zven::server {

// A field of a zone: where a body is, or the centre of a player's window.
struct place_t {
    std::uint8_t zone = OVERWORLD;
    std::int32_t fldX = 0, fldY = 0;
    bool operator==(const place_t&) const = default;
};

// Whether the window around `window` (its 3 × 3 fields) holds `place`.
inline bool windowHolds(const place_t& window, const place_t& place) noexcept {
    return window.zone == place.zone && std::abs(static_cast<std::int64_t>(place.fldX) - window.fldX) <= 1 &&
           std::abs(static_cast<std::int64_t>(place.fldY) - window.fldY) <= 1;
}

// Field and tile of a world tile coordinate (128 × field + tile, floor division).
inline std::int32_t fieldOf(std::int64_t world) noexcept {
    return static_cast<std::int32_t>(world >= 0 ? world / FIELD_SIZE : -((-world + FIELD_SIZE - 1) / FIELD_SIZE));
}
inline int tileOf(std::int64_t world) noexcept {
    return static_cast<int>(world - static_cast<std::int64_t>(fieldOf(world)) * FIELD_SIZE);
}

// The world tile a position lies on.
inline std::int64_t floorTile(double world) noexcept { return static_cast<std::int64_t>(std::floor(world)); }

// The field a position lies in.
inline std::int32_t fieldOfPoint(double world) noexcept { return fieldOf(floorTile(world)); }

// A world position as the position inside `field` the wire carries: 0 ≤ pos < 128, whatever
// rounding to float does at the field's edges.
inline float insideField(double world, std::int32_t field) noexcept {
    float pos = static_cast<float>(world - static_cast<double>(field) * FIELD_SIZE);
    if (!(pos >= 0.0f)) pos = 0.0f;
    if (pos >= static_cast<float>(FIELD_SIZE)) pos = std::nextafter(static_cast<float>(FIELD_SIZE), 0.0f);
    return pos;
}

}  // namespace zven::server
