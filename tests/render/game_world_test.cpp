// A whole in-game picture: the 3 x 3 window built by the real generator from a fixed seed, lit by
// the lighting code, with the real catalogue and atlases, entities of several kinds, a wielded
// sword and particles; drawn by the three world passes and read back. The picture is saved as
// game_world.png in the test's build folder. Chosen floor tiles must show their atlas cell times
// their light.
#include <gtest/gtest.h>

#include <cglm/cglm.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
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

// The real catalogue and the 3 x 3 window generated around (CENTRE_X, CENTRE_Y), lit at `sun`,
// every mesh flagged for a whole rebuild.
void generateWindow(float sun) {
    static bool catalogue = false;
    if (!catalogue) {
        libMain();
        loadInterfaceTextures();
        installWorldRenderers();
        catalogue = true;
    }
    test::resetWorld(0.0f);
    ASSERT_NO_FATAL_FAILURE(test::generateWindow(OVERWORLD, CENTRE_X, CENTRE_Y, SEED));
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        sunLight = sun;
    }
    fillLightMap();
    for (auto& a : fieldBlockTK) for (auto& b : a) for (auto& c : b) c.store(true);
    for (auto& a : fieldLightTK) for (auto& b : a) for (auto& c : b) c.store(true);
}

TEST(GameWorld, GeneratedLitWindowWithEntitiesAndParticles) {
    generateWindow(SUN);
    if (HasFatalFailure()) return;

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
    test::savePicture(pixels, SIDE, "game_world.png");

    // The floor atlas of frame 0 as uploaded (top row first): the bottom rows of the 1024-texel
    // square that hold the floors.
    glBindTexture(GL_TEXTURE_2D, floorTex[0]);
    GLint atlasWidth = 0, atlasRows = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &atlasWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &atlasRows);
    ASSERT_EQ(atlasWidth, 1024);
    ASSERT_GE(atlasRows, 8);
    EXPECT_LT(atlasRows, 1024) << "only the rows the floors use are uploaded";
    std::vector<Rgba> atlas(static_cast<std::size_t>(1024) * atlasRows);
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
            ASSERT_LT(texelY, atlasRows);
            const Rgba texel = atlas[static_cast<std::size_t>(atlasRows - 1 - texelY) * 1024 + texelX];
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

TEST(NameTags, TextIsTheNameWithUnprintableBytesShownAsQuestionMarks) {
    struct Case {
        const char* name;
        std::vector<char> bytes;
        const char* shown;
    };
    const Case cases[] = {
        {"plain", {'A', 'd', 'a'}, "Ada"},
        {"empty: no tag", {}, ""},
        {"control and high bytes", {'a', '\n', 'b', '\x1b', static_cast<char>(0xE9), 'c'}, "a?b??c"},
        {"sixteen bytes without a zero: the first fifteen", std::vector<char>(16, 'x'), "xxxxxxxxxxxxxxx"},
    };
    for (const Case& c : cases) {
        entity_t e{};
        std::copy(c.bytes.begin(), c.bytes.end(), e.name);
        char out[16];
        EXPECT_EQ(nameTagText(e, out), static_cast<int>(std::strlen(c.shown))) << c.name;
        EXPECT_STREQ(out, c.shown) << c.name;
    }
}

TEST(NameTags, PlacedAboveTheSpriteWhileAnyOfItIsOnScreen) {
    struct Case {
        const char* name;
        float relX, relY;
        bool shown;
    };
    const Case cases[] = {
        {"beside the viewer", 5, 3, true},
        {"at the right edge, half on screen", 32.3f, 0, true},
        {"just past the right edge", 32.6f, 0, false},
        {"below the view, its top still in it", 0, -32.3f, true},
        {"above the view", 0, 33, false},
        {"in the next field", 200, 0, false},
    };
    for (const Case& c : cases) {
        name_tag_t tag{};
        ASSERT_EQ(nameTagPlace(c.relX, c.relY, 1.0f, 4, tag), c.shown) << c.name;
        if (!c.shown) continue;
        EXPECT_FLOAT_EQ(tag.x + tag.w * 0.5f, c.relX / 32.0f) << c.name << ": centred on the player";
        EXPECT_FLOAT_EQ(tag.y, (c.relY + 0.5f) / 32.0f + NAME_TAG_GAP) << c.name << ": above the sprite";
        EXPECT_FLOAT_EQ(tag.w, 4 * NAME_TAG_GLYPH + 2 * NAME_TAG_PAD) << c.name;
        EXPECT_FLOAT_EQ(tag.textY, tag.y + NAME_TAG_PAD) << c.name;
    }
}

// Two other players at night in the generated forest: each carries its name over a dark strip
// above it, the own player none, and a player off screen none. Saves name_tags.png.
TEST(NameTags, TwoPlayersAtNight) {
    generateWindow(0.1f);
    if (HasFatalFailure()) return;
    std::memset(static_cast<void*>(entity), 0, sizeof entity);
    entity_t& self = spawnEntity(0, PLAYER, 0, 0);
    std::snprintf(self.name, sizeof self.name, "Me");
    entitySelf = &self;
    struct Other {
        int slot;
        float relX, relY;
        const char* name;
        bool tagged;
    };
    const Other others[] = {
        {1, -9, 5, "Ada", true},
        {2, 8, -6, "Grace_Hopper", true},
        {3, 45, 2, "Hidden", false},
    };
    for (const Other& o : others) {
        entity_t& e = spawnEntity(o.slot, PLAYER, o.relX, o.relY);
        std::snprintf(e.name, sizeof e.name, "%s", o.name);
        e.sub.Player.role = EXPLORER;
    }
    zTime = 5.0f;
    zFrameStart.tv_usec = 0;
    zFactor = 0.016f;

    constexpr int TAG_SIDE = 715;  // the client's first window
    test::useTarget(TAG_SIDE, {0, 0, 0, 0});
    renderFieldPass();
    renderParticlePass();
    glUseProgram(mainPS);
    glBindVertexArray(mainVA);
    glBindBuffer(GL_ARRAY_BUFFER, mainVB);
    renderEntities();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<Rgba> pixels = test::readTarget();
    test::savePicture(pixels, TAG_SIDE, "name_tags.png");

    // Counts white text pixels and dark strip pixels in a tag's rectangle.
    auto inTag = [&](const name_tag_t& tag, int& white, int& dark, int& total) {
        white = dark = total = 0;
        const auto px = [](float s) { return static_cast<int>((s + 1.0f) * 0.5f * TAG_SIDE); };
        for (int y = px(tag.y) + 1; y < px(tag.y + tag.h) - 1; ++y)
            for (int x = px(tag.x) + 1; x < px(tag.x + tag.w) - 1; ++x) {
                const Rgba c = pixels[static_cast<std::size_t>(y) * TAG_SIDE + x];
                ++total;
                white += c.r > 230 && c.g > 230 && c.b > 230 ? 1 : 0;
                dark += c.r < 40 && c.g < 40 && c.b < 40 ? 1 : 0;
            }
    };
    for (const Other& o : others) {
        name_tag_t tag{};
        const bool placed = nameTagPlace(o.relX, o.relY, entityType[PLAYER].hitBox, static_cast<int>(std::strlen(o.name)), tag);
        EXPECT_EQ(placed, o.tagged) << o.name;
        if (!placed) continue;
        int white = 0, dark = 0, total = 0;
        inTag(tag, white, dark, total);
        // Glyph strokes cover a good share of a line of text; the rest is the dark strip.
        EXPECT_GT(white, total / 10) << o.name << ": text pixels";
        EXPECT_GT(dark, total / 3) << o.name << ": strip pixels";
        EXPECT_EQ(white + dark, total) << o.name << ": nothing of the night floor shows through the strip";
    }
    // No tag over the own player: the place a tag would take shows the night floor.
    name_tag_t own{};
    ASSERT_TRUE(nameTagPlace(0, 0, entityType[PLAYER].hitBox, 2, own));
    int white = 0, dark = 0, total = 0;
    inTag(own, white, dark, total);
    EXPECT_EQ(white, 0) << "the own player carries no tag";
}

}  // namespace
}  // namespace zven
