// The per-path four-point evaluators behind noise_batch.h, for the worldgen library's own sources.
#pragma once

#include "worldgen/noise_batch.h"

namespace zven::osn_detail {

// Noise at the four points (x[i] × scaleX, y[i] × scaleY) into out[i]; the products are those
// the scalar code forms (x × 1.0 is x, so scale 1 evaluates the points as given).
using noise_four_fn = void (*)(const osn_context* ctx, const double* x, const double* y, double scaleX,
                               double scaleY, double* out);

void noiseFourScalar(const osn_context* ctx, const double* x, const double* y, double scaleX, double scaleY,
                     double* out);
#if defined(__x86_64__)
void noiseFourSse2(const osn_context* ctx, const double* x, const double* y, double scaleX, double scaleY,
                   double* out);
// Compiled for AVX2 in its own source; call only where the processor has AVX2.
void noiseFourAvx2(const osn_context* ctx, const double* x, const double* y, double scaleX, double scaleY,
                   double* out);
#endif

// The evaluator of the given path.
noise_four_fn noiseFour(noise_path_e path);

// The evaluator of the path in use, chosen once.
noise_four_fn noiseFourInUse();

}  // namespace zven::osn_detail
