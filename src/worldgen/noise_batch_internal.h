// The per-path group evaluators behind noise_batch.h, for the worldgen library's own sources.
#pragma once

#include "worldgen/noise_batch.h"

namespace zven::osn_detail {

// Noise at the points (x[i] × scaleX, y[i] × scaleY) of one group (four or eight points, see
// noise_group_t) into out[i]; the products are those the scalar code forms (x × 1.0 is x, so
// scale 1 evaluates the points as given).
using noise_group_fn = void (*)(const osn_context* ctx, const double* x, const double* y, double scaleX,
                                double scaleY, double* out);

void noiseFourScalar(const osn_context* ctx, const double* x, const double* y, double scaleX, double scaleY,
                     double* out);
#if defined(__x86_64__)
void noiseFourSse2(const osn_context* ctx, const double* x, const double* y, double scaleX, double scaleY,
                   double* out);
// Eight points as two interleaved sets of four; compiled for AVX2 in its own source; call only
// where the processor has AVX2.
void noiseEightAvx2(const osn_context* ctx, const double* x, const double* y, double scaleX, double scaleY,
                    double* out);
// Eight points; compiled for AVX-512F in its own source; call only where the processor has it.
void noiseEightAvx512(const osn_context* ctx, const double* x, const double* y, double scaleX, double scaleY,
                      double* out);
#endif

// A path's evaluator and the number of points it takes per call (4 or 8).
struct noise_group_t {
    noise_group_fn evaluate;
    int width;
};

// The evaluator of the given path.
noise_group_t noiseGroup(noise_path_e path);

// The evaluator of the path in use (noisePathInUse).
noise_group_t noiseGroupInUse();

}  // namespace zven::osn_detail
