// Effects: the pure rules as tables (durations, timers, dominance, the bound square), then played
// through bots against a server the test pumps and ticks itself (one second is exactly 50 ticks).
// Loopback addresses 127.0.72.x (servers) and 127.0.73.x / 127.0.74.x (bots).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "bridge/criteria_roles_effects.h"
#include "effects.h"
#include "game_fixture.h"
#include "net/wire_writer.h"

namespace {

using namespace servertest;
using namespace zven;
using zven::server::SPAWN_WORLD_X;
using zven::server::SPAWN_WORLD_Y;

// Shared first argument of every Table below; each test or case pairs it with its own index (1 to
// 8, 20 to 23, 31 and 32, 40, 51 to 54, 61 and 62, 71 and 72, 81 to 86), so no two tables use the
// same pair.
constexpr int BASE = 72;

// Sets dominators for one test and puts the catalogue's back afterwards.
class DominatorGuard {
public:
    // Snapshots every effect's dominator from the global catalogue, so set() may change any of
    // them during the test.
    DominatorGuard() {
        for (int e = 0; e < MAX_EFFECT; ++e) saved_[e] = effect[e].dominator;
    }
    // Writes back all MAX_EFFECT dominators on scope exit, including when an ASSERT returns early,
    // so a changed chain never leaks into later tests or later loop cases.
    ~DominatorGuard() {
        for (int e = 0; e < MAX_EFFECT; ++e) effect[e].dominator = saved_[e];
    }
    // Writes straight into the global catalogue that the server shares in this process;
    // DominatedEffectsDoNothing relies on the server seeing this change.
    void set(int e, int dominator) { effect[e].dominator = static_cast<zint_t>(dominator); }

private:
    // One saved dominator per effect id, indexed like the catalogue.
    zint_t saved_[MAX_EFFECT];
};

// The effect messages (13) a bot received about `slot`, in order.
std::vector<effect_t> effectsAbout(BotClient& bot, eint_t slot) {
    // Every drained message is consumed, including the ones filtered out, so a call also clears
    // the bot's backlog; EffectsEndWithDeathAndWithTheSession uses it only for that before the
    // event it checks.
    std::vector<effect_t> out;
    for (const incoming_t& in : bot.drain(150))
        if (in.kind == IN_MESSAGE && in.message.type == SM_EFFECT && in.message.effect.entitySL == slot)
            out.push_back(in.message.effect);
    return out;
}

//-----------------------------------------------------------------------------
// Pure rules
//-----------------------------------------------------------------------------

TEST(Effects, DurationsInTicks) {
    struct Case {
        const char* what;
        float seconds;
        std::int32_t ticks;
    };
    // Each second is 50 ticks, and a part of a tick rounds up: 0.1 × 50 = 5 exactly, while 0.03 ×
    // 50 = 1.5 becomes 2. Zero, negative and NaN all give 0 ticks. Infinity and 1e9 are both
    // clamped to MAX_EFFECT_SECONDS × 50.
    const Case cases[] = {
        {"whole seconds", 3.0f, 150},
        {"a tenth is five ticks", 0.1f, 5},
        {"part of a tick rounds up", 0.03f, 2},
        {"zero starts nothing", 0.0f, 0},
        {"negative starts nothing", -4.0f, 0},
        {"not a number starts nothing", std::nanf(""), 0},
        {"infinity is cut to the longest", INFINITY, static_cast<std::int32_t>(server::MAX_EFFECT_SECONDS * 50)},
        {"too long is cut", 1.0e9f, static_cast<std::int32_t>(server::MAX_EFFECT_SECONDS * 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(server::effectTicks(c.seconds, 50), c.ticks);
    }
}

TEST(Effects, TimersActOncePerWholeSecond) {
    buildCatalogueOnce();
    struct Case {
        const char* what;
        int effect;
        std::int32_t ticks;  // the timer
        int steps;           // ticks stepped
        bool dominated;
        std::uint64_t venom, burning;
        int heal;
        bool endedInLastStep;
        std::int32_t remainingAfter;
    };
    // A timer acts when it completes a whole second. Venom at 150 stepped 50 acts once and leaves
    // 100, but 49 steps leave 101 with no act. Burning at 500 acts 10 times. A 25-tick timer runs
    // out without ever acting. Stepping 80 ticks on a 50-tick timer still acts once, and its ended
    // flag is false because the end happened 30 steps earlier.
    const Case cases[] = {
        {"venom, one second", SCORPION_VENOM, 150, 50, false, 1, 0, 0, false, 100},
        {"venom, a tick short of a second", SCORPION_VENOM, 150, 49, false, 0, 0, 0, false, 101},
        {"venom to its end, last tick acts", SCORPION_VENOM, 150, 150, false, 3, 0, 0, true, 0},
        {"burning for ten seconds", BURNING, 500, 500, false, 0, 10, 0, true, 0},
        {"healing heals a point a second", HEALING, 100, 100, false, 0, 0, 2, true, 0},
        {"half a second never acts", BURNING, 25, 25, false, 0, 0, 0, true, 0},
        {"stepping past the end does nothing more", SCORPION_VENOM, 50, 80, false, 1, 0, 0, false, 0},
        {"the oven does nothing by itself", OVEN, 100, 100, false, 0, 0, 0, true, 0},
        {"shattering does nothing by itself", SHATTERED, 100, 100, false, 0, 0, 0, true, 0},
        {"dominated burning deals nothing", BURNING, 100, 100, true, 0, 0, 0, true, 0},
        {"dominated healing heals nothing", HEALING, 100, 100, true, 0, 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh set of timers for each case, with only the chosen effect's entry set, so any()
        // reflects that one timer alone.
        server::effect_timers timers;
        timers.remaining[c.effect] = c.ticks;
        server::effect_step total, last;
        for (int i = 0; i < c.steps; ++i) {
            // The callback answers the dominance question with the same value for every effect id
            // it is given.
            last = server::stepEffectTimers(timers, [&](int) { return c.dominated; });
            for (int k = 0; k < MAX_DAMAGE; ++k) total.decay[k] += last.decay[k];
            total.heal += last.heal;
        }
        EXPECT_EQ(total.decay[VENOM_DAMAGE], c.venom);
        EXPECT_EQ(total.decay[BURNING_DAMAGE], c.burning);
        EXPECT_EQ(total.decay[GENERIC_DAMAGE] + total.decay[ATTACK_DAMAGE], 0u);
        EXPECT_EQ(total.heal, c.heal);
        // ended is reported only in the step where the timer reaches zero, not in the steps after
        // it.
        EXPECT_EQ(last.ended[c.effect], c.endedInLastStep);
        EXPECT_EQ(timers.remaining[c.effect], c.remainingAfter);
        EXPECT_EQ(timers.any(), c.remainingAfter > 0);
    }
}

TEST(Effects, DominanceFollowsTheChain) {
    buildCatalogueOnce();
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> dominators;  // effect, its dominator
        std::vector<int> running;                     // base true for these
        int asked;
        bool applies;
    };
    // Read together, the cases give this rule: the asked effect applies when it is running and no
    // effect anywhere up its dominator chain is running. An intermediate link that is not running
    // still passes the walk on (SHATTERED←BURNING←HEALING with HEALING running). Being suppressed
    // itself does not stop a dominator from suppressing (BURNING under OVEN still suppresses
    // SHATTERED). An id at MAX_EFFECT never applies.
    const Case cases[] = {
        {"no dominator: present when running", {}, {BURNING}, BURNING, true},
        {"no dominator: absent when not running", {}, {HEALING}, BURNING, false},
        {"a present dominator suppresses", {{BURNING, HEALING}}, {BURNING, HEALING}, BURNING, false},
        {"an absent dominator does not", {{BURNING, HEALING}}, {BURNING}, BURNING, true},
        {"the dominator itself stays", {{BURNING, HEALING}}, {BURNING, HEALING}, HEALING, true},
        {"further up the chain suppresses", {{SHATTERED, BURNING}, {BURNING, HEALING}}, {SHATTERED, HEALING},
         SHATTERED, false},
        {"a suppressed dominator's own dominator suppresses",
         {{SHATTERED, BURNING}, {BURNING, OVEN}},
         {SHATTERED, BURNING, OVEN},
         SHATTERED,
         false},
        {"nothing running up the chain", {{SHATTERED, BURNING}, {BURNING, HEALING}}, {SHATTERED}, SHATTERED, true},
        {"an effect outside the table", {}, {BURNING}, MAX_EFFECT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The guard is built inside the loop, so each case starts from the catalogue's own
        // dominators.
        DominatorGuard guard;
        for (auto [e, d] : c.dominators) guard.set(e, d);
        // "Running" here means membership in the case's list, which stands in for the server's
        // base presence test.
        auto base = [&](int e) {
            for (int r : c.running)
                if (r == e) return true;
            return false;
        };
        EXPECT_EQ(server::effectApplies(c.asked, base), c.applies);
    }
}

TEST(Effects, DominatorCycleEndsAndAsksEachEffectOnce) {
    buildCatalogueOnce();
    DominatorGuard guard;
    // A three-link cycle BURNING→HEALING→SCORPION_VENOM→BURNING, with base true everywhere, so
    // only the walk's own repeat check can end it.
    guard.set(BURNING, HEALING);
    guard.set(HEALING, SCORPION_VENOM);
    guard.set(SCORPION_VENOM, BURNING);
    std::map<int, int> asked;
    auto base = [&](int e) {
        ++asked[e];
        return true;
    };
    // The result is not checked; only the calls made to base are counted.
    server::effectApplies(BURNING, base);
    EXPECT_EQ(asked.size(), 3u) << "the whole cycle is looked at";
    for (auto [e, count] : asked) EXPECT_EQ(count, 1) << "effect " << e;
}

TEST(Effects, BoundSquareIsTheHudsSquare) {
    buildCatalogueOnce();
    struct Case {
        const char* what;
        int effect;
        zint_t block;
        int layer;
        std::int64_t dx, dy;  // where the block stands, from the player's tile
        bool near;
    };
    // The oven's square runs from −16 to +15 on each axis from the player's tile: −16 and +15 are
    // inside, +16 and −17 are outside. The Junglegem tree's square runs from −8 to +7. Only layer
    // 1 counts. Another block id, or an effect without a bound block, is never near.
    const Case cases[] = {
        {"oven on the own tile", OVEN, CLAY_OVEN, 1, 0, 0, true},
        {"oven at the low corner", OVEN, CLAY_OVEN, 1, -16, -16, true},
        {"oven at the high corner", OVEN, CLAY_OVEN, 1, 15, 15, true},
        {"oven one past the high side", OVEN, CLAY_OVEN, 1, 16, 0, false},
        {"oven one past the low side", OVEN, CLAY_OVEN, 1, 0, -17, false},
        {"oven id in the floor layer", OVEN, CLAY_OVEN, 0, 1, 1, false},
        {"another wall", OVEN, LIMESTONE_WALL, 1, 1, 1, false},
        {"junglegem within 8", ENCHANTED_HARVEST, JUNGLEGEM_TREE, 1, -8, 7, true},
        {"junglegem at 8", ENCHANTED_HARVEST, JUNGLEGEM_TREE, 1, 8, 0, false},
        {"an oven grants no harvest", ENCHANTED_HARVEST, CLAY_OVEN, 1, 0, 0, false},
        {"no bound block for burning", BURNING, CLAY_OVEN, 1, 0, 0, false},
    };
    // A negative x checks that the square also holds on the negative side of the world.
    const std::int64_t px = -300, py = 77;  // any tile; fields do not matter to the square
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The lookup returns the case's block only at one exact tile and layer and 0 everywhere
        // else, so each case has a single candidate.
        auto blockAt = [&](std::int64_t x, std::int64_t y, int layer) -> zint_t {
            return x == px + c.dx && y == py + c.dy && layer == c.layer ? c.block : 0;
        };
        EXPECT_EQ(server::boundBlockNear(c.effect, px, py, blockAt), c.near);
    }
}

TEST(Effects, ShatteredDefenceKeepsImmunity) {
    struct Case {
        const char* what;
        std::uint64_t shield;
        int kind;
        bool shattered;
        std::uint64_t decay, left;
    };
    // With a defence of 8, a decay of 18 leaves 10, but a shattered defence absorbs nothing and
    // leaves 18. An immunity blocks everything whether or not the defence is shattered. Kind 99 is
    // outside the table, so the decay passes whole.
    const Case cases[] = {
        {"whole defence absorbs", 8, ATTACK_DAMAGE, false, 18, 10},
        {"shattered absorbs nothing", 8, ATTACK_DAMAGE, true, 18, 18},
        {"an immunity blocks", IMMUNE, BURNING_DAMAGE, false, 100, 0},
        {"an immunity still blocks when shattered", IMMUNE, BURNING_DAMAGE, true, 100, 0},
        {"a kind outside the table passes whole", 8, 99, true, 18, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        defense_st defense{};
        // Only kinds inside the table are written, which keeps kind 99 from indexing past the
        // defence array.
        if (c.kind >= 0 && c.kind < MAX_DAMAGE) defense[c.kind] = c.shield;
        EXPECT_EQ(server::absorbWithEffects(c.decay, defense, c.kind, c.shattered), c.left);
    }
}

//-----------------------------------------------------------------------------
// Played
//-----------------------------------------------------------------------------

TEST(EffectsGame, TimersActAndViewersHear) {
    struct Case {
        const char* what;
        int effect;
        float seconds;
        std::uint16_t health;
        int ticks;
        std::uint16_t healthAfter;
        std::uint64_t carriedAfter;
        bool presentAfter;
        bool started, ended;  // message 13 with the duration, and with 0
    };
    // From the shattered-defence case below, 10 decay is a point. Venom's 3 decay over 3 seconds
    // stays carried below a point, so health is unchanged. Burning's 10 decay costs exactly one
    // point. Healing from 2 over 2 seconds gives 4. Healing from 4 over 5 seconds stops at 5.
    const Case cases[] = {
        {"venom deals its decay each second", SCORPION_VENOM, 3, 5, 150, 5, 3, false, true, true},
        {"venom a tick before its end", SCORPION_VENOM, 3, 5, 149, 5, 2, true, true, false},
        {"ten seconds of burning cost a point", BURNING, 10, 5, 500, 4, 0, false, true, true},
        {"healing heals a point a second", HEALING, 3, 2, 100, 4, 0, true, true, false},
        {"healing never above full", HEALING, 5, 4, 250, 5, 0, false, true, true},
        {"shattering alone hurts nobody", SHATTERED, 2, 5, 100, 5, 0, false, true, true},
        {"no time, no effect", HEALING, 0, 3, 50, 3, 0, false, false, false},
        {"a duration that is no number", BURNING, std::nanf(""), 5, 50, 5, 0, false, false, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh server and fresh bots for each case, so messages and timers from earlier cases
        // cannot be counted.
        Table t(BASE, ++index);
        t.start([&](zven::server::stored_player& p) { p.health = c.health; });
        // Stops the whole test when start() failed fatally, since there is then no player to act
        // on.
        if (HasFatalFailure()) return;
        const eint_t slot = t.alice().slot;
        t.h.server().inflictEffect(slot, c.effect, c.seconds);
        // An infliction shows at once, before any tick, and only when it actually started.
        EXPECT_EQ(t.h.server().hasEffect(slot, c.effect), c.started);
        t.h.ticks(c.ticks);
        EXPECT_EQ(t.alice().health, c.healthAfter);
        EXPECT_EQ(t.alice().decayCarried, c.carriedAfter);
        EXPECT_EQ(t.h.server().hasEffect(slot, c.effect), c.presentAfter);
        // Both the affected player's own bot and the other bot must hear the start with its full
        // duration and the end with 0.
        for (BotClient* bot : {&t.a, &t.b}) {
            const std::vector<effect_t> got = effectsAbout(*bot, slot);
            // The size is asserted first, so got[1] is read only when the end message exists.
            ASSERT_EQ(got.size(), (c.started ? 1u : 0u) + (c.ended ? 1u : 0u));
            if (c.started) {
                EXPECT_EQ(got[0].subType, c.effect);
                EXPECT_FLOAT_EQ(got[0].remainTM, c.seconds);
            }
            if (c.ended) {
                EXPECT_EQ(got[1].subType, c.effect);
                EXPECT_EQ(got[1].remainTM, 0.0f);
            }
        }
    }
}

TEST(EffectsGame, HealthChangesReachTheViewers) {
    Table t(BASE, 20);
    t.start([](zven::server::stored_player& p) { p.health = 2; });
    if (HasFatalFailure()) return;
    const eint_t slot = t.alice().slot;
    // Healing for one second from health 2 should give one point, which brings health to 3 after
    // 50 ticks.
    t.h.server().inflictEffect(slot, HEALING, 1);
    t.h.ticks(50);
    // Checks that the other bot, not only alice's own, saw the new health.
    const Counted other = collect(t.b, slot);
    ASSERT_TRUE(other.lastOwn.has_value());
    EXPECT_EQ(other.lastOwn->health, 3);
}

TEST(EffectsGame, TheLongerInflictionStands) {
    Table t(BASE, 21);
    t.start([](zven::server::stored_player&) {});
    if (HasFatalFailure()) return;
    const eint_t slot = t.alice().slot;
    auto& server = t.h.server();
    server.inflictEffect(slot, BURNING, 5);
    server.inflictEffect(slot, BURNING, 2);  // shorter: changes nothing
    // Four seconds into a five-second timer leaves 50 ticks.
    t.h.ticks(200);
    EXPECT_TRUE(server.hasEffect(slot, BURNING)) << "still a second to go";
    server.inflictEffect(slot, BURNING, 10);  // longer: replaces the rest
    // This makes 260 ticks in all, so five whole seconds of burning have acted by now.
    t.h.ticks(60);
    EXPECT_TRUE(server.hasEffect(slot, BURNING));
    const std::vector<effect_t> got = effectsAbout(t.b, slot);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FLOAT_EQ(got[0].remainTM, 5.0f);
    EXPECT_FLOAT_EQ(got[1].remainTM, 10.0f);
    // The rhythm goes on across the renewal: seconds 1 to 5 of the run are 5 decay.
    EXPECT_EQ(t.alice().decayCarried, 5u);
}

TEST(EffectsGame, InflictionNeedsAnEntity) {
    struct Case {
        const char* what;
        int slotShift;  // from alice's slot; 10000 means an absolute slot outside the table
        int effect;
    };
    const Case cases[] = {
        {"a free slot", 500, BURNING},
        {"a slot outside the table", 10000, BURNING},
        {"an effect outside the table", 0, MAX_EFFECT},
        {"no effect", 0, NO_EFFECT},
    };
    // One table serves every case; none of these inflictions may change any state.
    Table t(BASE, 22);
    t.start([](zven::server::stored_player&) {});
    if (HasFatalFailure()) return;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Shift 10000 is special-cased to an absolute slot, so the out-of-table case does not
        // depend on alice's slot.
        const eint_t slot = c.slotShift == 10000 ? static_cast<eint_t>(10000)
                                                 : static_cast<eint_t>(t.alice().slot + c.slotShift);
        t.h.server().inflictEffect(slot, c.effect, 5);
        EXPECT_FALSE(t.h.server().hasEffect(slot, c.effect));
        EXPECT_TRUE(effectsAbout(t.b, slot).empty());
    }
}

TEST(EffectsGame, DominatedEffectsDoNothing) {
    Table t(BASE, 23);
    t.start([](zven::server::stored_player& p) { p.health = 3; });
    if (HasFatalFailure()) return;
    // Declared after the table, so the guard is destroyed first and the catalogue is restored
    // before the server is torn down.
    DominatorGuard guard;
    // HEALING is now dominated by BURNING. With burning running, healing never shows, and after
    // 500 ticks only burning's point, from 3 down to 2, is felt.
    guard.set(HEALING, BURNING);
    const eint_t slot = t.alice().slot;
    t.h.server().inflictEffect(slot, BURNING, 10);
    t.h.server().inflictEffect(slot, HEALING, 10);
    EXPECT_FALSE(t.h.server().hasEffect(slot, HEALING));
    EXPECT_TRUE(t.h.server().hasEffect(slot, BURNING));
    t.h.ticks(500);
    EXPECT_EQ(t.alice().health, 2) << "burning took its point, healing gave none back";
}

TEST(EffectsGame, EffectsEndWithDeathAndWithTheSession) {
    struct Case {
        const char* what;
        bool dies;  // else the player leaves
    };
    const Case cases[] = {{"death", true}, {"leaving", false}};
    int index = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t(BASE, ++index);
        t.start([](zven::server::stored_player&) {});
        if (HasFatalFailure()) return;
        const eint_t slot = t.alice().slot;
        auto& server = t.h.server();
        server.inflictEffect(slot, SCORPION_VENOM, 60);
        server.inflictEffect(slot, SHATTERED, 60);
        // Drains the two start messages so that only the end messages are counted afterwards.
        effectsAbout(t.b, slot);
        if (c.dies) {
            // 1000 generic decay is far above a player's health; hurtPlayer must report the hit as
            // fatal.
            ASSERT_TRUE(server.hurtPlayer(*server.findSession("alice"), 1000, GENERIC_DAMAGE));
        } else {
            t.a.send(writeLeave());
            // Pumping delivers the leave to the server without running a tick.
            t.h.pump();
        }
        // Asked before any tick: the end itself clears them, not the step that drops timers of
        // slots without an entity.
        EXPECT_FALSE(server.hasEffect(slot, SCORPION_VENOM));
        EXPECT_FALSE(server.hasEffect(slot, SHATTERED));
        const std::vector<effect_t> got = effectsAbout(t.b, slot);
        if (c.dies) {
            ASSERT_EQ(got.size(), 2u) << "both timers end for the viewers";
            for (const effect_t& e : got) EXPECT_EQ(e.remainTM, 0.0f);
            // 600 ticks are 12 seconds, well inside venom's 60, so a venom timer surviving the
            // death would have left carried decay.
            t.h.ticks(600);
            EXPECT_EQ(server.findSession("alice")->decayCarried, 0u) << "no venom after the death";
        }
    }
}

TEST(EffectsGame, ANewViewerHearsRunningEffects) {
    Table t(BASE, 40);
    t.start([](zven::server::stored_player&) {});
    if (HasFatalFailure()) return;
    const eint_t slot = t.alice().slot;
    // After one second of a 30-second burn, 29 seconds remain; a viewer logging in later must hear
    // 29, not 30.
    t.h.server().inflictEffect(slot, BURNING, 30);
    t.h.ticks(50);
    t.b.send(writeLeave());
    t.h.pump();
    // Discards whatever reached bob before the re-login, so only messages from the new session are
    // counted.
    t.b.drain(50);
    ASSERT_EQ(t.h.login(t.b, "bob", keyOf(2)), zven::bot::LOGIN_OK);
    const std::vector<effect_t> got = effectsAbout(t.b, slot);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].subType, BURNING);
    EXPECT_FLOAT_EQ(got[0].remainTM, 29.0f);
}

TEST(EffectsGame, BoundEffectsNearTheirBlock) {
    struct Case {
        const char* what;
        int effect;
        zint_t block;
        std::int64_t dx, dy;
        bool present;
    };
    // The offsets repeat the edges of the pure square test: −16, 15 inside and 16 outside for the
    // oven, and 7, −8 inside and 8 outside for the tree.
    const Case cases[] = {
        {"oven warmth near the oven", OVEN, CLAY_OVEN, -16, 15, true},
        {"no warmth one tile further", OVEN, CLAY_OVEN, 16, 0, false},
        {"enchanted harvest near the tree", ENCHANTED_HARVEST, JUNGLEGEM_TREE, 7, -8, true},
        {"no harvest one tile further", ENCHANTED_HARVEST, JUNGLEGEM_TREE, 0, 8, false},
    };
    int index = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t(BASE, ++index);
        t.start([](zven::server::stored_player&) {});
        if (HasFatalFailure()) return;
        paint(t.h, OVERWORLD, SPAWN_WORLD_X, SPAWN_WORLD_Y, 18, SHALLAND_FLATGRASS, NO_WALL);
        // The block is set on layer 1, the only layer that counts for the square.
        t.h.server().world().setBlock(OVERWORLD, SPAWN_WORLD_X + c.dx, SPAWN_WORLD_Y + c.dy, 1, c.block);
        EXPECT_EQ(t.h.server().hasEffect(t.alice().slot, c.effect), c.present);
        EXPECT_TRUE(effectsAbout(t.a, t.alice().slot).empty()) << "the client sees the block itself";
    }
}

TEST(EffectsGame, EnchantedHarvestDoublesTheMinedZEnergy) {
    struct Case {
        const char* what;
        std::int64_t treeDx;
        std::uint64_t gain;
    };
    buildCatalogueOnce();
    // The bush's own zEnergy from the catalogue; the cases expect exactly twice this value near a
    // tree and exactly this value out of reach.
    const std::uint64_t bush = block[1][SHALLAND_BUSH].zEnergy;
    ASSERT_GT(bush, 0u);
    // Offset −5 lies inside the tree's −8 to +7 square and −9 lies outside it, with the bush one
    // tile to the right of spawn.
    const Case cases[] = {
        {"near a Junglegem tree", -5, 2 * bush},
        {"out of its reach", -9, bush},
    };
    int index = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t(BASE, ++index);
        t.start([](zven::server::stored_player&) {});
        if (HasFatalFailure()) return;
        const std::int64_t tx = SPAWN_WORLD_X + 1, ty = SPAWN_WORLD_Y;
        t.h.server().world().setBlock(OVERWORLD, tx, ty, 1, SHALLAND_BUSH);
        t.h.server().world().setBlock(OVERWORLD, SPAWN_WORLD_X + c.treeDx, ty, 1, JUNGLEGEM_TREE);
        t.a.send(writeUsage(usage_t{PRIMARY_USAGE, 1.0f, 0.0f}));
        t.h.pump();
        t.h.ticks(500);  // the smasher's 10 s
        // Releasing the usage and ticking once more lets the server settle the mining before the
        // block and energy are checked.
        t.a.send(writeUsage(usage_t{NO_USAGE, 1.0f, 0.0f}));
        t.h.pump();
        t.h.ticks(1);
        // The bush must actually be gone, or the zEnergy comparison would test nothing.
        ASSERT_EQ(t.h.server().world().blockAt(OVERWORLD, tx, ty, 1), NO_WALL);
        EXPECT_EQ(t.alice().zEnergy, c.gain);
    }
}

TEST(EffectsGame, ShatteredDefenceAbsorbsNothing) {
    struct Case {
        const char* what;
        bool shattered;
        std::uint16_t healthAfter;
        std::uint64_t carriedAfter;
    };
    // The cobatine broadsword absorbs 8 of an attack: 18 decay are 10 (a point) whole, or 18
    // (a point and 8 carried) shattered.
    const Case cases[] = {{"whole", false, 4, 0}, {"shattered", true, 4, 8}};
    int index = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t(BASE, ++index);
        t.start([](zven::server::stored_player& p) { p.artifact = COBATINE_BROADSWORD; });
        if (HasFatalFailure()) return;
        auto& server = t.h.server();
        // Pins the catalogue figure that the comment above and the cases rest on.
        ASSERT_EQ(artifact[WARRIOR][COBATINE_BROADSWORD].defense[ATTACK_DAMAGE], 8u);
        if (c.shattered) server.inflictEffect(t.alice().slot, SHATTERED, 5);
        server.hurtPlayer(*server.findSession("alice"), 18, ATTACK_DAMAGE);
        EXPECT_EQ(t.alice().health, c.healthAfter);
        EXPECT_EQ(t.alice().decayCarried, c.carriedAfter);
    }
}

TEST(EffectsGame, CreaturesUnderEffects) {
    struct Case {
        const char* what;
        zint_t type;
        std::uint64_t hurtFirst;  // attack decay dealt before the effect
        bool shatteredToo;
        int effect;
        float seconds;
        int ticks;
        bool alive;
        std::uint16_t healthAfter;
    };
    // The cases imply that a snail has full health 5. Burning for 10 seconds costs a point (5 to
    // 4). A first hit of 40 attack decay leaves 1, and the burn kills it. 30 decay leaves 2, and
    // two seconds of healing give 4. 10 decay leaves 4, and healing stops at 5. The Voenix keeps
    // 60, shattered or not.
    const Case cases[] = {
        {"ten seconds of burning cost a snail a point", SHALLAND_SNAIL, 0, false, BURNING, 10, 500, true, 4},
        {"a snail burns to death", SHALLAND_SNAIL, 40, false, BURNING, 10, 500, false, 0},
        {"the Voenix does not burn", VOENIX, 0, false, BURNING, 10, 500, true, 60},
        {"nor when shattered", VOENIX, 0, true, BURNING, 10, 500, true, 60},
        {"healing a hurt snail", SHALLAND_SNAIL, 30, false, HEALING, 2, 100, true, 4},
        {"healing stops at the type's full health", SHALLAND_SNAIL, 10, false, HEALING, 5, 250, true, 5},
    };
    int index = 80;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t(BASE, ++index);
        // Turns off natural spawning so the only creature is the one spawned below.
        t.start([&](zven::server::stored_player&) { t.h.server().creatures().setSpawning(false); });
        if (HasFatalFailure()) return;
        auto& server = t.h.server();
        // The +0.5 fractions place the creature in a tile's centre, three tiles east of spawn.
        const eint_t slot = server.creatures().spawn(c.type, OVERWORLD, SPAWN_WORLD_X + 3.5, SPAWN_WORLD_Y + 0.5);
        // A negative slot means the spawn failed.
        ASSERT_GE(slot, 0);
        if (c.hurtFirst > 0) server.hurtCreature(*server.creatureAt(slot), c.hurtFirst, ATTACK_DAMAGE, nullptr, 0, 0);
        if (c.shatteredToo) server.inflictEffect(slot, SHATTERED, 30);
        server.inflictEffect(slot, c.effect, c.seconds);
        EXPECT_TRUE(server.hasEffect(slot, c.effect));
        t.h.ticks(c.ticks);
        const zven::server::creature_t* creature = server.creatureAt(slot);
        ASSERT_EQ(creature != nullptr, c.alive);
        if (creature != nullptr) {
            EXPECT_EQ(creature->health, c.healthAfter);
        }
        // Holds both when the timer ran out and when the creature died with it still running.
        EXPECT_FALSE(server.hasEffect(slot, c.effect)) << "ran out, or went with the creature";
        EXPECT_EQ(t.alice().zEnergy, 0u) << "a death by an effect pays nobody";
        const std::vector<effect_t> got = effectsAbout(t.b, slot);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back().subType, c.effect);
        // When shatteredToo is set, SHATTERED was inflicted first, so the first message is its
        // 30-second start; the last message concerns the case's own effect.
        EXPECT_FLOAT_EQ(got.front().remainTM, c.shatteredToo ? 30.0f : c.seconds) << "the viewers hear of it";
    }
}

}  // namespace
