// Combat: the geometry as tables, then swords, shots and projectiles played against a server that
// the test pumps and ticks itself (one second is exactly 50 ticks). Loopback addresses 127.0.69.x
// (servers), 127.0.70.x and 127.0.71.x (bots).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bridge/entity_catalogue.h"
#include "combat.h"
#include "game_fixture.h"
#include "rules.h"
#include "world.h"

namespace {

using namespace servertest;
using namespace zven;
namespace server = zven::server;

//-----------------------------------------------------------------------------
// Pure rules
//-----------------------------------------------------------------------------

TEST(Combat, WeaponKinds) {
    buildCatalogueOnce();
    struct Case {
        const char* what;
        int role, artifact, usage;
        server::usage_kind_e kind;
    };
    const Case cases[] = {
        {"shortsword", WARRIOR, BRONZE_SHORTSWORD, PRIMARY_USAGE, server::USE_SLICE},
        {"broadsword", WARRIOR, COBATINE_BROADSWORD, PRIMARY_USAGE, server::USE_SLICE},
        {"longsword", WARRIOR, TUNGSTEN_LONGSWORD, PRIMARY_USAGE, server::USE_SLICE},
        {"red eye sword", WARRIOR, RED_EYE_SWORD, PRIMARY_USAGE, server::USE_SLICE},
        {"tourmaline shortsword", WARRIOR, TOURMALINE_SHORTSWORD, PRIMARY_USAGE, server::USE_SLICE},
        {"a sword's secondary", WARRIOR, DIAMOND_SHORTSWORD, SECONDARY_USAGE, server::USE_NOTHING},
        {"smasher carries slice data but mines", WARRIOR, OLD_SMASHER, PRIMARY_USAGE, server::USE_MINE},
        {"lava hammer mines", WARRIOR, LAVA_HAMMER, PRIMARY_USAGE, server::USE_MINE},
        {"pickaxe mines", BUILDER, COBALT_PICKAXE, PRIMARY_USAGE, server::USE_MINE},
        {"hoe mines", GARDENER, COBALT_HOE, PRIMARY_USAGE, server::USE_MINE},
        {"aluminium star", WARRIOR, ALUMINIUM_STAR_ARTIFACT, PRIMARY_USAGE, server::USE_SHOOT},
        {"kobatine star", WARRIOR, KOBATINE_STAR_ARTIFACT, PRIMARY_USAGE, server::USE_SHOOT},
        {"weaver bow", WARRIOR, WEAVER_BOW, PRIMARY_USAGE, server::USE_SHOOT},
        {"feur", WARRIOR, FEUR, PRIMARY_USAGE, server::USE_SHOOT},
        {"the wizard's flame", WIZARD, KOBATINE_FLAME_ARTIFACT, PRIMARY_USAGE, server::USE_SHOOT},
        {"a star's secondary", WARRIOR, NICKEL_STAR_ARTIFACT, SECONDARY_USAGE, server::USE_NOTHING},
        {"steptrap places", WARRIOR, CACTUS_STEPTRAP_ARTIFACT, PRIMARY_USAGE, server::USE_PLACE},
        {"interaction key with a bow", WARRIOR, WEAVER_BOW, BLOCK_USAGE, server::USE_INTERACT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(server::usageKind(c.role, c.artifact, c.usage), c.kind);
    }
    struct ArrowCase {
        const char* what;
        int role, artifact;
        std::uint8_t arrows;
        bool pays;
    };
    const ArrowCase arrows[] = {
        {"bow with arrows", WARRIOR, WEAVER_BOW, 1, true},
        {"bow without", WARRIOR, FEUR, 0, false},
        {"star never takes arrows", WARRIOR, ALUMINIUM_STAR_ARTIFACT, 50, false},
        {"outside the table", WARRIOR, MAX_ROLE_ARTIFACT, 50, false},
        {"negative role", -1, 0, 50, false},
    };
    for (const ArrowCase& c : arrows) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(server::paysWithArrow(c.role, c.artifact, c.arrows), c.pays);
    }
}

TEST(Combat, AimAndKnockback) {
    struct AimCase {
        const char* what;
        float relX, relY, dirX, dirY;
    };
    const AimCase aims[] = {
        {"three, four, five", 3, 4, 0.6f, 0.8f},
        {"west", -2, 0, -1, 0},
        {"south", 0, -5, 0, -1},
        {"no length aims east", 0, 0, 1, 0},
        {"not a number aims east", NAN, 1, 1, 0},
        {"infinite aims east", INFINITY, 0, 1, 0},
    };
    for (const AimCase& c : aims) {
        SCOPED_TRACE(c.what);
        float x = 7, y = 7;
        server::aimDirection(c.relX, c.relY, x, y);
        EXPECT_NEAR(x, c.dirX, 1e-6);
        EXPECT_NEAR(y, c.dirY, 1e-6);
    }
    struct PushCase {
        const char* what;
        double dx, dy;
        float fallbackX, fallbackY, tiles, pushX, pushY;
    };
    const PushCase pushes[] = {
        {"away from the blow", 3, 4, 1, 0, 0.5f, 0.3f, 0.4f},
        {"west of it", -2, 0, 1, 0, 0.5f, -0.5f, 0},
        {"on the same point: along the blow", 0, 0, 0, -1, 0.5f, 0, -0.5f},
        {"longer push", 0, 2, 1, 0, 2.0f, 0, 2.0f},
    };
    for (const PushCase& c : pushes) {
        SCOPED_TRACE(c.what);
        float x = 7, y = 7;
        server::knockback(c.dx, c.dy, c.fallbackX, c.fallbackY, c.tiles, x, y);
        EXPECT_NEAR(x, c.pushX, 1e-6);
        EXPECT_NEAR(y, c.pushY, 1e-6);
    }
}

TEST(Combat, SliceIsTheHalfDiscInFront) {
    struct Case {
        const char* what;
        double dx, dy;
        float hitBox, aimX, aimY, reach;
        bool cut;
    };
    const Case cases[] = {
        {"ahead, box edge within reach", 2.3, 0, 0.75f, 1, 0, 2, true},
        {"ahead, box edge beyond reach", 2.4, 0, 0.75f, 1, 0, 2, false},
        {"a large box reaches further", 2.9, 0, 2.0f, 1, 0, 2, true},
        {"straight beside", 0, 1.5, 0.75f, 1, 0, 2, true},
        {"beside, half a box behind", -0.375, 1.5, 0.75f, 1, 0, 2, true},
        {"beside, more than half a box behind", -0.5, 1.5, 0.75f, 1, 0, 2, false},
        {"behind", -1, 0, 0.75f, 1, 0, 2, false},
        {"on the wielder", 0, 0, 0.75f, 1, 0, 2, true},
        {"diagonal aim, ahead", 1.2, 1.6, 0.75f, 0.6f, 0.8f, 2, true},
        {"diagonal aim, at its side", 1.6, -1.2, 0.75f, 0.6f, 0.8f, 2, true},
        {"diagonal aim, behind", -1.2, -1.6, 0.75f, 0.6f, 0.8f, 2, false},
        {"longer reach of the red eye sword", 3.2, 0, 0.75f, 1, 0, 3, true},
        {"no reach cuts nothing", 0, 0, 0.75f, 1, 0, 0, false},
        {"a position that is not a number", NAN, 0, 0.75f, 1, 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(server::inSlice(c.dx, c.dy, c.hitBox, c.aimX, c.aimY, c.reach), c.cut);
    }
}

TEST(Combat, SweptHitBox) {
    struct Case {
        const char* what;
        double x0, y0, mx, my, cx, cy, half;
        std::optional<double> t;
    };
    const Case cases[] = {
        {"meets the box's near side", 0, 0, 1, 0, 0.5, 0, 0.2, 0.3},
        {"box beyond the move", 0, 0, 1, 0, 2, 0, 0.2, std::nullopt},
        {"passes beside it", 0, 0, 1, 0, 0.5, 0.3, 0.2, std::nullopt},
        {"grazes its edge", 0, 0, 1, 0, 0.5, 0.2, 0.2, 0.3},
        {"starts inside", 0.45, 0, 1, 0, 0.5, 0, 0.2, 0.0},
        {"touches at the very end", 0, 0, 1, 0, 1.2, 0, 0.2, 1.0},
        {"diagonal", 0, 0, 1, 1, 0.5, 0.5, 0.1, 0.4},
        {"westwards", 0, 0, -1, 0, -0.5, 0, 0.1, 0.4},
        {"standing still, far", 0, 0, 0, 0, 3, 3, 0.5, std::nullopt},
        {"standing still, inside", 3, 3, 0, 0, 3, 3, 0.5, 0.0},
        {"box behind the start", 0, 0, 1, 0, -1, 0, 0.2, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto t = server::sweepHit(c.x0, c.y0, c.mx, c.my, c.cx, c.cy, c.half);
        ASSERT_EQ(t.has_value(), c.t.has_value());
        if (t) {
            EXPECT_NEAR(*t, *c.t, 1e-9);
        }
    }
}

TEST(Combat, TilesOnTheWay) {
    struct Tile {
        std::int64_t x, y;
        bool operator<(const Tile& o) const { return x != o.x ? x < o.x : y < o.y; }
    };
    struct Case {
        const char* what;
        double x0, y0, mx, my;
        std::vector<Tile> walls;
        std::optional<double> t;
    };
    const Case cases[] = {
        {"wall two tiles on", 0.5, 0.5, 2, 0, {{2, 0}}, 0.75},
        {"next tile", 0.5, 0.5, 2, 0, {{1, 0}, {2, 0}}, 0.25},
        {"the start tile never stops", 0.5, 0.5, 2, 0, {{0, 0}}, std::nullopt},
        {"open way", 0.5, 0.5, 2, 0, {}, std::nullopt},
        {"short of the wall", 0.5, 0.5, 0.4, 0, {{1, 0}}, std::nullopt},
        {"diagonal", 0.5, 0.5, 1, 1, {{1, 1}}, 0.5},
        {"westwards into negative tiles", 0.5, 0.5, -1, 0, {{-1, 0}}, 0.5},
        {"southwards", -0.5, -0.5, 0, -1, {{-1, -2}}, 0.5},
        {"cuts the corner through the east tile", 0.9, 0.5, 0.2, 0.6, {{1, 0}}, 0.5},
        {"never touches the north tile on that way", 0.9, 0.5, 0.2, 0.6, {{0, 1}}, std::nullopt},
        {"not a number", NAN, 0.5, 1, 0, {{1, 0}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::set<Tile> walls(c.walls.begin(), c.walls.end());
        int asked = 0;
        const auto t = server::firstBlockingTile(c.x0, c.y0, c.mx, c.my, [&](std::int64_t x, std::int64_t y) {
            ++asked;
            return walls.count(Tile{x, y}) != 0;
        });
        ASSERT_EQ(t.has_value(), c.t.has_value());
        if (t) {
            EXPECT_NEAR(*t, *c.t, 1e-9);
        }
        EXPECT_LE(asked, 4) << "only the tiles the segment crosses";
    }
}

//-----------------------------------------------------------------------------
// Played
//-----------------------------------------------------------------------------

// What a bot learnt about one entity slot, and the shoot events it got.
struct Seen {
    int updates = 0, removals = 0, shootEvents = 0;
    std::optional<truncated_entity_pk> last;
};

Seen watch(BotClient& bot, eint_t slot) {
    Seen seen;
    for (const incoming_t& in : bot.drain(60)) {
        if (in.kind != IN_MESSAGE) continue;
        const server_message_t& m = in.message;
        if (m.type == SM_ENTITY && m.entity.slot == slot) {
            ++seen.updates;
            seen.last = m.entity;
        }
        if (m.type == SM_REMOVE_ENTITY && m.removeSL == slot) ++seen.removals;
        if (m.type == SM_EVENT && m.event.subType == SHOOT_FLAME_EVENT) ++seen.shootEvents;
    }
    return seen;
}

// The first entity update of a projectile type a bot got, and its slot.
std::optional<truncated_entity_pk> firstOfType(BotClient& bot, zint_t type) {
    std::optional<truncated_entity_pk> found;
    for (const incoming_t& in : bot.drain(60))
        if (in.kind == IN_MESSAGE && in.message.type == SM_ENTITY && in.message.entity.subType == type && !found)
            found = in.message.entity;
    return found;
}

// The two-player table with creatures spawning off, so only those a case puts there live.
struct Arena : Table {
    explicit Arena(int index) : Table(69, index) {}
    void begin(const std::function<void(server::stored_player&)>& prepare = [](server::stored_player&) {}) {
        start([&](server::stored_player& p) {
            h.server().creatures().setSpawning(false);
            prepare(p);
        });
    }
    Server& srv() { return h.server(); }
};

// Clears a strip of tiles (walkable grass, no wall) along a row or a column of world tiles.
void clearRow(Harness& h, std::int64_t y, std::int64_t fromX, std::int64_t toX) {
    for (std::int64_t x = fromX; x <= toX; ++x) {
        h.server().world().setBlock(OVERWORLD, x, y, 0, SHALLAND_FLATGRASS);
        h.server().world().setBlock(OVERWORLD, x, y, 1, NO_WALL);
    }
}
void clearColumn(Harness& h, std::int64_t x, std::int64_t fromY, std::int64_t toY) {
    for (std::int64_t y = fromY; y <= toY; ++y) {
        h.server().world().setBlock(OVERWORLD, x, y, 0, SHALLAND_FLATGRASS);
        h.server().world().setBlock(OVERWORLD, x, y, 1, NO_WALL);
    }
}

// Ticks until the projectile in `slot` has ended, at most `limit` ticks; the ticks it took.
int ticksUntilEnded(Harness& h, eint_t slot, int limit) {
    for (int i = 1; i <= limit; ++i) {
        h.ticks(1);
        if (h.server().projectiles().at(slot) == nullptr) return i;
    }
    return limit + 1;
}

// The world tile column and row of the spawn tile's centre, where alice stands.
constexpr double ALICE_X = SPAWN_WORLD_X + 0.5, ALICE_Y = SPAWN_WORLD_Y + 0.5;
// Bob stands four tiles south of her (game_fixture.h).
constexpr double BOB_Y = ALICE_Y - 4;

// The distance a projectile of `type` flies before its hit box meets a player's, from `gap`
// (centre to centre), in whole ticks: the tick in which it hits.
int hitTick(zint_t type, double gap) {
    const double contact = gap - (entityType[type].hitBox + entityType[PLAYER].hitBox) / 2.0;
    return static_cast<int>(std::ceil(contact / (entityType[type].speed / 50.0)));
}

TEST(CombatGame, CreatureShotsHitPlayersInLine) {
    // A flame shot southwards from three tiles north of alice: she stands first in line, bob four
    // tiles behind her.
    struct Case {
        const char* what;
        int pierce;
        bool wall;  // a wall half a tile south of the shooting point
        int effect;
        float seconds;
        std::uint16_t aliceHealth, bobHealth;
        int endTick;  // the tick in which the flame ends
    };
    buildCatalogueOnce();  // the expected ticks read the entity types before any server exists
    const double startY = ALICE_Y + 3;
    const int first = hitTick(FLAME, startY - ALICE_Y), second = hitTick(FLAME, startY - BOB_Y);
    const int lifetime = static_cast<int>(std::lround(entityType[FLAME].despawnTM * 50));
    const Case cases[] = {
        {"pierce 1: the first in line only", 1, false, NO_EFFECT, 0, 3, 5, first},
        {"pierce 2: through her to him", 2, false, NO_EFFECT, 0, 3, 3, second},
        {"pierce 3: both, then it flies on and dissipates", 3, false, NO_EFFECT, 0, 3, 3, lifetime},
        {"a wall in the path stops it", 3, true, NO_EFFECT, 0, 5, 5, 2},
        {"its effect burns the one it hits", 1, false, BURNING, 5, 3, 5, first},
        {"an effect of no seconds is none", 1, false, BURNING, 0, 3, 5, first},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arena t(++index);
        t.begin();
        clearColumn(t.h, SPAWN_WORLD_X, SPAWN_WORLD_Y - 40, SPAWN_WORLD_Y + 6);
        if (c.wall) t.h.server().world().setBlock(OVERWORLD, SPAWN_WORLD_X, SPAWN_WORLD_Y + 2, 1, LIMESTONE_WALL);
        t.a.drain(50);
        t.b.drain(50);

        const eint_t slot = t.h.server().launchProjectile(FLAME, OVERWORLD, ALICE_X, startY, 0, -1, 20, c.pierce,
                                                          c.effect, c.seconds, -1, false);
        ASSERT_GE(slot, 0);
        ASSERT_NE(slot, t.alice().slot);
        EXPECT_EQ(ticksUntilEnded(t.h, slot, 200), c.endTick);
        EXPECT_EQ(t.h.server().findSession("alice")->health, c.aliceHealth);
        EXPECT_EQ(t.h.server().findSession("bob")->health, c.bobHealth);
        EXPECT_EQ(t.h.server().projectiles().count(), 0u);
        // The effect lands on those hit (it acts only after a second, so the health is the blow's).
        const bool burns = c.effect != NO_EFFECT && c.seconds > 0;
        EXPECT_EQ(t.srv().hasEffect(t.alice().slot, BURNING), burns && c.aliceHealth < 5);
        EXPECT_EQ(t.srv().hasEffect(t.h.server().findSession("bob")->slot, BURNING), burns && c.bobHealth < 5);

        // Both see it fly (4: its type, direction and speed), hear it shot (22) and see it end (3).
        for (BotClient* bot : {&t.a, &t.b}) {
            const Seen seen = watch(*bot, slot);
            ASSERT_TRUE(seen.last.has_value());
            EXPECT_EQ(seen.updates, 1) << "the client follows it by its direction and speed";
            EXPECT_EQ(seen.last->subType, FLAME);
            EXPECT_FLOAT_EQ(seen.last->dirX, 0);
            EXPECT_FLOAT_EQ(seen.last->dirY, -1);
            EXPECT_FLOAT_EQ(seen.last->speed, entityType[FLAME].speed);
            EXPECT_NEAR(seen.last->posY + 128.0 * seen.last->fldY, startY, 1e-3);
            EXPECT_EQ(seen.removals, 1);
            EXPECT_EQ(seen.shootEvents, 1);
        }
        // Its slot is free again for the next entity.
        EXPECT_EQ(t.h.server().launchProjectile(FLAME, OVERWORLD, ALICE_X, startY, 0, -1, 0, 1, NO_EFFECT, 0, -1,
                                                false),
                  slot);
    }
}

TEST(CombatGame, ProjectileEntersAndLeavesWindows) {
    // Bob stands two fields east of alice: his window (fields 0 to 2) does not hold the field the
    // shot starts in (-1), alice's (−2 to 0) does not hold field 1. A flame flies east from the
    // east edge of field −1 through field 0 into field 1, where it dissipates.
    Arena t(20);
    t.begin();
    clearRow(t.h, SPAWN_WORLD_Y, -4, 40);
    server::stored_player far = playerAtSpawn("carol");
    far.fldX = 1;
    ASSERT_TRUE(t.h.server().store().writePlayer(far));
    registerKey(t.h.identities(), "carol.zid", keyOf(3));
    BotClient c(Table::address(71, 120));
    t.h.aim(c);
    ASSERT_EQ(t.h.login(c, "carol", keyOf(3)), zven::bot::LOGIN_OK);
    c.drain(50);
    t.a.drain(50);

    const double startX = -1.5;  // tile 126 of field −1
    const eint_t slot =
        t.h.server().launchProjectile(FLAME, OVERWORLD, startX, ALICE_Y, 1, 0, 0, 1, NO_EFFECT, 0, -1, false);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(watch(c, slot).updates, 0) << "not in carol's window yet";
    // It crosses into field 0 after 1.5 tiles.
    const int enters = static_cast<int>(std::ceil(1.5 / (entityType[FLAME].speed / 50.0)));
    t.h.ticks(enters - 1);
    EXPECT_EQ(watch(c, slot).updates, 0);
    t.h.ticks(1);
    const Seen arrived = watch(c, slot);
    ASSERT_EQ(arrived.updates, 1) << "carol learns of it as it enters her window";
    EXPECT_EQ(arrived.last->fldX, 0);
    EXPECT_FLOAT_EQ(arrived.last->dirX, 1);
    const Seen stays = watch(t.a, slot);
    EXPECT_EQ(stays.updates, 1) << "alice got it at the shot only; field 0 stays in her window";
    EXPECT_EQ(stays.removals, 0);
    // Dave joins a field east and south of it while it flies: his window holds it, so he gets it
    // at once.
    server::stored_player late = playerAtSpawn("dave");
    late.fldX = 1;
    late.fldY = -2;
    ASSERT_TRUE(t.h.server().store().writePlayer(late));
    registerKey(t.h.identities(), "dave.zid", keyOf(4));
    BotClient d(Table::address(71, 121));
    t.h.aim(d);
    ASSERT_EQ(t.h.login(d, "dave", keyOf(4)), zven::bot::LOGIN_OK);
    const Seen joined = watch(d, slot);
    ASSERT_EQ(joined.updates, 1);
    EXPECT_EQ(joined.last->fldX, 0);
    EXPECT_NEAR(joined.last->posX, t.h.server().projectiles().at(slot)->worldX, 1e-3);
    // Field 1 starts 129.5 tiles from the start: after 2 s at 16 tiles a second it is at 30.5,
    // still in field 0, and dissipates there, seen by both.
    const int lifetime = static_cast<int>(std::lround(entityType[FLAME].despawnTM * 50));
    EXPECT_EQ(ticksUntilEnded(t.h, slot, 200), lifetime - enters);
    EXPECT_EQ(watch(c, slot).removals, 1);
    EXPECT_EQ(watch(t.a, slot).removals, 1);
    EXPECT_EQ(watch(d, slot).removals, 1);
}

TEST(CombatGame, PoolLimitAndBadLaunches) {
    Arena t(21);
    t.begin();
    Server& server = t.h.server();
    const int limit = entityType[FLAME].pool->limit;
    std::set<eint_t> slots;
    // In the cavern, where nobody's window is, so nothing floods the bots.
    for (int i = 0; i < limit; ++i) {
        const eint_t slot = server.launchProjectile(i % 2 ? FLAME : WEAVER_ARROW, CAVERN, 0.5, 0.5 + i % 7, 1, 0, 0,
                                                    1, NO_EFFECT, 0, -1, true);
        ASSERT_GE(slot, 0) << i;
        slots.insert(slot);
    }
    EXPECT_EQ(slots.size(), static_cast<std::size_t>(limit)) << "each its own slot";
    EXPECT_EQ(server.projectiles().count(), static_cast<std::size_t>(limit));
    EXPECT_EQ(server.launchProjectile(KOBATINE_STAR, CAVERN, 0.5, 0.5, 1, 0, 0, 1, NO_EFFECT, 0, -1, true), -1)
        << "the pool is full";
    // After their lifetime every one of them has ended, by a wall or by dissipation.
    t.h.ticks(static_cast<int>(std::lround(entityType[FLAME].despawnTM * 50)));
    EXPECT_EQ(server.projectiles().count(), 0u);
    EXPECT_GE(server.launchProjectile(KOBATINE_STAR, CAVERN, 0.5, 0.5, 1, 0, 0, 1, NO_EFFECT, 0, -1, true), 0);
    // With the pools raised beyond the slot table (as a load run may), the slots are the bound:
    // every one but the two players' is taken, then launches fail.
    server.setPoolFactor(100);
    int launched = 0;
    while (launched < MAX_ENTITY &&
           server.launchProjectile(FLAME, CAVERN, 0.5, 0.5, 1, 0, 0, 1, NO_EFFECT, 0, -1, true) >= 0)
        ++launched;
    EXPECT_EQ(server.projectiles().count(), static_cast<std::size_t>(MAX_ENTITY - 2));

    struct Bad {
        const char* what;
        zint_t type;
        std::uint8_t zone;
        double x;
    };
    const Bad bad[] = {
        {"a creature is no projectile", SHALLAND_SNAIL, OVERWORLD, 0.5},
        {"a collectible is none either", ARROW_COLLECTIBLE, OVERWORLD, 0.5},
        {"a type outside the table", MAX_ENTITY_TYPE, OVERWORLD, 0.5},
        {"no such zone", FLAME, 2, 0.5},
        {"a position that is not a number", FLAME, OVERWORLD, NAN},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(server.launchProjectile(c.type, c.zone, c.x, 0.5, 1, 0, 0, 1, NO_EFFECT, 0, -1, true), -1);
    }
}

TEST(CombatGame, PlayersShoot) {
    // Alice holds her shooter's primary for a tap, aimed at (relX, relY); bob stands four tiles
    // south of her, where a shot passes through him: players never hurt players.
    struct Case {
        const char* what;
        std::uint8_t role;
        zint_t artifact;
        std::uint64_t zEnergy;
        std::uint8_t arrows;
        float relX, relY;
        zint_t projectile;  // NULL_ENTITY: no shot
        float dirX, dirY;
        std::uint64_t zEnergyAfter;
        std::uint8_t arrowsAfter;
    };
    const Case cases[] = {
        {"star at bob", WARRIOR, ALUMINIUM_STAR_ARTIFACT, 5, 0, 0, -3, ALUMINIUM_STAR, 0, -1, 4, 0},
        {"star without zEnergy", WARRIOR, ALUMINIUM_STAR_ARTIFACT, 0, 0, 0, -3, NULL_ENTITY, 0, 0, 0, 0},
        {"bow pays with an arrow", WARRIOR, WEAVER_BOW, 0, 2, 3, 4, WEAVER_ARROW, 0.6f, 0.8f, 0, 1},
        {"bow without arrows pays zEnergy", WARRIOR, WEAVER_BOW, 5, 0, -40, 0, WEAVER_ARROW, -1, 0, 2, 0},
        {"bow with neither", WARRIOR, WEAVER_BOW, 2, 0, 0, -3, NULL_ENTITY, 0, 0, 2, 0},
        {"no aim shoots east", WIZARD, KOBATINE_FLAME_ARTIFACT, 1, 0, 0, 0, KOBATINE_FLAME, 1, 0, 0, 0},
    };
    int index = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arena t(++index);
        t.begin([&](server::stored_player& p) {
            p.role = c.role;
            p.artifact = c.artifact;
            p.zEnergy = c.zEnergy;
            p.status.priv.arrows = c.arrows;
        });
        const usage_st& usage = artifact[c.role][c.artifact].primary;
        const int useTicks = static_cast<int>(std::ceil(usage.useTM * 50 - 1e-3));
        t.a.send(writeUsage(usage_t{PRIMARY_USAGE, c.relX, c.relY}));
        t.h.pump();
        t.a.send(writeUsage(usage_t{NO_USAGE, c.relX, c.relY}));
        t.h.pump();
        t.h.ticks(useTicks - 1);
        EXPECT_EQ(t.h.server().projectiles().count(), 0u) << "not before the use ends";
        t.h.ticks(1);
        EXPECT_EQ(t.h.server().projectiles().count(), c.projectile == NULL_ENTITY ? 0u : 1u);
        const auto shot = firstOfType(t.b, c.projectile);
        if (c.projectile != NULL_ENTITY) {
            ASSERT_TRUE(shot.has_value()) << "bob sees the shot";
            EXPECT_NEAR(shot->dirX, c.dirX, 1e-6);
            EXPECT_NEAR(shot->dirY, c.dirY, 1e-6);
            EXPECT_FLOAT_EQ(shot->speed, entityType[c.projectile].speed);
            const server::projectile_t* p = t.h.server().projectiles().at(shot->slot);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->shooter, t.alice().slot);
            EXPECT_TRUE(p->fromPlayer);
            EXPECT_EQ(p->decay, usage.sub.shoot.decay);
        }
        const auto& alice = t.alice();
        EXPECT_EQ(alice.zEnergy, c.zEnergyAfter);
        EXPECT_EQ(alice.status.priv.arrows, c.arrowsAfter);
        // One tap, one shot: it flies out its life and nothing follows.
        t.h.ticks(150);
        EXPECT_EQ(t.h.server().projectiles().count(), 0u);
        EXPECT_EQ(t.h.server().findSession("bob")->health, 5);
    }
}

}  // namespace

namespace {

// Alice (at the spawn tile's centre, zEnergy 0) and the creatures a case puts east of her.
struct Placed {
    zint_t type;
    double dx;
};

TEST(CombatGame, SwordsCutCreatures) {
    // Alice swings her sword `swings` times (a tap each, aimed at (relX, relY)) at one creature
    // `dx` tiles east of her; bob, four tiles south, watches.
    struct Case {
        const char* what;
        zint_t sword;
        zint_t type;
        double dx;
        float relX, relY;
        int swings;
        int health;  // -1: killed
        int criterionSL;
        std::uint32_t criterion;
        std::uint64_t zEnergy;
        double pushed;  // tiles it was pushed east
        int effect;     // present afterwards, NO_EFFECT for none
    };
    const Case cases[] = {
        {"diamond shortsword: two swings kill a snail", DIAMOND_SHORTSWORD, SHALLAND_SNAIL, 1, 3, 0, 2, -1, -1, 0,
         50, 0, NO_EFFECT},
        {"bronze shortsword: a point off and a push away", BRONZE_SHORTSWORD, SHALLAND_SNAIL, 1, 3, 0, 1, 4, -1, 0, 0,
         0.5, NO_EFFECT},
        {"behind the wielder: untouched", BRONZE_SHORTSWORD, SHALLAND_SNAIL, -1.5, 3, 0, 1, 5, -1, 0, 0, 0,
         NO_EFFECT},
        {"beside the aim: cut", BRONZE_SHORTSWORD, SHALLAND_SNAIL, 1, 0, 3, 1, 4, -1, 0, 0, 0.5, NO_EFFECT},
        {"out of reach: untouched", BRONZE_SHORTSWORD, SHALLAND_SNAIL, 3, 3, 0, 1, 5, -1, 0, 0, 0, NO_EFFECT},
        {"the red eye sword reaches a tile further", RED_EYE_SWORD, SHALLAND_SNAIL, 3, 3, 0, 1, 4, -1, 0, 0, 0.5,
         NO_EFFECT},
        {"a sheep's kill counts and pays", DIAMOND_SHORTSWORD, SHEEP, 1, 3, 0, 2, -1, KILL_SHEEP, 1, 10, 0,
         NO_EFFECT},
        {"the tourmaline shortsword shatters", TOURMALINE_SHORTSWORD, SHALLAND_SNAIL, 1, 3, 0, 1, 3, -1, 0, 0, 0.5,
         SHATTERED},
    };
    int index = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arena t(++index);
        t.begin([&](server::stored_player& p) {
            p.role = WARRIOR;
            p.artifact = c.sword;
        });
        const eint_t slot = t.srv().creatures().spawn(c.type, OVERWORLD, ALICE_X + c.dx, ALICE_Y);
        ASSERT_GE(slot, 0);
        t.a.drain(50);
        t.b.drain(50);
        const usage_st& usage = artifact[WARRIOR][c.sword].primary;
        const int useTicks = static_cast<int>(std::ceil(usage.useTM * 50 - 1e-3));
        for (int i = 0; i < c.swings; ++i) {
            t.a.send(writeUsage(usage_t{PRIMARY_USAGE, c.relX, c.relY}));
            t.h.pump();
            t.a.send(writeUsage(usage_t{NO_USAGE, c.relX, c.relY}));
            t.h.pump();
            t.h.ticks(useTicks);
        }
        const server::creature_t* creature = t.srv().creatureAt(slot);
        const Seen seen = watch(t.b, slot);
        if (c.health < 0) {
            EXPECT_EQ(creature, nullptr) << "removed";
            EXPECT_EQ(seen.removals, 1) << "bob sees it go";
        } else {
            ASSERT_NE(creature, nullptr);
            EXPECT_EQ(creature->health, c.health);
            // Snails wander at a quarter tile a second: well short of a push.
            EXPECT_NEAR(creature->worldX - ALICE_X, c.dx + c.pushed, 0.2);
            EXPECT_EQ(seen.removals, 0);
            if (c.health < entityType[c.type].maxHealth) {
                ASSERT_TRUE(seen.last.has_value()) << "bob sees the blow";
                EXPECT_EQ(seen.last->health, c.health);
            }
            if (c.effect != NO_EFFECT) {
                EXPECT_TRUE(t.srv().hasEffect(slot, c.effect));
            }
        }
        const server::session_t& alice = t.alice();
        EXPECT_EQ(alice.zEnergy, c.zEnergy);
        if (c.criterionSL >= 0) {
            EXPECT_EQ(alice.criteria[static_cast<std::size_t>(c.criterionSL)], c.criterion);
        }
    }
}

TEST(CombatGame, PlayerShotsHitCreatures) {
    // A shot of alice's flies east along her row towards the creatures placed there.
    struct Case {
        const char* what;
        zint_t projectile;
        std::uint64_t decay;
        int pierce;
        int effect;
        float seconds;
        bool wall;  // a wall a tile and a half east of her
        std::vector<Placed> placed;
        std::vector<int> health;  // -1 killed, -2 not damageable and left be
        std::uint64_t zEnergy;
        std::uint32_t sheepKills;
    };
    const Case cases[] = {
        {"pierce 1 stops at the first of two", WEAVER_ARROW, 20, 1, NO_EFFECT, 0, false,
         {{SHALLAND_SNAIL, 3}, {SHALLAND_SNAIL, 6}}, {3, 5}, 0, 0},
        {"pierce 5 goes through both", KOBATINE_STAR, 20, 5, NO_EFFECT, 0, false,
         {{SHALLAND_SNAIL, 3}, {SHALLAND_SNAIL, 6}}, {3, 3}, 0, 0},
        {"a kill pays the shooter", WEAVER_ARROW, 60, 1, NO_EFFECT, 0, false, {{SHEEP, 3}, {SHALLAND_SNAIL, 6}},
         {-1, 5}, 10, 1},
        {"a collectible is no target", WEAVER_ARROW, 20, 1, NO_EFFECT, 0, false,
         {{WISP_COLLECTIBLE, 3}, {SHALLAND_SNAIL, 6}}, {-2, 3}, 0, 0},
        {"a burning arrow sets it on fire", LAVA_ARROW, 21, 1, BURNING, 5, false, {{SHALLAND_SNAIL, 3}}, {3}, 0, 0},
        {"a wall shields them", WEAVER_ARROW, 20, 5, NO_EFFECT, 0, true, {{SHALLAND_SNAIL, 3}, {SHALLAND_SNAIL, 6}},
         {5, 5}, 0, 0},
    };
    int index = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arena t(++index);
        t.begin();
        clearRow(t.h, SPAWN_WORLD_Y, SPAWN_WORLD_X, SPAWN_WORLD_X + 60);
        if (c.wall) t.srv().world().setBlock(OVERWORLD, SPAWN_WORLD_X + 2, SPAWN_WORLD_Y, 1, LIMESTONE_WALL);
        std::vector<eint_t> slots;
        for (const Placed& p : c.placed) {
            slots.push_back(t.srv().creatures().spawn(p.type, OVERWORLD, ALICE_X + p.dx, ALICE_Y));
            ASSERT_GE(slots.back(), 0);
        }
        const eint_t shot = t.srv().launchProjectile(c.projectile, OVERWORLD, ALICE_X, ALICE_Y, 1, 0, c.decay,
                                                     c.pierce, c.effect, c.seconds, t.alice().slot, true);
        ASSERT_GE(shot, 0);
        t.h.ticks(20);  // 8 tiles at the slowest (24 tiles a second)
        for (std::size_t i = 0; i < slots.size(); ++i) {
            SCOPED_TRACE(i);
            const server::creature_t* creature = t.srv().creatureAt(slots[i]);
            if (c.health[i] == -1) {
                EXPECT_EQ(creature, nullptr);
                continue;
            }
            ASSERT_NE(creature, nullptr);
            const bool hit = c.health[i] >= 0 && c.health[i] < entityType[c.placed[i].type].maxHealth;
            if (c.health[i] >= 0) {
                EXPECT_EQ(creature->health, c.health[i]);
            }
            // A hit pushes it along the flight.
            EXPECT_NEAR(creature->worldX - ALICE_X, c.placed[i].dx + (hit ? server::KNOCKBACK_TILES : 0), 0.2);
            EXPECT_EQ(t.srv().hasEffect(slots[i], BURNING), hit && c.effect == BURNING);
        }
        EXPECT_EQ(t.alice().zEnergy, c.zEnergy);
        EXPECT_EQ(t.alice().criteria[KILL_SHEEP], c.sheepKills);
    }
}

}  // namespace
