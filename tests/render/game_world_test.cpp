// A whole in-game picture: the 3 x 3 window built by the real generator from a fixed seed, lit by
// the lighting code, with the real catalogue and atlases, entities of several kinds, a wielded
// sword and particles; drawn by the three world passes and read back. The picture is saved as
// game_world.png in the test's build folder. Chosen floor tiles must show their atlas cell times
// their light.
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <cglm/cglm.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

#include "bridge/artifact_catalogue.h"
#include "bridge/block_catalogue.h"
#include "bridge/catalogue.h"
#include "bridge/criteria_roles_effects.h"
#include "bridge/entity_catalogue.h"
#include "render/entity_renderer.h"
#include "render/field_renderer.h"
#include "render/particles.h"
#include "render/world_test_util.h"
#include "worldgen/world_generator.h"

namespace zven {
namespace {

using test::Rgba;
using test::toString;

constexpr int SIDE = 1024;  // 16 pixels per tile
constexpr std::int32_t SEED = 12345;
constexpr std::int32_t CENTRE_X = -1, CENTRE_Y = 6;  // the player's field: redwood forest with portals
constexpr float SUN = 0.45f;                        // late evening: lamps and daylight both show

entity_t& spawnEntity(int slot, int type, float relX, float relY) {
    entity_t& e = entity[slot];
    e = entity_t{};
    e.subType = static_cast<zint_t>(type);
    e.fldX = CENTRE_X;
    e.fldY = CENTRE_Y;
    e.posX = 64.0f + relX;
    e.posY = 64.0f + relY;
    entityTable[slot] = 1;
    return e;
}

TEST(GameWorld, GeneratedLitWindowWithEntitiesAndParticles) {
    libMain();
    loadInterfaceTextures();
    installWorldRenderers();
    test::resetWorld(0.0f);

    // The window, generated.
    ASSERT_TRUE(initGenerator(SEED));
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            field_t& f = local[x][y];
            f.zone = OVERWORLD;
            f.fldX = CENTRE_X + x - 1;
            f.fldY = CENTRE_Y + y - 1;
            ASSERT_TRUE(useGenerator(&f));
        }
    stopGenerator();
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        sunLight = SUN;
    }
    fillLightMap();
    for (auto& a : fieldBlockTK) for (auto& b : a) for (auto& c : b) c.store(true);
    for (auto& a : fieldLightTK) for (auto& b : a) for (auto& c : b) c.store(true);

    // The own player in the middle, swinging a sword to the right; others around it.
    std::memset(static_cast<void*>(entity), 0, sizeof entity);
    entity_t& self = spawnEntity(0, PLAYER, 0, 0);
    self.sub.Player.role = WARRIOR;
    self.sub.Player.artifact = BRONZE_SHORTSWORD;
    self.sub.Player.currentUsage = PRIMARY_USAGE;
    self.sub.Player.useTM = artifact[WARRIOR][BRONZE_SHORTSWORD].primary.useTM * 0.3f;
    self.sub.Player.useRelX = 3.0f;
    self.sub.Player.useRelY = 1.0f;
    entitySelf = &self;
    entity_t& sheep = spawnEntity(1, SHEEP, 6, 6);
    sheep.sub.Sheep.isWoolGrown = true;
    entity_t& snail = spawnEntity(2, SHALLAND_SNAIL, 10, -4);
    snail.tendX = 1;
    snail.effectTM[BURNING].remaining = 3.0f;  // burning: fire particles
    entity_t& knight = spawnEntity(3, GOLDEN_KNIGHT, 14, 8);
    knight.tendY = 1;
    knight.damageTM = 0.8f;  // freshly hit: flashes
    spawnEntity(4, WISP_COLLECTIBLE, 4, 12);
    entity_t& star = spawnEntity(5, NICKEL_STAR, 16, -10);
    star.dirX = 1.0f;
    entity_t& arrow = spawnEntity(6, WEAVER_ARROW, 20, 2);
    arrow.dirX = 0.7f;
    arrow.dirY = 0.7f;
    entity_t& other = spawnEntity(7, PLAYER, 8, -12);
    other.sub.Player.role = WIZARD;
    other.sub.Player.artifact = BREAKER_SPELL;
    other.sub.Player.currentUsage = PRIMARY_USAGE;
    other.sub.Player.useRelX = 4.0f;
    other.sub.Player.useRelY = 3.0f;

    // Particles: a decaying block's hop and an ignition burst, plus the burning snail's fire.
    zTime = 0.0f;
    resetParticles();
    zTime = 20.0f;
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        spawnParticleLocked(3, 0.0f, 12.0f, 4.0f);
        for (int j = 0; j < 6; ++j) spawnParticleLocked(4, static_cast<float>(j) / 6.0f, 18.0f, -4.0f);
        spawnEffectParticles(0.5f);
    }
    zTime = 20.3f;
    zFrameStart.tv_usec = 0;
    zFactor = 0.016f;

    // The frame's world passes.
    test::useTarget(SIDE, {0, 0, 0, 0});
    renderFieldPass();
    renderParticlePass();
    renderEntities();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    std::vector<Rgba> pixels = test::readTarget();
    std::vector<Rgba> topRowFirst(pixels.size());
    for (int y = 0; y < SIDE; ++y)
        std::copy_n(pixels.begin() + static_cast<long>(y) * SIDE, SIDE,
                    topRowFirst.begin() + static_cast<long>(SIDE - 1 - y) * SIDE);
    EXPECT_NE(stbi_write_png("game_world.png", SIDE, SIDE, 4, topRowFirst.data(), SIDE * 4), 0);

    // The floor atlas of frame 0 as uploaded (top row first).
    std::vector<Rgba> atlas(1024 * 1024);
    glBindTexture(GL_TEXTURE_2D, floorTex[0]);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, atlas.data());

    // Tiles of the left half of the view (the entities stand on the right) with nothing drawn over
    // their floor: no wall on the tile and no larger wall near enough to overhang it. The light
    // around them must be even (so all four vertices agree), the floor block standard and opaque.
    const field_t& centre = local[1][1];
    auto overhangs = [](zint_t id) {
        const block_st& w = block[1][id];
        return w.sizeX != blockT || w.sizeY != blockT || w.subType == ZONE_PORTAL;
    };
    int checked = 0, wrong = 0;
    for (int by = 34; by <= 94 && checked < 16; by += 3) {
        for (int bx = 34; bx <= 60 && checked < 16; bx += 3) {
            bool clear = centre.block[bx][by][1] == NO_WALL;
            for (int x = bx - 2; x <= bx + 2 && clear; ++x)
                for (int y = by - 5; y <= by + 2 && clear; ++y) clear = !overhangs(centre.block[x][y][1]);
            const light_t& light = lightMap[128 + bx][128 + by];
            for (int x = -1; x <= 1 && clear; ++x)
                for (int y = -1; y <= 1 && clear; ++y) {
                    const light_t& n = lightMap[128 + bx + x][128 + by + y];
                    clear = !n.shade && n.red == light.red && n.green == light.green && n.blue == light.blue;
                }
            const block_st& floorBlock = block[0][centre.block[bx][by][0]];
            if (!clear || floorBlock.sizeX != blockT || floorBlock.sizeY != blockT || floorBlock.direction != 0) continue;
            // A point 0.3 of the way into the tile samples texel 2 of the cell in both directions.
            const int texelX = static_cast<int>(std::lround(floorBlock.texX * 1024)) + 2;
            const int texelY = static_cast<int>(std::lround(floorBlock.texY * 1024)) + 2;  // from the bottom
            const Rgba texel = atlas[static_cast<std::size_t>(1023 - texelY) * 1024 + texelX];
            if (texel.a != 255) continue;
            auto lit = [](std::uint8_t c, float l) {
                return static_cast<int>(std::lround(std::clamp(c / 255.0f * l, 0.0f, 1.0f) * 255.0f));
            };
            const Rgba got = test::pixelAtTile(static_cast<float>(bx - 64) + 0.3f, static_cast<float>(by - 64) + 0.3f);
            const int dr = std::abs(got.r - lit(texel.r, light.red)), dg = std::abs(got.g - lit(texel.g, light.green)),
                      db = std::abs(got.b - lit(texel.b, light.blue));
            ++checked;
            if (dr > 2 || dg > 2 || db > 2) {
                ++wrong;
                ADD_FAILURE() << "tile (" << bx << ", " << by << ") block " << centre.block[bx][by][0] << ": "
                              << toString(got) << ", atlas " << toString(texel) << " at light " << light.red;
            }
        }
    }
    std::printf("[GameWorld] %d floor tiles checked against their atlas cell and light\n", checked);
    EXPECT_GE(checked, 4) << "too few open floor tiles to check in this window";
    EXPECT_EQ(wrong, 0);

    // The own player stands at the centre of the picture, lit, over its floor.
    EXPECT_NE(test::pixelAtTile(0.0f, 0.0f), test::pixelAtTile(-20.0f, 0.0f));

    // The field pass draws only the tiles that can be on screen; that must change no pixel against
    // drawing every tile of the four fields, wherever the player stands (the forest's tall trees
    // and the portals overhang their tiles).
    for (int layer = 0; layer < 2; ++layer)
        for (zint_t id = 0; id < MAX_BLOCK_ID - 1; ++id) {
            const block_st& b = block[layer][id];
            const long cells = std::lround(std::max(b.sizeX, b.sizeY) / blockT);
            EXPECT_LE(cells - 1, VIEW_MARGIN_TILES) << "block " << id << " of layer " << layer << " reaches past the margin";
        }
    const float places[][2] = {{64.0f, 64.0f}, {70.3f, 40.7f}, {3.2f, 125.6f}, {127.9f, 0.1f}, {33.0f, 95.0f}};
    for (const auto& place : places) {
        SCOPED_TRACE(testing::Message() << "player at " << place[0] << ", " << place[1]);
        self.posX = place[0];
        self.posY = place[1];
        test::useTarget(SIDE, {0, 0, 0, 0});
        renderFieldPass();
        const std::vector<Rgba> culled = test::readTarget();

        test::useTarget(SIDE, {0, 0, 0, 0});
        glUseProgram(fieldPS);
        vec2 shift = {2.0f - place[0] / 32.0f, 2.0f - place[1] / 32.0f};
        glm_mat3_copy(matrix, motion);
        glm_translate2d(motion, shift);
        glUniformMatrix3fv(matrixFLD, 1, GL_FALSE, motion[0]);
        field_slot_t order[4];
        fieldPassOrder(place[0], place[1], order);
        glBindTexture(GL_TEXTURE_2D, floorTex[0]);
        const tile_rect_t all{0, 0, FIELD_SIZE, FIELD_SIZE};
        for (const field_slot_t& f : order) renderField(f.lclX, f.lclY, 0, all);
        glBindTexture(GL_TEXTURE_2D, wallTex[0]);
        for (const field_slot_t& f : order) renderField(f.lclX, f.lclY, 1, all);
        const std::vector<Rgba> whole = test::readTarget();

        ASSERT_EQ(culled.size(), whole.size());
        std::size_t differ = 0, blank = 0;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            differ += culled[i] == whole[i] ? 0 : 1;
            blank += whole[i].a == 0 ? 1 : 0;
        }
        EXPECT_EQ(differ, 0u) << "pixels that differ from drawing every tile";
        EXPECT_EQ(blank, 0u) << "the view is not covered";
    }
}

}  // namespace
}  // namespace zven
