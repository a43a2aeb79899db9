// Floors hidden by opaque walls are not drawn, and nothing shows it: a cavern window made by the
// real generator, with the real catalogue and atlases, shaded by the lighting code. Its picture with
// the culling must equal the picture without it pixel for pixel wherever the player stands, and a
// wall mined or placed (the world's block change: the tile, its flag, its shade) must give, in the
// frame that serves it, the picture of the same window built afresh. The first picture is saved
// as hidden_floors.png in the test's build folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <vector>

#include "bridge/block_catalogue.h"
#include "bridge/catalogue.h"
#include "render/field_renderer.h"
#include "render/world_test_util.h"
#include "worldgen/world_generator.h"

namespace zven {
namespace {

using test::Rgba;

constexpr int SIDE = 1024;  // 16 pixels per tile
constexpr std::int32_t SEED = 12345;
constexpr std::int32_t CENTRE_X = 3, CENTRE_Y = -2;  // a cavern field thick with rock

std::size_t quadOf(int blockX, int blockY) { return static_cast<std::size_t>((127 - blockY) * 128 + (127 - blockX)); }

// Whether the GPU's floor quad of tile (bx, by) of the centre field is collapsed to a point.
bool floorCollapsed(int bx, int by) {
    const std::vector<field_vertex_t> v = test::bufferVertices(fieldVB[1][1][0], 4 * quadOf(bx, by), 4);
    for (const field_vertex_t& corner : v)
        if (corner.x != v[0].x || corner.y != v[0].y) return false;
    return true;
}

int collapsedFloors() {
    int n = 0;
    for (int bx = 0; bx < FIELD_SIZE; ++bx)
        for (int by = 0; by < FIELD_SIZE; ++by) n += floorCollapsed(bx, by) ? 1 : 0;
    return n;
}

void raiseWhole() {
    for (auto& a : fieldBlockTK) for (auto& b : a) for (auto& c : b) c.store(true);
    for (auto& a : fieldLightTK) for (auto& b : a) for (auto& c : b) c.store(true);
}

// One field pass on a cleared target, `seconds` of frame time (above 0.04 s single changes are
// served), read back.
std::vector<Rgba> frame(float seconds) {
    zFactor = seconds;
    test::useTarget(SIDE, {0, 0, 0, 0});
    renderFieldPass();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return test::readTarget();
}

std::size_t differing(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
    EXPECT_EQ(a.size(), b.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] == b[i] ? 0 : 1;
    return n;
}

// The same window built afresh from the world as it stands (every mesh rebuilt whole), without
// the culling; the culling is back on afterwards (the next frame rebuilds every mesh again).
std::vector<Rgba> freshWithoutCulling() {
    setHiddenFloorCulling(false);
    raiseWhole();
    std::vector<Rgba> picture = frame(0.0f);
    setHiddenFloorCulling(true);
    return picture;
}

class HiddenFloors : public testing::Test {
protected:
    static void SetUpTestSuite() { libMain(); }
    void SetUp() override {
        test::resetWorld(0.0f);
        ASSERT_NO_FATAL_FAILURE(test::generateWindow(CAVERN, CENTRE_X, CENTRE_Y, SEED));
        // The cavern's own light leaves most of it black: its shade stays, its colours are made
        // bright and uneven, so every block and every vertex gradient shows.
        fillLightMap();
        for (int x = 0; x < LIGHT_MAP_SIZE; ++x)
            for (int y = 0; y < LIGHT_MAP_SIZE; ++y) {
                light_t& l = lightMap[x][y];
                l.red = 0.5f + 0.05f * static_cast<float>((x * 7 + y * 13) % 11);
                l.green = 0.5f + 0.05f * static_cast<float>((x * 5 + y * 3) % 11);
                l.blue = 0.6f + 0.04f * static_cast<float>((x + y * 11) % 11);
            }
        setHiddenFloorCulling(true);
        raiseWhole();
        blockUpdate = 0.0f;
    }
    void TearDown() override { setHiddenFloorCulling(true); }
};

TEST_F(HiddenFloors, CavernLooksTheSameWithAndWithoutCulling) {
    const float places[][2] = {{64.0f, 64.0f}, {70.3f, 40.7f}, {3.2f, 125.6f}, {127.9f, 0.1f}, {33.01f, 95.55f}};
    bool first = true;
    for (const auto& place : places) {
        SCOPED_TRACE(testing::Message() << "player at " << place[0] << ", " << place[1]);
        entityDF.posX = place[0];
        entityDF.posY = place[1];
        raiseWhole();
        const std::vector<Rgba> culled = frame(0.0f);
        if (first) {
            test::savePicture(culled, SIDE, "hidden_floors.png");
            // The window must be a fair trial: many floors culled, and walls over their floors that
            // are not opaque (their floor shows through) as well as open floor.
            const int collapsed = collapsedFloors();
            int walls = 0, open = 0;
            for (int bx = 0; bx < FIELD_SIZE; ++bx)
                for (int by = 0; by < FIELD_SIZE; ++by) {
                    const bool wall = local[1][1].block[bx][by][1] != NO_WALL;
                    walls += wall ? 1 : 0;
                    open += wall ? 0 : 1;
                }
            std::printf("[HiddenFloors] centre field: %d walls, %d floors culled, %d open tiles\n", walls, collapsed, open);
            EXPECT_GT(collapsed, FIELD_QUADS / 4);
            EXPECT_LT(collapsed, walls) << "some walls must let their floor show";
            EXPECT_GT(open, 100);
            first = false;
        }
        std::size_t blank = 0, dark = 0;
        for (const Rgba& p : culled) {
            blank += p.a == 0 ? 1 : 0;
            dark += p.r + p.g + p.b < 24 ? 1 : 0;
        }
        EXPECT_EQ(blank, 0u) << "pixels where nothing was drawn";
        EXPECT_LT(dark, culled.size() / 2) << "a picture too dark to show anything";

        const std::vector<Rgba> whole = freshWithoutCulling();
        EXPECT_EQ(collapsedFloors(), 0) << "no floor is culled with the culling off";
        EXPECT_EQ(differing(culled, whole), 0u) << "pixels unlike the picture without culling";
    }
}

// A wall is changed as the world changes it when the server says so: the tile under worldMutex,
// its block flag, and its shade (or the whole light map for a light source).
void changeWall(int bx, int by, zint_t id) {
    const int cx = FIELD_SIZE + bx, cy = FIELD_SIZE + by;
    light_change_t light{false, 0};
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        zint_t& tile = local[1][1].block[bx][by][1];
        const zint_t old = tile;
        tile = id;
        blockTK[1][1][bx][by][1].store(true);
        light = blockLightChange(id, old, 1, id);
        if (!light.full) updateShade(cx, cy, id);
    }
    if (light.full) {
        fillLightMap();
        raiseLightSquare(cx, cy, light.range);
    }
}

TEST_F(HiddenFloors, MinedWallShowsItsFloorAndAPlacedOneHidesIt) {
    entityDF.posX = 64.3f;
    entityDF.posY = 63.6f;
    frame(0.0f);
    // A culled floor and an open tile near the player, both well inside the view.
    int hiddenX = -1, hiddenY = -1, openX = -1, openY = -1;
    for (int bx = 44; bx < 84; ++bx)
        for (int by = 44; by < 84; ++by) {
            if (hiddenX < 0 && floorCollapsed(bx, by)) {
                hiddenX = bx;
                hiddenY = by;
            }
            if (openX < 0 && local[1][1].block[bx][by][1] == NO_WALL) {
                openX = bx;
                openY = by;
            }
        }
    ASSERT_GE(hiddenX, 0) << "no culled floor near the player";
    ASSERT_GE(openX, 0) << "no open tile near the player";
    const zint_t rock = local[1][1].block[hiddenX][hiddenY][1];

    struct Step {
        const char* what;
        int bx, by;
        zint_t wall;
        bool culled;  // the floor quad of the tile afterwards
    };
    const Step steps[] = {
        {"the wall over a culled floor is mined", hiddenX, hiddenY, NO_WALL, false},
        {"and placed again", hiddenX, hiddenY, rock, true},
        {"the same wall placed on an open tile", openX, openY, rock, true},
        {"and mined", openX, openY, NO_WALL, false},
    };
    std::vector<Rgba> before = frame(0.0f);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        changeWall(step.bx, step.by, step.wall);
        const std::vector<Rgba> served = frame(0.05f);
        EXPECT_EQ(floorCollapsed(step.bx, step.by), step.culled);
        EXPECT_GT(differing(served, before), 0u) << "the change does not show";
        const std::vector<Rgba> fresh = freshWithoutCulling();
        EXPECT_EQ(differing(served, fresh), 0u) << "pixels unlike the window built afresh";
        before = frame(0.0f);  // rebuilt whole with the culling
        EXPECT_EQ(floorCollapsed(step.bx, step.by), step.culled);
        EXPECT_EQ(differing(before, fresh), 0u);
    }
}

}  // namespace
}  // namespace zven
