// The AVX2 evaluator: four points per register. Only the functions defined between the target
// pragmas are compiled for AVX2 (every header is included before them), so no inline function that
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

// Four doubles per register; the four lattice coordinates in one 128-bit integer register.
struct avx2_lanes {
    using D = __m256d;
    using I = __m128i;
    static constexpr int N = 4;

    static D load(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, D v) { _mm256_storeu_pd(p, v); }
    static D set1(double v) { return _mm256_set1_pd(v); }
    static D add(D a, D b) { return _mm256_add_pd(a, b); }
    static D sub(D a, D b) { return _mm256_sub_pd(a, b); }
    static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
    static D div(D a, D b) { return _mm256_div_pd(a, b); }
    // Ordered, quiet comparisons: false where either side is NaN, as the scalar operators.
    static D cmpgt(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
    static D cmplt(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    static D cmple(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
    static D and_(D a, D b) { return _mm256_and_pd(a, b); }
    static D or_(D a, D b) { return _mm256_or_pd(a, b); }
    // mask ? b : a, lane by lane (masks are all ones or all zeros).
    static D blend(D mask, D a, D b) { return _mm256_blendv_pd(a, b, mask); }

    static I set1i(std::int32_t v) { return _mm_set1_epi32(v); }
    static I addi(I a, I b) { return _mm_add_epi32(a, b); }
    static I blendi(I mask, I a, I b) { return _mm_blendv_epi8(a, b, mask); }
    // The four 64-bit lane masks as four 32-bit lane masks.
    static I laneMask(D mask) {
        const __m256 m = _mm256_castpd_ps(mask);
        return _mm_castps_si128(
            _mm_shuffle_ps(_mm256_castps256_ps128(m), _mm256_extractf128_ps(m, 1), _MM_SHUFFLE(2, 0, 2, 0)));
    }
    static D toDouble(I v) { return _mm256_cvtepi32_pd(v); }
    // floorInline on each lane: truncation (INT32_MIN out of range), one less where it rounded up.
    static I floor(D x) {
        const I truncated = _mm256_cvttpd_epi32(x);
        return addi(truncated, laneMask(_mm256_cmp_pd(x, toDouble(truncated), _CMP_LT_OQ)));
    }
    // Both look-ups as gathers from the context's 32-bit tables; every index is masked to 0..255.
    static I gradientIndex(const osn_context* ctx, I xsv, I ysv) {
        const I byte = _mm_set1_epi32(0xFF);
        const I first = _mm_i32gather_epi32(ctx->permIndex, _mm_and_si128(xsv, byte), 4);
        return _mm_i32gather_epi32(ctx->gradIndex, _mm_and_si128(_mm_add_epi32(first, ysv), byte), 4);
    }
    // gradients2D[index] and [index + 1] without a load: index bit 1 swaps (5, 2) into (2, 5), bit 2
    // negates x, bit 3 negates y (a sign flip is exact).
    static void gradient(I index, D& gx, D& gy) {
        const __m256i index64 = _mm256_cvtepi32_epi64(index);
        gx = _mm256_permutevar_pd(_mm256_setr_pd(5.0, 2.0, 5.0, 2.0), index64);
        gy = _mm256_permutevar_pd(_mm256_setr_pd(2.0, 5.0, 2.0, 5.0), index64);
        gx = _mm256_xor_pd(gx, _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_and_si256(index64, _mm256_set1_epi64x(4)), 61)));
        gy = _mm256_xor_pd(gy, _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_and_si256(index64, _mm256_set1_epi64x(8)), 60)));
    }
};

}  // namespace

void noiseFourAvx2(const osn_context* ctx, const double* x, const double* y, double* out) {
    noise2Lanes<avx2_lanes>(ctx, x, y, out);
}

}  // namespace zven::osn_detail

#pragma GCC pop_options

#endif
