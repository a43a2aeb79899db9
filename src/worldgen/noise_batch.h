// OpenSimplex 2D noise at many points per call, several at once on SIMD lanes.
//
// Every path gives, for each point, the bits open_simplex_noise2 gives: the lanes run the same IEEE
// operations in the same order (see noise_lanes.h). On x86-64 the SSE2 path (two points per
// register) is always there; the AVX2 path (four per register) and the AVX-512 path (eight) are
// chosen at run time where the processor has them. Elsewhere the scalar path stands in for all. Allocates nothing; reads the context only.
#pragma once

#include <cstddef>

#include "worldgen/open_simplex_noise.h"

namespace zven {

enum class noise_path_e { SCALAR, SSE2, AVX2, AVX512 };

// Whether this build on this processor can run `path` (SCALAR always can).
bool noisePathAvailable(noise_path_e path);

// The path open_simplex_noise2_batch and the world generator use: the widest available one
// (AVX-512, else AVX2, else SSE2), unless selectNoisePath chose another.
noise_path_e noisePathInUse();

// Makes `path` the one in use (benchmarks and tests compare the paths this way). Returns false,
// changing nothing, when the path is not available here. Safe from any thread; a field being
// generated meanwhile finishes on the path it started with.
bool selectNoisePath(noise_path_e path);

// Noise at the n points (x[i], y[i]) into out[i] on the given path (the scalar code where that
// path is not available). Points past the last whole group of lanes are evaluated by the scalar
// code.
void noise2Batch(noise_path_e path, const osn_context* ctx, const double* x, const double* y, double* out,
                 std::size_t n);

// Noise at the n points on the path in use.
void open_simplex_noise2_batch(const osn_context* ctx, const double* x, const double* y, double* out, std::size_t n);

}  // namespace zven
