// The light map's square, linearly fading lights, the clamped read of one tile, the day cycle,
// the emission rules of walls and floors, and the single-block change with its clipped flags.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "bridge/block_catalogue.h"
#include "bridge/shared_state.h"
#include "world/lighting.h"
#include "world/world_state.h"

namespace zven {
namespace {

lightMap_t scratch;

void fill(float sun) {
    for (auto& column : scratch)
        for (auto& cell : column) cell = {sun, sun, sun, false};
}

TEST(Illuminate, RangeFourLampAtNight) {
    fill(0.1f);
    illuminate(scratch, light_ctx{4, 1.0f, 0.5f, 0.0f}, 200, 200);
    struct Case { int dx, dy; float r, g, b; };
    const Case cases[] = {
        {0, 0, 1.0f, 0.5f, 0.1f},     // own cell: the lamp's colour, blue stays at the night level
        {2, 2, 0.5f, 0.25f, 0.1f},    // two tiles diagonally: factor 0.5
        {-2, 1, 0.5f, 0.25f, 0.1f},   // Chebyshev: the larger offset decides
        {4, 0, 0.1f, 0.1f, 0.1f},     // at the range: factor 0, the night level stays
        {0, -5, 0.1f, 0.1f, 0.1f},    // beyond it: untouched
    };
    for (const Case& c : cases) {
        const light_t& cell = scratch[200 + c.dx][200 + c.dy];
        EXPECT_FLOAT_EQ(cell.red, c.r) << c.dx << "," << c.dy;
        EXPECT_FLOAT_EQ(cell.green, c.g) << c.dx << "," << c.dy;
        EXPECT_FLOAT_EQ(cell.blue, c.b) << c.dx << "," << c.dy;
    }
}

TEST(Illuminate, LightsNeverAddUpAndStopAtTheMapBorder) {
    fill(0.0f);
    illuminate(scratch, light_ctx{4, 0.5f, 0.5f, 0.5f}, 1, 1);
    illuminate(scratch, light_ctx{4, 0.5f, 0.5f, 0.5f}, 1, 1);  // the same light twice: no sum
    EXPECT_FLOAT_EQ(scratch[1][1].red, 0.5f);
    EXPECT_FLOAT_EQ(scratch[0][0].red, 0.375f);  // clipped square: cells below 0 are skipped
    illuminate(scratch, light_ctx{0, 1.0f, 1.0f, 1.0f}, 100, 100);
    EXPECT_FLOAT_EQ(scratch[100][100].red, 0.0f);  // range 0 emits nothing
}

TEST(GetLocalLight, ClampsTheTileInsideItsField) {
    std::lock_guard<std::mutex> lock(worldMutex);
    for (int y = 0; y < FIELD_SIZE; ++y) {
        lightMap[128 + 0][128 + y].red = 0.25f;    // column 0 of the centre field
        lightMap[128 + 127][128 + y].red = 0.75f;  // column 127
    }
    EXPECT_FLOAT_EQ(getLocalLight(1, 1, -3, 40).red, 0.25f);
    EXPECT_FLOAT_EQ(getLocalLight(1, 1, 200, 40).red, 0.75f);
    EXPECT_FLOAT_EQ(getLocalLight(1, 1, 200, 40).alpha, 1.0f);
}


// Blocks of our own for the rules below, at identifiers the catalogue leaves empty.
namespace rules {
constexpr zint_t LAMP_WALL = 3000;       // opaque wall, range 4, (1, 0.5, 0)
constexpr zint_t GLASS_WALL = 3001;      // transparent wall, no light
constexpr zint_t STONE_WALL = 3002;      // opaque wall, no light
constexpr zint_t GLOW_FLOOR = 3003;      // floor, range 3, (0, 0, 1)
constexpr zint_t DIM_WALL = 3004;        // transparent wall, range 1: does not emit

void define() {
    block[1][LAMP_WALL] = block_st{};
    block[1][LAMP_WALL].light = light_ctx{4, 1.0f, 0.5f, 0.0f};
    block[1][GLASS_WALL] = block_st{};
    block[1][GLASS_WALL].transparent = true;
    block[1][GLASS_WALL].light = light_ctx{1, 0, 0, 0};
    block[1][STONE_WALL] = block_st{};
    block[1][STONE_WALL].light = light_ctx{1, 0, 0, 0};
    block[0][GLOW_FLOOR] = block_st{};
    block[0][GLOW_FLOOR].light = light_ctx{3, 0.0f, 0.0f, 1.0f};
    block[1][DIM_WALL] = block_st{};
    block[1][DIM_WALL].transparent = true;
    block[1][DIM_WALL].light = light_ctx{1, 1, 1, 1};
    block[1][0].transparent = true;  // no wall
}

void clearWindow() {
    for (auto& column : local)
        for (auto& field : column) std::memset(static_cast<void*>(field.block), 0, sizeof field.block);
}
}  // namespace rules

TEST(DaylightLevel, DayIsSixToSeventeen) {
    const struct { int hour; float level; } cases[] = {{0, 0.1f}, {5, 0.1f}, {6, 1.0f}, {12, 1.0f}, {17, 1.0f}, {18, 0.1f}, {23, 0.1f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(daylightLevel(c.hour), c.level) << c.hour;
}

TEST(ApplyTimeOfDay, OverworldFollowsTheHourTheCavernStaysDark) {
    rules::define();
    rules::clearWindow();
    const struct { std::uint8_t zone; std::uint8_t hour; float sun; } cases[] = {
        {OVERWORLD, 5, 0.1f}, {OVERWORLD, 6, 1.0f}, {CAVERN, 12, 0.0f}, {CAVERN, 3, 0.0f}};
    for (const auto& c : cases) {
        {
            std::lock_guard<std::mutex> lock(worldMutex);
            entitySelf->zone = c.zone;
            fieldLightTK[2][1][1].store(false);
        }
        applyTimeOfDay(c.hour);
        std::lock_guard<std::mutex> lock(worldMutex);
        EXPECT_EQ(currentHour.load(), c.hour);
        EXPECT_FLOAT_EQ(sunLight, c.sun);
        EXPECT_FLOAT_EQ(lightMap[300][20].green, c.sun) << "the map was recomputed";
        EXPECT_TRUE(fieldLightTK[2][1][1].load());
    }
    std::lock_guard<std::mutex> lock(worldMutex);
    entitySelf->zone = OVERWORLD;
}

TEST(ComputeLightMap, WallsAndFloorsEmitByTheRules) {
    rules::define();
    rules::clearWindow();
    // Floor lights under a transparent and under an opaque wall; a wall lamp; a range-1 "light".
    local[1][1].block[10][10][0] = rules::GLOW_FLOOR;
    local[1][1].block[10][10][1] = rules::GLASS_WALL;
    local[1][1].block[40][40][0] = rules::GLOW_FLOOR;
    local[1][1].block[40][40][1] = rules::STONE_WALL;
    local[1][1].block[70][70][0] = rules::GLOW_FLOOR;
    local[1][1].block[70][70][1] = rules::LAMP_WALL;  // the wall emits, the floor is ignored
    local[1][1].block[100][100][1] = rules::DIM_WALL;
    computeLightMap(scratch, 0.1f);
    EXPECT_FLOAT_EQ(scratch[128 + 10][128 + 10].blue, 1.0f);
    EXPECT_FALSE(scratch[128 + 10][128 + 10].shade);
    EXPECT_FLOAT_EQ(scratch[128 + 40][128 + 40].blue, 0.1f) << "floor under an opaque wall emits";
    EXPECT_TRUE(scratch[128 + 40][128 + 40].shade);
    EXPECT_FLOAT_EQ(scratch[128 + 70][128 + 70].red, 1.0f);
    EXPECT_FLOAT_EQ(scratch[128 + 70][128 + 70].blue, 0.1f) << "the floor's light was added under an emitting wall";
    EXPECT_FLOAT_EQ(scratch[128 + 100][128 + 100].red, 0.1f) << "range 1 does not emit";

    // At noon every cell is at least full light; a lamp of colour <= 1 is invisible.
    computeLightMap(scratch, 1.0f);
    for (int x = 0; x < LIGHT_MAP_SIZE; x += 7)
        for (int y = 0; y < LIGHT_MAP_SIZE; y += 5) ASSERT_GE(scratch[x][y].blue, 1.0f) << x << "," << y;
}

TEST(BlockLightChange, FullRelightOnlyForSourcesThatCanShine) {
    rules::define();
    struct Case {
        const char* name;
        zint_t newId, oldId;
        int layer;
        zint_t wall;
        bool full;
        int range;
    };
    const Case cases[] = {
        {"lamp placed", rules::LAMP_WALL, 0, 1, rules::LAMP_WALL, true, 4},
        {"lamp removed", 0, rules::LAMP_WALL, 1, 0, true, 4},
        {"plain wall", rules::STONE_WALL, 0, 1, rules::STONE_WALL, false, 1},
        {"glow floor under glass", rules::GLOW_FLOOR, 0, 0, rules::GLASS_WALL, true, 3},
        {"glow floor under stone", rules::GLOW_FLOOR, 0, 0, rules::STONE_WALL, false, 3},
        {"plain floor", 0, 0, 0, 0, false, 1},
    };
    for (const Case& c : cases) {
        const light_change_t change = blockLightChange(c.newId, c.oldId, c.layer, c.wall);
        EXPECT_EQ(change.full, c.full) << c.name;
        if (c.full) {
            EXPECT_EQ(change.range, c.range) << c.name;
        }
    }
}

TEST(LightFlags, SquaresAreClippedToTheMap) {
    rules::define();
    for (auto& column : lightTK)
        for (auto& cell : column) cell[0].store(false), cell[1].store(false);
    raiseLightSquare(1, 382, 4);
    int raised = 0;
    for (int x = 0; x < LIGHT_MAP_SIZE; ++x)
        for (int y = 0; y < LIGHT_MAP_SIZE; ++y) {
            const bool inSquare = x <= 5 && y >= 378;
            EXPECT_EQ(lightTK[x][y][0].load(), inSquare);
            EXPECT_EQ(lightTK[x][y][1].load(), inSquare);
            raised += lightTK[x][y][0].load() ? 1 : 0;
        }
    EXPECT_EQ(raised, 6 * 6);

    // A wall change without a source updates the cell's shade and the 3 x 3 square around it.
    for (auto& column : lightTK)
        for (auto& cell : column) cell[0].store(false), cell[1].store(false);
    std::lock_guard<std::mutex> lock(worldMutex);
    lightMap[0][200].shade = false;
    updateShade(0, 200, rules::STONE_WALL);
    EXPECT_TRUE(lightMap[0][200].shade);
    EXPECT_TRUE(lightTK[1][201][1].load() && lightTK[0][199][0].load());
    EXPECT_FALSE(lightTK[2][200][0].load());
    updateShade(0, 200, rules::GLASS_WALL);
    EXPECT_FALSE(lightMap[0][200].shade);
}

// Dense emitters take a faster path through computeLightMap; it must give exactly what drawing
// every emitter's square would, also at the map's border and where classes overlap.
TEST(ComputeLightMap, DenseEmittersMatchSquareBySquare) {
    rules::define();
    static lightMap_t expected;
    const struct { const char* name; int step; int offset; } layouts[] = {
        {"every fourth tile", 2, 0}, {"every ninth tile, shifted", 3, 1}, {"a sparse grid", 23, 5}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        rules::clearWindow();
        for (int x = 0; x < LIGHT_MAP_SIZE; ++x)
            for (int y = 0; y < LIGHT_MAP_SIZE; ++y) {
                zint_t* tile = local[x / FIELD_SIZE][y / FIELD_SIZE].block[x % FIELD_SIZE][y % FIELD_SIZE];
                if ((x + layout.offset) % layout.step != 0 || (y + layout.offset) % layout.step != 0) continue;
                // Two classes side by side, and floors under glass in one corner.
                tile[1] = (x / 64 + y / 64) % 2 == 0 ? rules::LAMP_WALL : rules::GLASS_WALL;
                tile[0] = rules::GLOW_FLOOR;
            }
        computeLightMap(scratch, 0.05f);
        for (int x = 0; x < LIGHT_MAP_SIZE; ++x)
            for (int y = 0; y < LIGHT_MAP_SIZE; ++y) expected[x][y] = {0.05f, 0.05f, 0.05f, false};
        for (int x = 0; x < LIGHT_MAP_SIZE; ++x)
            for (int y = 0; y < LIGHT_MAP_SIZE; ++y) {
                const zint_t* tile = local[x / FIELD_SIZE][y / FIELD_SIZE].block[x % FIELD_SIZE][y % FIELD_SIZE];
                const block_st& wall = block[1][tile[1]];
                expected[x][y].shade = !wall.transparent;
                if (wall.light.range >= 2)
                    illuminate(expected, wall.light, x, y);
                else if (wall.transparent && block[0][tile[0]].light.range >= 2)
                    illuminate(expected, block[0][tile[0]].light, x, y);
            }
        int differing = 0;
        for (int x = 0; x < LIGHT_MAP_SIZE; ++x)
            for (int y = 0; y < LIGHT_MAP_SIZE; ++y) {
                const light_t& a = scratch[x][y];
                const light_t& b = expected[x][y];
                if (a.red != b.red || a.green != b.green || a.blue != b.blue || a.shade != b.shade) ++differing;
            }
        EXPECT_EQ(differing, 0);
    }
    rules::clearWindow();
}

}  // namespace
}  // namespace zven
