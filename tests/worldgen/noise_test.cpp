// OpenSimplex 2D: permutations and values against reference vectors from a public implementation
// of the same algorithm, bit for bit; fastFloor; determinism and range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "worldgen/open_simplex_noise.h"

using namespace zven;

namespace {

// One reference point: `bits` is the expected bit pattern of noise2(x, y), and `line` is the
// vector file's line number, used only in failure messages.
struct noise_case {
    double x, y;
    std::uint64_t bits;
    int line;
};

// Each 'seed' line opens a block, and the perm and noise2 lines that follow it fill in that
// block's `perm` and `values`.
struct seed_block {
    std::int64_t seed;
    std::vector<int> perm;
    std::vector<noise_case> values;
};

// Comparing bit patterns instead of using == makes -0.0 against 0.0, or different NaN payloads,
// count as mismatches.
std::uint64_t bitsOf(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Reads the vector file: 'seed S', 'perm …256 values…', 'noise2 X Y VALUE HEXBITS'.
std::vector<seed_block> readVectors(const std::string& path) {
    std::ifstream in(path);
    std::vector<seed_block> blocks;
    // A missing or unreadable file yields an empty vector, which MatchesReferenceVectors turns
    // into a failed assertion.
    if (!in) return blocks;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream words(line);
        std::string tag;
        // Blank lines and lines whose first word starts with '#' are skipped.
        if (!(words >> tag) || tag[0] == '#') continue;
        if (tag == "seed") {
            // Value-initialised, so the seed stays 0 if the number after 'seed' fails to parse.
            seed_block b{};
            words >> b.seed;
            blocks.push_back(b);
        } else if (tag == "perm" && !blocks.empty()) {
            int v;
            while (words >> v) blocks.back().perm.push_back(v);
        } else if (tag == "noise2" && !blocks.empty()) {
            // The comparison rests only on HEXBITS. The decimal VALUE word is read past but not
            // stored. Perm and noise2 lines before the first seed line are dropped.
            std::string xs, ys, value, hex;
            words >> xs >> ys >> value >> hex;
            blocks.back().values.push_back(
                {std::strtod(xs.c_str(), nullptr), std::strtod(ys.c_str(), nullptr), std::stoull(hex, nullptr, 16), lineNo});
        }
    }
    return blocks;
}

// Frees the context when the test leaves its scope, including early returns from a failed ASSERT.
struct context_deleter {
    void operator()(osn_context* c) const { open_simplex_noise_free(c); }
};
using context_ptr = std::unique_ptr<osn_context, context_deleter>;

context_ptr makeContext(std::int64_t seed) {
    osn_context* c = nullptr;
    // This uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value. A failed creation is recorded, and the test still goes on.
    EXPECT_EQ(open_simplex_noise(seed, &c), 0);
    return context_ptr(c);
}

}  // namespace

TEST(OpenSimplexNoise, MatchesReferenceVectors) {
    const std::vector<seed_block> blocks = readVectors(ZVEN_NOISE_VECTORS);
    ASSERT_FALSE(blocks.empty()) << "reference vectors missing or empty: " << ZVEN_NOISE_VECTORS;
    std::size_t checked = 0;
    for (const seed_block& b : blocks) {
        SCOPED_TRACE("seed " + std::to_string(b.seed));
        context_ptr ctx = makeContext(b.seed);
        // This stops the seed before the loop below indexes perm 256 times, so a short perm line
        // cannot be read out of range.
        ASSERT_EQ(b.perm.size(), 256u);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(ctx->perm[i], b.perm[i]) << "perm[" << i << "]";
        ASSERT_FALSE(b.values.empty());
        for (const noise_case& c : b.values) {
            const double v = open_simplex_noise2(ctx.get(), c.x, c.y);
            EXPECT_EQ(bitsOf(v), c.bits) << "line " << c.line << ": noise2(" << c.x << ", " << c.y << ") = " << v;
            ++checked;
        }
    }
    // Requiring at least 100 checked values keeps a truncated vector file from passing.
    EXPECT_GE(checked, 100u);
}

TEST(OpenSimplexNoise, FastFloor) {
    struct Case { double x; std::int32_t expected; };
    const Case cases[] = {
        {-0.5, -1}, {2.0, 2}, {-3.0, -3}, {0.0, 0}, {-0.0, 0}, {0.999999, 0}, {-1e-300, -1},
        {2147483647.0, 2147483647}, {-2147483648.0, INT32_MIN}, {-2147483647.5, INT32_MIN},
        // Out of range: the hardware truncation gives INT32_MIN, and the correction wraps.
        {3e9, INT32_MIN}, {-3e9, INT32_MAX}, {NAN, INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(fastFloor(c.x), c.expected) << "fastFloor(" << c.x << ")";
}

TEST(OpenSimplexNoise, SameSeedSameContextAndValues) {
    for (std::int64_t seed : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{2147483647}, INT64_MIN}) {
        context_ptr a = makeContext(seed), b = makeContext(seed);
        EXPECT_EQ(std::memcmp(a->perm, b->perm, sizeof a->perm), 0);
        // A permutation of 0..255.
        std::vector<int> seen(256, 0);
        // Every entry must lie in 0..255, and each value must be seen exactly once, so perm is a
        // permutation.
        for (std::int16_t p : a->perm) {
            ASSERT_GE(p, 0);
            ASSERT_LT(p, 256);
            ++seen[p];
        }
        for (int s : seen) EXPECT_EQ(s, 1);
        for (double x : {0.25, -17.5, 1234.567}) {
            const double v1 = open_simplex_noise2(a.get(), x, -x * 0.5);
            EXPECT_EQ(bitsOf(v1), bitsOf(open_simplex_noise2(a.get(), x, -x * 0.5)));
            EXPECT_EQ(bitsOf(v1), bitsOf(open_simplex_noise2(b.get(), x, -x * 0.5)));
        }
    }
    // Different seeds, here 0 and 1, must give different permutations.
    context_ptr c0 = makeContext(0), c1 = makeContext(1);
    EXPECT_NE(std::memcmp(c0->perm, c1->perm, sizeof c0->perm), 0);
}

TEST(OpenSimplexNoise, ZeroAtLatticePointsAndBounded) {
    context_ptr ctx = makeContext(42);
    // Input-space images of stretched-grid lattice points: all attenuations vanish there.
    const double squish = 0.366025403784439;
    for (int i = -3; i <= 3; ++i)
        for (int j = -3; j <= 3; ++j) {
            // Maps the stretched lattice point (i, j) to input space by adding (i + j) × squish to
            // both coordinates. For example, (1, 0) maps to about (1.366, 0.366).
            const double x = i + (i + j) * squish, y = j + (i + j) * squish;
            EXPECT_NEAR(open_simplex_noise2(ctx.get(), x, y), 0.0, 1e-9) << i << "," << j;
        }
    // Starting from 0, the later checks need values below -0.3 and above 0.3 to actually occur.
    double lo = 0, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        const double v = open_simplex_noise2(ctx.get(), i * 0.173, i * -0.091 + 3.3);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GT(lo, -1.05);
    EXPECT_LT(hi, 1.05);
    EXPECT_LT(lo, -0.3);  // the noise actually varies
    EXPECT_GT(hi, 0.3);
}
