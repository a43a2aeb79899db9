// No seams: wherever the player stands and whatever the window size, no pixel of the field shows a
// texel from outside the atlas rectangle of the block drawn there.
//
// Every texel of the test atlas has its own colour (its column and row are written into red, green
// and blue), so each drawn pixel says which texel it sampled. The blocks use cells with unused
// cells all around them, so a pixel that bled over its rectangle's edge names a texel no block
// owns. The reference is the picture worked out on the CPU from the same block layout: each pixel
// centre mapped to the block quad over it, then to its atlas coordinate, and that texel clamped
// into the block's rectangle, so the reference cannot bleed. Where the centre lies within a tiny
// distance of a tile or texel edge either side is right, so the reference also takes the points a
// fiftieth of a pixel around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bridge/block_catalogue.h"
#include "bridge/entity_catalogue.h"
#include "render/entity_renderer.h"
#include "render/field_renderer.h"
#include "render/sprite_batch.h"
#include "render/world_test_util.h"

namespace zven {
namespace {

using test::Rgba;

constexpr int ATLAS = 1024;
constexpr int CELL = ATLAS / 128;  // texels per atlas cell

// Texel (x, y), y counted from the bottom of the image, as a colour that names it.
Rgba texelColour(int x, int y) {
    return {static_cast<std::uint8_t>(x & 255), static_cast<std::uint8_t>(y & 255),
            static_cast<std::uint8_t>(0x40 | (x >> 8) | ((y >> 8) << 2)), 255};
}

struct Texel {
    int x, y;
    bool operator==(const Texel&) const = default;
};

bool decode(const Rgba& c, Texel& out) {
    if (c.a != 255 || (c.b & 0xF0) != 0x40) return false;
    out = {c.r | ((c.b & 3) << 8), c.g | (((c.b >> 2) & 3) << 8)};
    return true;
}

// Test blocks: floors in four cells and all four turns, three kinds of wall (a standard one, a tall
// 2 x 3 one, a 2 x 2 zone portal). Every cell a block uses has unused cells around it.
constexpr zint_t FLOOR_BASE = 3000;  // + 4 * cell + direction
constexpr zint_t WALL_STANDARD = 3100, WALL_TALL = 3101, WALL_PORTAL = 3102;
constexpr int WALL_SPACING = 6;  // walls stand on tiles whose window coordinates are multiples of 6

void defineBlock(int layer, zint_t id, int cellX, int cellY, int sizeX, int sizeY, int direction, int subType) {
    block_st& b = block[layer][id];
    b = block_st{};
    b.transparent = true;
    b.texX = static_cast<float>(cellX) * blockT;
    b.texY = static_cast<float>(cellY) * blockT;
    b.sizeX = static_cast<float>(sizeX) * blockT;
    b.sizeY = static_cast<float>(sizeY) * blockT;
    b.direction = static_cast<zint_t>(direction);
    b.subType = static_cast<zint_t>(subType);
}

void defineBlocks() {
    for (int c = 0; c < 4; ++c)
        for (int d = 0; d < 4; ++d)
            defineBlock(0, static_cast<zint_t>(FLOOR_BASE + 4 * c + d), 2 * c + 1, 2, 1, 1, d, NO_TYPE_ST);
    defineBlock(1, WALL_STANDARD, 11, 4, 1, 1, 0, NO_TYPE_ST);
    defineBlock(1, WALL_TALL, 14, 6, 2, 3, 0, NO_TYPE_ST);
    defineBlock(1, WALL_PORTAL, 18, 11, 2, 2, 0, ZONE_PORTAL);
}

// The blocks of window tile (wx, wy), 0..383 each.
zint_t floorAt(int wx, int wy) { return static_cast<zint_t>(FLOOR_BASE + (wx * 7 + wy * 3) % 16); }
zint_t wallAt(int wx, int wy) {
    if (wx % WALL_SPACING != 0 || wy % WALL_SPACING != 0) return NO_WALL;
    switch ((wx / WALL_SPACING + wy / WALL_SPACING) % 3) {
        case 0: return WALL_STANDARD;
        case 1: return WALL_TALL;
        default: return WALL_PORTAL;
    }
}

// Where the block of tile (wx, wy) samples at point (x, y) in window tiles, the texel clamped into
// its rectangle; false when its quad does not cover the point. The quad and the atlas coordinates
// of its corners are laid out as the field renderer lays them out.
bool sampleBlock(const block_st& b, int wx, int wy, double x, double y, Texel& out) {
    const double cells = b.sizeX / blockT;
    const double e = (cells - 1.0) * 0.5;  // overhang in tiles
    const double x0 = wx - e, y0 = b.subType == ZONE_PORTAL ? wy - e : wy;
    const double x1 = x0 + cells, y1 = y0 + b.sizeY / blockT;
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    const double fx = (x - x0) / (x1 - x0), fy = (y - y0) / (y1 - y0);
    // Corner atlas coordinates, lower-left, upper-left, upper-right, lower-right.
    const double tx = b.texX, ty = b.texY, sx = b.sizeX, sy = b.sizeY;
    double c[4][2];
    const double lo[2] = {tx, ty}, hi[2] = {tx + sx, ty + sy};
    auto set = [&](int k, const double* u, int ui, const double* v, int vi) {
        c[k][0] = u[ui];
        c[k][1] = v[vi];
    };
    switch (b.direction) {
        case 1: set(0, hi, 0, lo, 1); set(1, lo, 0, lo, 1); set(2, lo, 0, hi, 1); set(3, hi, 0, hi, 1); break;
        case 2: set(0, hi, 0, hi, 1); set(1, hi, 0, lo, 1); set(2, lo, 0, lo, 1); set(3, lo, 0, hi, 1); break;
        case 3: set(0, lo, 0, hi, 1); set(1, hi, 0, hi, 1); set(2, hi, 0, lo, 1); set(3, lo, 0, lo, 1); break;
        default: set(0, lo, 0, lo, 1); set(1, lo, 0, hi, 1); set(2, hi, 0, hi, 1); set(3, hi, 0, lo, 1); break;
    }
    const double u = c[0][0] + fx * (c[3][0] - c[0][0]) + fy * (c[1][0] - c[0][0]);
    const double v = c[0][1] + fx * (c[3][1] - c[0][1]) + fy * (c[1][1] - c[0][1]);
    // Nearest sampling of (u, -v) with the repeating wrap: column floor(u w), row ceil(v h) - 1.
    const int cellX0 = static_cast<int>(std::lround(tx / blockT)), cellY0 = static_cast<int>(std::lround(ty / blockT));
    const int cellX1 = static_cast<int>(std::lround((tx + sx) / blockT));
    const int cellY1 = static_cast<int>(std::lround((ty + sy) / blockT));
    out.x = std::clamp(static_cast<int>(std::floor(u * ATLAS)), cellX0 * CELL, cellX1 * CELL - 1);
    out.y = std::clamp(static_cast<int>(std::ceil(v * ATLAS)) - 1, cellY0 * CELL, cellY1 * CELL - 1);
    return true;
}

// The reference texel at point (x, y) in window tiles: the wall over it, else the floor; with
// `floorOnly` the floor even under a wall.
Texel reference(double x, double y, bool floorOnly = false) {
    Texel t{};
    // Walls stand WALL_SPACING apart and reach at most half a tile left, 1.5 tiles right, half a
    // tile down and three tiles up from their tile's corner: one wall tile can cover the point.
    const int wallX = static_cast<int>(std::floor((x + 0.5) / WALL_SPACING)) * WALL_SPACING;
    const int wallY = static_cast<int>(std::floor((y + 0.5) / WALL_SPACING)) * WALL_SPACING;
    if (!floorOnly && wallX < LIGHT_MAP_SIZE && wallY < LIGHT_MAP_SIZE) {
        const zint_t w = wallAt(wallX, wallY);
        if (w != NO_WALL && sampleBlock(block[1][w], wallX, wallY, x, y, t)) return t;
    }
    const int wx = static_cast<int>(std::floor(x)), wy = static_cast<int>(std::floor(y));
    sampleBlock(block[0][floorAt(wx, wy)], wx, wy, std::clamp(x, double(wx), wx + 1.0),
                std::clamp(y, double(wy), wy + 1.0), t);
    return t;
}

// Whether a pixel centred on (x, y) may show `drawn`: the reference there, or near an edge at a point
// `d` around it; on a wall's edge also the floor under the wall there.
bool allowed(double x, double y, double d, const Texel& drawn) {
    if (reference(x, y) == drawn) return true;
    bool covered = false, open = false;
    for (int a = -1; a <= 1; ++a)
        for (int b = -1; b <= 1; ++b) {
            const Texel top = reference(x + a * d, y + b * d);
            if (top == drawn) return true;
            const bool wall = !(top == reference(x + a * d, y + b * d, true));  // walls and floors use other cells
            covered = covered || wall;
            open = open || !wall;
        }
    if (!(covered && open)) return false;
    for (int a = -1; a <= 1; ++a)
        for (int b = -1; b <= 1; ++b)
            if (reference(x + a * d, y + b * d, true) == drawn) return true;
    return false;
}

// Pixels of the drawn picture that are not what the reference allows at that pixel.
int seamPixels(const std::vector<Rgba>& picture, int side, double px, double py, Texel& firstBad, int& badX,
               int& badY) {
    int bad = 0;
    const double pixel = 2.0 / side;
    const double nudge = 1.0 / 65536.0;  // the field shader's shift of every vertex
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            // Pixel centre in screen units, then in window tiles (the centre field is tiles 128..255).
            const double sx = (i + 0.5) * pixel - 1.0 - nudge, sy = (j + 0.5) * pixel - 1.0 - nudge;
            const double x = sx * 32.0 + px + 128.0, y = sy * 32.0 + py + 128.0;
            Texel drawn{};
            bool ok = decode(picture[static_cast<std::size_t>(j) * side + i], drawn);
            ok = ok && allowed(x, y, 0.02 * pixel * 32.0, drawn);
            if (!ok && bad++ == 0) {
                firstBad = drawn;
                badX = i;
                badY = j;
            }
        }
    }
    return bad;
}

// One window size per test, so the sizes run side by side.
class FieldSeams : public testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Seams, FieldSeams, testing::Values(715, 601, 1152),
                         [](const testing::TestParamInfo<int>& size) { return "Window" + std::to_string(size.param); });

TEST_P(FieldSeams, NoPixelSamplesOutsideItsBlocksAtlasRectangle) {
    test::resetWorld(1.0f);
    defineBlocks();
    const GLuint atlas = test::ruleTexture(ATLAS, ATLAS, texelColour);
    for (int f = 0; f < 4; ++f) floorTex[f] = wallTex[f] = atlas;
    for (int lx = 0; lx < 3; ++lx)
        for (int ly = 0; ly < 3; ++ly)
            for (int bx = 0; bx < FIELD_SIZE; ++bx)
                for (int by = 0; by < FIELD_SIZE; ++by) {
                    const int wx = lx * FIELD_SIZE + bx, wy = ly * FIELD_SIZE + by;
                    local[lx][ly].block[bx][by][0] = floorAt(wx, wy);
                    local[lx][ly].block[bx][by][1] = wallAt(wx, wy);
                }
    for (auto& a : fieldBlockTK) for (auto& b : a) for (auto& c : b) c.store(true);
    for (auto& a : fieldLightTK) for (auto& b : a) for (auto& c : b) c.store(true);

    // Positions spread over tiles and fractions: whole tiles, halves, the place a seam was seen
    // (3.42 at the field's left edge) and 61 more with fractions of many sizes.
    std::vector<std::pair<float, float>> places = {{64.0f, 64.0f}, {63.5f, 70.5f}, {3.42f, 64.0f}};
    for (int k = 0; places.size() < 64; ++k)
        places.emplace_back(2.0f + static_cast<float>(k) * 1.9371337f, 125.0f - static_cast<float>(k) * 1.7130127f);

    int checked = 0;
    {
        const int side = GetParam();
        for (const auto& [px, py] : places) {
            entityDF.posX = px;
            entityDF.posY = py;
            zFactor = 0.0f;
            test::useTarget(side, {0, 0, 0, 0});
            renderFieldPass();
            const std::vector<Rgba> picture = test::readTarget();
            Texel first{};
            int x = 0, y = 0;
            const int bad = seamPixels(picture, side, px, py, first, x, y);
            EXPECT_EQ(bad, 0) << "window " << side << ", player at (" << px << ", " << py << "): " << bad
                              << " pixels outside their block's rectangle, the first at (" << x << ", " << y
                              << ") showing texel (" << first.x << ", " << first.y << ")";
            ++checked;
        }
    }
    EXPECT_EQ(checked, 64);
    glDeleteTextures(1, &atlas);
}

// The same for sprites: an entity image whose texels name themselves, turned and mirrored, at 64
// sub-pixel places in three window sizes. Every pixel the sprite covers shows the texel the pixel
// centre maps to, clamped into the image (or one a fiftieth of a pixel away); none shows a texel
// from the image's opposite edge.
TEST(Seams, SpritesNeverShowTheirImagesOppositeEdge) {
    constexpr int IMAGE = 16;
    const GLuint image = test::ruleTexture(IMAGE, IMAGE, [](int x, int y) {
        return Rgba{static_cast<std::uint8_t>(x * 16 + 8), static_cast<std::uint8_t>(y * 16 + 8), 200, 255};
    });
    forgetSpriteImages();
    test::resetWorld(1.0f);
    const zint_t type = SHALLAND_SNAIL;
    const entity_st saved = entityType[type];
    entity_st& t = entityType[type];
    t = entity_st{};
    t.renderer = AIO_Renderer;
    t.AIO_Flags = AIO_BRIGHT | AIO_DIR_ROTATE | AIO_FLIPPING;
    t.hitBox = 1.5f;
    t.priority = 1;
    for (auto& name : t.texture) name = image;
    installWorldRenderers();

    int checked = 0;
    for (const int side : {715, 601, 1152}) {
        for (int k = 0; k < 64; ++k) {
            std::memset(entityTable, 0, sizeof entityTable);
            entity_t& e = entity[5];
            e = entity_t{};
            e.subType = type;
            e.posX = 64.0f + static_cast<float>(k % 8) * 1.37109375f - 4.0f + static_cast<float>(k) * 0.0123f;
            e.posY = 64.0f + static_cast<float>(k / 8) * 1.1953125f - 4.0f + static_cast<float>(k) * 0.0071f;
            const float angle = static_cast<float>(k) * 0.3926990817f;  // every sixteenth of a turn
            e.dirX = std::cos(angle);
            e.dirY = std::sin(angle);
            e.tendX = static_cast<std::int8_t>(k % 3 == 0 ? 1 : 0);  // mirrored while moving right
            entityTable[5] = 1;
            test::useTarget(side, {0, 0, 0, 0});
            glUseProgram(mainPS);
            glBindVertexArray(mainVA);
            glBindBuffer(GL_ARRAY_BUFFER, mainVB);
            renderEntities();
            const std::vector<Rgba> picture = test::readTarget();

            // The transform the sprite was drawn with, inverted: screen point to image point.
            const float m00 = motion[0][0], m01 = motion[0][1], m10 = motion[1][0], m11 = motion[1][1];
            const float tx = motion[2][0], ty = motion[2][1];
            const double det = double(m00) * m11 - double(m10) * m01;
            ASSERT_NE(det, 0.0);
            const double nudge = 1.0 / 65536.0, pixel = 2.0 / side;
            auto toImage = [&](double sx, double sy, double& u, double& v) {
                const double dx = sx - nudge - tx, dy = sy - nudge - ty;
                u = (m11 * dx - m10 * dy) / det;
                v = (-m01 * dx + m00 * dy) / det;
            };
            auto texelAt = [&](double u, double v) {
                return Texel{std::clamp(static_cast<int>(std::floor(u * IMAGE)), 0, IMAGE - 1),
                             std::clamp(static_cast<int>(std::ceil(v * IMAGE)) - 1, 0, IMAGE - 1)};
            };
            int bad = 0, drawn = 0;
            for (int j = 0; j < side; ++j)
                for (int i = 0; i < side; ++i) {
                    const Rgba c = picture[static_cast<std::size_t>(j) * side + i];
                    if (c.a == 0) continue;
                    ++drawn;
                    const Texel got{(c.r - 8) / 16, (c.g - 8) / 16};
                    bool ok = c.b == 200 && (c.r - 8) % 16 == 0 && (c.g - 8) % 16 == 0;
                    bool near = false;
                    const double sx = (i + 0.5) * pixel - 1.0, sy = (j + 0.5) * pixel - 1.0;
                    for (int a = -1; a <= 1 && ok && !near; ++a)
                        for (int b = -1; b <= 1 && !near; ++b) {
                            double u, v;
                            toImage(sx + a * 0.02 * pixel, sy + b * 0.02 * pixel, u, v);
                            near = u >= -1e-6 && u <= 1 + 1e-6 && v >= -1e-6 && v <= 1 + 1e-6 && texelAt(u, v) == got;
                        }
                    bad += ok && near ? 0 : 1;
                }
            EXPECT_GT(drawn, 0) << "window " << side << ", place " << k;
            EXPECT_EQ(bad, 0) << "window " << side << ", place " << k << ": " << bad << " of " << drawn
                              << " sprite pixels show a texel the reference does not allow";
            ++checked;
        }
    }
    EXPECT_EQ(checked, 3 * 64);
    entityType[type] = saved;
    std::memset(entityTable, 0, sizeof entityTable);
    glDeleteTextures(1, &image);
    forgetSpriteImages();
}

}  // namespace
}  // namespace zven
