// Several-points noise: the scalar and SSE2 evaluators, the run-time choice of path, the batch loop.
#include "worldgen/noise_batch.h"

#include <atomic>

#include "worldgen/noise_batch_internal.h"
#include "worldgen/noise_eval.h"

#if defined(__x86_64__)
#include <emmintrin.h>

#include "worldgen/noise_lanes.h"
#endif

namespace zven {

namespace osn_detail {

void noiseFourScalar(const osn_context* ctx, const double* x, const double* y, double scaleX, double scaleY,
                     double* out) {
    for (int i = 0; i < 4; ++i) out[i] = noise2Inline(ctx, x[i] * scaleX, y[i] * scaleY);
}

#if defined(__x86_64__)
namespace {

// Two doubles per register; 64-bit integers in an integer register.
struct sse2_lanes {
    using D = __m128d;
    using W = __m128i;
    using M = __m128d;
    static constexpr int N = 2;

    static D load(const double* p) { return _mm_loadu_pd(p); }
    static void store(double* p, D v) { _mm_storeu_pd(p, v); }
    static D set1(double v) { return _mm_set1_pd(v); }
    static D add(D a, D b) { return _mm_add_pd(a, b); }
    static D sub(D a, D b) { return _mm_sub_pd(a, b); }
    static D mul(D a, D b) { return _mm_mul_pd(a, b); }
    static D div(D a, D b) { return _mm_div_pd(a, b); }
    // Ordered comparisons: false where either side is NaN, as the scalar operators.
    static M cmpgt(D a, D b) { return _mm_cmpgt_pd(a, b); }
    static M cmplt(D a, D b) { return _mm_cmplt_pd(a, b); }
    static M cmple(D a, D b) { return _mm_cmple_pd(a, b); }
    static D keep(M m, D v) { return _mm_and_pd(m, v); }
    static M or_(M a, M b) { return _mm_or_pd(a, b); }
    // mask ? b : a, lane by lane.
    static D blend(M mask, D a, D b) { return _mm_or_pd(_mm_and_pd(mask, b), _mm_andnot_pd(mask, a)); }

    // Lanes where |xs| or |ys| is not below `range` (NaN included).
    static unsigned outsideRange(D xs, D ys, D range) {
        const D absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
        const D inside = _mm_and_pd(_mm_cmplt_pd(_mm_and_pd(xs, absMask), range),
                                    _mm_cmplt_pd(_mm_and_pd(ys, absMask), range));
        return static_cast<unsigned>(_mm_movemask_pd(inside)) ^ 0x3u;
    }
    // Truncation, one less where it rounded up (in range the 32-bit truncation is exact).
    static D floor(D x) {
        const D truncated = _mm_cvtepi32_pd(_mm_cvttpd_epi32(x));
        return _mm_sub_pd(truncated, _mm_and_pd(_mm_cmplt_pd(x, truncated), _mm_set1_pd(1.0)));
    }
    // No gather in SSE2: the two look-ups of each lane one after the other.
    static W gradientIndex(const osn_context* ctx, D xm, D ym) {
        const __m128i xi = _mm_castpd_si128(xm), yi = _mm_castpd_si128(ym);
        const std::int32_t x0 = _mm_cvtsi128_si32(xi), x1 = _mm_cvtsi128_si32(_mm_unpackhi_epi64(xi, xi));
        const std::int32_t y0 = _mm_cvtsi128_si32(yi), y1 = _mm_cvtsi128_si32(_mm_unpackhi_epi64(yi, yi));
        const std::int16_t* perm = ctx->perm;
        const std::int64_t i0 = perm[wrapAdd(perm[x0 & 0xFF], y0) & 0xFF] & 0x0E;
        const std::int64_t i1 = perm[wrapAdd(perm[x1 & 0xFF], y1) & 0xFF] & 0x0E;
        return _mm_set_epi64x(i1, i0);
    }
    // gradients2D[index] and [index + 1] without a load: index bit 1 swaps (5, 2) into (2, 5), bit 2
    // negates x, bit 3 negates y (a sign flip is exact).
    static void gradient(W index, D& gx, D& gy) {
        const __m128i two = _mm_set1_epi64x(2);
        const D swap = _mm_castsi128_pd(
            _mm_shuffle_epi32(_mm_cmpeq_epi32(_mm_and_si128(index, two), two), _MM_SHUFFLE(2, 2, 0, 0)));
        gx = blend(swap, _mm_set1_pd(5.0), _mm_set1_pd(2.0));
        gy = blend(swap, _mm_set1_pd(2.0), _mm_set1_pd(5.0));
        gx = _mm_xor_pd(gx, _mm_castsi128_pd(_mm_slli_epi64(_mm_and_si128(index, _mm_set1_epi64x(4)), 61)));
        gy = _mm_xor_pd(gy, _mm_castsi128_pd(_mm_slli_epi64(_mm_and_si128(index, _mm_set1_epi64x(8)), 60)));
    }
};

}  // namespace

void noiseFourSse2(const osn_context* ctx, const double* x, const double* y, double scaleX, double scaleY,
                   double* out) {
    noise2LanesComplete<paired_lanes<sse2_lanes>>(ctx, x, y, scaleX, scaleY, out);
}
#endif

noise_group_t noiseGroup(noise_path_e path) {
    // Never an instruction the processor lacks: an unavailable path runs the scalar code.
    if (!noisePathAvailable(path)) path = noise_path_e::SCALAR;
#if defined(__x86_64__)
    if (path == noise_path_e::SSE2) return {noiseFourSse2, 4};
    if (path == noise_path_e::AVX2) return {noiseEightAvx2, 8};
    if (path == noise_path_e::AVX512) return {noiseEightAvx512, 8};
#endif
    (void)path;
    return {noiseFourScalar, 4};
}

noise_group_t noiseGroupInUse() {
    return noiseGroup(noisePathInUse());
}

}  // namespace osn_detail

bool noisePathAvailable(noise_path_e path) {
    switch (path) {
        case noise_path_e::SCALAR: return true;
#if defined(__x86_64__)
        case noise_path_e::SSE2: return true;
        case noise_path_e::AVX2:
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2");
        case noise_path_e::AVX512:
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx512f");
#else
        default: return false;
#endif
    }
    return false;
}

namespace {

noise_path_e widestPath() {
    if (noisePathAvailable(noise_path_e::AVX512)) return noise_path_e::AVX512;
    if (noisePathAvailable(noise_path_e::AVX2)) return noise_path_e::AVX2;
    if (noisePathAvailable(noise_path_e::SSE2)) return noise_path_e::SSE2;
    return noise_path_e::SCALAR;
}

// The path in use; the widest unless selectNoisePath chose another.
std::atomic<noise_path_e>& pathInUse() {
    static std::atomic<noise_path_e> path{widestPath()};
    return path;
}

}  // namespace

noise_path_e noisePathInUse() {
    return pathInUse().load(std::memory_order_relaxed);
}

bool selectNoisePath(noise_path_e path) {
    if (!noisePathAvailable(path)) return false;
    pathInUse().store(path, std::memory_order_relaxed);
    return true;
}

namespace {

void batchWith(osn_detail::noise_group_t group, const osn_context* ctx, const double* x, const double* y, double* out,
               std::size_t n) {
    const auto width = static_cast<std::size_t>(group.width);
    std::size_t i = 0;
    for (; i + width <= n; i += width) group.evaluate(ctx, x + i, y + i, 1.0, 1.0, out + i);
    for (; i < n; ++i) out[i] = osn_detail::noise2Inline(ctx, x[i], y[i]);
}

}  // namespace

void noise2Batch(noise_path_e path, const osn_context* ctx, const double* x, const double* y, double* out,
                 std::size_t n) {
    batchWith(osn_detail::noiseGroup(path), ctx, x, y, out, n);
}

void open_simplex_noise2_batch(const osn_context* ctx, const double* x, const double* y, double* out, std::size_t n) {
    batchWith(osn_detail::noiseGroupInUse(), ctx, x, y, out, n);
}

}  // namespace zven
