// Two-dimensional OpenSimplex noise (the 2014 algorithm), bit for bit as the game server computes it.
//
// A context holds a permutation of 0..255 made from a 64-bit seed; evaluation reads it and never
// changes it, so any number of evaluations may run in any order. Every formula is evaluated in IEEE
// double precision in the written order with no fused multiply-add: this library is built with
// -ffp-contract=off, and the evaluation (noise_eval.h) is compiled only inside it. Lattice
// coordinates use wrapping 32-bit arithmetic, so coordinates at the end of the int32 range give
// what the server's compiled code gives there, without undefined behaviour.
// Depends on nothing but the C++ library. Only the 2D case exists.
#pragma once

#include <cstdint>

namespace zven {

// One noise context: a permutation of 0..255 as signed 16-bit entries, and two 64-bit tables made
// from it for the SIMD look-ups (whose gathers read 64-bit lanes): permWide[i] = perm[i] and
// gradWide[i] = perm[i] & 0x0E, the gradient a lattice point gets.
struct osn_context {
    std::int16_t perm[256];
    std::int64_t permWide[256];
    std::int64_t gradWide[256];
};

// Creates a context from `seed` into *ctx. Returns 0, or -12 (out of memory) leaving *ctx null.
int open_simplex_noise(std::int64_t seed, osn_context** ctx);

// Releases a context; null is ignored.
void open_simplex_noise_free(osn_context* ctx);

// Noise at (x, y), roughly within -1..1. Allocates nothing.
double open_simplex_noise2(const osn_context* ctx, double x, double y);

// Floor of x as a signed 32-bit integer. Out-of-range and NaN inputs behave as on x86-64 hardware
// (the truncation yields INT32_MIN) and the correction wraps, so the result stays defined and
// equal to what the server computes there.
std::int32_t fastFloor(double x);

// Gradient dot product at lattice point (xsb, ysb).
double extrapolate2(const osn_context* ctx, std::int32_t xsb, std::int32_t ysb, double dx, double dy);

}  // namespace zven
