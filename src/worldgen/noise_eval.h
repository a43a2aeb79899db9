// The OpenSimplex 2D evaluation as inline code, for the world generator's own translation units.
//
// Inlining lets the processor overlap the many independent evaluations of a tile (the octaves of one
// value, the values of one rule). Include this only from sources of the worldgen library: it is built
// with -ffp-contract=off, which keeps every product and sum a separately rounded IEEE operation,
// and the results must stay bit-identical to the server's. Everyone else calls open_simplex_noise2.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "worldgen/open_simplex_noise.h"

namespace zven::osn_detail {

inline constexpr double STRETCH_CONSTANT_2D = -0.211324865405187;
inline constexpr double SQUISH_CONSTANT_2D = 0.366025403784439;
inline constexpr double SQUISH2_CONSTANT_2D = 0.732050807568878;  // stored, not recomputed as 2 × SQUISH
inline constexpr double NORM_CONSTANT_2D = 47.0;

// The eight gradient vectors (x, y), as the exact doubles of their small integer components, so
// the products are those of the integers converted to double.
alignas(64) inline constexpr double gradients2D[16] = {
    5, 2, 2, 5, -5, 2, -2, 5, 5, -2, 2, -5, -5, -2, -2, -5,
};

inline std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

inline std::int32_t floorInline(double x) {
    // Truncation toward zero; outside the int32 range (and for NaN) x86-64 yields INT32_MIN.
#if defined(__SSE2__)
    const std::int32_t xi = _mm_cvttsd_si32(_mm_set_sd(x));
#else
    std::int32_t xi = INT32_MIN;
    if (x > -2147483649.0 && x < 2147483648.0) xi = static_cast<std::int32_t>(x);
#endif
    return x < xi ? wrapAdd(xi, -1) : xi;
}

inline double extrapolateInline(const osn_context* ctx, std::int32_t xsb, std::int32_t ysb, double dx, double dy) {
    const std::int16_t* perm = ctx->perm;
    const int index = perm[wrapAdd(perm[xsb & 0xFF], ysb) & 0xFF] & 0x0E;
    return gradients2D[index] * dx + gradients2D[index + 1] * dy;
}

inline double noise2Inline(const osn_context* ctx, double x, double y) {
    // Place the input coordinates onto the stretched grid.
    const double stretchOffset = (x + y) * STRETCH_CONSTANT_2D;
    const double xs = x + stretchOffset;
    const double ys = y + stretchOffset;

    // Rhombus (two simplices) containing the point.
    std::int32_t xsb = floorInline(xs);
    std::int32_t ysb = floorInline(ys);

    // Skew the rhombus origin back out to input space.
    const double squishOffset = static_cast<double>(wrapAdd(xsb, ysb)) * SQUISH_CONSTANT_2D;
    const double xb = xsb + squishOffset;
    const double yb = ysb + squishOffset;

    // Coordinates within the rhombus.
    const double xins = xs - xsb;
    const double yins = ys - ysb;
    const double inSum = xins + yins;

    double dx0 = x - xb;
    double dy0 = y - yb;

    double dx_ext, dy_ext;
    std::int32_t xsv_ext, ysv_ext;
    double value = 0;

    // Contribution (1, 0).
    const double dx1 = dx0 - 1 - SQUISH_CONSTANT_2D;
    const double dy1 = dy0 - SQUISH_CONSTANT_2D;
    double attn1 = 2 - dx1 * dx1 - dy1 * dy1;
    if (attn1 > 0) {
        attn1 *= attn1;
        value += attn1 * attn1 * extrapolateInline(ctx, wrapAdd(xsb, 1), ysb, dx1, dy1);
    }

    // Contribution (0, 1).
    const double dx2 = dx0 - SQUISH_CONSTANT_2D;
    const double dy2 = dy0 - 1 - SQUISH_CONSTANT_2D;
    double attn2 = 2 - dx2 * dx2 - dy2 * dy2;
    if (attn2 > 0) {
        attn2 *= attn2;
        value += attn2 * attn2 * extrapolateInline(ctx, xsb, wrapAdd(ysb, 1), dx2, dy2);
    }

    if (inSum <= 1) {  // inside the triangle (2-simplex) at (0, 0)
        const double zins = 1 - inSum;
        if (zins > xins || zins > yins) {  // (0, 0) is one of the closest two vertices
            if (xins > yins) {
                xsv_ext = wrapAdd(xsb, 1);
                ysv_ext = wrapAdd(ysb, -1);
                dx_ext = dx0 - 1;
                dy_ext = dy0 + 1;
            } else {
                xsv_ext = wrapAdd(xsb, -1);
                ysv_ext = wrapAdd(ysb, 1);
                dx_ext = dx0 + 1;
                dy_ext = dy0 - 1;
            }
        } else {  // (1, 0) and (0, 1) are the closest two vertices
            xsv_ext = wrapAdd(xsb, 1);
            ysv_ext = wrapAdd(ysb, 1);
            dx_ext = dx0 - 1 - SQUISH2_CONSTANT_2D;
            dy_ext = dy0 - 1 - SQUISH2_CONSTANT_2D;
        }
    } else {  // inside the triangle at (1, 1)
        const double zins = 2 - inSum;
        if (zins < xins || zins < yins) {  // (0, 0) is one of the closest two vertices
            if (xins > yins) {
                xsv_ext = wrapAdd(xsb, 2);
                ysv_ext = ysb;
                dx_ext = dx0 - 2 - SQUISH2_CONSTANT_2D;
                dy_ext = dy0 - SQUISH2_CONSTANT_2D;
            } else {
                xsv_ext = xsb;
                ysv_ext = wrapAdd(ysb, 2);
                dx_ext = dx0 - SQUISH2_CONSTANT_2D;
                dy_ext = dy0 - 2 - SQUISH2_CONSTANT_2D;
            }
        } else {  // (1, 0) and (0, 1) are the closest two vertices
            dx_ext = dx0;
            dy_ext = dy0;
            xsv_ext = xsb;
            ysv_ext = ysb;
        }
        xsb = wrapAdd(xsb, 1);
        ysb = wrapAdd(ysb, 1);
        dx0 = dx0 - 1 - SQUISH2_CONSTANT_2D;
        dy0 = dy0 - 1 - SQUISH2_CONSTANT_2D;
    }

    // Contribution (0, 0) or (1, 1).
    double attn0 = 2 - dx0 * dx0 - dy0 * dy0;
    if (attn0 > 0) {
        attn0 *= attn0;
        value += attn0 * attn0 * extrapolateInline(ctx, xsb, ysb, dx0, dy0);
    }

    // Extra vertex.
    double attn_ext = 2 - dx_ext * dx_ext - dy_ext * dy_ext;
    if (attn_ext > 0) {
        attn_ext *= attn_ext;
        value += attn_ext * attn_ext * extrapolateInline(ctx, xsv_ext, ysv_ext, dx_ext, dy_ext);
    }

    return value / NORM_CONSTANT_2D;
}

}  // namespace zven::osn_detail
