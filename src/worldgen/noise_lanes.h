// The OpenSimplex 2D evaluation for several points at once, written once over a lane type.
//
// Every lane performs exactly the operations of noise2Inline (noise_eval.h) in the same order, each
// a separately rounded IEEE double operation, so each lane's result equals the scalar one bit for
// bit. The branches of the scalar code become masks: every candidate is computed and the taken one
// selected, which changes no value. A contribution whose attenuation is not positive is added as
// +0.0; the running sum starts at +0.0 and a sum of doubles that starts there is never -0.0, so
// adding +0.0 leaves it exactly as the scalar code leaves it by skipping the addition.
//
// The lane type V supplies the arithmetic: V::D holds V::N doubles, V::W V::N 64-bit integers,
// V::M a comparison result (V::blend(m, a, b) is m ? b : a per lane, V::keep(m, v) is m ? v : +0.0).
// V::floor gives floorInline as an exact double (+0.0 for zero) where the stretched coordinates
// are within LANE_RANGE; V::gradientIndex(ctx, xm, ym) takes lattice coordinates offset by
// LATTICE_MAGIC and gives perm[(perm[x & 0xFF] + y) & 0xFF] & 0x0E per lane; V::gradient(index,
// gx, gy) gives gradients2D[index] and gradients2D[index + 1]. Only sources of the worldgen library include
// this (built with -ffp-contract=off, so no product is fused into a sum); the AVX2 instantiation is
// compiled inside a target("avx2") region of its own source file.
#pragma once

#include <cstdint>

#include "worldgen/noise_eval.h"
#include "worldgen/open_simplex_noise.h"

namespace zven::osn_detail {

// 1.5 × 2^52: an integer n with |n| < 2^51 added to it gives a double whose low 32 bits of
// representation are n modulo 2^32, the wrapped 32-bit lattice coordinate.
inline constexpr double LATTICE_MAGIC = 6755399441055744.0;

// Lanes whose stretched coordinates lie within ±2^30 are evaluated on the lanes: there the
// lattice arithmetic never wraps, so it can be done exactly in doubles. The others (huge or
// non-finite inputs, where the 32-bit wrapping matters) are evaluated by the scalar code.
inline constexpr double LANE_RANGE = 1073741824.0;

// Noise at (px[i] × scaleX, py[i] × scaleY) for the V::N lanes into out; returns a bit mask of the
// lanes left to the caller (outside LANE_RANGE), whose out entries are not meaningful.
template <class V>
inline unsigned noise2Lanes(const osn_context* ctx, const double* px, const double* py, double scaleX, double scaleY,
                            double* out) {
    using D = typename V::D;
    using W = typename V::W;
    using M = typename V::M;

    const D x = V::mul(V::load(px), V::set1(scaleX));
    const D y = V::mul(V::load(py), V::set1(scaleY));
    const D one = V::set1(1.0);
    const D two = V::set1(2.0);
    const D squish = V::set1(SQUISH_CONSTANT_2D);
    const D squish2 = V::set1(SQUISH2_CONSTANT_2D);

    // Place the input coordinates onto the stretched grid.
    const D stretchOffset = V::mul(V::add(x, y), V::set1(STRETCH_CONSTANT_2D));
    const D xs = V::add(x, stretchOffset);
    const D ys = V::add(y, stretchOffset);
    const unsigned outside = V::outsideRange(xs, ys, V::set1(LANE_RANGE));

    // Rhombus containing the point, as exact doubles (+0.0 for zero, as the integer converted).
    const D xsb = V::floor(xs);
    const D ysb = V::floor(ys);

    const D squishOffset = V::mul(V::add(xsb, ysb), squish);
    const D xb = V::add(xsb, squishOffset);
    const D yb = V::add(ysb, squishOffset);

    const D xins = V::sub(xs, xsb);
    const D yins = V::sub(ys, ysb);
    const D inSum = V::add(xins, yins);

    const D dx0 = V::sub(x, xb);
    const D dy0 = V::sub(y, yb);

    // Contributions (1, 0) and (0, 1).
    const D dx1 = V::sub(V::sub(dx0, one), squish);
    const D dy1 = V::sub(dy0, squish);
    const D dx2 = V::sub(dx0, squish);
    const D dy2 = V::sub(V::sub(dy0, one), squish);

    // Which triangle, and which vertex is the extra one.
    const M inLower = V::cmple(inSum, one);
    const M xAbove = V::cmpgt(xins, yins);
    const D zinsLower = V::sub(one, inSum);
    const M lowerNear = V::or_(V::cmpgt(zinsLower, xins), V::cmpgt(zinsLower, yins));
    const D zinsUpper = V::sub(two, inSum);
    const M upperNear = V::or_(V::cmplt(zinsUpper, xins), V::cmplt(zinsUpper, yins));

    // Every candidate of the extra vertex, computed as the scalar branches compute it.
    const D dx0m1 = V::sub(dx0, one);
    const D dy0m1 = V::sub(dy0, one);
    const D dxFar = V::sub(dx0m1, squish2);  // dx0 - 1 - SQUISH2, also the (1, 1) offset
    const D dyFar = V::sub(dy0m1, squish2);
    // Lower triangle.
    const D dxLowNear = V::blend(xAbove, V::add(dx0, one), dx0m1);
    const D dyLowNear = V::blend(xAbove, dy0m1, V::add(dy0, one));
    const D dxLow = V::blend(lowerNear, dxFar, dxLowNear);
    const D dyLow = V::blend(lowerNear, dyFar, dyLowNear);
    // Upper triangle.
    const D dxUpNear = V::blend(xAbove, V::sub(dx0, squish2), V::sub(V::sub(dx0, two), squish2));
    const D dyUpNear = V::blend(xAbove, V::sub(V::sub(dy0, two), squish2), V::sub(dy0, squish2));
    const D dxUp = V::blend(upperNear, dx0, dxUpNear);
    const D dyUp = V::blend(upperNear, dy0, dyUpNear);
    const D dxExt = V::blend(inLower, dxUp, dxLow);
    const D dyExt = V::blend(inLower, dyUp, dyLow);
    // The (0, 0) vertex of the lower triangle, or the (1, 1) vertex of the upper one.
    const D dxBase = V::blend(inLower, dxFar, dx0);
    const D dyBase = V::blend(inLower, dyFar, dy0);

    // Lattice offsets of the extra vertex, selected the same way (small integers, exact).
    const D zero = V::set1(0.0);
    const D minusOne = V::set1(-1.0);
    const D xExtLow = V::blend(lowerNear, one, V::blend(xAbove, minusOne, one));
    const D yExtLow = V::blend(lowerNear, one, V::blend(xAbove, one, minusOne));
    const D xExtUp = V::blend(upperNear, zero, V::blend(xAbove, zero, two));
    const D yExtUp = V::blend(upperNear, zero, V::blend(xAbove, two, zero));
    const D baseStep = V::blend(inLower, one, zero);

    // Gradient index of each contribution's lattice point, lane by lane, from the lattice
    // coordinates offset by LATTICE_MAGIC (exact: they are integers far below 2^51).
    const D xm = V::add(xsb, V::set1(LATTICE_MAGIC));
    const D ym = V::add(ysb, V::set1(LATTICE_MAGIC));
    const W index1 = V::gradientIndex(ctx, V::add(xm, one), ym);
    const W index2 = V::gradientIndex(ctx, xm, V::add(ym, one));
    const W indexBase = V::gradientIndex(ctx, V::add(xm, baseStep), V::add(ym, baseStep));
    const W indexExt = V::gradientIndex(ctx, V::add(xm, V::blend(inLower, xExtUp, xExtLow)),
                                        V::add(ym, V::blend(inLower, yExtUp, yExtLow)));

    // Each contribution: (attn²)² × (gx × dx + gy × dy) where attn > 0, else +0.0.
    auto contribution = [&](W index, D dx, D dy) {
        D attn = V::sub(V::sub(two, V::mul(dx, dx)), V::mul(dy, dy));
        const M positive = V::cmpgt(attn, zero);
        attn = V::mul(attn, attn);
        D gx, gy;
        V::gradient(index, gx, gy);
        const D extrapolated = V::add(V::mul(gx, dx), V::mul(gy, dy));
        return V::keep(positive, V::mul(V::mul(attn, attn), extrapolated));
    };
    D value = zero;
    value = V::add(value, contribution(index1, dx1, dy1));
    value = V::add(value, contribution(index2, dx2, dy2));
    value = V::add(value, contribution(indexBase, dxBase, dyBase));
    value = V::add(value, contribution(indexExt, dxExt, dyExt));
    V::store(out, V::div(value, V::set1(NORM_CONSTANT_2D)));
    return outside;
}

// Two registers of lane type L side by side, as one lane type of 2 × L::N lanes. Every operation
// acts on both halves together, so the evaluation runs two independent chains of dependent
// steps interleaved, which the processor overlaps; the arithmetic of each lane is unchanged.
template <class L>
struct paired_lanes {
    struct D {
        typename L::D lo, hi;
    };
    struct W {
        typename L::W lo, hi;
    };
    struct M {
        typename L::M lo, hi;
    };
    static constexpr int N = 2 * L::N;

    static D load(const double* p) { return {L::load(p), L::load(p + L::N)}; }
    static void store(double* p, D v) {
        L::store(p, v.lo);
        L::store(p + L::N, v.hi);
    }
    static D set1(double v) { return {L::set1(v), L::set1(v)}; }
    static D add(D a, D b) { return {L::add(a.lo, b.lo), L::add(a.hi, b.hi)}; }
    static D sub(D a, D b) { return {L::sub(a.lo, b.lo), L::sub(a.hi, b.hi)}; }
    static D mul(D a, D b) { return {L::mul(a.lo, b.lo), L::mul(a.hi, b.hi)}; }
    static D div(D a, D b) { return {L::div(a.lo, b.lo), L::div(a.hi, b.hi)}; }
    static M cmpgt(D a, D b) { return {L::cmpgt(a.lo, b.lo), L::cmpgt(a.hi, b.hi)}; }
    static M cmplt(D a, D b) { return {L::cmplt(a.lo, b.lo), L::cmplt(a.hi, b.hi)}; }
    static M cmple(D a, D b) { return {L::cmple(a.lo, b.lo), L::cmple(a.hi, b.hi)}; }
    static D keep(M m, D v) { return {L::keep(m.lo, v.lo), L::keep(m.hi, v.hi)}; }
    static M or_(M a, M b) { return {L::or_(a.lo, b.lo), L::or_(a.hi, b.hi)}; }
    static D blend(M m, D a, D b) { return {L::blend(m.lo, a.lo, b.lo), L::blend(m.hi, a.hi, b.hi)}; }
    static unsigned outsideRange(D xs, D ys, D range) {
        return L::outsideRange(xs.lo, ys.lo, range.lo) | (L::outsideRange(xs.hi, ys.hi, range.hi) << L::N);
    }
    static D floor(D x) { return {L::floor(x.lo), L::floor(x.hi)}; }
    static W gradientIndex(const osn_context* ctx, D xm, D ym) {
        return {L::gradientIndex(ctx, xm.lo, ym.lo), L::gradientIndex(ctx, xm.hi, ym.hi)};
    }
    static void gradient(W index, D& gx, D& gy) {
        L::gradient(index.lo, gx.lo, gy.lo);
        L::gradient(index.hi, gx.hi, gy.hi);
    }
};

// noise2Lanes, with the lanes it leaves evaluated by the scalar code (called out of line, so no
// vector-compiled copy of it exists).
template <class V>
inline void noise2LanesComplete(const osn_context* ctx, const double* px, const double* py, double scaleX,
                                double scaleY, double* out) {
    unsigned outside = noise2Lanes<V>(ctx, px, py, scaleX, scaleY, out);
    for (int lane = 0; outside != 0; ++lane, outside >>= 1)
        if (outside & 1) out[lane] = open_simplex_noise2(ctx, px[lane] * scaleX, py[lane] * scaleY);
}

}  // namespace zven::osn_detail
