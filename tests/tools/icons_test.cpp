// The desktop icons' scaling: enlargements repeat pixels exactly, reductions average with alpha
// weighting (a transparent neighbour neither darkens nor tints an edge), and a flat image stays
// flat at every size, odd ratios included.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "icon_scale.h"

using zven::icons::rgba_image;
using zven::icons::scaleIcon;

namespace {

struct rgba {
    std::uint8_t r, g, b, a;
    bool operator==(const rgba&) const = default;
};

rgba_image imageOf(int width, int height, const std::vector<rgba>& pixels) {
    rgba_image image{width, height, {}};
    for (const rgba& p : pixels) image.pixels.insert(image.pixels.end(), {p.r, p.g, p.b, p.a});
    return image;
}

rgba at(const rgba_image& image, int x, int y) {
    const std::uint8_t* p = &image.pixels[4 * (static_cast<std::size_t>(y) * image.width + x)];
    return {p[0], p[1], p[2], p[3]};
}

void PrintTo(const rgba& p, std::ostream* out) {
    *out << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
}

constexpr rgba RED{255, 0, 0, 255}, BLUE{0, 0, 255, 255}, CLEAR_WHITE{255, 255, 255, 0}, CLEAR_BLACK{0, 0, 0, 0};

}  // namespace

TEST(IconScale, WholeNumberEnlargementRepeatsEveryPixel) {
    const rgba_image source = imageOf(2, 2, {RED, BLUE, CLEAR_WHITE, rgba{10, 20, 30, 77}});
    const rgba_image big = scaleIcon(source, 8, 8);
    ASSERT_EQ(big.pixels.size(), 8u * 8u * 4u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const rgba expected = at(source, x / 4, y / 4);
            // A fully transparent pixel keeps no colour worth comparing.
            if (expected.a == 0)
                EXPECT_EQ(at(big, x, y).a, 0) << x << "," << y;
            else
                EXPECT_EQ(at(big, x, y), expected) << x << "," << y;
        }
}

TEST(IconScale, ReductionAveragesWithAlphaWeight) {
    struct row {
        const char* what;
        std::vector<rgba> block;  // 2 x 2, reduced to one pixel
        rgba expected;
    };
    const std::vector<row> rows = {
        {"opaque colours mix", {RED, BLUE, RED, BLUE}, {128, 0, 128, 255}},
        // Half covered: the edge keeps the red, with half the alpha, whatever colour the clear
        // pixels hold.
        {"red beside clear white", {RED, CLEAR_WHITE, RED, CLEAR_WHITE}, {255, 0, 0, 128}},
        {"red beside clear black", {RED, CLEAR_BLACK, CLEAR_BLACK, CLEAR_BLACK}, {255, 0, 0, 64}},
        {"a faint pixel counts by its alpha", {rgba{0, 0, 255, 51}, RED, RED, RED}, {239, 0, 16, 204}},
        {"all clear", {CLEAR_WHITE, CLEAR_BLACK, CLEAR_WHITE, CLEAR_BLACK}, {0, 0, 0, 0}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(at(scaleIcon(imageOf(2, 2, r.block), 1, 1), 0, 0), r.expected);
    }
}

TEST(IconScale, FlatImageStaysFlatAtEveryDesktopSize) {
    const rgba colour{40, 160, 200, 255};
    const rgba_image source = imageOf(64, 64, std::vector<rgba>(64 * 64, colour));
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(side);
        const rgba_image icon = scaleIcon(source, side, side);
        ASSERT_EQ(icon.width, side);
        ASSERT_EQ(icon.height, side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) ASSERT_EQ(at(icon, x, y), colour) << x << "," << y;
    }
}

TEST(IconScale, OddRatioSharesAPixelBetweenNeighbours) {
    // Three columns onto two: the middle source column lies half under each target column.
    const rgba_image source = imageOf(3, 1, {RED, BLUE, RED});
    const rgba_image out = scaleIcon(source, 2, 1);
    // Each target column: two thirds red, one third blue.
    EXPECT_EQ(at(out, 0, 0), (rgba{170, 0, 85, 255}));
    EXPECT_EQ(at(out, 1, 0), (rgba{170, 0, 85, 255}));
}
