// The light map's square, linearly fading lights and the clamped read of one tile.
#include <gtest/gtest.h>

#include <mutex>

#include "bridge/shared_state.h"
#include "world/lighting.h"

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
    for (int y = 0; y < LIGHT_MAP_SIZE; ++y) {
        lightMap[128 + 0][128 + y].red = 0.25f;    // column 0 of the centre field
        lightMap[128 + 127][128 + y].red = 0.75f;  // column 127
    }
    EXPECT_FLOAT_EQ(getLocalLight(1, 1, -3, 40).red, 0.25f);
    EXPECT_FLOAT_EQ(getLocalLight(1, 1, 200, 40).red, 0.75f);
    EXPECT_FLOAT_EQ(getLocalLight(1, 1, 200, 40).alpha, 1.0f);
}

}  // namespace
}  // namespace zven
