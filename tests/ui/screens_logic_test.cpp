// The game screens' decisions without GL, on the real catalogue: the HUD (effects, order, clock
// text, hearts, boost, status panels, zEnergy colour), the artifact menu and info lines, the
// inspection label and tile mapping, the debug overlay's lines, the server-silence notice, taps,
// and the start screen's failure line.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bridge/block_catalogue.h"
#include "bridge/catalogue.h"
#include "bridge/criteria_roles_effects.h"
#include "bridge/shared_state.h"
#include "bridge/text_table.h"
#include "bridge/texture_loader.h"
#include "render/gpu_resources.h"
#include "render/text_renderer.h"
#include "rules.h"
#include "ui/app.h"
#include "ui/artifact_menu.h"
#include "ui/debug_overlay.h"
#include "ui/game_frame.h"
#include "ui/hud.h"
#include "ui/input.h"
#include "ui/inspection.h"
#include "world/stream_list.h"
#include "world/world_state.h"

namespace zven {
namespace {

// Fixture for every test here. The catalogue tables (effect, role, artifact, block, criterion) are
// filled once for the suite. The shared local field window is zeroed before each test, so blocks
// one test places never reach another.
class ScreensLogic : public testing::Test {
protected:
    // Runs once before the first test. libMain's console output is captured and dropped so it
    // stays out of the test log.
    static void SetUpTestSuite() {
        // No texture loader is installed before libMain runs, so loading the catalogue does not go
        // through one.
        setTextureLoader(nullptr);
        testing::internal::CaptureStdout();
        libMain();
        testing::internal::GetCapturedStdout();
    }
    // Tests write single blocks into local and rely on every other tile being zero around them.
    void SetUp() override { std::memset(static_cast<void*>(local), 0, sizeof local); }
};

// Builds a zeroed player entity in field (0, 0) at the given tile position. Role, artifact and
// everything else stay zero unless a test sets them.
entity_t playerAt(float posX, float posY) {
    entity_t e{};
    e.subType = PLAYER;
    e.posX = posX;
    e.posY = posY;
    return e;
}

//-----------------------------------------------------------------------------
// HUD
//-----------------------------------------------------------------------------

TEST_F(ScreensLogic, HasEffectByTimerByBoundBlockAndByDominance) {
    // The oven effect is bound to a clay oven (wall layer) within 16 tiles: offsets -16 .. 15.
    ASSERT_EQ(effect[OVEN].boundBlock, CLAY_OVEN);
    // The scan covers 2 × 16 = 32 offsets per axis. So 16 east and 16 north are each one past the
    // last tile scanned.
    ASSERT_EQ(effect[OVEN].boundRange, 16);
    struct Case {
        const char* what;
        int dx, dy;
        bool expected;
    };
    const Case cases[] = {
        {"on the player's tile", 0, 0, true},   {"16 west", -16, 0, true},   {"15 east", 15, 0, true},
        {"16 east (2r offsets)", 16, 0, false}, {"16 south", 0, -16, true}, {"16 north", 0, 16, false},
        {"far away", 40, 40, false},
    };
    const entity_t self = playerAt(120.7f, 3.2f);  // tile (120, 3): the scan crosses into fields (2, 1) and (1, 0)
    for (const Case& c : cases) {
        // Cleared per case so the one oven placed below is the only one in the window.
        std::memset(static_cast<void*>(local), 0, sizeof local);
        // local is a 3 × 3 window of 128-tile fields with the player's field at [1][1], so
        // coordinates are shifted by 128 before splitting. For 16 west, X = 120 - 16 + 128 = 232,
        // which is field 1 tile 104. For 15 east, X = 263, which is field 2 tile 7. For 16 south,
        // Y = 3 - 16 + 128 = 115, which is field 0 tile 115.
        const int X = 120 + c.dx + 128, Y = 3 + c.dy + 128;
        // Index 1 of the last dimension is the wall layer the oven effect is bound to.
        local[X / 128][Y / 128].block[X % 128][Y % 128][1] = CLAY_OVEN;
        EXPECT_EQ(hasEffectIn(self, local, OVEN), c.expected) << c.what;
    }

    // On the floor layer the same block does not count.
    std::memset(static_cast<void*>(local), 0, sizeof local);
    // Index 0 is the floor layer. The same tile and block there must not satisfy a wall-bound
    // effect.
    local[1][1].block[120][3][0] = CLAY_OVEN;
    EXPECT_FALSE(hasEffectIn(self, local, OVEN));

    entity_t timed = self;
    // Any remaining time above zero makes a timed effect apply, even 0.01 s; exactly 0 does not.
    timed.effectTM[BURNING].remaining = 0.01f;
    EXPECT_TRUE(hasEffectIn(timed, local, BURNING));
    timed.effectTM[BURNING].remaining = 0.0f;
    EXPECT_FALSE(hasEffectIn(timed, local, BURNING));
    // Ids outside 0 .. MAX_EFFECT - 1, above and below the range, report false.
    EXPECT_FALSE(hasEffectIn(timed, local, MAX_EFFECT)) << "no such effect";
    EXPECT_FALSE(hasEffectIn(timed, local, -1));

    // A bound effect with range 0 and no time never applies, even standing on its block.
    const effect_st saved = effect[ENCHANTED_HARVEST];
    effect[ENCHANTED_HARVEST].boundRange = 0;
    // The bound block sits on the player's own tile at its bound layer, the most favourable spot
    // there is.
    local[1][1].block[120][3][effect[ENCHANTED_HARVEST].boundLayer] = effect[ENCHANTED_HARVEST].boundBlock;
    EXPECT_FALSE(hasEffectIn(self, local, ENCHANTED_HARVEST));
    effect[ENCHANTED_HARVEST] = saved;

    // Dominance: healing under a burning dominator is suppressed while burning applies; a cycle in
    // the chain ends instead of recursing forever.
    const effect_st healing = effect[HEALING], burning = effect[BURNING];
    timed.effectTM[HEALING].remaining = 5.0f;
    // HEALING is suppressed only while its dominator applies. With BURNING's time at 0 here,
    // healing still applies.
    effect[HEALING].dominator = BURNING;
    EXPECT_TRUE(hasEffectIn(timed, local, HEALING));
    // Once BURNING has time of its own, the dominated HEALING stops applying while BURNING itself
    // is unaffected.
    timed.effectTM[BURNING].remaining = 5.0f;
    EXPECT_FALSE(hasEffectIn(timed, local, HEALING));
    EXPECT_TRUE(hasEffectIn(timed, local, BURNING));
    // A two-entry loop, HEALING → BURNING → HEALING. The test only asks that the call returns.
    effect[BURNING].dominator = HEALING;
    (void)hasEffectIn(timed, local, HEALING);  // must return
    const effect_st oven = effect[OVEN];
    // The chain now runs HEALING → OVEN → BURNING → OVEN, a loop between OVEN and BURNING that
    // HEALING only leads into.
    effect[HEALING].dominator = OVEN;  // a cycle the effect asked about is not part of
    effect[OVEN].dominator = BURNING;
    effect[BURNING].dominator = OVEN;
    // Burning's time is cleared, so neither member of the loop applies through its timer. HEALING
    // keeps its 5 s and must still apply.
    timed.effectTM[BURNING].remaining = 0.0f;
    EXPECT_TRUE(hasEffectIn(timed, local, HEALING)) << "neither dominator applies; the cycle ends";
    // Each entry is restored from a whole saved copy, so the order does not matter.
    effect[OVEN] = oven;
    effect[HEALING] = healing;
    effect[BURNING] = burning;

    // A dead-reckoned position far outside the window scans nothing and reads nothing outside it.
    EXPECT_FALSE(hasEffectIn(playerAt(-127.0f, 300.0f), local, OVEN));
}

TEST_F(ScreensLogic, PortDistance) {
    priv_player_t port{};
    // The port is at field (3, -2), tile (10, 20). The player's field comes from fldX/fldY and its
    // tile from the floored position. Distances are whole tiles along the straight line. (40.5,
    // 60.5) gives dx 30 and dy 40, so 50. One field east gives 128. One field west and one south
    // give √(128² + 128²) ≈ 181.02, reported as 181.
    port.portFldX = 3, port.portFldY = -2, port.portPosX = 10, port.portPosY = 20;
    struct Case {
        int fldX, fldY;
        float posX, posY;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {3, -2, 10.5f, 20.5f, 0},     {3, -2, 60.5f, 20.5f, 50},   {3, -2, 10.5f, 50.5f, 30},
        {3, -2, 40.5f, 60.5f, 50},    {4, -2, 10.5f, 20.5f, 128},  {2, -3, 10.5f, 20.5f, 181},
        {3, -2, 10.0f, 20.0f, 0},
    };
    for (const Case& c : cases) {
        entity_t e = playerAt(c.posX, c.posY);
        e.fldX = c.fldX, e.fldY = c.fldY;
        EXPECT_EQ(getPortDistance(e, port), c.expected) << c.fldX << "," << c.fldY << " " << c.posX << "," << c.posY;
    }
    // The field difference is 2147483647 - (-2147483648) = 4294967295 fields, which no longer fits
    // once multiplied by 128 tiles. The result is held at the largest uint32 value.
    entity_t far = playerAt(0.0f, 0.0f);
    far.fldX = 2147483647;
    port.portFldX = -2147483647 - 1;
    EXPECT_EQ(getPortDistance(far, port), 4294967295u) << "pinned instead of overflowing";
}

TEST_F(ScreensLogic, EffectOrderKeepsPlacesAndFillsGaps) {
    // Each place holds an effect id; the expected arrays below show an empty place as 7.
    zint_t seq[MAX_EFFECT] = {NO_EFFECT, NO_EFFECT, NO_EFFECT, NO_EFFECT, NO_EFFECT, NO_EFFECT};
    bool active[MAX_EFFECT] = {false, true, false, false, true, false};
    // With effects 1 and 4 active and every place empty, they take the first places in id order:
    // {1, 4, 7, …}.
    updateEffectSequence(seq, active);
    const zint_t first[MAX_EFFECT] = {1, 4, 7, 7, 7, 7};
    for (int i = 0; i < MAX_EFFECT; ++i) EXPECT_EQ(seq[i], first[i]) << i;

    // Effect 1 ends, so its place empties. Effect 4 stays at place 1 instead of moving up, so its
    // icon does not jump.
    active[1] = false;
    updateEffectSequence(seq, active);
    const zint_t second[MAX_EFFECT] = {7, 4, 7, 7, 7, 7};
    for (int i = 0; i < MAX_EFFECT; ++i) EXPECT_EQ(seq[i], second[i]) << i;

    active[0] = active[5] = true;  // new effects fill the gap first, then the next place
    updateEffectSequence(seq, active);
    // Effect 0 takes the emptied place 0 and effect 5 the next free place 2, giving {0, 4, 5, 7,
    // …}.
    const zint_t third[MAX_EFFECT] = {0, 4, 5, 7, 7, 7};
    for (int i = 0; i < MAX_EFFECT; ++i) EXPECT_EQ(seq[i], third[i]) << i;

    // The first shown icon of (7, 4, …) is effect 4 at the first frame position.
    EXPECT_FLOAT_EQ(effectFrameX(0), -0.825f);
    // Effect frames start at -0.825 and are 0.09375 apart.
    EXPECT_FLOAT_EQ(effectFrameX(2), -0.825f + 2 * 0.09375f);
    // Icons start at -0.8125 and step 0.0915, slightly less than the frame step.
    EXPECT_FLOAT_EQ(effectIconX(1), -0.8125f + 0.0915f);
}

TEST_F(ScreensLogic, EffectOrderTimer) {
    struct Case {
        float refresh;
        float steps[3];
        bool due[3];
    };
    // t carries the accumulated time between calls, and a refresh is due only once that time
    // exceeds refresh. With 0.2, a step of 0.15 is not enough but 0.15 + 0.1 = 0.25 is. With 1.0,
    // reaching exactly 0.5 + 0.5 = 1.0 is not due, and the next 0.1 is. A step of 0 is never due.
    const Case cases[] = {
        {0.0f, {0.016f, 0.016f, 0.0f}, {true, true, false}},  // 0: every frame with a frame time
        {0.2f, {0.15f, 0.1f, 0.1f}, {false, true, false}},
        {1.0f, {0.5f, 0.5f, 0.1f}, {false, false, true}},
    };
    for (const Case& c : cases) {
        // A fresh accumulator for each case.
        float t = 0.0f;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(effectOrderDue(t, c.steps[i], c.refresh), c.due[i]) << c.refresh << " step " << i;
    }
}

TEST_F(ScreensLogic, ClockText) {
    struct Case {
        float seconds;
        const char* text;
    };
    // Text is minutes:seconds, with seconds on two digits and their fraction dropped. 65.9 s is 1
    // min 5.9 s, shown "1:05", and 59.99 s stays "0:59". Minutes do not roll over into hours: 3600
    // s shows "60:00".
    const Case cases[] = {{65.9f, "1:05"}, {600.0f, "10:00"}, {59.99f, "0:59"}, {9.0f, "0:09"},
                          {70.0f, "1:10"}, {0.0f, "0:00"},    {3600.0f, "60:00"}};
    for (const Case& c : cases) {
        char out[24];
        clockText(c.seconds, out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.seconds;
    }
    char out[24];
    clockText(1e30f, out, sizeof out);  // pinned, no undefined conversion
    // Only the separator is checked for the huge value, since its exact text is not fixed.
    EXPECT_NE(std::string(out).find(':'), std::string::npos);
}

TEST_F(ScreensLogic, HeartsAndBoost) {
    struct Case {
        std::uint16_t health;
        float damageTM;
        int count;
    };
    // Health up to ten shows that many hearts. Above ten a single heart is drawn with a number, so
    // 11 and 65535 give one. A positive damageTM adds the lost heart that is still falling: 3 with
    // 0.5 gives 4, and 11 with 0.5 gives 2. A damageTM of 0 or below adds none.
    const Case cases[] = {{3, 0.0f, 3},   {3, 0.5f, 4},   {0, 0.0f, 0},   {0, 0.2f, 1}, {5, -0.1f, 5},
                          {10, 0.0f, 10}, {10, 0.5f, 11}, {11, 0.0f, 1},  {11, 0.5f, 2}, {65535, 0.3f, 2}};
    for (const Case& c : cases) EXPECT_EQ(heartCount(c.health, c.damageTM), c.count) << c.health << " " << c.damageTM;

    // Every heart of every count lies on the bottom row between the zEnergy counter and the edge.
    for (std::uint16_t health : {std::uint16_t{1}, std::uint16_t{10}, std::uint16_t{11}, std::uint16_t{40}, std::uint16_t{65535}}) {
        for (std::int32_t k = 0; k < heartCount(health, 0.5f); ++k) {
            float hx, hy;
            heartPosition(k, health, 0.5f, hx, hy);
            EXPECT_GE(hx, -0.2f) << health << " hearts, heart " << k;
            // 0.08 is the heart's width, so its right edge must not pass the screen edge at 1.0.
            EXPECT_LE(hx + 0.08f, 1.0f) << health << " hearts, heart " << k;
        }
    }
    char number[16];
    // heartNumber reports whether a number is drawn and writes it only then. Ten is still drawn as
    // separate hearts.
    EXPECT_FALSE(heartNumber(10, number, sizeof number)) << "ten hearts are drawn one by one";
    ASSERT_TRUE(heartNumber(23, number, sizeof number));
    EXPECT_STREQ(number, "23");
    float lx, ly;
    heartPosition(1, 23, 0.5f, lx, ly);  // the lost heart of a counted row sinks from the one heart
    EXPECT_NEAR(lx, 0.9f, 1e-6);
    // Halfway through the fall (damageTM 0.5), the lost heart is 0.04 below the row at -0.992.
    EXPECT_NEAR(ly, -0.992f - 0.04f, 1e-6);

    // Hearts run right to left from 0.9 in steps of 0.1. With health 3, hearts 0 .. 2 sit in the
    // row and heart 3, the lost one, sits 0.04 lower.
    const float xs[] = {0.9f, 0.8f, 0.7f, 0.6f};
    for (int k = 0; k < 4; ++k) {
        float x, y;
        heartPosition(k, 3, 0.5f, x, y);
        EXPECT_NEAR(x, xs[k], 1e-6) << k;
        EXPECT_NEAR(y, k < 3 ? -0.992f : -0.992f - 0.04f, 1e-6) << k;
    }
    float x, y;
    heartPosition(3, 3, 0.0f, x, y);  // the lost heart at the end of its fall: one heart lower
    EXPECT_NEAR(y, -0.992f - 0.08f, 1e-6);

    // The fill is 0.05 per unit of boost: 2 gives 0.1, 4 gives 0.2 and 0 gives nothing.
    EXPECT_FLOAT_EQ(boostFillWidth(2.0f), 0.1f);
    EXPECT_FLOAT_EQ(boostFillWidth(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(boostFillWidth(4.0f), 0.2f);
}

TEST_F(ScreensLogic, StatusPanels) {
    // Every case's portStone is NO_WALL, so that wall entry of the block table supplies the port
    // radius. The global value is saved here and restored at the end of the test.
    const std::uint32_t savedRadius = block[1][NO_WALL].sub.Portstone.radius;
    block[1][NO_WALL].sub.Portstone.radius = 100;
    struct Case {
        const char* what;
        std::int32_t strays;
        std::uint8_t arrows;
        float portTM;
        float posX;       // the port is at tile 0 of the player's field and zone, unless otherZone
        bool otherZone;
        std::vector<std::string> texts;
    };
    // Strays and arrows panels are hidden when their count is zero. The countdown shows only while
    // portTM is above zero: 3.0 shows 5.0 and 9.0 shows 0.0, never a negative value. The port
    // distance shows only within the portstone's radius and zone, so 50 of 100 is shown and 200 is
    // not. Panels stack upward from -0.89 in steps of 0.07.
    const Case cases[] = {
        {"arrows only", 0, 12, 0.0f, 200.5f, false, {"12/50\x03"}},
        {"all three, countdown", 3, 12, 3.0f, 0.5f, false, {"3/50\x02", "12/50\x03", "5.0\x04"}},
        {"countdown ends at 0", 0, 0, 9.0f, 0.5f, false, {"0.0\x04"}},
        {"port 200 away, radius 100", 0, 0, 0.0f, 200.5f, false, {}},
        {"port 50 away", 0, 0, 0.0f, 50.5f, false, {"50\x01"}},
        {"port in the other zone", 0, 0, 0.0f, 50.5f, true, {}},
    };
    for (const Case& c : cases) {
        status_t status{};
        status.strayCount = c.strays;
        status.priv.arrows = c.arrows;
        status.priv.portTM = c.portTM;
        // NO_WALL is the portstone id whose radius was set to 100 above.
        status.priv.portStone = NO_WALL;
        status.priv.portZone = c.otherZone ? 1 : 0;
        entity_t self = playerAt(c.posX, 0.5f);
        status_panel_t panels[3];
        const std::int32_t n = statusPanels(status, self, panels);
        ASSERT_EQ(n, static_cast<std::int32_t>(c.texts.size())) << c.what;
        for (std::int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(panels[i].text, c.texts[i]) << c.what << " panel " << i;
            EXPECT_NEAR(panels[i].y, -0.89f + 0.07f * i, 1e-6) << c.what << " panel " << i;
        }
    }
    block[1][NO_WALL].sub.Portstone.radius = savedRadius;
}

TEST_F(ScreensLogic, ZEnergyCounterTurnsToTheRoleColourWhenFull) {
    entity_t self = playerAt(0, 0);
    self.sub.Player.role = GARDENER;
    priv_player_t priv{};
    // Full means zEnergy equal to zEnergyMax. 120 of 120 takes the gardener's text colour at full
    // alpha.
    self.zEnergy = 120;
    priv.zEnergyMax = 120;
    const color_t full = zEnergyCounterColour(self, priv);
    EXPECT_EQ(full.red, role[GARDENER].textColor.red);
    EXPECT_EQ(full.green, role[GARDENER].textColor.green);
    EXPECT_EQ(full.alpha, 1.0f);
    // One short of the maximum, 120 of 121, leaves the counter white.
    priv.zEnergyMax = 121;
    const color_t notFull = zEnergyCounterColour(self, priv);
    EXPECT_EQ(notFull.red, 1.0f);
    EXPECT_EQ(notFull.green, 1.0f);
    EXPECT_EQ(notFull.blue, 1.0f);
}

//-----------------------------------------------------------------------------
// Artifact menu and info
//-----------------------------------------------------------------------------

TEST_F(ScreensLogic, ScreenToArtifact) {
    struct Case {
        double x, y;
        std::int32_t page, index;
    };
    // The grid is 20 columns of 0.1 across x from -1, and each page adds 360 = 18 rows × 20. So
    // index = page × 360 + row × 20 + column. (-0.95, -0.85) is row 17, column 0, giving 340.
    // (0.05, 0.75) is row 1, column 10, giving 30.
    const Case cases[] = {{-0.95, 0.85, 0, 0},   {0.95, 0.85, 0, 19},  {-0.95, -0.85, 0, 340},
                          {-0.95, 0.85, 1, 360}, {0.95, 0.85, 1, 379}, {-0.95, -0.85, 1, 700},
                          {0.05, 0.75, 0, 30}};
    for (const Case& c : cases) EXPECT_EQ(screenToArtifact(c.x, c.y, c.page), c.index) << c.x << "," << c.y << " p" << c.page;
}

TEST_F(ScreensLogic, ArtifactMenuKeysAndPages) {
    // role is a global table. WIZARD's maxArtifact is overwritten per case to set the page count,
    // then restored after the loop.
    const std::int32_t savedSize = role[WIZARD].maxArtifact;
    struct Case {
        const char* what;
        std::int32_t size;  // artifacts of the shown role (WIZARD's entry is borrowed)
        artifact_menu_t before;
        std::int32_t key;
        artifact_menu_t after;
        std::int32_t menu;
    };
    // Keys are GLFW codes. 68 (D) and 65 (A) turn pages, 87 (W) and 83 (S) step back and forward
    // through the roles, and 256 (Escape) leaves the menu. D past the last page wraps to the
    // first, and A before the first wraps to the last. A role change starts at page 0.
    const Case cases[] = {
        {"D on a one-page role stays", 25, {WIZARD, 0}, 68, {WIZARD, 0}, ARTIFACT_MENU},
        {"D on 360 shows page 2", 360, {WIZARD, 0}, 68, {WIZARD, 1}, ARTIFACT_MENU},
        {"D wraps back", 360, {WIZARD, 1}, 68, {WIZARD, 0}, ARTIFACT_MENU},
        {"A wraps to the last page", 360, {WIZARD, 0}, 65, {WIZARD, 1}, ARTIFACT_MENU},
        {"W from role 5", 25, {WIZARD, 1}, 87, {ENGINEER, 0}, ARTIFACT_MENU},
        {"S from role 5 wraps", 25, {WIZARD, 1}, 83, {WARRIOR, 0}, ARTIFACT_MENU},
        {"Escape to the game", 25, {WIZARD, 1}, 256, {WIZARD, 1}, INGAME_MENU},
    };
    for (const Case& c : cases) {
        role[WIZARD].maxArtifact = c.size;
        artifact_menu_t m = c.before;
        std::int32_t key = c.key, menu = ARTIFACT_MENU;
        // A handled key returns true and is consumed by being set to 0.
        EXPECT_TRUE(artifactMenuKey(m, key, menu)) << c.what;
        EXPECT_EQ(key, 0) << c.what;
        EXPECT_EQ(m.role, c.after.role) << c.what;
        EXPECT_EQ(m.page, c.after.page) << c.what;
        EXPECT_EQ(menu, c.menu) << c.what;
    }
    // W on the first role wraps round to the last.
    artifact_menu_t m{WARRIOR, 0};
    std::int32_t key = 87, menu = ARTIFACT_MENU;
    artifactMenuKey(m, key, menu);
    EXPECT_EQ(m.role, WIZARD) << "W on role 0 shows role 5";
    key = 70;
    // An unhandled key (70, F) returns false and is left for other handlers.
    EXPECT_FALSE(artifactMenuKey(m, key, menu));
    EXPECT_EQ(key, 70) << "other keys are left alone";
    role[WIZARD].maxArtifact = savedSize;

    char text[32];
    // The page count is size / 360 + 1: 25 gives 1, while 360 and 361 both give 2.
    artifactPageText(0, 25, text, sizeof text);
    EXPECT_STREQ(text, "Page: 1/1");
    artifactPageText(0, 360, text, sizeof text);
    EXPECT_STREQ(text, "Page: 1/2");
    artifactPageText(1, 361, text, sizeof text);
    EXPECT_STREQ(text, "Page: 2/2");
}

TEST_F(ScreensLogic, ArtifactGridClicks) {
    struct Case {
        std::int32_t h, size;
        bool hovered, left, right;
        grid_click_e expected;
    };
    // A click acts only on a hovered cell with an index in 0 .. size - 1. Left chooses, right
    // opens the info, and a hovered cell with no button does nothing. Index 25 of 25 and index -1
    // both lie outside the role's artifacts.
    const Case cases[] = {
        {3, 25, true, true, false, GRID_CHOOSE},   {3, 25, true, false, true, GRID_INFO},
        {25, 25, true, true, false, GRID_NOTHING}, {30, 25, true, false, true, GRID_NOTHING},
        {3, 25, false, true, false, GRID_NOTHING}, {-1, 25, true, true, false, GRID_NOTHING},
        {3, 25, true, false, false, GRID_NOTHING},
    };
    for (const Case& c : cases)
        EXPECT_EQ(artifactGridClick(c.h, c.size, c.hovered, c.left, c.right), c.expected) << c.h << " of " << c.size;

    float x, y;
    // The hover frame snaps down to the 0.1 grid, so (0.55, -0.35) gives the cell corner (0.5,
    // -0.4).
    artifactHoverCell(0.55, -0.35, x, y);
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(y, -0.4f);
}

TEST_F(ScreensLogic, ArtifactTitleColour) {
    // The arguments are the artifact's role, the player's role and the role-change cooldown. The
    // player's own role keeps its colour during the cooldown.
    const color_t own = artifactTitleColour(GARDENER, GARDENER, 30.0f);
    EXPECT_EQ(own.green, role[GARDENER].textColor.green) << "cooldown, own role: role colour";
    EXPECT_EQ(own.alpha, 1.0f);
    // Another role's artifacts are grey while the cooldown runs.
    const color_t other = artifactTitleColour(WIZARD, GARDENER, 30.0f);
    EXPECT_EQ(other.red, 0.5f);
    EXPECT_EQ(other.green, 0.5f);
    EXPECT_EQ(other.blue, 0.5f);
    // With no cooldown left, another role's artifacts take that role's colour.
    const color_t free = artifactTitleColour(WIZARD, GARDENER, 0.0f);
    EXPECT_EQ(free.blue, role[WIZARD].textColor.blue);
}

TEST_F(ScreensLogic, ArtifactInfoLines) {
    // counts is indexed by criterion id and holds the player's progress in each.
    std::uint32_t counts[MAX_CRITERION] = {};
    counts[3] = 7;
    counts[10] = 2;

    artifact_st plain{};
    // NO_CRITERION marks an empty slot.
    for (criterion_pk& c : plain.criterion) c = {NO_CRITERION, 0};
    info_line_t lines[5];
    // The second argument is the player's value, shown before the slash of the zEnergy line.
    EXPECT_EQ(artifactInfoLines(plain, 999, counts, lines), 0) << "no zEnergy, no criteria: no lines";

    artifact_st a = plain;
    a.zEnergy = 500;
    // Criterion 3 needs 10 and the player has 7, so it shows "7/10" before the criterion's
    // description.
    a.criterion[0] = {3, 10};
    // Slot 2 keeps its own line, 0.08 × 3 above the bottom, even though slot 1 is empty.
    a.criterion[2] = {10, 4};
    a.criterion[3] = {49, 1};  // not a criterion of the table: left empty
    // The three lines are zEnergy, criterion 3 and criterion 10; id 49 adds no line to the count.
    ASSERT_EQ(artifactInfoLines(a, 120, counts, lines), 3);
    EXPECT_STREQ(lines[0].text, "120/500 zEnergy");
    EXPECT_FLOAT_EQ(lines[0].y, -0.95f);
    EXPECT_EQ(std::string(lines[1].text), std::string("7/10 ") + criterion[3].desc->text);
    EXPECT_FLOAT_EQ(lines[1].y, 0.08f * 1 - 0.95f);
    EXPECT_EQ(lines[1].colour.red, criterion[3].textColor.red);
    EXPECT_EQ(lines[1].colour.alpha, 1.0f);
    EXPECT_EQ(std::string(lines[2].text), std::string("2/4 ") + criterion[10].desc->text);
    EXPECT_FLOAT_EQ(lines[2].y, 0.08f * 3 - 0.95f) << "the skipped slot leaves its line empty";

    a.zEnergy = 0;
    ASSERT_EQ(artifactInfoLines(a, 120, counts, lines), 2);
    EXPECT_FLOAT_EQ(lines[0].y, -0.95f) << "without zEnergy the first criterion takes the bottom line";
}

// The menu's lock marks follow the rule the server applies to a choice: for every artifact of
// every role and players at several stages (a newcomer, some progress, a role change cooling
// down, everything), the menu marks exactly those the server would refuse.
TEST_F(ScreensLogic, LockMarksAgreeWithTheServersUnlockRule) {
    struct Stage {
        const char* what;
        std::uint8_t role;
        float roleTM;
        std::uint64_t zEnergyMax;
        std::uint32_t count;  // every criterion counter
    };
    const Stage stages[] = {
        {"newcomer", WARRIOR, 0.0f, 0, 0},
        {"some progress", BUILDER, 0.0f, 150, 10},
        {"role change cooling down", GARDENER, 42.0f, 400, 50},
        {"everything", WIZARD, 0.0f, 1'000'000, 1'000'000},
    };
    // Both outcomes are counted over every stage, role and artifact. The checks below make sure
    // the comparison is not passed by everything locked or everything unlocked.
    int locked = 0, unlocked = 0;
    for (const Stage& st : stages) {
        frame_view_t view{};
        view.self.subType = PLAYER;
        view.self.sub.Player.role = st.role;
        view.status.priv.roleTM = st.roleTM;
        view.status.priv.zEnergyMax = st.zEnergyMax;
        for (std::uint32_t& c : view.criteria) c = st.count;
        // The server's state is built from the same role, cooldown, maximum zEnergy and counters
        // as the frame view, so both judge the same player.
        const server::unlock_state player{st.role, st.roleTM, st.zEnergyMax, view.criteria};
        for (std::int32_t r = 0; r < MAX_ROLE; ++r) {
            for (std::int32_t a = 0; a < role[r].maxArtifact; ++a) {
                char why[96];
                // checkArtifact writes a reason into why; only its result is compared.
                const bool serverRefuses = !server::checkArtifact(r, a, player, why, sizeof why);
                EXPECT_EQ(artifactLocked(r, a, view), serverRefuses) << st.what << ": role " << r << " artifact " << a;
                (serverRefuses ? locked : unlocked) += 1;
            }
        }
    }
    EXPECT_GT(locked, 50) << "the stages lock many artifacts";
    EXPECT_GT(unlocked, 50) << "and unlock many";

    // A newcomer's starting artifact is free, a costly one is locked; another role's artifact is
    // locked while the role change cools down even with all else met.
    frame_view_t view{};
    view.self.sub.Player.role = WARRIOR;
    EXPECT_FALSE(artifactLocked(WARRIOR, 0, view));
    view.status.priv.zEnergyMax = 1'000'000;
    for (std::uint32_t& c : view.criteria) c = 1'000'000;
    // With every requirement met, a running cooldown alone locks other roles' artifacts and leaves
    // the player's own role open.
    view.status.priv.roleTM = 10.0f;
    EXPECT_TRUE(artifactLocked(BUILDER, 0, view));
    EXPECT_TRUE(artifactLocked(BUILDER, 1, view));
    EXPECT_FALSE(artifactLocked(WARRIOR, 1, view));
}

//-----------------------------------------------------------------------------
// Inspection
//-----------------------------------------------------------------------------

TEST_F(ScreensLogic, ScreenToBlock) {
    struct Case {
        double in;
        float pos;
        bool ok;
        std::int32_t out, lcl;
    };
    // The arguments are the cursor's screen x and y and the player's position. The outputs are the
    // tile x and y and the field indexes in the 3 × 3 window. One screen unit spans 32 tiles. So
    // -0.5 at 10.0 lands on tile -6, which is tile 122 of field 0. 0.5 at 120.0 lands on 136, tile
    // 8 of field 2. Exactly 128.0 already belongs to field 2, and -0.001 at 0.0 floors to -1, tile
    // 127 of field 0.
    const Case cases[] = {
        {0.0, 64.5f, true, 64, 1},  {-0.5, 10.0f, true, 122, 0}, {0.5, 120.0f, true, 8, 2},
        {0.0, 127.99f, true, 127, 1}, {0.0, 128.0f, true, 0, 2},  {-0.001, 0.0f, true, 127, 0},
        {0.5, 250.0f, false, 0, 0}, {-1.0, -100.0f, false, 0, 0},
    };
    for (const Case& c : cases) {
        std::int32_t ox, oy, lx, ly;
        // y 0.0 at 5.5 maps to tile 5 of the middle field in every case.
        const bool ok = screenToBlock(c.in, 0.0, c.pos, 5.5f, ox, oy, lx, ly);
        EXPECT_EQ(ok, c.ok) << c.in << " at " << c.pos;
        // Positions that leave the window return false, and their outputs are not checked. 250 +
        // 16 = 266 is past tile 255, and -100 - 32 = -132 is before -128.
        if (!c.ok) continue;
        EXPECT_EQ(ox, c.out) << c.in << " at " << c.pos;
        EXPECT_EQ(lx, c.lcl) << c.in << " at " << c.pos;
        EXPECT_EQ(oy, 5);
        EXPECT_EQ(ly, 1);
    }
}

TEST_F(ScreensLogic, SelectionFrameContainsTheCursorOnTheMovingGrid) {
    // Cursors on both sides of 0 and near a tile edge, with positions that are whole, half and
    // quarter tiles.
    const float cursors[] = {0.0f, 0.01f, -0.2f, 0.24999f, 0.1f, -0.0001f};
    const float positions[] = {64.0f, 64.5f, 10.999f, 0.25f, 127.75f};
    for (float c : cursors) {
        for (float p : positions) {
            const float corner = selectionCorner(c, p);
            // The corner is at or left of the cursor and at most one tile (0.03125 screen units)
            // before it, so the frame always covers the cursor.
            EXPECT_LE(corner, c + 1e-6f) << c << " at " << p;
            EXPECT_GE(corner + 0.03125f, c - 1e-6f) << c << " at " << p;
            // The frame sits on a tile edge: corner + fractional position is a whole number of tiles.
            const double tiles = corner * 32.0 + (p - std::floor(p));
            // 32 tiles per screen unit turn the corner into tiles before adding the player's
            // sub-tile offset.
            EXPECT_NEAR(tiles, std::round(tiles), 1e-3) << c << " at " << p;
        }
    }
}

TEST_F(ScreensLogic, InspectionLabels) {
    const float t = 0.25f;
    // s is the slow pulse and q the fast one at t = 0.25. They use the same approximate constants
    // the expected colours need to compare equal.
    const float s = static_cast<float>(0.5 + 0.5 * std::sin(0.25 * 3.14));
    const float q = static_cast<float>(0.5 + 0.5 * std::sin(0.25 * 6.28));
    entity_t self = playerAt(64.0f, 64.0f);
    self.sub.Player.role = BUILDER;
    self.sub.Player.artifact = 0;  // the swinger: primary useTM from the catalogue
    // The bar and the percentage show the usage time as a share of this catalogue value.
    const float useTM = artifact[BUILDER][0].primary.useTM;
    ASSERT_GT(useTM, 0.0f);

    struct UsageCase {
        float share;
        const char* text;
    };
    for (const UsageCase& c : {UsageCase{0.95f, "95%"}, UsageCase{1.3f, "100%"}, UsageCase{0.5f, "50%"},
                               UsageCase{0.29f, "29%"}, UsageCase{0.0001f, "0%"}}) {
        self.sub.Player.currentUsage = PRIMARY_USAGE;
        self.sub.Player.useTM = c.share * useTM;
        // A null tile makes the label describe the usage instead of a block.
        const inspection_label_t label = inspectionLabel(self, nullptr, t, 0.1f, 0.2f);
        EXPECT_STREQ(label.text, c.text) << c.share;
        EXPECT_TRUE(label.bar);
        // The bar grows with the share but stops at 0.9 of the tile height 0.03125. A share of 1.3
        // shows "100%" with a bar of 0.028125.
        EXPECT_NEAR(label.barHeight, 0.03125f * std::min(c.share, 0.9f), 1e-6) << c.share;
        EXPECT_FLOAT_EQ(label.colour.red, s);
        EXPECT_FLOAT_EQ(label.colour.blue, 1.0f);
        // The text starts 1.5 tiles (0.046875) right of the given x.
        EXPECT_FLOAT_EQ(label.x, 0.1f + 0.046875f);
    }
    self.sub.Player.currentUsage = SECONDARY_USAGE;  // a usage without time shows the tile instead
    // Checked only when the catalogue gives this secondary usage no time, since the test does not
    // set it.
    if (artifact[BUILDER][0].secondary.useTM == 0.0f) {
        EXPECT_STREQ(inspectionLabel(self, nullptr, t, 0, 0).text, "N/A");
    }
    self.sub.Player.currentUsage = NO_USAGE;
    self.sub.Player.useTM = 0.0f;

    struct TileCase {
        const char* what;
        zint_t floor, wall;
        std::uint64_t energy;
        std::string text;
        color_t colour;
        std::int32_t align;
    };
    // The green case shows the wall's catalogue value, which is read here rather than written out.
    const std::string limestone = std::to_string(block[1][LIMESTONE_WALL].zEnergy);
    // The label shows the wall's zEnergy when there is a wall and the floor's otherwise, and "N/A"
    // where neither has a value. Most values pulse red with s. With the player at 110, the
    // limestone wall's value pulses green with the faster q. Portals show their destination's
    // name, white and centred, and a dish shows its nourishing value.
    const TileCase cases[] = {
        {"wall over a richer floor", LIMESTONE_FLOOR, SHALLAND_WALL, 1000, "60", {1, s, s, 1}, TEXT_LEFT},
        {"floor only", LIMESTONE_FLOOR, NO_WALL, 1000, "100", {1, s, s, 1}, TEXT_LEFT},
        {"nothing over water", WATER, NO_WALL, 1000, "N/A", {1, s, s, 1}, TEXT_LEFT},
        {"empty tile", NO_FLOOR, NO_WALL, 0, "N/A", {1, s, s, 1}, TEXT_LEFT},
        {"relevant value pulses green", SHALLAND_FLOOR, LIMESTONE_WALL, 110, limestone, {q, 1, q, 1}, TEXT_LEFT},
        {"portal, whatever the relevance", SHALLAND_FLOOR, OVERWORLD_PORTAL, 0, "Overworld", {1, 1, 1, 1}, TEXT_CENTER},
        {"cavern portal", SHALLAND_FLOOR, CAVERN_PORTAL, 60, "Cavern", {1, 1, 1, 1}, TEXT_CENTER},
        {"a dish shows its nourishing value", SHALLAND_FLOOR, POTATO_SALAD, 0, "125",
         {1, static_cast<float>(0.8 + 0.2 * std::sin(0.25 * 3.14)), s, 1}, TEXT_LEFT},
    };
    for (const TileCase& c : cases) {
        self.zEnergy = c.energy;
        // Floor at index 0 and wall at index 1, as in local's layers.
        const zint_t tile[2] = {c.floor, c.wall};
        const inspection_label_t label = inspectionLabel(self, tile, t, 0.1f, 0.2f);
        EXPECT_EQ(label.text, c.text) << c.what;
        EXPECT_FLOAT_EQ(label.colour.red, c.colour.red) << c.what;
        EXPECT_FLOAT_EQ(label.colour.green, c.colour.green) << c.what;
        EXPECT_FLOAT_EQ(label.colour.blue, c.colour.blue) << c.what;
        EXPECT_EQ(label.align, c.align) << c.what;
        EXPECT_FALSE(label.bar) << c.what;
        if (c.align == TEXT_CENTER) {
            // A centred name sits half a tile (0.015625) right and two tiles (0.0625) above the
            // given point.
            EXPECT_FLOAT_EQ(label.x, 0.1f + 0.015625f) << c.what;
            EXPECT_FLOAT_EQ(label.y, 0.2f + 0.0625f) << c.what;
        }
    }
}

TEST_F(ScreensLogic, ArtifactIcons) {
    // An artifact with its own image, and a placeable one that shows its block's atlas cell.
    const artifact_st& sword = artifact[WARRIOR][BRONZE_SHORTSWORD];
    artifact_st placeable{};
    // A placeable artifact names a block and a layer. Layer 1 takes the wall table's atlas cell
    // and the first wall texture.
    placeable.primary.sub.place = {LIMESTONE_WALL, 1};
    const artifact_icon_t wall = artifactIcon(placeable);
    EXPECT_FLOAT_EQ(wall.u, block[1][LIMESTONE_WALL].texX);
    EXPECT_FLOAT_EQ(wall.size, blockT);
    EXPECT_EQ(wall.texture, wallTex[0]);
    placeable.primary.sub.place = {LIMESTONE_FLOOR, 7};  // a bad layer reads the floor layer
    EXPECT_FLOAT_EQ(artifactIcon(placeable).u, block[0][LIMESTONE_FLOOR].texX);
    // The size is 1.0 for an artifact with its own texture, and one atlas cell (blockT) otherwise.
    EXPECT_FLOAT_EQ(artifactIcon(sword).size, sword.texture != 0 ? 1.0f : blockT);

    entity_t self{};
    // A role id of 6 yields no wielded artifact.
    self.sub.Player.role = 6;
    EXPECT_EQ(wieldedArtifact(self), nullptr);
    self.sub.Player.role = GARDENER;
    self.sub.Player.artifact = 2;
    // Otherwise the result points into the catalogue table at the player's role and artifact.
    EXPECT_EQ(wieldedArtifact(self), &artifact[GARDENER][2]);
}

//-----------------------------------------------------------------------------
// Debug overlay, server silence, inspection trigger
//-----------------------------------------------------------------------------

TEST_F(ScreensLogic, DebugOverlayLines) {
    debug_inputs_t in{};
    // 1 / 0.016 = 62.5 frames per second, shown without its fraction as 62.
    in.frameTime = 0.016f;
    in.drawCalls = 42;
    in.zone = 1, in.fldX = -3, in.fldY = 7, in.posX = 1.5f, in.posY = 2.25f;
    in.addressFamily = AF_INET6;
    in.musp = 1234;
    // Only the top-left entry of the printed sendTK grid reads 1, which places [0][2] there.
    in.sendTK[0][2] = true;
    // The values 10·x + y reveal the layout. Each printed row holds one y, from 2 down to 0, and
    // its columns run over x. For example, the top row of localFldX is 2 12 22.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) in.localFldX[x][y] = 10 * x + y, in.localFldY[x][y] = -(10 * x + y);
    debug_line_t lines[DEBUG_LINES];
    debugOverlayLines(in, lines);
    // Heights in line steps below the first line: each text follows the last line of the one above.
    const struct {
        const char* text;
        int step;
    } expected[DEBUG_LINES] = {
        {"FPS -> 62", 0},
        {"Frametime -> 0.016000", 1},
        {"Draw Calls -> 42", 2},
        {"Zone: 1\nfldX: -3\nfldY: 7\nposX: 1.500000\nposY: 2.250000", 3},
        {"Address Family -> AF_INET6", 8},
        {"muspT -> 1234 / 20000", 9},
        {"sendTK: \n1 0 0 \n0 0 0 \n0 0 0", 10},
        {"localFldX: \n2 12 22 \n1 11 21 \n0 10 20", 14},
        {"localFldY: \n-2 -12 -22 \n-1 -11 -21 \n0 -10 -20", 18},
    };
    for (int i = 0; i < DEBUG_LINES; ++i) {
        EXPECT_STREQ(lines[i].text, expected[i].text) << i;
        EXPECT_NEAR(lines[i].y, DEBUG_TOP_Y - DEBUG_LINE_STEP * static_cast<float>(expected[i].step), 1e-5) << i;
    }
    // The first line's glyphs end below the wielded-artifact button; the last line (with the
    // letters that hang below it) ends above the highest recent stream line.
    EXPECT_LT(lines[0].y + DEBUG_GLYPH, 0.775f);
    // The last text has four lines, so its bottom is three steps below its y, plus 0.375 of a
    // glyph for descenders.
    const float lowest = lines[DEBUG_LINES - 1].y - 3 * DEBUG_LINE_STEP - 0.375f * DEBUG_GLYPH;
    EXPECT_GT(lowest, RECENT_LINE_BOTTOM_Y + RECENT_LINE_STEP * (RECENT_ROWS - 1) + RECENT_LINE_SIZE);
    // A zero frame time reports 0 FPS instead of dividing by it.
    in.frameTime = 0.0f;
    debugOverlayLines(in, lines);
    EXPECT_STREQ(lines[0].text, "FPS -> 0");

    const struct {
        int family;
        const char* text;
    } families[] = {{0, "Address Family -> AF_UNSPEC"},
                    {2, "Address Family -> AF_INET"},
                    {10, "Address Family -> AF_INET6"},
                    {1, "Address Family -> Not supported"}};
    // These are the Linux address family numbers: 0 unspecified, 2 IPv4, 10 IPv6. 1 has no name in
    // the text table.
    for (const auto& f : families) EXPECT_STREQ(addressFamilyText(f.family), f.text);
}

TEST_F(ScreensLogic, ServerSilenceAndInspectionTrigger) {
    struct Case {
        std::int32_t connection;
        std::int64_t now, last;
        bool silent;
    };
    // Silence means connected, a packet seen (last not 0) and at least 10 000 000 µs since that
    // packet. 20 000 000 - 10 000 000 is exactly ten seconds and counts, while 9 999 999 µs does
    // not. Waiting or offline is never silent.
    const Case cases[] = {
        {CONNECTED_NET, 20'000'001, 10'000'000, true},  {CONNECTED_NET, 20'000'000, 10'000'000, true},
        {CONNECTED_NET, 19'999'999, 10'000'000, false}, {CONNECTED_NET, 10'500'000, 10'000'000, false},
        {WAITING_NET, 90'000'000, 0, false},
        {OFFLINE_NET, 90'000'000, 0, false},         {CONNECTED_NET, 90'000'000, 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(serverSilent(c.connection, c.now, c.last), c.silent) << c.connection << " " << c.now;

    struct Trigger {
        double x, y;
        std::uint8_t usage;
        bool shown;
    };
    // With no usage, the inspection shows only while the cursor is strictly inside ±0.25 of the
    // centre; 0.25 on either axis is outside. Any usage, primary or block, shows it wherever the
    // cursor is.
    const Trigger triggers[] = {{0.24, -0.24, NO_USAGE, true},      {0.25, 0.0, NO_USAGE, false},
                                {0.0, -0.25, NO_USAGE, false},      {0.9, 0.9, PRIMARY_USAGE, true},
                                {0.9, 0.9, NO_USAGE, false},        {-0.9, 0.0, BLOCK_USAGE, true}};
    for (const Trigger& t : triggers) EXPECT_EQ(inspectionShown(t.x, t.y, t.usage), t.shown) << t.x << "," << t.y;
}

// The recent stream lines over the game view: newest at the bottom, older ones above, a long line
// over two rows, at most five rows, each line fully shown for six seconds and fading over the last
// two; none of them reaches a HUD element.
TEST_F(ScreensLogic, RecentStreamLinesStackUpWrapAndFade) {
    // 7 + 40 + 12 = 59 glyphs, six over the 53-glyph row.
    const std::string long59 = "alice: " + std::string(40, 'a') + " and twelve.";        // 59 glyphs
    const std::string nospace = std::string(59, 'x');
    struct Line {
        std::string text;
        std::int64_t ageUs;
    };
    struct Row {
        std::string text;
        float alpha;
    };
    struct Case {
        const char* what;
        std::vector<Line> lines;  // oldest first
        std::vector<Row> rows;    // top to bottom
    };
    // The first row of long59 keeps its trailing space: 7 + 40 + 5 = 52 glyphs, the longest prefix
    // ending in a space within 53. When a wrapped line would need a sixth row, the oldest short
    // line is dropped. A wrapped oldest line that cannot fit whole is dropped entirely rather than
    // cut to one row.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"one line", {{"alice joined", 0}}, {{"alice joined", 1.0f}}},
        {"two lines, the older fading",
         {{"Locked: 0/20 Bronze Mined", 7'000'000}, {"bob: hi", 1'000'000}},
         {{"Locked: 0/20 Bronze Mined", 0.5f}, {"bob: hi", 1.0f}}},
        {"a long line breaks after its last space within 53 glyphs",
         {{long59, 0}},
         {{"alice: " + std::string(40, 'a') + " and ", 1.0f}, {"twelve.", 1.0f}}},
        {"a long line without a space breaks at 53", {{nospace, 0}}, {{std::string(53, 'x'), 1.0f}, {"xxxxxx", 1.0f}}},
        {"five short lines fill the rows",
         {{"1", 0}, {"2", 0}, {"3", 0}, {"4", 0}, {"5", 0}},
         {{"1", 1.0f}, {"2", 1.0f}, {"3", 1.0f}, {"4", 1.0f}, {"5", 1.0f}}},
        {"a long line among them: the oldest gives way",
         {{"1", 0}, {"2", 0}, {long59, 0}, {"4", 0}, {"5", 0}},
         {{"2", 1.0f}, {"alice: " + std::string(40, 'a') + " and ", 1.0f}, {"twelve.", 1.0f}, {"4", 1.0f}, {"5", 1.0f}}},
        {"a long line that no longer fits is left out whole",
         {{long59, 0}, {"1", 0}, {"2", 0}, {"3", 0}, {"4", 0}},
         {{"1", 1.0f}, {"2", 1.0f}, {"3", 1.0f}, {"4", 1.0f}}},
        {"a line past its eight seconds is still laid out, invisible", {{"old", 8'000'000}}, {{"old", 0.0f}}},
    };
    for (const Case& c : cases) {
        std::vector<recent_stream_line_t> lines(c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // snprintf bounds the copy to the fixed text buffer.
            std::snprintf(lines[i].text, sizeof lines[i].text, "%s", c.lines[i].text.c_str());
            lines[i].ageUs = c.lines[i].ageUs;
        }
        recent_row_t rows[RECENT_ROWS];
        const std::size_t n = recentStreamRows(lines.data(), lines.size(), rows);
        ASSERT_EQ(n, c.rows.size()) << c.what;
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(std::string(rows[i].text), c.rows[i].text) << c.what << ", row " << i;
            EXPECT_NEAR(rows[i].alpha, c.rows[i].alpha, 1e-6) << c.what << ", row " << i;
            // The newest row is at the bottom: row i of n sits n - 1 - i steps above
            // RECENT_LINE_BOTTOM_Y.
            EXPECT_NEAR(rows[i].y, RECENT_LINE_BOTTOM_Y + RECENT_LINE_STEP * static_cast<float>(n - 1 - i), 1e-6)
                << c.what << ", row " << i;
            EXPECT_LE(std::strlen(rows[i].text), RECENT_ROW_GLYPHS);
        }
    }
    // Alpha is full up to 6 s, then fades linearly to 0 at 8 s. 7 s gives 0.5 and 7.5 s gives
    // 0.25, and older lines stay at 0.
    const std::int64_t ages[] = {0, 6'000'000, 7'000'000, 7'500'000, 8'000'000, 9'000'000};
    const float alphas[] = {1.0f, 1.0f, 0.5f, 0.25f, 0.0f, 0.0f};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(recentLineAlpha(ages[i]), alphas[i], 1e-6) << ages[i];

    // The rows' block: above the bottom bar, left of the status panels even for a full row.
    EXPECT_GT(RECENT_LINE_BOTTOM_Y - 0.4f * RECENT_LINE_SIZE, -0.9f) << "the strip stays above the bottom bar";
    // The whole row width plus a 0.01 margin must end before 0.75.
    EXPECT_LT(RECENT_LINE_X + 0.01f + RECENT_ROW_GLYPHS * RECENT_LINE_SIZE, 0.75f) << "the status panels start at 0.75";
    // Glyphs of at least 8 pixels in a 500-pixel window draw every row of the font.
    EXPECT_GE(RECENT_LINE_SIZE * 250.0f, 8.0f);
}

//-----------------------------------------------------------------------------
// Taps and the failure line
//-----------------------------------------------------------------------------

TEST_F(ScreensLogic, ATapInOnePollCountsAsOneClickForTheNextFrame) {
    currentMenu.store(START_MENU);  // no messages outside the game
    struct Event {
        int button, action;
    };
    struct Case {
        const char* what;
        std::vector<std::vector<Event>> polls;  // events of each poll; a frame runs after each
        bool left, right;                       // flags the frame after the last poll sees
        bool leftAfter;                         // LeftClick once that frame is over
    };
    // Action 1 is a press and 0 a release, on button 0 (left) or 1 (right). A press and release in
    // the same poll still gives the next frame one click, which is cleared afterwards. A press
    // that stays down keeps LeftClick after the frame. A later press of the other button in the
    // same poll replaces the tap, and a release in a later poll clears the click. A right press
    // while the left is held from an earlier poll leaves both flags false.
    const Case cases[] = {
        {"left tap", {{{0, 1}, {0, 0}}}, true, false, false},
        {"right tap", {{{1, 1}, {1, 0}}}, false, true, false},
        {"slow click: press seen, release clears", {{{0, 1}}, {{0, 0}}}, false, false, false},
        {"press held over the frame", {{{0, 1}}}, true, false, true},
        {"tap then another button", {{{0, 1}, {0, 0}, {1, 1}}}, false, true, false},
        {"double press in one poll is held", {{{0, 1}, {0, 0}, {0, 1}}}, true, false, true},
        {"release of a press from an earlier poll", {{{0, 1}}, {{1, 1}, {0, 0}}}, false, false, false},
    };
    for (const Case& c : cases) {
        // Flags and pending tap state are reset so each case starts with no click.
        LeftClick = RightClick = false;
        finishTapClicks();
        bool left = false, right = false;
        for (const auto& poll : c.polls) {
            beginEventPoll();
            for (const Event& e : poll) callback_mouse(nullptr, e.button, e.action, 0);
            // The flags are sampled after the poll and before finishTapClicks, the point where a
            // frame would read them.
            left = LeftClick, right = RightClick;  // what the frame's screens see
            finishTapClicks();
        }
        EXPECT_EQ(left, c.left) << c.what;
        EXPECT_EQ(right, c.right) << c.what;
        EXPECT_EQ(LeftClick, c.leftAfter) << c.what;
    }

    // A tap that grabbed a slider in its frame lets it go afterwards.
    beginEventPoll();
    callback_mouse(nullptr, 0, 1, 0);
    callback_mouse(nullptr, 0, 0, 0);
    currentSlider = EFFECT_SLIDER;  // as a slider under the tap would do in the frame
    finishTapClicks();
    // Finishing the tap releases the slider the tap had grabbed.
    EXPECT_EQ(currentSlider, NO_SLIDER);
    // Flags are reset so later tests do not inherit a held click.
    LeftClick = RightClick = false;
}

TEST_F(ScreensLogic, FailureLineIsShownForAFewSeconds) {
    clearFailureLine();
    char out[FAILURE_LINE_SZ];
    // With nothing recorded, the call returns false and writes an empty string.
    EXPECT_FALSE(recentFailureLine(out, sizeof out, steadyMicros(), 6'000'000));
    EXPECT_STREQ(out, "");

    recordFailureLine("> Connection Failed: Timed Out (Challenge)");
    const std::int64_t now = steadyMicros();
    EXPECT_TRUE(recentFailureLine(out, sizeof out, now, 6'000'000));
    EXPECT_STREQ(out, "> Connection Failed: Timed Out (Challenge)");
    // The last argument is the display window in microseconds, and 7 s after recording is past the
    // 6 s window.
    EXPECT_FALSE(recentFailureLine(out, sizeof out, now + 7'000'000, 6'000'000)) << "gone after its time";

    char small[8];
    // The text is cut to fit the buffer: 8 bytes hold seven characters and the terminator.
    EXPECT_TRUE(recentFailureLine(small, sizeof small, now, 6'000'000));
    EXPECT_STREQ(small, "> Conne");

    const std::string longLine(300, 'x');
    recordFailureLine(longLine.c_str());
    EXPECT_TRUE(recentFailureLine(out, sizeof out, steadyMicros(), 6'000'000));
    // A recorded line is kept to FAILURE_LINE_SZ - 1 characters, so the 300 are cut to that.
    EXPECT_EQ(std::strlen(out), FAILURE_LINE_SZ - 1);

    clearFailureLine();
    // clearFailureLine removes the line even within its window.
    EXPECT_FALSE(recentFailureLine(out, sizeof out, steadyMicros(), 6'000'000));
}

}  // namespace
}  // namespace zven
