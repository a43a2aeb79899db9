// Several-points noise against the scalar evaluation, bit for bit, on every path this processor
// runs: random points of every magnitude, points on and beside the lattice and triangle
// boundaries, non-finite inputs, and the coordinate forms the generator uses (tile coordinates of
// the whole int32 range times each scale, the moss form, the field-coordinate form).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "worldgen/noise_batch.h"
#include "worldgen/open_simplex_noise.h"
#include "worldgen/world_fixtures.h"
#include "worldgen/world_generator.h"

using namespace zven;

namespace {

std::uint64_t bitsOf(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

struct point_set {
    std::vector<double> x, y;
    void add(double px, double py) {
        x.push_back(px);
        y.push_back(py);
    }
    std::size_t size() const { return x.size(); }
};

constexpr double SQUISH = 0.366025403784439;
constexpr double STRETCH = -0.211324865405187;

// Random points over many magnitudes, both signs.
point_set randomPoints(std::mt19937_64& rng, std::size_t count) {
    point_set s;
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const double magnitudes[] = {1e-300, 1e-9, 0.5, 4.0, 100.0, 1e5, 3e7, 1e9, 2.2e9, 5e9, 1e15, 1e200};
    for (std::size_t i = 0; i < count; ++i) {
        const double m = magnitudes[i % std::size(magnitudes)];
        s.add(unit(rng) * m, unit(rng) * magnitudes[(i / 3) % std::size(magnitudes)]);
    }
    return s;
}

// The stretched-grid position of (x, y) as the evaluation computes it.
struct stretched_t {
    double xins, yins;
};
stretched_t stretchedOf(double x, double y) {
    const double offset = (x + y) * STRETCH;
    const double xs = x + offset, ys = y + offset;
    return {xs - fastFloor(xs), ys - fastFloor(ys)};
}

// The decision boundaries of the evaluation: which triangle (xins + yins against 1), which of
// xins and yins is larger, and whether the origin is among the two nearest vertices (zins against
// xins, in each triangle).
enum boundary_e { DIAGONAL, EQUAL_INS, LOWER_NEAR, UPPER_NEAR, BOUNDARIES };
bool onBoundary(boundary_e b, double x, double y) {
    const stretched_t s = stretchedOf(x, y);
    const double inSum = s.xins + s.yins;
    switch (b) {
        case DIAGONAL: return inSum == 1;
        case EQUAL_INS: return s.xins == s.yins;
        case LOWER_NEAR: return inSum <= 1 && 1 - inSum == s.xins;
        case UPPER_NEAR: return inSum > 1 && 2 - inSum == s.xins;
        default: return false;
    }
}

// Points exactly on each decision boundary (found by stepping x ulp by ulp from a nearby point),
// each with its neighbours one and two ulps away, and lattice points. `hits` counts the exact
// boundary points found per boundary.
point_set boundaryPoints(std::mt19937_64& rng, std::size_t count, std::size_t* hits = nullptr) {
    point_set s;
    std::uniform_int_distribution<int> cell(-2000, 2000);
    std::uniform_real_distribution<double> frac(0.0, 1.0);
    auto addWithNeighbours = [&s](double x, double y) {
        s.add(x, y);
        double up = x, down = x, upY = y, downY = y;
        for (int steps = 1; steps <= 2; ++steps) {
            up = std::nextafter(up, INFINITY);
            down = std::nextafter(down, -INFINITY);
            upY = std::nextafter(upY, INFINITY);
            downY = std::nextafter(downY, -INFINITY);
            s.add(up, y);
            s.add(down, y);
            s.add(x, upY);
            s.add(x, downY);
            s.add(up, downY);
        }
    };
    for (std::size_t i = 0; i < count; ++i) {
        const double cx = cell(rng), cy = cell(rng);
        const double a = frac(rng);
        const auto b = static_cast<boundary_e>(i % (BOUNDARIES + 1));
        double xs = cx, ys = cy;  // BOUNDARIES: a lattice point
        switch (b) {
            case DIAGONAL: xs += a; ys += 1 - a; break;
            case EQUAL_INS: xs += a; ys += a; break;
            case LOWER_NEAR: xs += a / 2; ys += 1 - a; break;
            case UPPER_NEAR: xs += 0.5 + a / 2; ys += 1 - a; break;
            default: break;
        }
        // Input-space point of the stretched coordinates (xs, ys).
        const double o = (xs + ys) * SQUISH;
        double x = xs + o;
        const double y = ys + o;
        if (b != BOUNDARIES) {
            // Step x up to 64 ulps each way to land exactly on the boundary.
            double lo = x, hi = x;
            for (int k = 0; k < 64 && !onBoundary(b, x, y); ++k) {
                lo = std::nextafter(lo, -INFINITY);
                hi = std::nextafter(hi, INFINITY);
                if (onBoundary(b, lo, y)) x = lo;
                else if (onBoundary(b, hi, y)) x = hi;
            }
            if (hits && onBoundary(b, x, y)) ++hits[b];
        }
        addWithNeighbours(x, y);
    }
    // Points whose stretched coordinates sit exactly at the ends of the int32 range.
    for (double edge : {2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0, 2147483647.5, -2147483648.5}) {
        s.add(edge, 0.0);
        s.add(0.0, edge);
        s.add(edge, edge);
        s.add(edge, -edge);
        s.add(edge / (1 + 2 * STRETCH), edge / (1 + 2 * STRETCH));  // x = y maps to xs = edge
    }
    return s;
}

point_set specialPoints() {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double denorm = std::numeric_limits<double>::denorm_min();
    const double big = std::numeric_limits<double>::max();
    const double values[] = {0.0, -0.0, denorm, -denorm, 1.0, -1.0, big, -big, inf, -inf, nan};
    point_set s;
    for (double a : values)
        for (double b : values) s.add(a, b);
    return s;
}

// The coordinate forms of the generator: noise coordinates X, Y (int32, from anywhere in the
// range) times each scale in use, the moss form (X × 0.05, Y × 0.1) and plain field coordinates.
point_set generatorForms(std::mt19937_64& rng, std::size_t perScale) {
    const double scales[] = {0.0005, 0.001, 0.003125, 0.00625, 0.0125, 0.025, 1,    0.0006, 0.0013, 0.002,
                             0.1,    0.01,  0.022,    0.05,    0.015,  0.005, 0.04, 0.06};
    std::uniform_int_distribution<std::int32_t> anyInt(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<std::int32_t> nearSpawn(-2000, 2000);
    point_set s;
    for (double scale : scales)
        for (std::size_t i = 0; i < perScale; ++i) {
            const bool far = i % 2 == 0;
            const std::int32_t X = far ? anyInt(rng) : nearSpawn(rng);
            const std::int32_t Y = far ? anyInt(rng) : nearSpawn(rng);
            s.add(X * scale, Y * scale);
        }
    for (std::size_t i = 0; i < perScale; ++i) {
        const std::int32_t X = anyInt(rng), Y = anyInt(rng);
        s.add(X * 0.05, Y * 0.1);
        s.add(static_cast<double>(X / 128), static_cast<double>(Y / 128));
    }
    return s;
}

std::vector<noise_path_e> vectorPaths() {
    std::vector<noise_path_e> paths;
    for (noise_path_e p : {noise_path_e::SSE2, noise_path_e::AVX2, noise_path_e::AVX512})
        if (noisePathAvailable(p)) paths.push_back(p);
    return paths;
}

const char* pathName(noise_path_e p) {
    switch (p) {
        case noise_path_e::SCALAR: return "scalar";
        case noise_path_e::SSE2: return "SSE2";
        case noise_path_e::AVX2: return "AVX2";
        case noise_path_e::AVX512: return "AVX-512";
    }
    return "?";
}

// Compares every point of `s` on every vector path (and the public batch call) with the scalar
// evaluation; returns the number of points compared per path.
std::size_t expectSameBits(const osn_context* ctx, const point_set& s, const std::string& what) {
    const std::size_t n = s.size();
    std::vector<double> out(n);
    int reported = 0;
    for (noise_path_e path : vectorPaths()) {
        std::fill(out.begin(), out.end(), 12345.0);
        noise2Batch(path, ctx, s.x.data(), s.y.data(), out.data(), n);
        for (std::size_t i = 0; i < n; ++i) {
            const double expected = open_simplex_noise2(ctx, s.x[i], s.y[i]);
            if (bitsOf(out[i]) != bitsOf(expected) && reported++ < 10)
                ADD_FAILURE() << what << ", " << pathName(path) << ": noise2(" << s.x[i] << ", " << s.y[i]
                              << ") = " << expected << " but the lanes give " << out[i];
        }
    }
    std::fill(out.begin(), out.end(), 12345.0);
    open_simplex_noise2_batch(ctx, s.x.data(), s.y.data(), out.data(), n);
    for (std::size_t i = 0; i < n; ++i)
        if (bitsOf(out[i]) != bitsOf(open_simplex_noise2(ctx, s.x[i], s.y[i])) && reported++ < 10)
            ADD_FAILURE() << what << ", batch: point " << i;
    return n;
}

}  // namespace

TEST(NoiseBatch, PathsThisProcessorRuns) {
    EXPECT_TRUE(noisePathAvailable(noise_path_e::SCALAR));
#if defined(__x86_64__)
    EXPECT_TRUE(noisePathAvailable(noise_path_e::SSE2));
    EXPECT_NE(noisePathInUse(), noise_path_e::SCALAR);
    __builtin_cpu_init();
    EXPECT_EQ(noisePathAvailable(noise_path_e::AVX2), __builtin_cpu_supports("avx2") != 0);
    EXPECT_EQ(noisePathAvailable(noise_path_e::AVX512), __builtin_cpu_supports("avx512f") != 0);
#endif
    EXPECT_TRUE(noisePathAvailable(noisePathInUse()));
    // The widest available path is the default.
    for (noise_path_e wider : {noise_path_e::AVX512, noise_path_e::AVX2, noise_path_e::SSE2}) {
        if (!noisePathAvailable(wider)) continue;
        EXPECT_EQ(noisePathInUse(), wider);
        break;
    }
    std::printf("noise paths: SSE2 %s, AVX2 %s, AVX-512 %s, in use %s\n",
                noisePathAvailable(noise_path_e::SSE2) ? "yes" : "no", noisePathAvailable(noise_path_e::AVX2) ? "yes" : "no",
                noisePathAvailable(noise_path_e::AVX512) ? "yes" : "no", pathName(noisePathInUse()));
}

TEST(NoiseBatch, SameBitsAsScalarOnEveryGeneratorContext) {
    test::seeded_generator gen(test::FIXTURE_SEED);
    ASSERT_TRUE(generatorReady());
    std::mt19937_64 rng(20261215);
    std::size_t hits[BOUNDARIES] = {};
    const point_set sets[] = {randomPoints(rng, 12000), boundaryPoints(rng, 1200, hits), specialPoints(),
                              generatorForms(rng, 300)};
    const char* names[] = {"random", "boundary", "special", "generator forms"};
    std::size_t compared = 0;
    for (int c = 0; c < GENERATOR_CONTEXTS; ++c) {
        const osn_context* ctx = *generatorContexts[c];
        for (int k = 0; k < 4; ++k)
            compared += expectSameBits(ctx, sets[k], std::string(names[k]) + ", context " + std::to_string(c));
    }
    EXPECT_GE(compared, 39u * 25000u);
    // The boundary set must really sit on every boundary, or it tests nothing there.
    for (int b = 0; b < BOUNDARIES; ++b) EXPECT_GE(hits[b], 100u) << "boundary " << b;
}

TEST(NoiseBatch, SameBitsForOtherSeedsAndEveryBatchLength) {
    std::mt19937_64 rng(7);
    for (std::int64_t seed : {std::int64_t{0}, std::int64_t{-1}, INT64_MIN, INT64_MAX}) {
        osn_context* ctx = nullptr;
        ASSERT_EQ(open_simplex_noise(seed, &ctx), 0);
        // Lengths around the lane widths, so every tail is taken.
        for (std::size_t n = 0; n <= 17; ++n) {
            point_set s = randomPoints(rng, n);
            expectSameBits(ctx, s, "seed " + std::to_string(seed) + ", length " + std::to_string(n));
        }
        expectSameBits(ctx, boundaryPoints(rng, 300), "seed " + std::to_string(seed));
        open_simplex_noise_free(ctx);
    }
}

TEST(NoiseBatch, WritesOnlyTheRequestedPoints) {
    osn_context* ctx = nullptr;
    ASSERT_EQ(open_simplex_noise(99, &ctx), 0);
    const double x[12] = {0.3, 1.7, -2.2, 5.5, 9.1, -7.7, 3.3, 0.01, 4.2, -3.9, 12.5, 0.7};
    const double y[12] = {-0.4, 2.5, 8.8, -1.1, 0.2, 4.4, -6.6, 0.02, 1.9, -8.1, 3.3, -0.6};
    for (noise_path_e path : {noise_path_e::SCALAR, noise_path_e::SSE2, noise_path_e::AVX2, noise_path_e::AVX512}) {
        if (!noisePathAvailable(path)) continue;
        for (std::size_t n : {std::size_t{0}, std::size_t{3}, std::size_t{5}, std::size_t{9}}) {
            double out[12];
            std::fill(std::begin(out), std::end(out), -99.0);
            noise2Batch(path, ctx, x, y, out, n);
            for (std::size_t i = 0; i < 12; ++i) {
                if (i < n) EXPECT_EQ(bitsOf(out[i]), bitsOf(open_simplex_noise2(ctx, x[i], y[i])));
                else EXPECT_EQ(out[i], -99.0) << pathName(path) << " wrote past " << n << " points";
            }
        }
    }
    open_simplex_noise_free(ctx);
}

// Whole fields generated on each path equal the fields of the scalar path byte for byte: land with
// several biomes, the spawn field (safe-space terms), ocean, cavern fields with ores, and the
// coordinate limits, where the lanes hand points to the scalar code.
TEST(NoiseBatch, GeneratorFieldsSameOnEveryPath) {
    struct place {
        const char* what;
        std::int32_t seed;
        int zone;
        std::int32_t fldX, fldY;
    };
    const place places[] = {
        {"land", test::FIXTURE_SEED, OVERWORLD, 9, -5},
        {"spawn", test::FIXTURE_SEED, OVERWORLD, -1, -1},
        {"ocean", test::FIXTURE_SEED, OVERWORLD, 6, 7},
        {"cavern", test::FIXTURE_SEED, CAVERN, 6, 7},
        {"cavern at the spawn", test::FIXTURE_SEED, CAVERN, -1, -1},
        {"large seed, far", 2000000000, OVERWORLD, 1000, -3000},
        {"large seed, far cavern", -2000000000, CAVERN, -700, 450},
        {"coordinate limit", INT32_MAX, OVERWORLD, INT32_MAX, INT32_MIN},
        {"coordinate limit, cavern", INT32_MIN, CAVERN, INT32_MIN, INT32_MAX},
    };
    // Puts the path in use back however the test ends.
    struct path_restorer {
        noise_path_e before = noisePathInUse();
        ~path_restorer() { selectNoisePath(before); }
    } restorer;
    std::size_t compared = 0;
    for (const place& p : places) {
        SCOPED_TRACE(p.what);
        test::seeded_generator gen(p.seed);
        ASSERT_TRUE(selectNoisePath(noise_path_e::SCALAR));
        auto expected = test::generated(p.zone, p.fldX, p.fldY);
        for (noise_path_e path : vectorPaths()) {
            ASSERT_TRUE(selectNoisePath(path));
            EXPECT_EQ(noisePathInUse(), path);
            auto field = test::generated(p.zone, p.fldX, p.fldY);
            EXPECT_TRUE(test::sameTerrain(*expected, *field)) << pathName(path);
            ++compared;
        }
    }
    EXPECT_GE(compared, std::size(places));
}
