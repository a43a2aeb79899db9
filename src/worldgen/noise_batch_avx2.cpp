// The AVX2 evaluator: four points per register, two registers interleaved per call. Only the
// functions defined between the target pragmas are compiled for AVX2 (every header but the lane
// template is included before them), so no inline function that
// other sources share is ever emitted with AVX2 instructions; noise_batch.cpp calls this only
// where the processor reports AVX2. FMA stays off: the target names AVX2 alone, and the library is
// built with -ffp-contract=off.
#if defined(__x86_64__)

#include <immintrin.h>

#include <cstdint>

#include "worldgen/noise_batch_internal.h"
#include "worldgen/noise_eval.h"

#pragma GCC push_options
#pragma GCC target("avx2")

// Included inside the region on purpose: the lane template is instantiated here for AVX2.
#include "worldgen/noise_lanes.h"

namespace zven::osn_detail {

namespace {

// Four doubles per register; four 64-bit integers in another.
struct avx2_lanes {
    using D = __m256d;
    using W = __m256i;
    using M = __m256d;
    static constexpr int N = 4;

    static D load(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, D v) { _mm256_storeu_pd(p, v); }
    static D set1(double v) { return _mm256_set1_pd(v); }
    static D add(D a, D b) { return _mm256_add_pd(a, b); }
    static D sub(D a, D b) { return _mm256_sub_pd(a, b); }
    static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
    static D div(D a, D b) { return _mm256_div_pd(a, b); }
    // Ordered, quiet comparisons: false where either side is NaN, as the scalar operators.
    static M cmpgt(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
    static M cmplt(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    static M cmple(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
    static D keep(M m, D v) { return _mm256_and_pd(m, v); }
    static M or_(M a, M b) { return _mm256_or_pd(a, b); }
    // mask ? b : a, lane by lane (masks are all ones or all zeros).
    static D blend(M mask, D a, D b) { return _mm256_blendv_pd(a, b, mask); }

    // Lanes where |xs| or |ys| is not below `range` (NaN included).
    static unsigned outsideRange(D xs, D ys, D range) {
        const D absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
        const D inside = _mm256_and_pd(_mm256_cmp_pd(_mm256_and_pd(xs, absMask), range, _CMP_LT_OQ),
                                       _mm256_cmp_pd(_mm256_and_pd(ys, absMask), range, _CMP_LT_OQ));
        return static_cast<unsigned>(_mm256_movemask_pd(inside)) ^ 0xFu;
    }
    // Rounded down; adding +0.0 turns a -0.0 into the +0.0 the integer conversion gives.
    static D floor(D x) { return _mm256_add_pd(_mm256_round_pd(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC), _mm256_setzero_pd()); }
    // Both look-ups as gathers from the context's 64-bit tables; every index is masked to 0..255.
    static W gradientIndex(const osn_context* ctx, D xm, D ym) {
        const W byte = _mm256_set1_epi64x(0xFF);
        const W first = _mm256_i64gather_epi64(reinterpret_cast<const long long*>(ctx->permWide),
                                               _mm256_and_si256(_mm256_castpd_si256(xm), byte), 8);
        const W second = _mm256_and_si256(_mm256_add_epi64(first, _mm256_castpd_si256(ym)), byte);
        return _mm256_i64gather_epi64(reinterpret_cast<const long long*>(ctx->gradWide), second, 8);
    }
    // gradients2D[index] and [index + 1] without a load: index bit 1 swaps (5, 2) into (2, 5), bit 2
    // negates x, bit 3 negates y (a sign flip is exact).
    static void gradient(W index, D& gx, D& gy) {
        gx = _mm256_permutevar_pd(_mm256_setr_pd(5.0, 2.0, 5.0, 2.0), index);
        gy = _mm256_permutevar_pd(_mm256_setr_pd(2.0, 5.0, 2.0, 5.0), index);
        gx = _mm256_xor_pd(gx, _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_and_si256(index, _mm256_set1_epi64x(4)), 61)));
        gy = _mm256_xor_pd(gy, _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_and_si256(index, _mm256_set1_epi64x(8)), 60)));
    }
};

}  // namespace

void noiseEightAvx2(const osn_context* ctx, const double* x, const double* y, double scaleX, double scaleY,
                    double* out) {
    noise2LanesComplete<paired_lanes<avx2_lanes>>(ctx, x, y, scaleX, scaleY, out);
}

}  // namespace zven::osn_detail

#pragma GCC pop_options

#endif
