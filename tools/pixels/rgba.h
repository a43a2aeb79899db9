// The colour model both art generators draw with: 8-bit RGBA, colours written as 0xRRGGBB, and the
// two colour operations with one rounding (to nearest, halves away from zero, then clamped), so a
// shade computed for a block and for a sprite is the same byte.
//
// Header only; depends on the standard library.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zven::pixels {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

// 0xRRGGBB, opaque unless told otherwise.
constexpr Rgba hex(std::uint32_t rgb, std::uint8_t a = 255) {
    return Rgba{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                static_cast<std::uint8_t>(rgb), a};
}
inline constexpr Rgba clear{0, 0, 0, 0};

// v rounded to the nearest integer and clamped to 0..255.
inline std::uint8_t clampByte(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Linear blend of every channel, alpha included; t = 0 gives a, 1 gives b.
inline Rgba mix(Rgba a, Rgba b, float t) {
    return Rgba{clampByte(a.r + (b.r - a.r) * t), clampByte(a.g + (b.g - a.g) * t), clampByte(a.b + (b.b - a.b) * t),
                clampByte(a.a + (b.a - a.a) * t)};
}

// Red, green and blue multiplied by f (clamped), alpha kept.
inline Rgba shade(Rgba c, float f) { return Rgba{clampByte(c.r * f), clampByte(c.g * f), clampByte(c.b * f), c.a}; }

}  // namespace zven::pixels
