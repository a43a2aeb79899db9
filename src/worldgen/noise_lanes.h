// The OpenSimplex 2D evaluation for several points at once, written once over a lane type.
//
// Every lane performs exactly the operations of noise2Inline (noise_eval.h) in the same order, each
// a separately rounded IEEE double operation, so each lane's result equals the scalar one bit for
// bit. The branches of the scalar code become masks: every candidate is computed and the taken one
// selected, which changes no value. A contribution whose attenuation is not positive is added as
// +0.0; the running sum starts at +0.0 and a sum of doubles that starts there is never -0.0, so
// adding +0.0 leaves it exactly as the scalar code leaves it by skipping the addition.
//
// The lane type V supplies the arithmetic: V::D holds V::N doubles, V::I the V::N lattice
// coordinates as 32-bit integers (wrapping addition); V::gradientIndex(ctx, xsv, ysv) gives
// perm[(perm[xsv & 0xFF] + ysv) & 0xFF] & 0x0E per lane and V::gradient(index, gx, gy) the
// gradient components gradients2D[index], gradients2D[index + 1]. Only sources of the worldgen library include
// this (built with -ffp-contract=off, so no product is fused into a sum); the AVX2 instantiation is
// compiled inside a target("avx2") region of its own source file.
#pragma once

#include <cstdint>

#include "worldgen/noise_eval.h"
#include "worldgen/open_simplex_noise.h"

namespace zven::osn_detail {

template <class V>
inline void noise2Lanes(const osn_context* ctx, const double* px, const double* py, double* out) {
    using D = typename V::D;
    using I = typename V::I;

    const D x = V::load(px);
    const D y = V::load(py);
    const D one = V::set1(1.0);
    const D two = V::set1(2.0);
    const D squish = V::set1(SQUISH_CONSTANT_2D);
    const D squish2 = V::set1(SQUISH2_CONSTANT_2D);

    // Place the input coordinates onto the stretched grid.
    const D stretchOffset = V::mul(V::add(x, y), V::set1(STRETCH_CONSTANT_2D));
    const D xs = V::add(x, stretchOffset);
    const D ys = V::add(y, stretchOffset);

    // Rhombus containing the point: truncation, then one down where it rounded up.
    const I xsb = V::floor(xs);
    const I ysb = V::floor(ys);
    const D xsbD = V::toDouble(xsb);
    const D ysbD = V::toDouble(ysb);

    const D squishOffset = V::mul(V::toDouble(V::addi(xsb, ysb)), squish);
    const D xb = V::add(xsbD, squishOffset);
    const D yb = V::add(ysbD, squishOffset);

    const D xins = V::sub(xs, xsbD);
    const D yins = V::sub(ys, ysbD);
    const D inSum = V::add(xins, yins);

    const D dx0 = V::sub(x, xb);
    const D dy0 = V::sub(y, yb);

    // Contributions (1, 0) and (0, 1).
    const D dx1 = V::sub(V::sub(dx0, one), squish);
    const D dy1 = V::sub(dy0, squish);
    const D dx2 = V::sub(dx0, squish);
    const D dy2 = V::sub(V::sub(dy0, one), squish);

    // Which triangle, and which vertex is the extra one.
    const D inLower = V::cmple(inSum, one);
    const D xAbove = V::cmpgt(xins, yins);
    const D zinsLower = V::sub(one, inSum);
    const D lowerNear = V::or_(V::cmpgt(zinsLower, xins), V::cmpgt(zinsLower, yins));
    const D zinsUpper = V::sub(two, inSum);
    const D upperNear = V::or_(V::cmplt(zinsUpper, xins), V::cmplt(zinsUpper, yins));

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

    // Lattice offsets of the extra vertex, selected the same way.
    const I inLowerI = V::laneMask(inLower);
    const I xAboveI = V::laneMask(xAbove);
    const I lowerNearI = V::laneMask(lowerNear);
    const I upperNearI = V::laneMask(upperNear);
    const I xExtLow = V::blendi(lowerNearI, V::set1i(1), V::blendi(xAboveI, V::set1i(-1), V::set1i(1)));
    const I yExtLow = V::blendi(lowerNearI, V::set1i(1), V::blendi(xAboveI, V::set1i(1), V::set1i(-1)));
    const I xExtUp = V::blendi(upperNearI, V::set1i(0), V::blendi(xAboveI, V::set1i(0), V::set1i(2)));
    const I yExtUp = V::blendi(upperNearI, V::set1i(0), V::blendi(xAboveI, V::set1i(2), V::set1i(0)));
    const I baseStep = V::blendi(inLowerI, V::set1i(1), V::set1i(0));

    // Gradient index of each contribution's lattice point, lane by lane.
    const I xPlus1 = V::addi(xsb, V::set1i(1));
    const I yPlus1 = V::addi(ysb, V::set1i(1));
    const I index1 = V::gradientIndex(ctx, xPlus1, ysb);
    const I index2 = V::gradientIndex(ctx, xsb, yPlus1);
    const I indexBase = V::gradientIndex(ctx, V::addi(xsb, baseStep), V::addi(ysb, baseStep));
    const I indexExt = V::gradientIndex(ctx, V::addi(xsb, V::blendi(inLowerI, xExtUp, xExtLow)),
                                        V::addi(ysb, V::blendi(inLowerI, yExtUp, yExtLow)));

    // Each contribution: (attn²)² × (gx × dx + gy × dy) where attn > 0, else +0.0.
    auto contribution = [&](I index, D dx, D dy) {
        D attn = V::sub(V::sub(two, V::mul(dx, dx)), V::mul(dy, dy));
        const D positive = V::cmpgt(attn, V::set1(0.0));
        attn = V::mul(attn, attn);
        D gx, gy;
        V::gradient(index, gx, gy);
        const D extrapolated = V::add(V::mul(gx, dx), V::mul(gy, dy));
        return V::and_(positive, V::mul(V::mul(attn, attn), extrapolated));
    };
    D value = V::set1(0.0);
    value = V::add(value, contribution(index1, dx1, dy1));
    value = V::add(value, contribution(index2, dx2, dy2));
    value = V::add(value, contribution(indexBase, dxBase, dyBase));
    value = V::add(value, contribution(indexExt, dxExt, dyExt));
    V::store(out, V::div(value, V::set1(NORM_CONSTANT_2D)));
}

}  // namespace zven::osn_detail
