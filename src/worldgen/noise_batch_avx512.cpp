// The AVX-512 evaluator: eight points per register. Built like the AVX2 one (noise_batch_avx2.cpp):
// only the functions between the target pragmas use AVX-512F, every header but the lane template
// is included before them, and noise_batch.cpp calls this only where the processor reports
// AVX-512F. FMA stays off (-ffp-contract=off for the library; no intrinsic here fuses).
#if defined(__x86_64__)

#include <immintrin.h>

#include <cstdint>

#include "worldgen/noise_batch_internal.h"
#include "worldgen/noise_eval.h"

#pragma GCC push_options
#pragma GCC target("avx512f")

// Included inside the region on purpose: the lane template is instantiated here for AVX-512.
#include "worldgen/noise_lanes.h"

namespace zven::osn_detail {

namespace {

// Eight doubles per register, eight 64-bit integers in another, comparisons in mask registers.
struct avx512_lanes {
    using D = __m512d;
    using W = __m512i;
    using M = __mmask8;
    static constexpr int N = 8;

    static D load(const double* p) { return _mm512_loadu_pd(p); }
    static void store(double* p, D v) { _mm512_storeu_pd(p, v); }
    static D set1(double v) { return _mm512_set1_pd(v); }
    static D add(D a, D b) { return _mm512_add_pd(a, b); }
    static D sub(D a, D b) { return _mm512_sub_pd(a, b); }
    static D mul(D a, D b) { return _mm512_mul_pd(a, b); }
    static D div(D a, D b) { return _mm512_div_pd(a, b); }
    // Ordered, quiet comparisons: false where either side is NaN, as the scalar operators.
    static M cmpgt(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
    static M cmplt(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
    static M cmple(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ); }
    static D keep(M m, D v) { return _mm512_maskz_mov_pd(m, v); }
    static M or_(M a, M b) { return static_cast<M>(a | b); }
    // mask ? b : a, lane by lane.
    static D blend(M mask, D a, D b) { return _mm512_mask_blend_pd(mask, a, b); }

    // Lanes where |xs| or |ys| is not below `range` (NaN included).
    static unsigned outsideRange(D xs, D ys, D range) {
        const M inside = static_cast<M>(_mm512_cmp_pd_mask(_mm512_abs_pd(xs), range, _CMP_LT_OQ) &
                                        _mm512_cmp_pd_mask(_mm512_abs_pd(ys), range, _CMP_LT_OQ));
        return static_cast<unsigned>(inside) ^ 0xFFu;
    }
    // Rounded down; adding +0.0 turns a -0.0 into the +0.0 the integer conversion gives. (The masked
    // forms, with every lane selected, because the unmasked ones start from an undefined register
    // that GCC 12 warns about.)
    static D floor(D x) {
        const D down = _mm512_mask_roundscale_pd(x, 0xFF, x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        return _mm512_add_pd(down, _mm512_setzero_pd());
    }
    // Both look-ups as gathers from the context's 64-bit tables; every index is masked to 0..255.
    static W gradientIndex(const osn_context* ctx, D xm, D ym) {
        const W byte = _mm512_set1_epi64(0xFF);
        const W none = _mm512_setzero_si512();
        const W first = _mm512_mask_i64gather_epi64(none, 0xFF, _mm512_and_si512(_mm512_castpd_si512(xm), byte),
                                                    ctx->permWide, 8);
        const W second = _mm512_and_si512(_mm512_add_epi64(first, _mm512_castpd_si512(ym)), byte);
        return _mm512_mask_i64gather_epi64(none, 0xFF, second, ctx->gradWide, 8);
    }
    // gradients2D[index] and [index + 1] without a load: index bit 1 swaps (5, 2) into (2, 5), bit 2
    // negates x, bit 3 negates y (the negated constants are exact).
    static void gradient(W index, D& gx, D& gy) {
        const M swap = _mm512_test_epi64_mask(index, _mm512_set1_epi64(2));
        const M negateX = _mm512_test_epi64_mask(index, _mm512_set1_epi64(4));
        const M negateY = _mm512_test_epi64_mask(index, _mm512_set1_epi64(8));
        const D five = _mm512_set1_pd(5.0), two = _mm512_set1_pd(2.0);
        const D minusFive = _mm512_set1_pd(-5.0), minusTwo = _mm512_set1_pd(-2.0);
        gx = _mm512_mask_blend_pd(negateX, _mm512_mask_blend_pd(swap, five, two), _mm512_mask_blend_pd(swap, minusFive, minusTwo));
        gy = _mm512_mask_blend_pd(negateY, _mm512_mask_blend_pd(swap, two, five), _mm512_mask_blend_pd(swap, minusTwo, minusFive));
    }
};

}  // namespace

void noiseEightAvx512(const osn_context* ctx, const double* x, const double* y, double scaleX, double scaleY,
                      double* out) {
    noise2LanesComplete<avx512_lanes>(ctx, x, y, scaleX, scaleY, out);
}

}  // namespace zven::osn_detail

#pragma GCC pop_options

#endif
