// Two-dimensional OpenSimplex noise: context creation, and the out-of-line entry points of the
// evaluation, whose body is in noise_eval.h (see open_simplex_noise.h).
#include "worldgen/open_simplex_noise.h"

#include <cerrno>
#include <new>

#include "worldgen/noise_eval.h"

namespace zven {

// Fills *ctx with null first, so any failed return leaves it null.
int open_simplex_noise(std::int64_t seed, osn_context** ctx) {
    *ctx = nullptr;
    osn_context* made = new (std::nothrow) osn_context;
    if (!made) return -ENOMEM;

    std::int16_t source[256];
    for (int i = 0; i < 256; ++i) source[i] = static_cast<std::int16_t>(i);
    std::uint64_t seedU = static_cast<std::uint64_t>(seed);
    // Three unsigned steps advance the seed before the shuffle; unsigned multiplication wraps
    // modulo 2^64, so every seed is defined.
    for (int n = 0; n < 3; ++n) seedU = seedU * 6364136223846793005ull + 1442695040888963407ull;
    // Shuffles from the top down: each step draws one of the i + 1 values still in source[0..i],
    // then moves source[i] into the drawn slot, so perm ends up holding each of 0..255 exactly
    // once.
    for (int i = 255; i >= 0; --i) {
        seedU = seedU * 6364136223846793005ull + 1442695040888963407ull;
        // The remainder keeps r within 0..i; at i = 0, r is always 0.
        const std::uint64_t r = (seedU + 31) % static_cast<std::uint64_t>(i + 1);
        made->perm[i] = source[r];
        source[r] = source[i];
    }
    // Copies perm into the 64-bit tables read by the SIMD gathers; gradWide stores the same & 0x0E
    // index that extrapolateInline computes.
    for (int i = 0; i < 256; ++i) {
        made->permWide[i] = made->perm[i];
        made->gradWide[i] = made->perm[i] & 0x0E;
    }
    *ctx = made;
    return 0;
}

void open_simplex_noise_free(osn_context* ctx) {
    delete ctx;
}

std::int32_t fastFloor(double x) {
    return osn_detail::floorInline(x);
}

double extrapolate2(const osn_context* ctx, std::int32_t xsb, std::int32_t ysb, double dx, double dy) {
    return osn_detail::extrapolateInline(ctx, xsb, ysb, dx, dy);
}

double open_simplex_noise2(const osn_context* ctx, double x, double y) {
    return osn_detail::noise2Inline(ctx, x, y);
}

}  // namespace zven
