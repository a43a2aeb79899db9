// The field renderer on a real context: block quads (overhang, portal anchoring, the four turns),
// vertex light (brightest neighbour, hidden floor, darkening along walls, the flat outer ring), the
// redraw flags at their three grains and the throttle of single refreshes, the four-field order,
// the animated atlas, and flags raised by another thread while frames are drawn.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cglm/cglm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "bridge/block_catalogue.h"
#include "render/field_renderer.h"
#include "render/world_test_util.h"

namespace zven {
namespace {

using test::pixelAtTile;
using test::Rgba;
using test::toString;

constexpr int SIDE = 1024;  // 16 pixels per tile
constexpr Rgba CLEAR{0, 0, 0, 0};
constexpr Rgba RED{255, 0, 0, 255};
constexpr Rgba GREEN{0, 255, 0, 255};
constexpr Rgba BLUE{0, 0, 255, 255};
constexpr Rgba WHITE{255, 255, 255, 255};
constexpr Rgba YELLOW{255, 255, 0, 255};

// Test blocks, far above the identifiers the catalogue uses.
constexpr zint_t PLAIN = 1000;      // cell (1, 0), red
constexpr zint_t OTHER = 1001;      // cell (2, 0), green
constexpr zint_t QUARTERS = 1002;   // cell (3, 0): red, green, blue, white quadrants
constexpr zint_t TALL = 1006;       // cells (4..5, 0..2), yellow, 2 x 3
constexpr zint_t PORTAL = 1007;     // cells (6..7, 0..1), yellow, 2 x 2 zone portal
constexpr zint_t FIELD_FLOOR = 1100;  // + k: cell (10 + k, 0), grey level per window field

Rgba fieldColour(int k) { return {static_cast<std::uint8_t>(20 + 25 * k), 0, static_cast<std::uint8_t>(230 - 25 * k), 255}; }

// The block atlas of the tests: 8-pixel cells, y counted from the bottom.
Rgba atlasPixel(int x, int y) {
    const int cx = x / 8, cy = y / 8;
    if (cy == 0 && cx == 1) return RED;
    if (cy == 0 && cx == 2) return GREEN;
    if (cy == 0 && cx == 3) {
        const bool right = x % 8 >= 4, top = y % 8 >= 4;
        return top ? (right ? WHITE : BLUE) : (right ? GREEN : RED);
    }
    if (cx >= 4 && cx <= 5 && cy <= 2) return YELLOW;
    if (cx >= 6 && cx <= 7 && cy <= 1) return YELLOW;
    if (cy == 0 && cx >= 10 && cx < 19) return fieldColour(cx - 10);
    return CLEAR;
}

block_st& defineBlock(int layer, zint_t id, int cellX, int cellY, int sizeX, int sizeY, int direction = 0,
                      int subType = NO_TYPE_ST) {
    block_st& b = block[layer][id];
    b = block_st{};
    b.transparent = true;
    b.texX = static_cast<float>(cellX) * blockT;
    b.texY = static_cast<float>(cellY) * blockT;
    b.sizeX = static_cast<float>(sizeX) * blockT;
    b.sizeY = static_cast<float>(sizeY) * blockT;
    b.direction = static_cast<zint_t>(direction);
    b.subType = static_cast<zint_t>(subType);
    return b;
}

class FieldRenderer : public testing::Test {
protected:
    static void SetUpTestSuite() {
        atlas = test::ruleTexture(1024, 1024, atlasPixel);
        empty = test::flatTexture(CLEAR);
        defineBlock(0, PLAIN, 1, 0, 1, 1);
        defineBlock(0, OTHER, 2, 0, 1, 1);
        defineBlock(0, QUARTERS, 3, 0, 1, 1);
        defineBlock(0, TALL, 4, 0, 2, 3);
        defineBlock(0, PORTAL, 6, 0, 2, 2, 0, ZONE_PORTAL);
        for (int k = 0; k < 9; ++k) defineBlock(0, static_cast<zint_t>(FIELD_FLOOR + k), 10 + k, 0, 1, 1);
    }
    static void TearDownTestSuite() {
        glDeleteTextures(1, &atlas);
        glDeleteTextures(1, &empty);
    }
    void SetUp() override {
        test::resetWorld(1.0f);
        for (int f = 0; f < 4; ++f) {
            floorTex[f] = atlas;
            wallTex[f] = empty;
        }
        blockUpdate = 0.0f;
    }
    // Fills every floor tile of window field (x, y) with `id`.
    static void fillFloor(int x, int y, zint_t id) {
        for (auto& column : local[x][y].block)
            for (auto& tile : column) tile[0] = id;
    }
    static void raiseWhole() {
        for (auto& a : fieldBlockTK) for (auto& b : a) for (auto& c : b) c.store(true);
        for (auto& a : fieldLightTK) for (auto& b : a) for (auto& c : b) c.store(true);
    }
    static void frame(float seconds) {
        zFactor = seconds;
        test::useTarget(SIDE, CLEAR);
        renderFieldPass();
    }
    static GLuint atlas, empty;
};
GLuint FieldRenderer::atlas = 0;
GLuint FieldRenderer::empty = 0;

std::size_t quadOf(int blockX, int blockY) { return static_cast<std::size_t>((127 - blockY) * 128 + (127 - blockX)); }

TEST_F(FieldRenderer, BlockQuadOverhangsAnchorsAndTurns) {
    struct Case {
        const char* name;
        zint_t id;
        float x0, y0, x1, y1;     // covered area in tiles from the tile's lower-left corner
    };
    const Case cases[] = {
        {"a standard block covers its tile", PLAIN, 0, 0, 1, 1},
        {"2 x 3 block: half a tile either side, three tiles up", TALL, -0.5f, 0, 1.5f, 3},
        {"2 x 2 portal: half a tile on every side", PORTAL, -0.5f, -0.5f, 1.5f, 1.5f},
    };
    const float tileX = -2.0f + 5.0f / 32.0f, tileY = -2.0f + 5.0f / 32.0f;  // tile (5, 5) of the centre field
    static field_mesh_t mesh;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildBlockQuad(mesh, 0, tileX, tileY, block[0][c.id]);
        const float expected[8] = {tileX + c.x0 / 32, tileY + c.y0 / 32, tileX + c.x0 / 32, tileY + c.y1 / 32,
                                   tileX + c.x1 / 32, tileY + c.y1 / 32, tileX + c.x1 / 32, tileY + c.y0 / 32};
        for (int v = 0; v < 4; ++v) {
            EXPECT_EQ(fieldPosition(mesh.vertex[v].x), expected[2 * v]) << "vertex " << v;
            EXPECT_EQ(fieldPosition(mesh.vertex[v].y), expected[2 * v + 1]) << "vertex " << v;
        }
        // Every vertex carries the block image's atlas rectangle, in cells.
        const block_st& b = block[0][c.id];
        const int cell[4] = {static_cast<int>(b.texX / blockT), static_cast<int>(b.texY / blockT),
                             static_cast<int>((b.texX + b.sizeX) / blockT), static_cast<int>((b.texY + b.sizeY) / blockT)};
        for (int v = 0; v < 4; ++v)
            for (int i = 0; i < 4; ++i) EXPECT_EQ(mesh.vertex[v].cell[i], cell[i]) << "vertex " << v << " value " << i;
    }

    // Texture corners (lower-left, upper-left, upper-right, lower-right) by direction, as corners of
    // the atlas rectangle: 0 = (tx, ty), 1 = (tx + sx, ty), ... named by where they lie.
    struct Turn {
        int direction;
        const char* corners[4];
    };
    const Turn turns[] = {
        {0, {"LL", "UL", "UR", "LR"}},
        {1, {"LR", "LL", "UL", "UR"}},
        {2, {"UR", "LR", "LL", "UL"}},
        {3, {"UL", "UR", "LR", "LL"}},
    };
    for (const Turn& t : turns) {
        SCOPED_TRACE(testing::Message() << "direction " << t.direction);
        block_st b = block[0][QUARTERS];
        b.direction = static_cast<zint_t>(t.direction);
        buildBlockQuad(mesh, 0, tileX, tileY, b);
        for (int v = 0; v < 4; ++v) {
            const std::string corner = t.corners[v];
            const float u = corner[1] == 'R' ? b.texX + b.sizeX : b.texX;
            const float w = corner[0] == 'U' ? b.texY + b.sizeY : b.texY;
            EXPECT_EQ(fieldTexture(mesh.vertex[v].u), u) << "vertex " << v;
            EXPECT_EQ(fieldTexture(mesh.vertex[v].v), w) << "vertex " << v;
        }
    }
}

TEST_F(FieldRenderer, DrawnBlocksShowTheirShapeAndTurn) {
    // Player at (64, 64): tile (bx, by) of the centre field lies at (bx - 64, by - 64) tiles.
    struct Case {
        const char* name;
        int direction;
        Rgba lowerLeft, lowerRight, upperLeft, upperRight;
    };
    const Case cases[] = {
        {"as drawn", 0, RED, GREEN, BLUE, WHITE},
        {"a quarter turn clockwise", 1, GREEN, WHITE, RED, BLUE},
        {"upside down and mirrored", 2, WHITE, BLUE, GREEN, RED},
        {"three quarter turns clockwise", 3, BLUE, RED, WHITE, GREEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        block[0][QUARTERS].direction = static_cast<zint_t>(c.direction);
        test::resetWorld(1.0f);
        local[1][1].block[60][60][0] = QUARTERS;
        local[1][1].block[70][60][0] = TALL;
        raiseWhole();
        frame(0.0f);
        EXPECT_EQ(pixelAtTile(-3.75f, -3.75f), c.lowerLeft);
        EXPECT_EQ(pixelAtTile(-3.25f, -3.75f), c.lowerRight);
        EXPECT_EQ(pixelAtTile(-3.75f, -3.25f), c.upperLeft);
        EXPECT_EQ(pixelAtTile(-3.25f, -3.25f), c.upperRight);
        // The tall block on tile (70, 60): 5.5 .. 7.5 across, -4 .. -1 upwards.
        EXPECT_EQ(pixelAtTile(5.6f, -3.9f), YELLOW);
        EXPECT_EQ(pixelAtTile(7.4f, -1.1f), YELLOW);
        EXPECT_EQ(pixelAtTile(5.4f, -2.0f), CLEAR);
        EXPECT_EQ(pixelAtTile(7.6f, -2.0f), CLEAR);
        EXPECT_EQ(pixelAtTile(6.5f, -0.9f), CLEAR);
        EXPECT_EQ(pixelAtTile(6.5f, -4.1f), CLEAR);
    }
    block[0][QUARTERS].direction = 0;
}

TEST_F(FieldRenderer, VertexLightTakesTheBrightestNeighbourAndShadesFloors) {
    struct Case {
        const char* name;
        int layer;
        int mapX, mapY;
        std::function<void()> arrange;
        float expected[12];  // lower-left, upper-left, upper-right, lower-right
    };
    auto set = [](int x, int y, float v, bool shade = false) { lightMap[x][y] = {v, v * 0.5f, v * 0.25f, shade}; };
    const Case cases[] = {
        {"flat light", 0, 200, 200, [] {}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"each vertex the brightest of its four tiles", 1, 200, 200,
         [&] {
             for (int x = 199; x <= 201; ++x)
                 for (int y = 199; y <= 201; ++y) set(x, y, 0.1f);
             set(199, 199, 0.8f);  // touches only the lower-left vertex
             set(201, 200, 0.4f);  // touches the two right vertices
         },
         {0.8f, 0.4f, 0.2f, 0.1f, 0.05f, 0.025f, 0.4f, 0.2f, 0.1f, 0.4f, 0.2f, 0.1f}},
        {"floor under an opaque wall is black", 0, 200, 200, [&] { set(200, 200, 1.0f, true); },
         {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"a wall's own quad is lit under its shade", 1, 200, 200,
         [&] {
             for (int x = 199; x <= 201; ++x)
                 for (int y = 199; y <= 201; ++y) set(x, y, 1.0f, x == 200 && y == 200);
         },
         {1, 0.5f, 0.25f, 1, 0.5f, 0.25f, 1, 0.5f, 0.25f, 1, 0.5f, 0.25f}},
        {"floor beside a wall darkens the vertices that touch it", 0, 200, 200, [&] { set(201, 200, 1.0f, true); },
         {1, 1, 1, 1, 1, 1, 0.625f, 0.625f, 0.625f, 0.625f, 0.625f, 0.625f}},
        {"a diagonal wall darkens one vertex", 0, 200, 200, [&] { set(199, 201, 1.0f, true); },
         {1, 1, 1, 0.625f, 0.625f, 0.625f, 1, 1, 1, 1, 1, 1}},
        {"the outer ring takes its own flat light", 0, 0, 50,
         [&] {
             set(0, 50, 0.3f);
             set(1, 51, 0.9f);
         },
         {0.3f, 0.15f, 0.075f, 0.3f, 0.15f, 0.075f, 0.3f, 0.15f, 0.075f, 0.3f, 0.15f, 0.075f}},
        {"the far corner of the map too", 1, 383, 383, [&] { set(383, 383, 0.5f); },
         {0.5f, 0.25f, 0.125f, 0.5f, 0.25f, 0.125f, 0.5f, 0.25f, 0.125f, 0.5f, 0.25f, 0.125f}},
    };
    static field_mesh_t mesh;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::resetWorld(1.0f);
        c.arrange();
        buildQuadLight(lightMap, mesh, 7, c.mapX, c.mapY, c.layer);
        for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(mesh.light[12 * 7 + i], c.expected[i]) << "float " << i;
    }
    // applyGradient returns the next vertex slot.
    EXPECT_EQ(applyGradient(lightMap, mesh.light, 33, 10, 10, 0, 1, 1), 36u);
}

TEST_F(FieldRenderer, WholeMeshLightMatchesTheQuadByQuadRule) {
    // A varied map: light levels and shades from a small generator, over every window field (the
    // corner fields include the map's outer ring).
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    for (int x = 0; x < LIGHT_MAP_SIZE; ++x)
        for (int y = 0; y < LIGHT_MAP_SIZE; ++y)
            lightMap[x][y] = {static_cast<float>(next() % 11) / 10.0f, static_cast<float>(next() % 7) / 6.0f,
                              static_cast<float>(next() % 5) / 4.0f, next() % 4 == 0};
    static field_mesh_t expected;
    for (int lclX = 0; lclX < 3; ++lclX)
        for (int lclY = 0; lclY < 3; ++lclY)
            for (int layer = 0; layer < 2; ++layer) {
                for (int bx = 0; bx < 128; ++bx)
                    for (int by = 0; by < 128; ++by)
                        buildQuadLight(lightMap, expected, quadOf(bx, by), lclX * 128 + bx, lclY * 128 + by, layer);
                buildFieldLight(lightMap, lclX, lclY, layer);
                const float* got = fieldBF[lclX][lclY][layer].light;
                int differing = 0;
                for (std::size_t i = 0; i < FIELD_LIGHT_FLOATS; ++i) differing += got[i] != expected.light[i];
                EXPECT_EQ(differing, 0) << "field (" << lclX << ", " << lclY << ") layer " << layer;
            }
}

TEST_F(FieldRenderer, HiddenFloorIsDrawnBlackAndTheEdgeDarker) {
    fillFloor(1, 1, PLAIN);
    lightMap[128 + 64][128 + 60].shade = true;  // a wall on tile (64, 60)
    raiseWhole();
    frame(0.0f);
    EXPECT_EQ(pixelAtTile(0.5f, -3.5f), (Rgba{0, 0, 0, 255})) << "hidden floor";
    // The tile to its left: right vertices at 0.625, left at 1, interpolated across.
    const Rgba nearWall = pixelAtTile(-0.05f, -3.5f), farSide = pixelAtTile(-0.95f, -3.5f);
    EXPECT_NEAR(nearWall.r, 0.625 * 255 + 0.05 * 0.375 * 255, 3) << toString(nearWall);
    EXPECT_NEAR(farSide.r, 255 - 0.05 * 0.375 * 255, 3) << toString(farSide);
    EXPECT_EQ(pixelAtTile(-5.5f, -3.5f), RED) << "away from the wall";
}

// In a window of odd size a player on a whole tile puts the row edges through pixel centres; no
// pixel of the view may fall between two quads or sample the neighbouring atlas cell.
TEST_F(FieldRenderer, NoSeamWhenTileEdgesMeetPixelCentres) {
    // Red blocks in all four turns, so each edge of a quad is some block's near and some block's
    // far atlas edge.
    zint_t turned[4];
    for (int d = 0; d < 4; ++d) {
        turned[d] = static_cast<zint_t>(1200 + d);
        defineBlock(0, turned[d], 1, 0, 1, 1, d);
    }
    for (int x = 0; x < FIELD_SIZE; ++x)
        for (int y = 0; y < FIELD_SIZE; ++y) local[1][1].block[x][y][0] = turned[(x + 2 * y) % 4];
    raiseWhole();
    for (const float pos : {64.0f, 63.0f, 70.0f}) {
        entityDF.posX = pos;
        entityDF.posY = pos;
        zFactor = 0.0f;
        test::useTarget(715, CLEAR);
        renderFieldPass();
        const std::vector<Rgba> all = test::readTarget();
        int seams = 0;
        for (const Rgba& c : all) seams += c == RED ? 0 : 1;
        EXPECT_EQ(seams, 0) << "player at " << pos << ": " << seams << " pixels not drawn red";
    }
}

TEST_F(FieldRenderer, FourFieldsInOrderFloorsFirst) {
    struct Case {
        float px, py;
        field_slot_t order[4];
    };
    const Case cases[] = {
        {10, 100, {{1, 1}, {0, 1}, {1, 2}, {0, 2}}},
        {64, 64, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
        {63.9f, 63.9f, {{1, 1}, {0, 1}, {1, 0}, {0, 0}}},
        {127, 0, {{1, 1}, {2, 1}, {1, 0}, {2, 0}}},
    };
    for (const Case& c : cases) {
        field_slot_t got[4];
        fieldPassOrder(c.px, c.py, got);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(got[i].lclX, c.order[i].lclX) << c.px << ", " << c.py << " draw " << i;
            EXPECT_EQ(got[i].lclY, c.order[i].lclY) << c.px << ", " << c.py << " draw " << i;
        }
    }

    // Drawn: each window field its own floor colour, the player at (10, 100).
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) fillFloor(x, y, static_cast<zint_t>(FIELD_FLOOR + 3 * x + y));
    entityDF.posX = 10;
    entityDF.posY = 100;
    raiseWhole();
    frame(0.0f);
    EXPECT_EQ(pixelAtTile(0, 0), fieldColour(3 * 1 + 1)) << "centre";
    EXPECT_EQ(pixelAtTile(-20, 0), fieldColour(3 * 0 + 1)) << "left";
    EXPECT_EQ(pixelAtTile(0, 30), fieldColour(3 * 1 + 2)) << "above";
    EXPECT_EQ(pixelAtTile(-20, 30), fieldColour(3 * 0 + 2)) << "above left";
    // Fields that were not drawn keep their flags until they are.
    for (int layer = 0; layer < 2; ++layer) {
        EXPECT_TRUE(fieldBlockTK[2][1][layer].load()) << "right field not drawn";
        EXPECT_TRUE(fieldLightTK[1][0][layer].load()) << "lower field not drawn";
        EXPECT_FALSE(fieldBlockTK[0][2][layer].load()) << "diagonal field drawn";
    }
}

TEST_F(FieldRenderer, FieldsAboveAndBelowDrawOnlyTheRowsNextToTheCentre) {
    // Seen from far away: the whole 3 x 3 mesh (-6 .. 6) fills the view.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) fillFloor(x, y, PLAIN);
    raiseWhole();
    test::useTarget(SIDE, CLEAR);
    glUseProgram(fieldPS);
    mat3 far;
    glm_mat3_identity(far);
    vec2 scale = {1.0f / 6.0f, 1.0f / 6.0f};
    glm_scale2d(far, scale);
    glUniformMatrix3fv(matrixFLD, 1, GL_FALSE, far[0]);
    glBindTexture(GL_TEXTURE_2D, atlas);
    blockUpdate = 0.0f;
    for (int y = 0; y < 3; ++y) renderField(1, y, 0);
    auto at = [](float meshX, float meshY) { return test::pixelAtScreen(meshX / 6.0f, meshY / 6.0f); };
    struct Case {
        float meshY;
        Rgba colour;
        const char* where;
    };
    const Case cases[] = {
        {5.9f, CLEAR, "top row of the field above"},     {3.1f, CLEAR, "row 35 of the field above"},
        {2.9f, RED, "row 28 of the field above"},        {2.1f, RED, "row 0 of the field above"},
        {1.9f, RED, "centre field, top"},                {-1.9f, RED, "centre field, bottom"},
        {-2.1f, RED, "row 127 of the field below"},      {-2.9f, RED, "row 99 of the field below"},
        {-3.1f, CLEAR, "row 92 of the field below"},     {-5.9f, CLEAR, "bottom row of the field below"},
    };
    for (const Case& c : cases) EXPECT_EQ(at(0.5f, c.meshY), c.colour) << c.where;
}

TEST_F(FieldRenderer, VisibleTilesAreTheViewAndItsMargin) {
    struct Case {
        int lclX, lclY;
        float px, py;
        tile_rect_t want;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {1, 1, 64.0f, 64.0f, {28, 28, 100, 100}},    // 32 tiles either way plus the margin of 4
        {1, 1, 63.5f, 20.25f, {27, 0, 100, 57}},     // cut at the field's lower edge
        {0, 1, 10.0f, 100.0f, {102, 64, 128, 128}},  // the left neighbour: its right columns only
        {1, 2, 10.0f, 100.0f, {0, 0, 46, 8}},        // the field above: its lowest rows only
        {0, 2, 10.0f, 100.0f, {102, 0, 128, 8}},
        {1, 0, 63.5f, 20.25f, {27, 112, 100, 128}},  // the field below: its top rows
        {2, 1, 64.0f, 64.0f, {0, 28, 0, 100}},       // too far right to show anything
    };
    for (const Case& c : cases) {
        const tile_rect_t got = visibleTiles(c.lclX, c.lclY, c.px, c.py);
        SCOPED_TRACE(testing::Message() << "field (" << c.lclX << ", " << c.lclY << ") from " << c.px << ", " << c.py
                                        << ": got " << got.x0 << ".." << got.x1 << " x " << got.y0 << ".." << got.y1);
        EXPECT_EQ(got.x0, c.want.x0);
        EXPECT_EQ(got.x1, c.want.x1);
        EXPECT_EQ(got.y0, c.want.y0);
        EXPECT_EQ(got.y1, c.want.y1);
    }
    EXPECT_TRUE(visibleTiles(2, 1, 64.0f, 64.0f).empty());
    EXPECT_FALSE(visibleTiles(1, 1, 64.0f, 64.0f).empty());
    EXPECT_TRUE(visibleTiles(1, 1, nan, 64.0f).empty()) << "no position, nothing drawn";
}

TEST_F(FieldRenderer, TilesOutsideTheDrawRectangleAreNotDrawn) {
    // Seen from far away (the whole 3 x 3 mesh fills the view), the centre field all red, drawn
    // through rectangles of whole rows (one index range) and of part rows (one range per row).
    fillFloor(1, 1, PLAIN);
    raiseWhole();
    auto at = [](int bx, int by) {
        return test::pixelAtScreen((-2.0f + (static_cast<float>(bx) + 0.5f) / 32.0f) / 6.0f,
                                   (-2.0f + (static_cast<float>(by) + 0.5f) / 32.0f) / 6.0f);
    };
    const tile_rect_t rects[] = {{0, 40, 128, 90}, {10, 20, 50, 70}, {0, 0, 1, 128}, {127, 127, 128, 128}, {5, 5, 5, 9}};
    for (const tile_rect_t& r : rects) {
        SCOPED_TRACE(testing::Message() << "tiles " << r.x0 << ".." << r.x1 << " x " << r.y0 << ".." << r.y1);
        test::useTarget(SIDE, CLEAR);
        glUseProgram(fieldPS);
        mat3 far;
        glm_mat3_identity(far);
        vec2 scale = {1.0f / 6.0f, 1.0f / 6.0f};
        glm_scale2d(far, scale);
        glUniformMatrix3fv(matrixFLD, 1, GL_FALSE, far[0]);
        glBindTexture(GL_TEXTURE_2D, atlas);
        const std::int32_t before = drawCalls;
        renderField(1, 1, 0, r);
        EXPECT_EQ(drawCalls - before, r.empty() ? 0 : 1) << "draw calls";
        int drawn = 0, wrong = 0;
        for (int bx = 0; bx < FIELD_SIZE; ++bx)
            for (int by = 0; by < FIELD_SIZE; ++by) {
                const bool inside = bx >= r.x0 && bx < r.x1 && by >= r.y0 && by < r.y1;
                const Rgba got = at(bx, by);
                drawn += got == RED ? 1 : 0;
                if (got != (inside ? RED : CLEAR) && ++wrong <= 5)
                    ADD_FAILURE() << "tile (" << bx << ", " << by << ") " << toString(got);
            }
        EXPECT_EQ(drawn, r.empty() ? 0 : (r.x1 - r.x0) * (r.y1 - r.y0));
    }
}

TEST_F(FieldRenderer, TheWholeViewIsDrawnAndOverhangsReachInFromOffScreen) {
    // Every window field floored red: the view is red wherever the player stands.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) fillFloor(x, y, PLAIN);
    // Walls anchored just outside the view of a player at (64, 64), whose images reach into it: a
    // tall block two rows below, a portal one row above, a tall block one column to the right.
    // (Walls, because the floor tiles drawn after a floor block would cover its overhang.)
    defineBlock(1, TALL, 4, 0, 2, 3);
    defineBlock(1, PORTAL, 6, 0, 2, 2, 0, ZONE_PORTAL);
    for (int f = 0; f < 4; ++f) wallTex[f] = atlas;
    local[1][1].block[64][30][1] = TALL;
    local[1][1].block[64][96][1] = PORTAL;
    local[1][1].block[96][70][1] = TALL;
    raiseWhole();
    const float places[][2] = {{0.25f, 0.25f}, {127.75f, 3.5f}, {100.5f, 127.9f}, {64.0f, 64.0f}, {31.9f, 96.1f}};
    for (const auto& place : places) {
        SCOPED_TRACE(testing::Message() << "player at " << place[0] << ", " << place[1]);
        entityDF.posX = place[0];
        entityDF.posY = place[1];
        frame(0.0f);
        int unpainted = 0;
        for (const Rgba& c : test::readTarget()) unpainted += c == CLEAR ? 1 : 0;
        EXPECT_EQ(unpainted, 0);
    }
    entityDF.posX = 64.0f;
    entityDF.posY = 64.0f;
    frame(0.0f);
    struct Case {
        float tileX, tileY;
        const char* what;
    };
    const Case cases[] = {
        {0.5f, -31.8f, "the top of the tall block two rows below the view"},
        {0.5f, 31.8f, "the lower half row of the portal above the view"},
        {31.8f, 7.5f, "the left half column of the tall block right of the view"},
    };
    for (const Case& c : cases) EXPECT_EQ(pixelAtTile(c.tileX, c.tileY), YELLOW) << c.what;
}

TEST_F(FieldRenderer, AtlasFrameFollowsTheFrameStartTime) {
    const Rgba frames[4] = {RED, GREEN, BLUE, WHITE};
    GLuint textures[4];
    for (int f = 0; f < 4; ++f) {
        textures[f] = test::flatTexture(frames[f]);
        floorTex[f] = textures[f];
    }
    fillFloor(1, 1, PLAIN);
    raiseWhole();
    const long starts[] = {0, 249999, 250000, 600000, 999999};
    const int expected[] = {0, 0, 1, 2, 3};
    for (int i = 0; i < 5; ++i) {
        zFrameStart.tv_usec = starts[i];
        frame(0.0f);
        EXPECT_EQ(pixelAtTile(0.5f, 0.5f), frames[expected[i]]) << starts[i] << " us";
    }
    glDeleteTextures(4, textures);
}

// The still view: frame after frame at the same place the pass draws once, fills its own target on
// the second frame and copies it from the third; anything that changes the picture (the player's
// place, a block, a light, the atlas frame, the viewport, the clear colour) makes it draw afresh.
// Every frame's picture must equal the layers drawn directly from the same meshes.
TEST_F(FieldRenderer, StillViewIsCopiedAndEqualsTheLayersDrawnDirectly) {
    // A floor of three blocks in a pattern, tall walls here and there: every pixel shows something
    // that depends on where the player stands.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            for (int bx = 0; bx < FIELD_SIZE; ++bx)
                for (int by = 0; by < FIELD_SIZE; ++by) {
                    const zint_t floors[3] = {PLAIN, OTHER, QUARTERS};
                    local[x][y].block[bx][by][0] = floors[(bx + 2 * by) % 3];
                    if ((bx * 7 + by * 3) % 23 == 0) local[x][y].block[bx][by][1] = TALL;
                }
    defineBlock(1, TALL, 4, 0, 2, 3);
    const GLuint second = test::flatTexture(WHITE);  // the floor atlas of frames 1..3
    for (int f = 0; f < 4; ++f) wallTex[f] = atlas;
    for (int f = 1; f < 4; ++f) floorTex[f] = second;
    raiseWhole();

    GLint viewport[4] = {0, 0, SIDE, SIDE};
    Rgba clear = CLEAR;
    auto target = [&] {
        test::useTarget(SIDE, clear);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    };
    // The two layers drawn straight from the meshes (their flags already served), as the pass draws
    // them without its copy.
    auto direct = [&] {
        target();
        const float px = entityDF.posX, py = entityDF.posY;
        const int atlasFrame = std::clamp(static_cast<int>(zFrameStart.tv_usec / 250000), 0, 3);
        glUseProgram(fieldPS);
        vec2 shift = {2.0f - px / 32.0f, 2.0f - py / 32.0f};
        glm_mat3_copy(matrix, motion);
        glm_translate2d(motion, shift);
        glUniformMatrix3fv(matrixFLD, 1, GL_FALSE, motion[0]);
        field_slot_t order[4];
        fieldPassOrder(px, py, order);
        glBindTexture(GL_TEXTURE_2D, floorTex[atlasFrame]);
        for (const field_slot_t& f : order) renderField(f.lclX, f.lclY, 0, visibleTiles(f.lclX, f.lclY, px, py));
        glBindTexture(GL_TEXTURE_2D, wallTex[atlasFrame]);
        for (const field_slot_t& f : order) renderField(f.lclX, f.lclY, 1, visibleTiles(f.lclX, f.lclY, px, py));
        return test::readTarget();
    };
    auto setBlock = [](int bx, int by, zint_t id) {
        std::lock_guard<std::mutex> lock(worldMutex);
        local[1][1].block[bx][by][0] = id;
        blockTK[1][1][bx][by][0].store(true);
    };
    // The tile and its eight neighbours darkened, only the tile flagged: its four corners darken.
    auto setLight = [](int bx, int by, float level) {
        std::lock_guard<std::mutex> lock(worldMutex);
        for (int x = bx - 1; x <= bx + 1; ++x)
            for (int y = by - 1; y <= by + 1; ++y) lightMap[128 + x][128 + y] = {level, level, level, false};
        lightTK[128 + bx][128 + by][0].store(true);
    };

    enum Expect { DRAWN, FILLED, COPIED };
    struct Step {
        const char* what;
        std::function<void()> change;
        float seconds;  // frame time: above 0.04 s single changes are served
        Expect expect;
    };
    const Step steps[] = {
        {"the first frame", [] {}, 0.0f, DRAWN},
        {"the second frame at the same place", [] {}, 0.0f, FILLED},
        {"the third", [] {}, 0.0f, COPIED},
        {"the fourth", [] {}, 0.0f, COPIED},
        {"the player moves a quarter tile", [] { entityDF.posX += 0.25f; }, 0.0f, DRAWN},
        {"and stands", [] {}, 0.0f, FILLED},
        {"and stands on", [] {}, 0.0f, COPIED},
        {"a block changes in view", [&] { setBlock(64, 64, QUARTERS); setBlock(65, 64, QUARTERS); }, 0.05f, DRAWN},
        {"nothing more", [] {}, 0.0f, FILLED},
        {"a block changes, not yet served", [&] { setBlock(61, 60, PLAIN); }, 0.0f, COPIED},
        {"the change is served", [] {}, 0.05f, DRAWN},
        {"a tile's light changes", [&] { setLight(62, 66, 0.25f); }, 0.05f, DRAWN},
        {"nothing more", [] {}, 0.0f, FILLED},
        {"the atlas frame turns", [] { zFrameStart.tv_usec = 300000; }, 0.0f, DRAWN},
        {"and stays", [] {}, 0.0f, FILLED},
        {"the viewport moves and shrinks",
         [&] { viewport[0] = 37; viewport[1] = 21; viewport[2] = viewport[3] = 601; }, 0.0f, DRAWN},
        {"and stays", [] {}, 0.0f, FILLED},
        {"and stays on", [] {}, 0.0f, COPIED},
        {"the clear colour changes", [&] { clear = Rgba{10, 20, 30, 255}; }, 0.0f, DRAWN},
        {"and stays", [] {}, 0.0f, FILLED},
        {"and stays on", [] {}, 0.0f, COPIED},
    };
    std::vector<Rgba> previous;
    int changedPictures = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const long fills = fieldStats.viewFills, copies = fieldStats.viewCopies;
        zFactor = step.seconds;
        target();
        renderFieldPass();
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const std::vector<Rgba> got = test::readTarget();
        EXPECT_EQ(fieldStats.viewFills - fills, step.expect == FILLED ? 1 : 0);
        EXPECT_EQ(fieldStats.viewCopies - copies, step.expect == COPIED ? 1 : 0);
        const std::vector<Rgba> want = direct();
        ASSERT_EQ(got.size(), want.size());
        std::size_t differ = 0;
        for (std::size_t i = 0; i < got.size(); ++i) differ += got[i] == want[i] ? 0 : 1;
        EXPECT_EQ(differ, 0u) << "pixels unlike the layers drawn directly";
        changedPictures += !previous.empty() && previous != got ? 1 : 0;
        previous = got;
    }
    // Every step marked DRAWN but the first changed the picture, so a stale copy would have shown.
    EXPECT_EQ(changedPictures, 7);
    glDeleteTextures(1, &second);
}

TEST_F(FieldRenderer, SingleChangesWaitForOneRefreshPass) {
    fillFloor(1, 1, PLAIN);
    raiseWhole();
    frame(0.0f);
    const GLuint centre = fieldVB[1][1][0];
    auto gpuTexU = [&](int bx, int by) { return fieldTexture(test::bufferVertices(centre, 4 * quadOf(bx, by), 1)[0].u); };
    const float plainU = block[0][PLAIN].texX, otherU = block[0][OTHER].texX;

    // Twenty changes spread over four frames of 9 ms: nothing reaches the GPU until the time since the
    // last refresh exceeds 40 ms; then one pass per drawn mesh serves all twenty.
    const long passesBefore = fieldStats.refreshPasses, singlesBefore = fieldStats.singleBlocks;
    int changed = 0;
    for (int f = 1; f <= 5; ++f) {
        for (int i = 0; i < 5 && f <= 4; ++i, ++changed) {
            std::lock_guard<std::mutex> lock(worldMutex);
            local[1][1].block[changed][3][0] = OTHER;
            blockTK[1][1][changed][3][0].store(true);
        }
        frame(0.009f);
        const bool served = f == 5;
        EXPECT_EQ(fieldStats.refreshPasses - passesBefore, served ? 8 : 0) << "frame " << f;
        for (int bx = 0; bx < changed; ++bx)
            ASSERT_FLOAT_EQ(gpuTexU(bx, 3), served ? otherU : plainU) << "frame " << f << " tile " << bx;
    }
    EXPECT_EQ(fieldStats.singleBlocks - singlesBefore, 20);
    // A change on screen shows after its refresh pass.
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        local[1][1].block[64][64][0] = OTHER;
        blockTK[1][1][64][64][0].store(true);
        // Half light around the tile; only the tile itself is flagged.
        for (int x = 191; x <= 193; ++x)
            for (int y = 191; y <= 193; ++y) lightMap[x][y] = {0.5f, 0.5f, 0.5f, false};
        lightTK[128 + 64][128 + 64][0].store(true);
    }
    frame(0.05f);
    EXPECT_EQ(pixelAtTile(0.5f, 0.5f), (Rgba{0, 128, 0, 255})) << "the new block at its new light";
    EXPECT_EQ(pixelAtTile(1.5f, 0.5f), RED) << "an unflagged neighbour keeps its old light";
    EXPECT_FALSE(lightTK[128 + 64][128 + 64][0].load());
}

TEST_F(FieldRenderer, WholeAndSingleRebuildInTheSameFrame) {
    fillFloor(1, 1, PLAIN);
    raiseWhole();
    frame(0.0f);
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        local[1][1].block[64][64][0] = OTHER;
        fieldBlockTK[1][1][0].store(true);
        blockTK[1][1][64][64][0].store(true);
    }
    const long whole = fieldStats.wholeBlockBuilds, singles = fieldStats.singleBlocks;
    frame(0.05f);
    EXPECT_EQ(fieldStats.wholeBlockBuilds - whole, 1);
    EXPECT_EQ(fieldStats.singleBlocks - singles, 0);
    EXPECT_TRUE(blockTK[1][1][64][64][0].load()) << "left for the next refresh pass";
    EXPECT_EQ(pixelAtTile(0.5f, 0.5f), GREEN) << "the whole rebuild already shows it";
    frame(0.05f);
    EXPECT_EQ(fieldStats.singleBlocks - singles, 1);
    EXPECT_FALSE(blockTK[1][1][64][64][0].load());
}

TEST_F(FieldRenderer, FlagsRaisedWhileFramesAreDrawnAreNeverLost) {
    fillFloor(1, 1, PLAIN);
    raiseWhole();
    frame(0.0f);
    // A writer thread, like the network thread, stores a block under the lock and then raises its
    // flag, while this thread draws frames that serve the flags.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 4000; ++i) {
            const int bx = i % 128, by = (i / 128) % 128;
            {
                std::lock_guard<std::mutex> lock(worldMutex);
                local[1][1].block[bx][by][0] = (i / 7) % 2 ? OTHER : PLAIN;
            }
            blockTK[1][1][bx][by][0].store(true, std::memory_order_release);
            if (i % 64 == 0) std::this_thread::yield();
        }
        done.store(true);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done.load() && std::chrono::steady_clock::now() < deadline) frame(0.05f);
    writer.join();
    frame(0.05f);
    ASSERT_TRUE(done.load());
    const std::vector<field_vertex_t> gpu = test::bufferVertices(fieldVB[1][1][0], 0, FIELD_VERTICES);
    int wrong = 0;
    for (int bx = 0; bx < 128; ++bx)
        for (int by = 0; by < 128; ++by)
            if (fieldTexture(gpu[4 * quadOf(bx, by)].u) != block[0][local[1][1].block[bx][by][0]].texX) ++wrong;
    EXPECT_EQ(wrong, 0);
}

// Pages of [begin, begin + bytes) that are resident, among the whole pages inside it.
std::pair<std::size_t, std::size_t> residentPages(const void* begin, std::size_t bytes) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto from = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
    const auto to = (reinterpret_cast<std::uintptr_t>(begin) + bytes) / page * page;
    std::vector<unsigned char> flags((to - from) / page);
    if (flags.empty() || mincore(reinterpret_cast<void*>(from), to - from, flags.data()) != 0) return {SIZE_MAX, 0};
    std::size_t resident = 0;
    for (unsigned char f : flags) resident += f & 1u;
    return {resident, flags.size()};
}

// A mesh section uploaded whole gives its CPU pages back; what the GPU holds stays complete, and a
// single block written into a released page afterwards reaches the GPU with every other quad intact.
TEST_F(FieldRenderer, WholeUploadsReleaseTheirCpuPagesAndLaterSinglesStillArrive) {
    fillFloor(1, 1, PLAIN);
    for (int bx = 0; bx < 128; ++bx) local[1][1].block[bx][bx][0] = OTHER;  // a diagonal to tell quads apart
    raiseWhole();
    frame(0.0f);
    field_mesh_t& mesh = fieldBF[1][1][0];
    struct Section { const char* name; const void* first; std::size_t bytes; };
    const Section sections[] = {
        {"positions and texture", mesh.vertex, sizeof mesh.vertex},
        {"light", mesh.light, sizeof mesh.light},
    };
    for (const Section& sec : sections) {
        const auto [resident, total] = residentPages(sec.first, sec.bytes);
        ASSERT_NE(resident, SIZE_MAX) << sec.name;
        EXPECT_GT(total, 100u) << sec.name;
        EXPECT_EQ(resident, 0u) << sec.name << ": " << resident << " of " << total << " pages resident";
    }

    {
        std::lock_guard<std::mutex> lock(worldMutex);
        local[1][1].block[10][20][0] = OTHER;
        blockTK[1][1][10][20][0].store(true);
    }
    frame(0.05f);
    // The expected mesh, built on the side by the same rule.
    static field_mesh_t expected;
    for (int by = 0; by < 128; ++by)
        for (int bx = 0; bx < 128; ++bx)
            buildBlockQuad(expected, quadOf(bx, by), -2.0f + bx / 32.0f, -2.0f + by / 32.0f,
                           block[0][local[1][1].block[bx][by][0]]);
    const std::vector<field_vertex_t> gpu = test::bufferVertices(fieldVB[1][1][0], 0, FIELD_VERTICES);
    int differing = 0;
    for (std::size_t i = 0; i < FIELD_VERTICES; ++i) differing += test::sameVertices(&gpu[i], &expected.vertex[i], 1) ? 0 : 1;
    EXPECT_EQ(differing, 0);
    const auto [after, total] = residentPages(mesh.vertex, sizeof mesh.vertex);
    EXPECT_LE(after, 2u) << "the single block touches its own page of each section only, of " << total;
}

// An empty wall tile is collapsed to a point (nothing to rasterise); a wall block keeps its quad,
// through whole rebuilds and single changes alike, and the view shows the floor through the empty
// tiles and the wall where it stands.
TEST_F(FieldRenderer, EmptyWallTilesCollapseToAPoint) {
    constexpr zint_t WALL = 1010;
    defineBlock(1, WALL, 1, 0, 1, 1);  // the red cell
    for (int f = 0; f < 4; ++f) wallTex[f] = atlas;
    fillFloor(1, 1, OTHER);  // green
    local[1][1].block[60][62][1] = WALL;
    raiseWhole();
    frame(0.0f);

    struct Case { const char* when; int bx, by; bool wall; };
    auto check = [&](const Case& c) {
        SCOPED_TRACE(testing::Message() << c.when << ", tile (" << c.bx << ", " << c.by << ")");
        const std::size_t q = quadOf(c.bx, c.by);
        const std::vector<field_vertex_t> got = test::bufferVertices(fieldVB[1][1][1], 4 * q, 4);
        const float x = -2.0f + c.bx / 32.0f, y = -2.0f + c.by / 32.0f;
        if (c.wall) {
            static field_mesh_t quad;
            buildBlockQuad(quad, 0, x, y, block[1][WALL]);
            EXPECT_TRUE(test::sameVertices(got.data(), quad.vertex, 4));
        } else {
            for (const field_vertex_t& v : got) {
                EXPECT_EQ(fieldPosition(v.x), x);
                EXPECT_EQ(fieldPosition(v.y), y);
            }
        }
        EXPECT_EQ(pixelAtTile(c.bx - 63.5f, c.by - 63.5f), c.wall ? RED : GREEN);
    };
    for (const Case& c : {Case{"whole rebuild", 60, 62, true}, Case{"whole rebuild", 55, 66, false},
                          Case{"whole rebuild", 70, 60, false}})
        check(c);

    {
        std::lock_guard<std::mutex> lock(worldMutex);
        local[1][1].block[60][62][1] = NO_WALL;
        local[1][1].block[70][60][1] = WALL;
        blockTK[1][1][60][62][1].store(true);
        blockTK[1][1][70][60][1].store(true);
    }
    frame(0.05f);
    for (const Case& c : {Case{"single change", 60, 62, false}, Case{"single change", 70, 60, true}}) check(c);
}

}  // namespace
}  // namespace zven
