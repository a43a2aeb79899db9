// Creatures: the pure rules as tables, then played against a server the test pumps and ticks
// itself (50 ticks are a second; nothing sleeps for a game duration). Loopback addresses
// 127.0.66.x (servers), 127.0.67.x and 127.0.68.x (bots).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bridge/block_catalogue.h"
#include "bridge/entity_catalogue.h"
#include "creatures.h"
#include "game_fixture.h"
#include "rules.h"

namespace {

using namespace servertest;
using namespace zven;
namespace server = zven::server;

constexpr int BASE = 66;  // this file's servers are 127.0.66.x, its bots 127.0.67.x and 127.0.68.x

// The centre of alice's tile (the painted spawn tile).
constexpr double ALICE_X = SPAWN_WORLD_X + 0.5, ALICE_Y = SPAWN_WORLD_Y + 0.5;

// What one bot saw of the creatures: the last entity per slot, the slots removed, the criteria.
struct Seen {
    // Keyed by slot, so when one slot is sent several times in a drain only its last state stays
    // here; `all` keeps every one of those messages in arrival order.
    std::map<eint_t, truncated_entity_pk> entities;
    std::vector<truncated_entity_pk> all;  // every entity message in order
    // Removals go into a set, so a slot removed twice is counted once.
    std::set<eint_t> removed;
    // Keyed by criterion template, so a later value for the same criterion overwrites the earlier
    // one.
    std::map<int, std::uint32_t> criteria;
    // Stream lines are kept whole, so tests compare complete texts such as "alice died".
    std::vector<std::string> lines;
    std::vector<effect_t> effects;
};

// Sorts what the bot drains into a Seen. Tests drain the bots before the step they check, so what
// `see` collects afterwards belongs to that step; a second call returns only what arrived after
// the first.
Seen see(BotClient& bot) {
    Seen seen;
    for (const incoming_t& in : bot.drain(150)) {
        // Only message entries are sorted; any other kind of incoming entry is skipped.
        if (in.kind != IN_MESSAGE) continue;
        const server_message_t& m = in.message;
        switch (m.type) {
            case SM_ENTITY:
            case SM_OWN_ENTITY:
            case SM_ENTITY_RELOAD:
                // Plain, own and reload entity messages all land in the same map, because each
                // carries a full entity state for its slot.
                seen.entities[m.entity.slot] = m.entity;
                seen.all.push_back(m.entity);
                break;
            case SM_REMOVE_ENTITY: seen.removed.insert(m.removeSL); break;
            case SM_CRITERION: seen.criteria[m.criterion.Template] = m.criterion.value; break;
            case SM_STREAM: seen.lines.emplace_back(m.stream); break;
            case SM_EFFECT: seen.effects.push_back(m.effect); break;
            // Every other message type is ignored, so a test sees only the kinds listed above.
            default: break;
        }
    }
    return seen;
}

// A table with spawning off, so only the creatures a case puts there live.
struct Quiet : Table {
    // The index picks this table's addresses within the file's range; each case below uses a
    // different index, so no two tables in this file share an address.
    explicit Quiet(int index) : Table(BASE, index) {}
    // `prepare` defaults to a no-op and runs inside the callback given to `start`, after spawning
    // is switched off; HostileAttacks uses it to arm alice before she logs in.
    void begin(const std::function<void(server::stored_player&)>& prepare = [](server::stored_player&) {}) {
        start([&](server::stored_player& p) {
            // Switched off inside `start`, so the setting is already in force before the first
            // tick any case drives.
            h.server().creatures().setSpawning(false);
            prepare(p);
        });
    }
    // A shorthand for the harness's server, used by every case.
    Server& srv() { return h.server(); }
};

//-----------------------------------------------------------------------------
// Pure rules
//-----------------------------------------------------------------------------

TEST(CreatureRules, WhereTheyLive) {
    // The rule tests start no server, so they build the catalogue the lookups read before asking
    // anything.
    buildCatalogueOnce();
    struct Case {
        zint_t type;
        std::uint8_t zone;
        zint_t biome;
        bool lives;
    };
    // Each row is one type, zone and biome triple. Rows cover biome variants, the right biome in
    // the wrong zone, the wrong biome in the right zone, types that are not creatures, and the raw
    // zone number 2.
    const Case cases[] = {
        {SHALLAND_SNAIL, OVERWORLD, SHALLAND, true},
        {SHALLAND_SNAIL, OVERWORLD, BLUEBERRY_SHALLAND, true},
        {SHALLAND_SNAIL, CAVERN, SHALLAND, false},
        {SHALLAND_SNAIL, OVERWORLD, KOBATINE_HILLS, false},
        {KOBATINE_SNAIL, OVERWORLD, KOBATINE_HILLS, true},
        {ARCTIC_SNAIL, OVERWORLD, ICE_DESERT, true},
        {ARCTIC_SNAIL, OVERWORLD, SHALLAND, false},
        {SHEEP, OVERWORLD, SHALLAND, true},
        {SHEEP, OVERWORLD, DESERT, false},
        {KOBATINE_BUG, CAVERN, SEDIMENTARY_CAVES, true},
        {KOBATINE_BUG, OVERWORLD, SEDIMENTARY_CAVES, false},
        {SCORPION, CAVERN, DESERT_CAVES, true},
        {SCORPION, CAVERN, VOLCANIC_CAVES, false},
        {CALCIUM_WEAVER, CAVERN, GRANITE_CAVES, true},
        {DESERT_SPIRIT, CAVERN, DESERT_TEMPLE, true},
        {DESERT_SPIRIT, OVERWORLD, DESERT, true},
        {GOLDEN_KNIGHT, CAVERN, DESERT_TEMPLE, true},
        {GOLDEN_KNIGHT, CAVERN, DESERT_CAVES, false},
        {SHALLAND_SNAIL, CAVERN, DESERT_TEMPLE, false},
        {VOENIX, OVERWORLD, VOLCANO, true},
        {VOENIX, CAVERN, VOLCANIC_CAVES, true},
        {LAVA_STRAY, CAVERN, VOLCANIC_CAVES, false},
        {WISP_COLLECTIBLE, OVERWORLD, KAHRI_FOREST, true},
        {BOOST_COLLECTIBLE, OVERWORLD, KAHRI_FOREST, false},
        {ALUMINIUM_STAR, OVERWORLD, SHALLAND, false},
        {PLAYER, OVERWORLD, SHALLAND, false},
        {SHALLAND_SNAIL, 2, SHALLAND, false},
    };
    for (const Case& c : cases) {
        // The zone is cast to int so the failure message prints a number rather than the uint8_t
        // as a character.
        SCOPED_TRACE(testing::Message() << "type " << c.type << " zone " << int(c.zone) << " biome " << c.biome);
        EXPECT_EQ(server::livesIn(c.type, c.zone, c.biome), c.lives);
    }
}

// Checks four pure lookups in turn: the pool each type counts against, its attack reach, which
// ground it may enter, and how a direction component turns into a tendency.
TEST(CreatureRules, PoolsReachAndGround) {
    buildCatalogueOnce();
    struct PoolCase {
        zint_t type;
        const entityPool_t* pool;  // null: the table never holds it
        int limit;
    };
    // Pools are compared by address, so each row names the catalogue's own pool object. Null rows
    // are types with no creature pool, including NULL_ENTITY and MAX_ENTITY_TYPE at the ends of
    // the type range.
    const PoolCase pools[] = {
        {SHALLAND_SNAIL, &SnailPool, 15}, {ARCTIC_SNAIL, &SnailPool, 15},      {KOBATINE_BUG, &KobatineBugPool, 250},
        {SCORPION, &HostilePool, 50},     {GOLDEN_KNIGHT, &DesertTemplePool, 25}, {VOENIX, &BossPool, 1},
        {LAVA_STRAY, &StrayPool, 10},     {WISP_COLLECTIBLE, &CollectiblePool, 50}, {ALUMINIUM_STAR, nullptr, 0},
        {WEAVER_ARROW, nullptr, 0},       {PLAYER, nullptr, 0},                  {NULL_ENTITY, nullptr, 0},
        {MAX_ENTITY_TYPE, nullptr, 0},
    };
    for (const PoolCase& c : pools) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        EXPECT_EQ(server::creaturePool(c.type), c.pool);
        if (c.pool != nullptr) {
            // The limit is only read when a pool is expected, so a null result is never
            // dereferenced here.
            EXPECT_EQ(server::creaturePool(c.type)->limit, c.limit);
        }
    }
    // The sheep have no catalogue pool; the server's own bounds them.
    ASSERT_NE(server::creaturePool(SHEEP), nullptr);
    // The limit comes from the server's constant rather than a catalogue pool.
    EXPECT_EQ(server::creaturePool(SHEEP)->limit, server::SHEEP_LIMIT);

    struct ReachCase {
        zint_t type;
        double reach;  // tiles
    };
    // A reach of 0 marks a type that does not attack in melee. The loop below also checks that
    // isHostile is true exactly when the reach is positive: the scorpion's 1.6 makes it hostile,
    // while the Calcium weaver's 0 does not, even though ShootersShootAtPlayers shows it shooting.
    const ReachCase reaches[] = {
        {KOBATINE_BUG, 2.4}, {SCORPION, 1.6}, {DESERT_SPIRIT, 4.8}, {GOLDEN_KNIGHT, 4.8},
        {SHALLAND_SNAIL, 0}, {SHEEP, 0},      {CALCIUM_WEAVER, 0},  {ALUMINIUM_STAR, 0},
        {LAVA_STRAY, 0},     {VOENIX, 0},     {FLAME, 0},
    };
    for (const ReachCase& c : reaches) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        EXPECT_DOUBLE_EQ(server::attackReach(c.type), c.reach);
        EXPECT_EQ(server::isHostile(c.type), c.reach > 0);
    }

    struct GroundCase {
        const char* what;
        zint_t type, floor, wall;
        bool enters;
    };
    // Walls, water, lava and a missing floor turn walkers back. Grass growth on a floor does not.
    // The noClip rows give the same answer a walker would be refused.
    const GroundCase grounds[] = {
        {"meadow", SHALLAND_SNAIL, SHALLAND_FLATGRASS, NO_WALL, true},
        {"grass growth", SHEEP, SHALLAND_FLATGRASS, SHALLAND_GRASS, true},
        {"wall", SHALLAND_SNAIL, SHALLAND_FLATGRASS, SHALLAND_WALL, false},
        {"water", SHEEP, WATER, NO_WALL, false},
        {"lava", SCORPION, LAVA, NO_WALL, false},
        {"hole", SCORPION, NO_FLOOR, NO_WALL, false},
        {"noClip through a wall", KOBATINE_BUG, KOBATINE_FLOOR, KOBATINE_WALL, true},
        {"noClip over water", VOENIX, WATER, NO_WALL, true},
    };
    for (const GroundCase& c : grounds) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(server::creatureMayEnter(c.type, c.floor, c.wall), c.enters);
    }

    struct TendCase {
        float dir;
        int tend;
    };
    // Per these rows, tendencyOf maps a direction component to −1, 0 or 1: 0.7071 gives 1, 0.2 and
    // 0 give 0, and −0.7071 gives −1. The boundary lies somewhere between 0.2 and 0.7071 on each
    // side.
    const TendCase tends[] = {{1.0f, 1}, {0.7071f, 1}, {0.2f, 0}, {0.0f, 0}, {-0.7071f, -1}, {-1.0f, -1}};
    // The direction is streamed into the failure message, since the loop has no scoped trace.
    for (const TendCase& c : tends) EXPECT_EQ(server::tendencyOf(c.dir), c.tend) << c.dir;
}

//-----------------------------------------------------------------------------
// Table, slots, visibility
//-----------------------------------------------------------------------------

TEST(Creatures, ViewersGetThemAndJoinersToo) {
    // Spawning is off, so the two snails placed below are the only creatures on the table.
    Quiet t(1);
    t.begin();
    if (HasFatalFailure()) return;
    // One snail beside the players, one in a field two fields east: outside both windows.
    const eint_t near = t.srv().creatures().spawn(SHALLAND_SNAIL, OVERWORLD, ALICE_X + 3, ALICE_Y);
    const eint_t far = t.srv().creatures().spawn(SHALLAND_SNAIL, OVERWORLD, ALICE_X + 300, ALICE_Y);
    // spawn returns −1 when it places nothing (see PoolLimitsHoldForPlacedCreatures), so a slot of
    // 0 or more means the snail exists.
    ASSERT_GE(near, 0);
    ASSERT_GE(far, 0);
    EXPECT_NE(near, far);
    EXPECT_NE(near, t.a.self().slot) << "creatures take slots from the shared table";
    // The players share the slot table but are not counted here, so the count is exactly the two
    // snails.
    EXPECT_EQ(t.srv().creatures().count(), 2u);
    for (BotClient* bot : {&t.a, &t.b}) {
        const Seen seen = see(*bot);
        ASSERT_EQ(seen.entities.count(near), 1u);
        EXPECT_EQ(seen.entities.count(far), 0u) << "outside the window";
        const truncated_entity_pk& e = seen.entities.at(near);
        EXPECT_EQ(e.subType, SHALLAND_SNAIL);
        EXPECT_EQ(e.health, 5);
        // Positions arrive split into a field and an offset within it. Alice's tile centre is
        // offset 64.5 in field −1, so the snail three tiles east is expected at 67.5 in the same
        // field. Creatures carry an empty name.
        EXPECT_EQ(e.fldX, -1);
        EXPECT_NEAR(e.posX, 64.5f + 3, 1e-4f);
        EXPECT_EQ(e.name[0], 0);
    }
    // bob leaves and comes back: the creatures in his window arrive with his login.
    t.b.send(writeLeave());
    t.h.pump();
    t.a.drain(100);
    // A fresh client on the second bot range logs in with bob's key, so whatever it sees comes
    // from the login alone.
    BotClient again(Table::address(BASE + 2, 200));
    t.h.aim(again);
    ASSERT_EQ(t.h.login(again, "bob", keyOf(2)), zven::bot::LOGIN_OK);
    // No tick passes before this, so the snail must arrive with the login itself.
    const Seen joined = see(again);
    EXPECT_EQ(joined.entities.count(near), 1u);
    EXPECT_EQ(joined.entities.count(far), 0u);
}

TEST(Creatures, ViewerCrossingAFieldSeesThemComeAndGo) {
    Quiet t(2);
    t.begin();
    if (HasFatalFailure()) return;
    // alice's window is fields −2…0; a snail in field −3 is out of it, one in field −2 in it.
    const eint_t west = t.srv().creatures().spawn(SHALLAND_SNAIL, OVERWORLD, -3 * 128 + 100.5, ALICE_Y);
    const eint_t east = t.srv().creatures().spawn(SHALLAND_SNAIL, OVERWORLD, -2 * 128 + 100.5, ALICE_Y);
    // Keep them put: a snail that wanders might cross a field line itself.
    for (eint_t slot : {west, east}) t.srv().creatureAt(slot)->despawnTicks = -1;
    t.a.drain(100);
    // alice walks west across the line into field −2 (64 tiles at 2 a second, 32 s).
    paint(t.h, OVERWORLD, SPAWN_WORLD_X - 40, SPAWN_WORLD_Y, 40, SHALLAND_FLATGRASS, NO_WALL);
    // A single move message keeps her walking; the loop below only ticks and never resends it.
    t.a.send(writeMove(WEST));
    t.h.pump();
    std::set<eint_t> appeared, removed;
    // Advances one second (50 ticks) per round. The loop stops once alice stands in field −2, or
    // after 40 seconds, which leaves room beyond the 32 seconds the walk needs.
    for (int second = 0; second < 40 && t.alice().fldX != -2; ++second) {
        t.h.ticks(50);
        const Seen seen = see(t.a);
        // Every slot sent at any time during the walk is collected, not just the last drain's.
        for (const auto& [slot, e] : seen.entities) appeared.insert(slot);
        removed.insert(seen.removed.begin(), seen.removed.end());
    }
    ASSERT_EQ(t.alice().fldX, -2);
    EXPECT_EQ(appeared.count(west), 1u) << "field −3 came into the window";
    // Once field −3 enters her window she stays in field −2, so the western snail must never be
    // removed from her view.
    EXPECT_EQ(removed.count(west), 0u);
    // Bob stayed in field −1: his window (−2…0) never held field −3.
    const Seen bob = see(t.b);
    EXPECT_EQ(bob.entities.count(west), 0u);
}

//-----------------------------------------------------------------------------
// Damage and death
//-----------------------------------------------------------------------------

TEST(Creatures, HurtAndKilled) {
    struct Case {
        const char* what;
        zint_t type;
        // The blow's size in decay. Per these rows, a snail at 5 keeps 5 after 5 decay (the rest
        // is carried), drops to 2 after 30, and dies at 50.
        std::uint64_t decay;
        int kind;
        bool byAlice;
        bool died;
        std::uint16_t healthAfter;
        int criterionSL;               // advanced for alice when she kills it, -1 none
        std::uint64_t zEnergyGained;
    };
    const Case cases[] = {
        {"a scratch is carried", SHALLAND_SNAIL, 5, ATTACK_DAMAGE, true, false, 5, -1, 0},
        {"three points", SHALLAND_SNAIL, 30, ATTACK_DAMAGE, true, false, 2, -1, 0},
        {"snail killed by alice", SHALLAND_SNAIL, 50, ATTACK_DAMAGE, true, true, 0, -1, 50},
        {"snail killed by a trap", SHALLAND_SNAIL, 80, GENERIC_DAMAGE, false, true, 0, -1, 0},
        {"scorpion counts as a Kobatine bug", SCORPION, 60, ATTACK_DAMAGE, true, true, 0, KILL_KOBATINE_BUG, 42},
        {"golden knight", GOLDEN_KNIGHT, 200, ATTACK_DAMAGE, true, true, 0, KILL_GOLDEN_KNIGHT, 500},
        {"sheep", SHEEP, 50, ATTACK_DAMAGE, true, true, 0, KILL_SHEEP, 10},
        {"stray immune to burning", LAVA_STRAY, 1000, BURNING_DAMAGE, true, false, 1, -1, 0},
        {"stray falls to an attack", LAVA_STRAY, 10, ATTACK_DAMAGE, true, true, 0, -1, 1},
        {"Voenix immune to burning", VOENIX, 1000, BURNING_DAMAGE, true, false, 60, -1, 0},
        {"Voenix takes attacks", VOENIX, 100, ATTACK_DAMAGE, true, false, 50, -1, 0},
        {"a wisp cannot be hurt", WISP_COLLECTIBLE, 1000, ATTACK_DAMAGE, true, false, 0, -1, 0},
    };
    // Cases run on tables 11 to 22, each a fresh server, so nothing from one case leaks into the
    // next.
    int index = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Quiet t(++index);
        t.begin();
        if (HasFatalFailure()) return;
        // Three tiles east of alice, so both players see it and it is close enough for an attack
        // to be plausible.
        const eint_t slot = t.srv().creatures().spawn(c.type, OVERWORLD, ALICE_X + 3, ALICE_Y);
        ASSERT_GE(slot, 0);
        const entityPool_t* pool = server::creaturePool(c.type);
        // The pool holds exactly this creature before the blow, so the later count shows whether
        // the death freed its place.
        ASSERT_EQ(t.srv().creatures().poolCount(pool), 1);
        t.a.drain(100);
        t.b.drain(100);
        server::session_t* alice = t.srv().findSession("alice");
        // zEnergy is read before the blow so the check below measures only what this kill awarded.
        const std::uint64_t zEnergyBefore = alice->zEnergy;
        server::creature_t* creature = t.srv().creatureAt(slot);
        ASSERT_NE(creature, nullptr);
        // hurtCreature returns whether the creature died. A null attacker stands for a trap; the
        // last two arguments are the push, zero here.
        EXPECT_EQ(t.srv().hurtCreature(*creature, c.decay, c.kind, c.byAlice ? alice : nullptr, 0, 0), c.died);
        // One tick lets the server carry out the removal and send it before the checks below.
        t.h.ticks(1);
        EXPECT_EQ(t.srv().creatureAt(slot) == nullptr, c.died);
        EXPECT_EQ(t.srv().creatures().poolCount(pool), c.died ? 0 : 1) << "a death gives the pool its room back";
        // Energy is awarded only when alice kills: the trap's kill of a snail gives 0, as do the
        // survivors.
        EXPECT_EQ(alice->zEnergy - zEnergyBefore, c.zEnergyGained);
        if (c.criterionSL >= 0) {
            EXPECT_EQ(alice->criteria[c.criterionSL], 1u);
        }

        const Seen byA = see(t.a), byB = see(t.b);
        // std::max clamps a negative maximum to 0, so such a type's expected 0 counts as no drop.
        // A death also counts as a drop, so viewers must get the health-0 state as well as the
        // removal.
        const bool dropped = c.healthAfter != std::max(0, entityType[c.type].maxHealth);
        for (const Seen* seen : {&byA, &byB}) {
            // A removal notice reaches both players only when the creature died.
            EXPECT_EQ(seen->removed.count(slot), c.died ? 1u : 0u);
            if (dropped) {
                ASSERT_EQ(seen->entities.count(slot), 1u) << "the health drop reaches every viewer";
            }
            // A wandering creature may be re-sent in the tick; its health is what it is.
            if (seen->entities.count(slot) != 0) {
                EXPECT_EQ(seen->entities.at(slot).health, c.healthAfter);
            }
        }
        if (c.criterionSL >= 0) {
            ASSERT_EQ(byA.criteria.count(c.criterionSL), 1u);
            EXPECT_EQ(byA.criteria.at(c.criterionSL), 1u);
        }
        // Bob gets no criterion message in any case, even when alice makes the kill.
        EXPECT_TRUE(byB.criteria.empty()) << "the kill counts for the killer alone";
        // Survivors are also checked on the server side, independent of what the clients were
        // sent.
        if (!c.died && t.srv().creatureAt(slot) != nullptr) {
            EXPECT_EQ(t.srv().creatureAt(slot)->health, c.healthAfter);
        }
    }
}

TEST(Creatures, Knockback) {
    struct Case {
        const char* what;
        zint_t type;
        float pushX, pushY;
        bool wallEast;   // a wall two tiles east of the creature
        double movedX, movedY;
    };
    const Case cases[] = {
        {"pushed east", SHALLAND_SNAIL, 1.5f, 0, false, 1.5, 0},
        {"pushed north-west", SHEEP, -1.0f, 1.0f, false, -1.0, 1.0},
        {"a wall stops it", SHALLAND_SNAIL, 4.0f, 0, true, 1.0, 0},
        {"noClip passes the wall", KOBATINE_BUG, 4.0f, 0, true, 4.0, 0},
        {"the Voenix stands firm", VOENIX, 4.0f, 0, false, 0, 0},
    };
    int index = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Quiet t(++index);
        t.begin();
        if (HasFatalFailure()) return;
        // The creature in the middle of its tile, two tiles east of alice.
        const double x = ALICE_X + 2, y = ALICE_Y;
        // The wall tile starts at SPAWN_WORLD_X + 4, and the creature stands at SPAWN_WORLD_X +
        // 2.5. A 4-tile push in half-tile steps therefore stops after 1.0, at 3.5, which is the
        // movedX the wall rows expect.
        if (c.wallEast) t.h.server().world().setBlock(OVERWORLD, SPAWN_WORLD_X + 4, SPAWN_WORLD_Y, 1, SHALLAND_WALL);
        // One tick runs before the spawn so the creature joins known windows.
        t.h.ticks(1);  // the windows are known from the first tick on
        const eint_t slot = t.srv().creatures().spawn(c.type, OVERWORLD, x, y);
        server::creature_t* creature = t.srv().creatureAt(slot);
        ASSERT_NE(creature, nullptr);
        // With no heading and a long wander timer, its own walk adds nothing, so only the push is
        // measured.
        creature->headX = creature->headY = 0;
        creature->wanderTicks = 1000;
        // One decay is enough to take the push; no attacker is named.
        t.srv().hurtCreature(*creature, 1, ATTACK_DAMAGE, nullptr, c.pushX, c.pushY);
        // Example: a 1.5-tile push east must land the creature between 1.0 and 2.0 tiles east of
        // where it stood.
        EXPECT_NEAR(creature->worldX - x, c.movedX, 0.5 + 1e-6) << "pushed in half-tile steps";
        EXPECT_NEAR(creature->worldY - y, c.movedY, 0.5 + 1e-6);
        // A creature expected not to move must stand exactly where it was, not merely within half
        // a tile of it.
        if (c.movedX == 0 && c.movedY == 0) {
            EXPECT_DOUBLE_EQ(creature->worldX, x);
            EXPECT_DOUBLE_EQ(creature->worldY, y);
        }
        // For walkers, the creature must end up west of the wall tile's edge.
        if (c.wallEast && !entityType[c.type].noClip) {
            EXPECT_LT(creature->worldX, SPAWN_WORLD_X + 4.0);
        }
    }
}

//-----------------------------------------------------------------------------
// Pools
//-----------------------------------------------------------------------------

TEST(Creatures, PoolLimitsHoldForPlacedCreatures) {
    struct Case {
        zint_t type;
        unsigned factor;  // the load measurements' pool factor, 1 in play
        int limit;
    };
    // The factor multiplies the limit: the Voenix's 1 becomes 3, and the snail's 15 becomes 30 at
    // factor 2.
    const Case cases[] = {{SHALLAND_SNAIL, 1, 15}, {VOENIX, 1, 1},  {LAVA_STRAY, 1, 10},
                          {SHEEP, 1, server::SHEEP_LIMIT}, {VOENIX, 3, 3}, {SHALLAND_SNAIL, 2, 30}};
    int index = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " factor " << c.factor);
        Quiet t(++index);
        t.begin();
        if (HasFatalFailure()) return;
        // Set after start, before any creature is placed.
        t.srv().setPoolFactor(c.factor);
        std::vector<eint_t> slots;
        // Tries five more spawns than the limit, spread over five rows by i % 5; the extra tries
        // must return −1 and are not kept.
        for (int i = 0; i < c.limit + 5; ++i) {
            const eint_t slot = t.srv().creatures().spawn(c.type, OVERWORLD, ALICE_X + 5, ALICE_Y + (i % 5));
            if (slot >= 0) slots.push_back(slot);
        }
        EXPECT_EQ(static_cast<int>(slots.size()), c.limit);
        EXPECT_EQ(t.srv().creatures().poolCount(server::creaturePool(c.type)), c.limit);
        // A death frees one place, which the next spawn takes; then the pool is full again.
        server::creature_t* first = t.srv().creatureAt(slots.front());
        ASSERT_NE(first, nullptr);
        // This decay is large enough to kill any of these types, so the call must report a death.
        EXPECT_TRUE(t.srv().hurtCreature(*first, UINT64_MAX / 2, ATTACK_DAMAGE, nullptr, 0, 0));
        // The freed place becomes available only after a tick.
        t.h.ticks(1);
        // The first spawn after the death takes the freed place; the second finds the pool full
        // and gets −1.
        EXPECT_GE(t.srv().creatures().spawn(c.type, OVERWORLD, ALICE_X + 5, ALICE_Y), 0);
        EXPECT_EQ(t.srv().creatures().spawn(c.type, OVERWORLD, ALICE_X + 5, ALICE_Y), -1);
    }
}

TEST(Creatures, SpawningNearManyPlayersKeepsEveryPool) {
    // Twelve players on the spawn meadow's fields, spawning on, two minutes of play.
    Harness h(Table::address(BASE, 60));
    constexpr int PLAYERS = 12;
    // Registers twelve identities, p0 to p11, with keys 10 to 21, matching the logins below.
    for (int p = 0; p < PLAYERS; ++p) registerKey(h.identities(), "p" + std::to_string(p) + ".zid", keyOf(10 + p));
    h.make();
    std::vector<std::unique_ptr<BotClient>> bots;
    for (int p = 0; p < PLAYERS; ++p) {
        auto record = playerAtSpawn(("p" + std::to_string(p)).c_str());
        // fldX = p % 3 − 2 and fldY = (p / 3) % 3 − 2 spread the players over fields −2…0. For
        // example, p = 4 stands in field (−1, −1). posX runs from 20.5 to 97.5 at p = 11, always
        // inside its field.
        record.fldX = -1 + p % 3 - 1;
        record.fldY = -1 + p / 3 % 3 - 1;
        record.posX = 20.5f + 7 * p;
        ASSERT_TRUE(h.server().store().writePlayer(record));
        // With twelve players, p / 200 is always 0, so every bot uses the first bot range at index
        // 60 + p.
        bots.push_back(std::make_unique<BotClient>(Table::address(BASE + 1 + p / 200, 60 + p)));
        h.aim(*bots.back());
        ASSERT_EQ(h.login(*bots.back(), record.name.c_str(), keyOf(10 + p)), zven::bot::LOGIN_OK);
    }
    // Covers the catalogue pools plus the server's sheep pool. The per-tick sum below relies on
    // every creature counting against one of these.
    const entityPool_t* pools[] = {&SnailPool,   &KobatineBugPool, &HostilePool,     &DesertTemplePool,
                                   &BossPool,    &StrayPool,       &CollectiblePool, server::creaturePool(SHEEP)};
    // The highest count each pool reached in any tick, read after the run.
    std::map<const entityPool_t*, std::uint16_t> fullest;
    std::set<zint_t> types;
    for (int second = 0; second < 120; ++second) {
        for (int tick = 0; tick < 50; ++tick) {
            // The server is ticked directly, and the pool rules are checked after every single
            // tick, not once per second.
            h.server().tick();
            std::size_t counted = 0;
            for (const entityPool_t* pool : pools) {
                const std::uint16_t count = h.server().creatures().poolCount(pool);
                ASSERT_LE(count, pool->limit);
                counted += count;
                fullest[pool] = std::max(fullest[pool], count);
            }
            ASSERT_EQ(counted, h.server().creatures().count()) << "every creature counts against one pool";
        }
        // Every creature stands where its kind lives (they move, so checked by its zone only)
        // and no slot is shared.
        std::set<eint_t> slots;
        // Scans every slot once a second and checks that each creature's recorded slot matches
        // where it was found.
        for (int slot = 0; slot < MAX_ENTITY; ++slot) {
            const server::creature_t* c = h.server().creatureAt(static_cast<eint_t>(slot));
            if (c == nullptr) continue;
            types.insert(c->type);
            EXPECT_EQ(c->slot, slot);
            EXPECT_TRUE(slots.insert(c->slot).second);
            // All players stand in the overworld, so every creature spawned should be there too.
            EXPECT_EQ(c->zone, OVERWORLD);
        }
        // Each second, what the bots received is drained.
        for (auto& bot : bots) bot->drain(0, 2000);
    }
    // The spawn meadow of this seed is Shalland: snails and sheep fill their pools to the brim.
    EXPECT_EQ(fullest[&SnailPool], SnailPool.limit);
    EXPECT_EQ(fullest[server::creaturePool(SHEEP)], server::SHEEP_LIMIT);
    EXPECT_TRUE(types.count(SHALLAND_SNAIL) && types.count(SHEEP));
    for (zint_t type : types) {
        bool livesSomewhere = false;
        // Checks every biome for the overworld zone; a type found on the table that lives in none
        // of them fails.
        for (int biome = 0; biome < MAX_BIOME; ++biome) livesSomewhere |= server::livesIn(type, OVERWORLD, biome);
        EXPECT_TRUE(livesSomewhere) << "type " << type << " spawned where none of its kind lives";
    }
}

//-----------------------------------------------------------------------------
// Behaviour
//-----------------------------------------------------------------------------

TEST(Creatures, HostileAttacks) {
    struct Case {
        const char* what;
        zint_t type;
        double distance;      // tiles east of alice
        zint_t artifact;      // alice wields it (warrior)
        int ticks;
        std::uint16_t health; // alice's health after
        bool died;
        bool venom;           // the attack left its venom on her
    };
    // Alice starts at 5 health, as the rows that expect no hit show. The 76-tick rows leave room
    // for a second blow after the first; the 200-tick row gives the bug time to cover 8 tiles
    // first.
    const Case cases[] = {
        {"Kobatine bug at once", KOBATINE_BUG, 1.0, OLD_SMASHER, 1, 4, false, false},
        {"bug twice in a second and a half", KOBATINE_BUG, 1.0, OLD_SMASHER, 76, 2, false, false},
        {"scorpion's sting is carried, its venom stays", SCORPION, 1.0, OLD_SMASHER, 1, 5, false, true},
        {"scorpion twice", SCORPION, 1.0, OLD_SMASHER, 76, 4, false, true},
        {"broadsword absorbs its share", KOBATINE_BUG, 1.0, COBATINE_BROADSWORD, 76, 3, false, false},
        {"the bug comes closer first", KOBATINE_BUG, 8.0, OLD_SMASHER, 200, 2, false, false},
        {"beyond its notice", KOBATINE_BUG, 20.0, OLD_SMASHER, 100, 5, false, false},
        {"golden knight kills", GOLDEN_KNIGHT, 3.0, OLD_SMASHER, 1, 5, true, false},
        {"snails never attack", SHALLAND_SNAIL, 1.0, OLD_SMASHER, 100, 5, false, false},
    };
    int index = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Quiet t(++index);
        // Each case arms alice through begin's prepare before she logs in.
        t.begin([&](server::stored_player& p) { p.artifact = c.artifact; });
        if (HasFatalFailure()) return;
        // Opens the ground around the players so a walker can reach alice.
        paint(t.h, OVERWORLD, SPAWN_WORLD_X, SPAWN_WORLD_Y, 24, SHALLAND_FLATGRASS, NO_WALL);
        t.srv().creatures().spawn(c.type, OVERWORLD, ALICE_X + c.distance, ALICE_Y);
        t.a.drain(100);
        t.b.drain(100);
        // The health, effect and message checks all follow these ticks.
        t.h.ticks(c.ticks);
        const server::session_t& alice = t.alice();
        EXPECT_EQ(alice.health, c.health);
        // The server's effect table is checked, as well as what the clients receive.
        EXPECT_EQ(t.srv().hasEffect(alice.slot, SCORPION_VENOM), c.venom);
        const Seen byA = see(t.a), byB = see(t.b);
        // Venom counts as shown only if an effect message names alice's slot, carries the venom
        // and has time left.
        const bool venomSent = std::any_of(byA.effects.begin(), byA.effects.end(), [&](const effect_t& e) {
            return e.entitySL == alice.slot && e.subType == SCORPION_VENOM && e.remainTM > 0;
        });
        EXPECT_EQ(venomSent, c.venom) << "the victim's client shows the venom";
        if (c.died) {
            // On a death, alice must receive the "alice died" line; the health checks are skipped.
            EXPECT_NE(std::find(byA.lines.begin(), byA.lines.end(), "alice died"), byA.lines.end());
            continue;
        }
        // What the clients show: alice's own entity and the one bob sees carry the new health.
        const eint_t slot = t.a.self().slot;
        // Below full health, both clients must have been sent her new health. At full health a
        // state may or may not arrive, and if it does it must show 5.
        if (c.health < 5) {
            ASSERT_EQ(byA.entities.count(slot), 1u);
            EXPECT_EQ(byA.entities.at(slot).health, c.health);
            ASSERT_EQ(byB.entities.count(slot), 1u);
            EXPECT_EQ(byB.entities.at(slot).health, c.health);
        } else if (byA.entities.count(slot) != 0) {
            EXPECT_EQ(byA.entities.at(slot).health, 5);
        }
    }
}

TEST(Creatures, ShootersShootAtPlayers) {
    struct Case {
        const char* what;
        zint_t type;
        double distance;          // tiles east of alice
        zint_t projectile;        // what flies after the first tick, NULL_ENTITY for nothing
        std::uint16_t health;     // alice's health after 20 ticks
        std::uint64_t carried;    // and the decay she carries short of a point
        int effect;               // the shot carries it (the hit inflicts it)
        float effectSeconds;
    };
    const Case cases[] = {
        {"a weaver shoots the weaver bow's arrow", CALCIUM_WEAVER, 10.0, WEAVER_ARROW, 5, 9, NO_EFFECT, 0},
        {"the Voenix shoots Feur's burning arrow", VOENIX, 10.0, LAVA_ARROW, 3, 1, BURNING, 5},
        {"a weaver beyond its notice", CALCIUM_WEAVER, 20.0, NULL_ENTITY, 5, 0, NO_EFFECT, 0},
    };
    int index = 80;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Quiet t(++index);
        t.begin();
        if (HasFatalFailure()) return;
        paint(t.h, OVERWORLD, SPAWN_WORLD_X, SPAWN_WORLD_Y, 24, SHALLAND_FLATGRASS, NO_WALL);
        // Ten tiles east: within the shooters' notice. Twenty tiles east is beyond it.
        const eint_t shooter = t.srv().creatures().spawn(c.type, OVERWORLD, ALICE_X + c.distance, ALICE_Y);
        ASSERT_GE(shooter, 0);
        // One tick is enough for a shooter within notice to fire.
        t.h.ticks(1);
        std::vector<const server::projectile_t*> flying;
        // Every projectile slot is scanned, so exactly one shot must exist in total.
        for (int slot = 0; slot < MAX_ENTITY; ++slot)
            if (const server::projectile_t* p = t.srv().projectiles().at(static_cast<eint_t>(slot)))
                flying.push_back(p);
        if (c.projectile == NULL_ENTITY) {
            EXPECT_TRUE(flying.empty());
        } else {
            ASSERT_EQ(flying.size(), 1u);
            EXPECT_EQ(flying[0]->type, c.projectile);
            EXPECT_EQ(flying[0]->shooter, shooter);
            EXPECT_FALSE(flying[0]->fromPlayer) << "a creature's shot hits players";
            // Alice stands due west of the shooter, so the shot's x direction is −1.
            EXPECT_NEAR(flying[0]->dirX, -1.0f, 1e-3f) << "straight at alice";
            EXPECT_EQ(flying[0]->effect, c.effect);
            EXPECT_FLOAT_EQ(flying[0]->effectSeconds, c.effectSeconds);
        }
        // 19 more ticks make 20 in all, the time the expected health and carried decay refer to.
        t.h.ticks(19);
        EXPECT_EQ(t.alice().health, c.health);
        EXPECT_EQ(t.alice().decayCarried, c.carried);
    }
}

TEST(Creatures, WanderingWallsAndSpeed) {
    struct Case {
        const char* what;
        zint_t type;
        bool walledIn;  // every neighbour tile is a wall
        bool leaves;    // it gets out of its tile within the time
    };
    const Case cases[] = {
        {"a sheep in the open roams", SHEEP, false, true},
        {"a sheep walled in stays", SHEEP, true, false},
        {"a Kobatine bug passes walls", KOBATINE_BUG, true, true},
        {"a wisp floats in place", WISP_COLLECTIBLE, false, false},
    };
    int index = 90;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Quiet t(++index);
        t.begin();
        if (HasFatalFailure()) return;
        // A pen east of the players: its centre tile is open, the ring around it walls.
        // 30 tiles out, beyond a hostile's notice of the players.
        const std::int64_t px = SPAWN_WORLD_X + 30, py = SPAWN_WORLD_Y;
        paint(t.h, OVERWORLD, px, py, 20, SHALLAND_FLATGRASS, NO_WALL);
        if (c.walledIn) {
            paint(t.h, OVERWORLD, px, py, 1, SHALLAND_FLATGRASS, SHALLAND_WALL);
            // Reopens the centre tile, so only the ring of walls remains around it.
            t.h.server().world().setBlock(OVERWORLD, px, py, 1, NO_WALL);
        }
        // Placed at the centre of the pen's open tile.
        const eint_t slot = t.srv().creatures().spawn(c.type, OVERWORLD, px + 0.5, py + 0.5);
        ASSERT_GE(slot, 0);
        // Speed is in tiles per second and one tick is 1/50 s, so the per-tick limit is speed ×
        // 0.02. For example, a speed of 2 allows 0.04 tiles a tick.
        const float speed = entityType[c.type].speed;
        bool left = false;
        double lastX = px + 0.5, lastY = py + 0.5;
        // Sixty seconds of single ticks, checking every step.
        for (int tick = 0; tick < 60 * 50; ++tick) {
            t.h.ticks(1);
            const server::creature_t* creature = t.srv().creatureAt(slot);
            ASSERT_NE(creature, nullptr);
            const double step = std::hypot(creature->worldX - lastX, creature->worldY - lastY);
            ASSERT_LE(step, speed * 0.02 + 1e-9) << "never faster than its type";
            lastX = creature->worldX;
            lastY = creature->worldY;
            // It has left once the floor of either coordinate differs from the pen tile.
            if (std::floor(lastX) != px || std::floor(lastY) != py) left = true;
        }
        EXPECT_EQ(left, c.leaves);
        // A moving creature reaches the viewers with its direction and speed, for their dead reckoning.
        if (c.leaves) {
            const Seen seen = see(t.a);
            bool moving = false;
            // Every message is searched, not just the last per slot. It must carry the type's
            // exact speed and a nonzero direction.
            for (const truncated_entity_pk& e : seen.all)
                if (e.slot == slot && e.speed == speed && (e.dirX != 0 || e.dirY != 0)) moving = true;
            EXPECT_TRUE(moving);
        }
    }
}

TEST(Creatures, DespawnAndOutOfSight) {
    struct Case {
        const char* what;
        zint_t type;
        double east;     // tiles east of alice
        int ticks;
        bool gone;
    };
    // The snail lives 2999 ticks and is gone at 3000. Sheep and wisps outlast two minutes in view.
    // An unseen sheep, 400 tiles east, lasts 2999 ticks and is gone at 3000.
    const Case cases[] = {
        {"a snail lives its minute", SHALLAND_SNAIL, 5, 60 * 50 - 1, false},
        {"and then despawns", SHALLAND_SNAIL, 5, 60 * 50, true},
        {"sheep stay", SHEEP, 5, 120 * 50, false},
        {"a wisp stays", WISP_COLLECTIBLE, 5, 120 * 50, false},
        {"unseen, a sheep waits a minute", SHEEP, 400, 60 * 50 - 1, false},
        {"then it is gone", SHEEP, 400, 60 * 50, true},
    };
    int index = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Quiet t(++index);
        t.begin();
        if (HasFatalFailure()) return;
        // Walls the 3-tile area at SPAWN_WORLD_X + 5 and reopens its centre, so a creature at
        // ALICE_X + 5 (SPAWN_WORLD_X + 5.5) stays penned in sight. The far sheep stands well
        // outside this pen.
        paint(t.h, OVERWORLD, SPAWN_WORLD_X + 5, SPAWN_WORLD_Y, 3, SHALLAND_FLATGRASS, SHALLAND_WALL);
        t.h.server().world().setBlock(OVERWORLD, SPAWN_WORLD_X + 5, SPAWN_WORLD_Y, 1, NO_WALL);
        const eint_t slot = t.srv().creatures().spawn(c.type, OVERWORLD, ALICE_X + c.east, ALICE_Y);
        ASSERT_GE(slot, 0);
        // Its spawn x is kept so an unseen survivor can be checked for standing still.
        const double x = t.srv().creatureAt(slot)->worldX;
        t.a.drain(100);
        t.h.ticks(c.ticks);
        EXPECT_EQ(t.srv().creatureAt(slot) == nullptr, c.gone);
        EXPECT_EQ(t.srv().creatures().poolCount(server::creaturePool(c.type)), c.gone ? 0 : 1);
        // Cases more than 128 tiles east are the unseen ones.
        if (!c.gone && c.east > 128) {
            EXPECT_EQ(t.srv().creatureAt(slot)->worldX, x) << "unseen, it stands";
        }
        const Seen seen = see(t.a);
        // Alice gets a removal notice only for the penned creature she saw vanish, never for the
        // unseen sheep.
        EXPECT_EQ(seen.removed.count(slot), c.gone && c.east < 128 ? 1u : 0u);
    }
}

TEST(Creatures, StraysFollowTheirBoss) {
    Quiet t(110);
    t.begin();
    if (HasFatalFailure()) return;
    paint(t.h, OVERWORLD, SPAWN_WORLD_X, SPAWN_WORLD_Y, 30, SHALLAND_FLATGRASS, NO_WALL);
    // One tick runs first so the windows are known before the boss arrives.
    t.h.ticks(1);
    const eint_t boss = t.srv().creatures().spawn(VOENIX, OVERWORLD, ALICE_X + 20, ALICE_Y + 10);
    ASSERT_GE(boss, 0);
    // Spawn rounds bring strays to a Voenix that someone sees, bound to it.
    t.srv().creatures().setSpawning(true);
    t.h.ticks(3 * 50);
    t.srv().creatures().setSpawning(false);
    std::vector<eint_t> strays;
    for (int slot = 0; slot < MAX_ENTITY; ++slot) {
        const server::creature_t* c = t.srv().creatureAt(static_cast<eint_t>(slot));
        if (c != nullptr && c->type == LAVA_STRAY) {
            strays.push_back(c->slot);
            EXPECT_EQ(c->bossSlot, boss);
        }
    }
    // At least two strays are needed: one is pulled away below.
    ASSERT_GE(strays.size(), 2u);
    // Hold the boss on the meadow and pull one stray away from it: it heads back for the boss.
    server::creature_t* stray = t.srv().creatureAt(strays.front());
    server::creature_t* voenix = t.srv().creatureAt(boss);
    ASSERT_NE(voenix, nullptr);
    // The boss is set 10 tiles east of alice and the stray 10 tiles west of the boss, at alice's
    // own x, so the boss lies due east of the stray.
    voenix->worldX = ALICE_X + 10;
    voenix->worldY = ALICE_Y;
    voenix->headX = voenix->headY = 0;
    voenix->wanderTicks = 100000;
    stray->worldX = voenix->worldX - 10;
    stray->worldY = voenix->worldY;
    t.h.ticks(1);
    const double dx = voenix->worldX - stray->worldX, dy = voenix->worldY - stray->worldY;
    // The dot product of its direction with the vector to the boss must exceed 0.9 of the
    // distance. For a unit direction, that means it heads within about 26 degrees of the boss.
    EXPECT_GT(stray->dirX * dx + stray->dirY * dy, 0.9 * std::hypot(dx, dy)) << "straight for the boss";
    // Without the boss the strays roam on their own.
    ASSERT_TRUE(t.srv().hurtCreature(*voenix, UINT64_MAX / 2, ATTACK_DAMAGE, nullptr, 0, 0));
    // Two ticks pass before the stray is read again.
    t.h.ticks(2);
    stray = t.srv().creatureAt(strays.front());
    ASSERT_NE(stray, nullptr);
    // An unbound stray holds −1 as its boss slot.
    EXPECT_EQ(stray->bossSlot, -1);
}

//-----------------------------------------------------------------------------
// Sheep and wisps
//-----------------------------------------------------------------------------

TEST(Creatures, ShearingAndWool) {
    Quiet t(120);
    t.begin();
    if (HasFatalFailure()) return;
    // One tick runs before the spawn so the sheep joins known windows.
    t.h.ticks(1);
    const eint_t slot = t.srv().creatures().spawn(SHEEP, OVERWORLD, ALICE_X + 2, ALICE_Y);
    server::creature_t* sheep = t.srv().creatureAt(slot);
    ASSERT_NE(sheep, nullptr);
    sheep->wanderTicks = 100000;  // it stands for the shearing
    sheep->headX = sheep->headY = 0;
    {
        // Bob is the onlooker here, so alice's own messages do not hide what viewers get.
        const Seen seen = see(t.b);
        ASSERT_EQ(seen.entities.count(slot), 1u);
        EXPECT_TRUE(seen.entities.at(slot).sheep.isWoolGrown) << "a new sheep is woolly";
    }
    struct Step {
        const char* what;
        float relX;
        bool shears;
        std::uint32_t wool;   // ACQUIRE_WOOL after
        bool woolly;
    };
    // The steps run in order on the same sheep, and each builds on the state the previous one
    // left.
    const Step steps[] = {
        {"aimed beside it: nothing", -2.0f, false, 0, true},
        {"aimed at it: shorn", 2.0f, true, 1, false},
        {"shorn again: nothing more", 2.0f, false, 1, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The use is aimed relative to alice: the sheep stands 2 tiles east, so +2 aims at it and
        // −2 aims at the empty tile west. It is held for two ticks, then released with NO_USAGE.
        t.a.send(writeUsage(usage_t{BLOCK_USAGE, step.relX, 0.0f}));
        t.h.pump();
        t.h.ticks(2);
        t.a.send(writeUsage(usage_t{NO_USAGE, step.relX, 0.0f}));
        t.h.pump();
        t.h.ticks(1);
        EXPECT_EQ(t.alice().criteria[ACQUIRE_WOOL], step.wool);
        EXPECT_EQ(sheep->woolGrown, step.woolly);
        const Seen byA = see(t.a), byB = see(t.b);
        ASSERT_EQ(byA.criteria.count(ACQUIRE_WOOL), step.shears ? 1u : 0u);
        // Bob gets a new sheep state only when it is actually shorn; a miss or a second shearing
        // sends nothing.
        EXPECT_EQ(byB.entities.count(slot), step.shears ? 1u : 0u);
        if (step.shears) {
            EXPECT_EQ(byA.criteria.at(ACQUIRE_WOOL), 1u);
            ASSERT_EQ(byB.entities.count(slot), 1u);
            EXPECT_FALSE(byB.entities.at(slot).sheep.isWoolGrown) << "viewers draw it shorn";
        }
    }
    // The wool grows back after its time, and the viewers see it.
    const int regrow = static_cast<int>(server::WOOL_REGROW_SECONDS * 50);
    t.h.ticks(regrow - 20);
    EXPECT_FALSE(sheep->woolGrown);
    t.h.ticks(40);
    EXPECT_TRUE(sheep->woolGrown);
    const Seen later = see(t.b);
    ASSERT_EQ(later.entities.count(slot), 1u);
    EXPECT_TRUE(later.entities.at(slot).sheep.isWoolGrown);
}

TEST(Creatures, WispsAreCollected) {
    Quiet t(130);
    t.begin();
    if (HasFatalFailure()) return;
    t.h.ticks(1);
    // One wisp half a tile from alice's centre, the other three tiles east and three north.
    const eint_t near = t.srv().creatures().spawn(WISP_COLLECTIBLE, OVERWORLD, ALICE_X + 0.5, ALICE_Y);
    const eint_t far = t.srv().creatures().spawn(WISP_COLLECTIBLE, OVERWORLD, ALICE_X + 3, ALICE_Y + 3);
    t.a.drain(100);
    // One tick collects only the near wisp; the one about 4.2 tiles off stays.
    t.h.ticks(1);
    EXPECT_EQ(t.srv().creatureAt(near), nullptr);
    EXPECT_NE(t.srv().creatureAt(far), nullptr);
    // Exactly one encounter is counted, for the one wisp collected.
    EXPECT_EQ(t.alice().criteria[ENCOUNTER_WISP], 1u);
    const Seen seen = see(t.a);
    EXPECT_EQ(seen.removed.count(near), 1u);
    ASSERT_EQ(seen.criteria.count(ENCOUNTER_WISP), 1u);
    EXPECT_EQ(seen.criteria.at(ENCOUNTER_WISP), 1u);
}

}  // namespace
