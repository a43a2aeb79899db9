// Entity renderers and wield animations on a real context: the coarse neighbour test, flipping,
// turning, bobbing, the frame table, tint and hit flash, the sheep and the star, the player with
// and without a wielded artifact, and the transforms of the four animations.
#include <gtest/gtest.h>

#include <cglm/cglm.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#include "bridge/artifact_catalogue.h"
#include "bridge/criteria_roles_effects.h"
#include "bridge/entity_catalogue.h"
#include "render/entity_renderer.h"
#include "render/particles.h"
#include "render/sprite_batch.h"
#include "render/wield_animations.h"
#include "render/world_test_util.h"

namespace zven {
namespace {

using test::pixelAtTile;
using test::Rgba;
using test::toString;

// At 16 pixels a tile, the 1024-pixel target spans 64 tiles, and pixelAtTile reads it in tiles
// measured from the own entity.
constexpr int SIDE = 1024;  // 16 pixels per tile
constexpr Rgba CLEAR{0, 0, 0, 0};
constexpr Rgba RED{255, 0, 0, 255};
constexpr Rgba GREEN{0, 255, 0, 255};
constexpr Rgba BLUE{0, 0, 255, 255};
constexpr Rgba WHITE{255, 255, 255, 255};

constexpr int TYPE = SHALLAND_SNAIL;  // the type slot the table cases redefine

// Texture names are built once per suite in SetUpTestSuite and shared through the global tex. The
// two-pixel images show which way a sprite was flipped or turned, and the four flat frames show
// which animation frame was picked.
struct Textures {
    GLuint leftRight, topBottom, frame[4], blue;
};
Textures tex;

class EntityRendering : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Column 0 is red and column 1 green; in the second image row 1 is red, which the cases
        // read as red on top.
        tex.leftRight = test::ruleTexture(2, 1, [](int x, int) { return x == 0 ? RED : GREEN; });
        tex.topBottom = test::ruleTexture(1, 2, [](int, int y) { return y == 1 ? RED : GREEN; });
        const Rgba frames[4] = {RED, GREEN, BLUE, WHITE};
        for (int i = 0; i < 4; ++i) tex.frame[i] = test::flatTexture(frames[i]);
        tex.blue = test::flatTexture(BLUE);
        installWorldRenderers();
    }
    // Each test starts from a reset world with a copy of the type table and the warrior role
    // saved, because defineType and the flash case overwrite both; TearDown puts them back.
    void SetUp() override {
        test::resetWorld(1.0f);
        // The copy lives on the heap and covers all MAX_ENTITY_TYPE slots, since any slot a case
        // redefines must come back unchanged.
        savedTypes = new entity_st[MAX_ENTITY_TYPE];
        std::copy(entityType, entityType + MAX_ENTITY_TYPE, savedTypes);
        savedRole = role[WARRIOR];
        // The viewer's role colour becomes pure red, so the hit-flash case can expect a fully red
        // sprite even under half light.
        role[WARRIOR].textColor = {1.0f, 0.0f, 0.0f, 1.0f};
        // The own entity: slot 0, field (0, 0), tile (64, 64), a warrior, not itself in the table.
        std::memset(static_cast<void*>(entity), 0, sizeof entity);
        entity[0].posX = 64.0f;
        entity[0].posY = 64.0f;
        entity[0].subType = PLAYER;
        entitySelf = &entity[0];
        // With blending off, drawn pixels replace the cleared target instead of mixing with it, so
        // the exact texel colours can be compared; TearDown switches it back on.
        glDisable(GL_BLEND);
        glUseProgram(mainPS);
        glBindVertexArray(mainVA);
        glBindBuffer(GL_ARRAY_BUFFER, mainVB);
        resetSprite();
        // The flash values start at zero; the flag case later checks they are zero again after
        // each draw.
        glUniform3f(flickerUNI, 0, 0, 0);
        test::useTarget(SIDE, CLEAR);
    }
    void TearDown() override {
        std::copy(savedTypes, savedTypes + MAX_ENTITY_TYPE, entityType);
        delete[] savedTypes;
        role[WARRIOR] = savedRole;
        glEnable(GL_BLEND);
    }
    // Resets the slot to a default entity_st before filling it, so nothing from an earlier case
    // leaks in. Textures fill t.texture from index 0 in list order, and the slots not listed keep
    // their defaults.
    static entity_st& defineType(int typeSL, entity_rf renderer, zaio_t flags, float hitBox, int maxHealth,
                                 std::initializer_list<GLuint> textures) {
        entity_st& t = entityType[typeSL];
        t = entity_st{};
        t.renderer = renderer;
        t.AIO_Flags = flags;
        t.hitBox = hitBox;
        t.maxHealth = maxHealth;
        t.priority = 1;
        int i = 0;
        for (GLuint name : textures) t.texture[i++] = name;
        return t;
    }
    // An entity in slot `slot` at (relX, relY) tiles from the own entity, in the own field.
    static entity_t& place(int slot, int typeSL, float relX, float relY) {
        // The slot is value-initialised, so its field stays (0, 0) like the own entity's, and only
        // the position is offset from tile (64, 64).
        entity_t& e = entity[slot];
        e = entity_t{};
        e.subType = static_cast<zint_t>(typeSL);
        e.posX = 64.0f + relX;
        e.posY = 64.0f + relY;
        // Marking the slot in entityTable is what makes renderEntities consider it; clearing it
        // takes the entity out of later draws.
        entityTable[slot] = 1;
        return e;
    }
    entity_st* savedTypes = nullptr;
    role_st savedRole{};
};

// The cases show each axis judged on its own by the position inside the other field: one field
// lower the entity is kept from 32 up, one field higher up to 96, and in the own field anywhere.
// So field (-1, 1) at (40, 90) is kept, and at (20, 90) it is dropped because 20 is below 32.
TEST_F(EntityRendering, CoarseNeighbourTest) {
    struct Case {
        int fldX, fldY;
        float posX, posY;
        bool culled;
    };
    const Case cases[] = {
        {-1, 0, 31.9f, 64, true},  {-1, 0, 32.0f, 64, false}, {1, 0, 96.1f, 64, true},  {1, 0, 96.0f, 64, false},
        {0, -1, 64, 31.9f, true},  {0, -1, 64, 32.0f, false}, {0, 1, 64, 96.1f, true},  {0, 1, 64, 96.0f, false},
        {0, 0, 0.0f, 127.9f, false}, {-1, 1, 40, 90, false},  {-1, 1, 20, 90, true},
    };
    defineType(TYPE, AIO_Renderer, 0, 1.0f, 5, {tex.frame[0]});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "field (" << c.fldX << ", " << c.fldY << ") at (" << c.posX << ", " << c.posY
                                        << ")");
        entity_t& e = place(5, TYPE, 0, 0);
        e.fldX = c.fldX, e.fldY = c.fldY, e.posX = c.posX, e.posY = c.posY;
        EXPECT_EQ(entityCulled(e, entity[0]), c.culled);
        const std::int32_t before = drawCalls;
        renderEntities();
        // A culled entity must cost no draw call, and a kept one exactly one.
        EXPECT_EQ(drawCalls - before, c.culled ? 0 : 1);
    }
}

TEST_F(EntityRendering, AioRendererFlagsAndFrames) {
    struct Case {
        const char* name;
        zaio_t flags;
        int tendX, tendY;
        float dirX, dirY;
        long usec;
        float light;
        float damageTM;
        int maxHealth;
        bool frames;                // the four flat frame textures, else the two-colour images below
        bool topBottom;             // red on top, else red on the left
        Rgba left, right, top, bottom;  // at a quarter of the sprite from its centre
    };
    // Half light on full red: 255 * 0.5 = 127.5, read back as 128.
    const Rgba HALF_RED{128, 0, 0, 255};
    // Flipping mirrors only when moving right. Under rotation the image's red top turns toward the
    // tendency, or toward the direction when the tendency flag is absent: tendency (1, 0) puts red
    // on the right, direction (0, 1) keeps it on top, and (-1, 0) puts it on the left. The frame
    // cases follow the table checked in FrameTable.
    const Case cases[] = {
        {"unflipped while standing", AIO_FLIPPING, 0, 0, 0, 0, 0, 1, 0, 5, false, false, RED, GREEN, {}, {}},
        {"unflipped moving left", AIO_FLIPPING, -1, 0, 0, 0, 0, 1, 0, 5, false, false, RED, GREEN, {}, {}},
        {"mirrored moving right", AIO_FLIPPING, 1, 0, 0, 0, 0, 1, 0, 5, false, false, GREEN, RED, {}, {}},
        {"no flipping without the flag", 0, 1, 0, 0, 0, 0, 1, 0, 5, false, false, RED, GREEN, {}, {}},
        {"turned to face right by the tendency", AIO_TEND_ROTATE, 1, 0, 0, 1, 0, 1, 0, 5, false, true, GREEN, RED, {}, {}},
        {"tendency wins over direction", AIO_TEND_ROTATE | AIO_DIR_ROTATE, 1, 0, 0, 1, 0, 1, 0, 5, false, true, GREEN,
         RED, {}, {}},
        {"direction when the tendency flag is absent", AIO_DIR_ROTATE, 1, 0, 0, 1, 0, 1, 0, 5, false, true, {}, {}, RED,
         GREEN},
        {"direction pointing left", AIO_DIR_ROTATE, 0, 0, -1, 0, 0, 1, 0, 5, false, true, RED, GREEN, {}, {}},
        {"standing shows texture 0", AIO_DOUBLE_1 | AIO_DOUBLE_2, 0, 0, 0, 0, 600000, 1, 0, 5, true, false, RED, RED, {},
         {}},
        {"four-frame walk at 600000 us", AIO_DOUBLE_1 | AIO_DOUBLE_2, 1, 0, 0, 0, 600000, 1, 0, 5, true, false, BLUE,
         BLUE, {}, {}},
        {"DOUBLE_1 alone: second half second", AIO_DOUBLE_1, 0, 1, 0, 0, 600000, 1, 0, 5, true, false, GREEN, GREEN, {},
         {}},
        {"DOUBLE_2 alone at 600000 us", AIO_DOUBLE_2, 0, 1, 0, 0, 600000, 1, 0, 5, true, false, RED, RED, {}, {}},
        {"DOUBLE_2 alone at 300000 us", AIO_DOUBLE_2, 0, 1, 0, 0, 300000, 1, 0, 5, true, false, GREEN, GREEN, {}, {}},
        {"moving without animation flags", 0, 1, 1, 0, 0, 900000, 1, 0, 5, true, false, RED, RED, {}, {}},
        {"tinted by the light at its tile", 0, 0, 0, 0, 0, 0, 0.5f, 0, 5, true, false, HALF_RED, HALF_RED, {}, {}},
        {"bright ignores the light", AIO_BRIGHT, 0, 0, 0, 0, 0, 0.5f, 0, 5, true, false, RED, RED, {}, {}},
        {"hit flash in the viewer's role colour", 0, 0, 0, 0, 0, 0, 0.5f, 1.0f, 5, true, false, RED, RED, {}, {}},
        {"no flash for an undamageable type", 0, 0, 0, 0, 0, 0, 0.5f, 1.0f, -1, true, false, HALF_RED, HALF_RED, {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::useTarget(SIDE, CLEAR);
        // Frame cases get the four flat colours so the chosen texture index shows as a colour; the
        // others get one two-colour image whose layout shows the turn.
        if (c.frames)
            defineType(TYPE, AIO_Renderer, c.flags, 2.0f, c.maxHealth,
                       {tex.frame[0], tex.frame[1], tex.frame[2], tex.frame[3]});
        else
            defineType(TYPE, AIO_Renderer, c.flags, 2.0f, c.maxHealth, {c.topBottom ? tex.topBottom : tex.leftRight});
        // With a two-tile hit box at (4, 4) the sprite spans 3 to 5 tiles on both axes, so the
        // samples half a tile from the centre fall in different halves and 2.9 lies outside.
        entity_t& e = place(5, TYPE, 4, 4);
        e.tendX = static_cast<std::int8_t>(c.tendX);
        e.tendY = static_cast<std::int8_t>(c.tendY);
        e.dirX = c.dirX;
        e.dirY = c.dirY;
        e.damageTM = c.damageTM;
        // The entity stands on tile (68, 68) of the own field, which this light map holds at 128 +
        // 68 on each axis.
        lightMap[128 + 68][128 + 68] = {c.light, c.light, c.light, false};
        // The frame start's microseconds choose the animation frame.
        zFrameStart.tv_usec = c.usec;
        renderEntities();
        // Sides left as {} have zero alpha and are not checked in that case.
        if (c.left.a) {
            EXPECT_EQ(pixelAtTile(3.5f, 4.0f), c.left) << "left";
        }
        if (c.right.a) {
            EXPECT_EQ(pixelAtTile(4.5f, 4.0f), c.right) << "right";
        }
        if (c.top.a) {
            EXPECT_EQ(pixelAtTile(4.0f, 4.5f), c.top) << "top";
        }
        if (c.bottom.a) {
            EXPECT_EQ(pixelAtTile(4.0f, 3.5f), c.bottom) << "bottom";
        }
        EXPECT_EQ(pixelAtTile(2.9f, 4.0f), CLEAR) << "outside the two-tile sprite";
        // The values start at -1, so the check fails unless the read fills them in.
        GLfloat flicker[3] = {-1, -1, -1};
        glGetUniformfv(mainPS, flickerUNI, flicker);
        EXPECT_EQ(flicker[0] + flicker[1] + flicker[2], 0.0f) << "flash reset after the draw";
    }
}

// Field coordinates come from the server and may lie anywhere in 32 bits: an entity at one end of
// the range seen from the other must neither overflow a difference (the sanitizer build stops on
// that) nor land on screen, and the field next to the range's end still works.
TEST_F(EntityRendering, FieldCoordinatesAtTheEndsOfThe32BitRange) {
    // MIN is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
    constexpr std::int32_t MAX = 2147483647, MIN = -2147483647 - 1;
    struct Case {
        const char* name;
        std::int32_t own, other;
        float otherPosX;
        float offset;  // fieldOffset(other, own)
        bool onScreen;
    };
    // The cases show whole-field differences capped at 1024 fields of 128 tiles each way.
    // Next-door fields give plus or minus 128, and the same field gives 0.
    const Case cases[] = {
        {"the far end, above", MIN, MAX, 64, 1024 * 128, false},
        {"the far end, below", MAX, MIN, 64, -1024 * 128, false},
        {"the neighbour at the top end", MAX, MAX - 1, 120, -128, true},
        {"the neighbour at the bottom end", MIN, MIN + 1, 4, 128, true},
        {"the same field at the end", MAX, MAX, 30, 0, true},
    };
    // Bright keeps the light from tinting the sprite, so a pure BLUE pixel is proof it was drawn.
    defineType(TYPE, AIO_Renderer, AIO_BRIGHT, 1.0f, 5, {tex.blue});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::useTarget(SIDE, CLEAR);
        entity[0].fldX = c.own;
        entity[0].posX = 10.0f;
        // The own position is chosen so each neighbour case lands on screen: own 10 with the other
        // at MAX - 1, 120 gives -128 + 110 = -18; own 120 with MIN + 1, 4 gives 128 - 116 = 12.
        if (c.own == MIN) entity[0].posX = 120.0f;
        entity_t& e = place(5, TYPE, 0, 0);
        e.fldX = c.other;
        e.posX = c.otherPosX;
        // A burning effect gives spawnEffectParticles a flame to place, so the same far difference
        // is taken a second time.
        e.effectTM[BURNING].remaining = 1.0f;
        EXPECT_EQ(fieldOffset(c.other, c.own), c.offset);
        renderEntities();
        {
            std::lock_guard<std::mutex> lock(worldMutex);
            spawnEffectParticles(0.5f);  // takes the same difference for the flames' places
        }
        float relX = 0, relY = 0;
        relativePosition(e, entity[0], relX, relY);
        EXPECT_EQ(relX, c.offset + (c.otherPosX - entity[0].posX));
        if (c.onScreen) {
            EXPECT_EQ(pixelAtTile(relX, 0.0f), BLUE) << "drawn at " << relX;
        }
        const std::vector<Rgba> all = test::readTarget();
        // A far-end entity must leave no blue pixel anywhere, not just away from the sampled spot.
        EXPECT_EQ(std::count(all.begin(), all.end(), BLUE) > 0, c.onScreen);
        entityTable[5] = 0;
    }
}

// Worked cases: both DOUBLE flags step one frame each quarter second while moving (600000 us gives
// 2); DOUBLE_1 alone switches at half a second; DOUBLE_2 alone alternates each quarter (250000
// gives 1, 500000 gives 0). Standing, or having no flag, gives 0.
TEST_F(EntityRendering, FrameTable) {
    struct Case {
        zaio_t flags;
        int tendX, tendY;
        long usec;
        int frame;
    };
    const zaio_t BOTH = AIO_DOUBLE_1 | AIO_DOUBLE_2;
    const Case cases[] = {
        {BOTH, 0, 0, 600000, 0}, {BOTH, 1, 0, 0, 0},        {BOTH, 1, 0, 249999, 0}, {BOTH, 0, -1, 250000, 1},
        {BOTH, 1, 0, 600000, 2}, {BOTH, 1, 0, 999999, 3},   {AIO_DOUBLE_1, 1, 0, 499999, 0},
        {AIO_DOUBLE_1, 1, 0, 500000, 1}, {AIO_DOUBLE_2, 1, 0, 250000, 1}, {AIO_DOUBLE_2, 1, 0, 500000, 0},
        {AIO_DOUBLE_2, 1, 0, 750000, 1}, {0, 1, 1, 750000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(entityFrame(c.flags, c.tendX, c.tendY, c.usec), c.frame)
            << "flags " << int(c.flags) << " tend (" << c.tendX << ", " << c.tendY << ") at " << c.usec;
}

// The two-tile sprite normally spans 3 to 5 in y; raised by one tile it spans 4 to 6, so 5.9 is
// red and 3.9 is clear.
TEST_F(EntityRendering, FloatingEnlargedSheepAndStar) {
    // Floating at zTime 0.5: raised by half its size (one tile for a two-tile sprite).
    defineType(TYPE, AIO_Renderer, AIO_FLOATING, 2.0f, -1, {tex.frame[0]});
    place(5, TYPE, 4, 4);
    zTime = 0.5f;
    renderEntities();
    EXPECT_EQ(pixelAtTile(4.0f, 5.9f), RED);
    EXPECT_EQ(pixelAtTile(4.0f, 3.9f), CLEAR);

    // Enlarged: a one-tile hit box drawn two tiles wide.
    test::useTarget(SIDE, CLEAR);
    // The entity placed in slot 5 above is still there; only its type changes, and the new sprite
    // spans 3 to 5.
    defineType(TYPE, AIO_Renderer, AIO_ENLARGE, 1.0f, -1, {tex.frame[0]});
    renderEntities();
    EXPECT_EQ(pixelAtTile(3.1f, 4.9f), RED);
    EXPECT_EQ(pixelAtTile(2.9f, 4.0f), CLEAR);

    // The sheep: shorn images, twice its hit box, centred half a tile left of and below its point,
    // always taking the flash value (none at damageTM 0).
    struct SheepCase {
        bool wool;
        int tendX;
        float damageTM;
        Rgba centre;
    };
    // Wool shows red through textures 0 and 1, shorn shows blue through 2 and 3, and moving at 0
    // us stays on the shorn frame. At damageTM 0.4 the shorn blue gains a red of 51.
    const SheepCase sheep[] = {
        {true, 0, 0.0f, RED}, {false, 0, 0.0f, BLUE}, {false, 1, 0.0f, (Rgba{0, 0, 255, 255})},
        {true, 0, 1.0f, (Rgba{255, 0, 0, 255})}, {false, 0, -1.0f, BLUE}, {false, 0, 0.4f, (Rgba{51, 0, 255, 255})},
    };
    for (const SheepCase& c : sheep) {
        SCOPED_TRACE(testing::Message() << "wool " << c.wool << " damage " << c.damageTM);
        test::useTarget(SIDE, CLEAR);
        // The image spans 2.5 to 4.5 around the centre (3.5, 3.5), which the samples at 2.4, 2.6
        // and 4.6 pin down.
        defineType(SHEEP, sheepRenderer, 0, 1.0f, 5, {tex.frame[0], tex.frame[0], tex.frame[2], tex.frame[2]});
        // Slot 5 is cleared so only the sheep in slot 6 draws.
        entityTable[5] = 0;
        entity_t& e = place(6, SHEEP, 4, 4);
        e.sub.Sheep.isWoolGrown = c.wool;
        e.tendX = static_cast<std::int8_t>(c.tendX);
        e.damageTM = c.damageTM;
        zFrameStart.tv_usec = 0;
        renderEntities();
        EXPECT_EQ(pixelAtTile(3.5f, 3.5f), c.centre);
        EXPECT_EQ(pixelAtTile(2.4f, 3.5f), CLEAR);
        EXPECT_EQ(pixelAtTile(2.6f, 3.5f), c.centre);
        EXPECT_EQ(pixelAtTile(4.6f, 3.5f), CLEAR);
    }

    // A star: three times its hit box, spinning about its point once a second.
    entityTable[6] = 0;
    defineType(ALUMINIUM_STAR, starRenderer, 0, 1.0f, -1, {tex.leftRight});
    place(7, ALUMINIUM_STAR, 4, 4);
    const float turns[] = {0.0f, 0.5f};  // at half a turn the image is upside down and mirrored
    for (float t : turns) {
        test::useTarget(SIDE, CLEAR);
        // Whole seconds leave the star unturned; the extra half second turns it half way, which
        // swaps the red and green sides sampled at 3 and 5.
        zTime = 10.0f + t;
        renderEntities();
        EXPECT_EQ(pixelAtTile(3.0f, 4.0f), t == 0.0f ? RED : GREEN) << "turn " << t;
        EXPECT_EQ(pixelAtTile(5.0f, 4.0f), t == 0.0f ? GREEN : RED) << "turn " << t;
        EXPECT_EQ(pixelAtTile(5.6f, 4.0f), CLEAR);
    }
}

// Worked cases: (-3, 130) becomes field (0, 2) at (125, 2), and exactly 128 counts as the next
// field. From (-200, 300) the result moves one field only and is left at (-72, 172), still outside
// 0 to 128.
TEST_F(EntityRendering, DerelativizeMovesOneFieldAtMost) {
    struct Case {
        float posX, posY;
        int lclX, lclY;
        float outX, outY;
    };
    const Case cases[] = {
        {-3, 130, 0, 2, 125, 2}, {0, 0, 1, 1, 0, 0},       {127.5f, -0.5f, 1, 0, 127.5f, 127.5f},
        {128, 64, 2, 1, 0, 64},  {-200, 300, 0, 2, -72, 172},
    };
    for (const Case& c : cases) {
        // -9 is outside the range the function writes, so the checks prove it sets both indices.
        int lclX = -9, lclY = -9;
        float x = c.posX, y = c.posY;
        derelativize(lclX, lclY, x, y);
        EXPECT_EQ(lclX, c.lclX) << c.posX << ", " << c.posY;
        EXPECT_EQ(lclY, c.lclY) << c.posX << ", " << c.posY;
        EXPECT_FLOAT_EQ(x, c.outX) << c.posX << ", " << c.posY;
        EXPECT_FLOAT_EQ(y, c.outY) << c.posX << ", " << c.posY;
    }
}

TEST_F(EntityRendering, LightIndexIsClampedForEntitiesBeyondTheWindow) {
    // The light map's last column and first row: a far entity to the right and below is expected
    // to read this corner.
    lightMap[383][0] = {0.25f, 0.5f, 0.75f, false};
    entity_t far{};
    far.fldX = 3;        // two fields beyond the right neighbour
    far.fldY = -2;
    far.posX = 1.0e9f;   // and far past the field's end
    far.posY = -1.0e9f;
    // Sets the viewer, at field (0, 0) tile (64, 64), that entityLight measures from.
    viewSelf = entity[0];
    const color_t light = entityLight(far);
    EXPECT_FLOAT_EQ(light.red, 0.25f);
    EXPECT_FLOAT_EQ(light.green, 0.5f);
    EXPECT_FLOAT_EQ(light.blue, 0.75f);
}

// ---------------------------------------------------------------------------------------------
// The player and the wield animations
// ---------------------------------------------------------------------------------------------

void mapPoint(mat3 m, float x, float y, float& outX, float& outY) {
    vec3 in = {x, y, 1.0f}, out;
    glm_mat3_mulv(m, in, out);
    // The wield matrices work in units of 32 tiles, so outputs are scaled back into tiles.
    outX = out[0] * 32.0f;  // in tiles
    outY = out[1] * 32.0f;
}

TEST_F(EntityRendering, WieldTransforms) {
    struct Case {
        const char* name;
        int kind;  // 0 swing, 1 spell, 2 pole, 3 bow
        float useTM, usageTM;
        std::int32_t range;
        std::uint64_t decay;
        float useRelX, useRelY, relX, relY;
        float imageX, imageY;  // a point of the image
        float tileX, tileY;    // where it lands, tiles from the viewer
    };
    const float r = 1.4f;  // a range-2 swing
    // 1.57 is close to a quarter turn; the 0.01-tile tolerance absorbs the difference.
    const float c1 = std::cos(1.57f), s1 = std::sin(1.57f);
    // Swing: the unit image is scaled to r with its grip on the wielder at (relX, relY), so (1, 1)
    // lands at (2 + r, -1 + r). Spell: relX + useRelX = 4 and relY + useRelY = -1 is the centre,
    // and (1, 1) sits 0.75 beyond it. Pole: (0.75, 0) lands on the aimed point (5, 3). Bow:
    // useRelY 5 points it straight up from (-2, 1).
    const Case cases[] = {
        {"sword at p 0.375 aiming right is not turned", 0, 0.375f, 1, 2, 5, 3, 1, 2, -1, 1, 1, 2 + r, -1 + r},
        {"its grip on the wielder", 0, 0.375f, 1, 2, 5, 3, 1, 2, -1, 0, 0, 2, -1},
        {"useRelX 0 swings as aiming right", 0, 0.375f, 1, 2, 5, 0, 1, 0, 0, 1, 0, r, 0},
        {"aiming left at p 0.375 a quarter turn counter-clockwise", 0, 0.375f, 1, 2, 5, -3, 1, 0, 0, 1, 0, r * c1, r * s1},
        {"a tool has turned once at a fifth of the use", 0, 0.2f, 1, 2, 0, 3, 1, 0, 0, 1, 0, r, 0},
        {"a tool a quarter of the way round", 0, 0.05f, 1, 2, 0, 3, 1, 0, 0, 1, 0, r * c1, r * s1},
        {"range 0 collapses the image to a point", 0, 0.3f, 1, 0, 5, 3, 1, 2, 2, 1, 1, 2, 2},
        {"a use without duration stands at the swing's start", 0, 0.3f, 0, 2, 5, 3, 1, 0, 0, 0, 1,
         -r * std::sin(0.375f * 6.28f), r * std::cos(0.375f * 6.28f)},
        {"spell centred on the aimed point", 1, 0, 1, 0, 0, 3, -2, 1, 1, 0.5f, 0.5f, 4, -1},
        {"spell 1.5 tiles at its widest", 1, 0, 1, 0, 0, 3, -2, 1, 1, 1, 1, 4.75f, -0.25f},
        {"pole line ends on the aimed point", 2, 0, 1, 0, 0, 3, 1, 2, 2, 0.75f, 0, 5, 3},
        {"pole two tiles high", 2, 0, 1, 0, 0, 3, 1, 2, 2, 0.75f, 1, 5, 5},
        {"pole mirrored aiming left", 2, 0, 1, 0, 0, -3, 1, 2, 2, 0, 0, -1 + 1.5f, 3},
        {"pole with useRelX 0 is not mirrored", 2, 0, 1, 0, 0, 0, 1, 2, 2, 0, 0, 2 - 1.5f, 3},
        {"bow's quarter point on the wielder", 3, 0, 1, 0, 0, 3, 4, -2, 1, 0.25f, 0.25f, -2, 1},
        {"bow points at the target", 3, 0, 1, 0, 0, 0, 5, -2, 1, 1.25f, 1.25f, -2, 1 + 1.6f * std::sqrt(2.0f)},
    };
    // A fresh player_t each case, so only useTM and the aim differ between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player_t p{};
        p.useTM = c.useTM;
        p.useRelX = c.useRelX;
        p.useRelY = c.useRelY;
        mat3 m;
        zTime = 0.5f;  // sin(0.5 * 3.14) = 1: the spell at 1.5 tiles
        switch (c.kind) {
            case 0: swingMotion(m, p, c.usageTM, c.range, c.decay, c.relX, c.relY); break;
            case 1: spellMotion(m, p, c.relX, c.relY, zTime); break;
            case 2: fishingPoleMotion(m, p, c.relX, c.relY); break;
            default: bowMotion(m, p, c.relX, c.relY); break;
        }
        float x, y;
        mapPoint(m, c.imageX, c.imageY, x, y);
        EXPECT_NEAR(x, c.tileX, 0.01f);
        EXPECT_NEAR(y, c.tileY, 0.01f);
    }
}

class PlayerRendering : public EntityRendering {
protected:
    // The warrior's first artifact becomes a blue range-2 simple swing with no secondary hook, and
    // the player type draws red frames. TearDown restores the artifact before the base class
    // restores the types.
    void SetUp() override {
        EntityRendering::SetUp();
        savedArtifact = artifact[WARRIOR][0];
        artifact_st& a = artifact[WARRIOR][0];
        a = artifact_st{};
        a.texture = tex.blue;
        a.primary.main = simpleSwing;
        a.primary.useTM = 1.0f;
        a.primary.sub.slice.range = 2;
        a.primary.sub.slice.decay = 5;
        a.secondary.main = nullptr;
        defineType(PLAYER, PlayerRenderer, 0, 0.75f, 5, {tex.frame[0], tex.frame[1]});
    }
    void TearDown() override {
        artifact[WARRIOR][0] = savedArtifact;
        EntityRendering::TearDown();
    }
    artifact_st savedArtifact{};
};

TEST_F(PlayerRendering, WieldedArtifactDrawnBeforeThePlayer) {
    struct Case {
        const char* name;
        int usage;
        float useRelX;
        int fldX;       // of the other player
        float posX;     // of the other player
        int draws;
    };
    const Case cases[] = {
        {"no usage: only the player", NO_USAGE, 3, 0, 16, 1},
        {"a usage without hook: only the player", SECONDARY_USAGE, 3, 0, 16, 1},
        {"swing at the player's position", PRIMARY_USAGE, 3, 0, 16, 2},
        {"in the neighbouring field", PRIMARY_USAGE, 3, -1, 124, 2},
        {"aiming straight up counts as right", PRIMARY_USAGE, 0, 0, 16, 2},
    };
    entity[0].posX = 10.0f;  // keep the neighbouring field's edge on screen
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::useTarget(SIDE, CLEAR);
        entity_t& other = place(9, PLAYER, 0, 0);
        other.fldX = c.fldX;
        other.posX = c.posX;
        other.posY = 64.0f;
        other.sub.Player.role = WARRIOR;
        other.sub.Player.artifact = 0;
        other.sub.Player.currentUsage = static_cast<std::uint8_t>(c.usage);
        other.sub.Player.useTM = 0.375f;
        other.sub.Player.useRelX = c.useRelX;
        other.sub.Player.useRelY = 1.0f;
        // spritesQueued counts one sprite for the player and one for a drawn artifact, while
        // drawCalls shows both went out in one batch.
        const long before = spritesQueued;
        const std::int32_t callsBefore = drawCalls;
        renderEntities();
        EXPECT_EQ(spritesQueued - before, c.draws);
        EXPECT_EQ(drawCalls - callsBefore, 1) << "the artifact and the player in one draw call";
        // The other player's place in tiles from the viewer: a field of 128 tiles plus its
        // position, less the own 10. For the neighbour case this is -128 + 124 - 10 = -14.
        const float relX = static_cast<float>(c.fldX) * 128 + c.posX - 10.0f;
        // The artifact is queued first, so the red player drawn over it shows at its centre.
        EXPECT_EQ(pixelAtTile(relX, 0.0f), RED) << "the player covers its artifact";
        if (c.draws == 2) {
            // At useTM 0.375, aiming right, the blade lies up and right within the 1.4-tile image,
            // so (1.5, 0.5) is outside it and nothing lies to the left.
            EXPECT_EQ(pixelAtTile(relX + 1.1f, 1.1f), BLUE) << "blade";
            EXPECT_EQ(pixelAtTile(relX + 1.5f, 0.5f), CLEAR) << "beyond the 1.4-tile image";
            EXPECT_EQ(pixelAtTile(relX - 0.7f, 0.7f), CLEAR) << "not swung to the left";
        }
    }
}

TEST_F(PlayerRendering, RangeZeroDrawsNothingVisible) {
    // Range 0 collapses the swing image to a point, leaving no blue pixel, while the player is
    // still drawn.
    artifact[WARRIOR][0].primary.sub.slice.range = 0;
    entity_t& other = place(9, PLAYER, 3, 3);
    other.sub.Player.currentUsage = PRIMARY_USAGE;
    other.sub.Player.useTM = 0.375f;
    other.sub.Player.useRelX = 1.0f;
    renderEntities();
    const std::vector<Rgba> all = test::readTarget();
    EXPECT_EQ(std::count(all.begin(), all.end(), BLUE), 0);
    EXPECT_GT(std::count(all.begin(), all.end(), RED), 0) << "the player itself is drawn";
}

TEST_F(PlayerRendering, SpellIsUnlitAndPulsesAtTheAimedPoint) {
    artifact[WARRIOR][0].primary.main = pulsatingSpell;
    entity_t& other = place(9, PLAYER, 0, 0);
    other.sub.Player.currentUsage = PRIMARY_USAGE;
    other.sub.Player.useRelX = 6.0f;
    other.sub.Player.useRelY = -5.0f;
    // Quarter light everywhere: the lit player reads 255 * 0.25 = 63.75, rounded to 64, and the
    // spell must stay full blue.
    for (int x = 0; x < LIGHT_MAP_SIZE; ++x)
        for (int y = 0; y < LIGHT_MAP_SIZE; ++y) lightMap[x][y] = {0.25f, 0.25f, 0.25f, false};
    // At zTime 0.5 the spell is at its widest, 1.5 tiles, so 6.7 falls inside its half-width of
    // 0.75 and 6.8 outside.
    zTime = 0.5f;
    renderEntities();
    EXPECT_EQ(pixelAtTile(6.0f, -5.0f), BLUE) << "drawn in full colour";
    EXPECT_EQ(pixelAtTile(6.7f, -5.0f), BLUE) << "1.5 tiles wide";
    EXPECT_EQ(pixelAtTile(6.8f, -5.0f), CLEAR);
    EXPECT_EQ(pixelAtTile(0.0f, 0.0f), (Rgba{64, 0, 0, 255})) << "the player is lit";
}

}  // namespace
}  // namespace zven
