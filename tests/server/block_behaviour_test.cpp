// Block behaviour: step traps, lootboxes and their key, wires carrying a battery's power. The pure
// rules as tables, then played through bots against a server the test pumps and ticks itself.
// Loopback addresses 127.0.72.100+ (servers) and 127.0.73.x / 127.0.74.x (bots).
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "block_behaviour.h"
#include "bridge/block_catalogue.h"
#include "game_fixture.h"
#include "net/wire_writer.h"
#include "rules.h"

namespace {

using namespace servertest;
using namespace zven;
using zven::server::SPAWN_WORLD_X;
using zven::server::SPAWN_WORLD_Y;
using zven::server::tile_xy;

// The first argument of every Table in this file. Each case passes its own second argument (101 to
// 105, 121 to 124, 130, 141 to 144, 151 to 152), so no two tables share one.
constexpr int BASE = 72;

// A few walls on an otherwise empty plane, for the pure power rules.
struct Plane {
    // Keyed by (x, y) tile. Any tile not in the map reads as NO_WALL, so a case only lists the
    // tiles it cares about.
    std::map<std::pair<std::int64_t, std::int64_t>, zint_t> walls;
    zven::server::wall_reader reader() const {
        // The lambda captures `this`, so the returned reader is only usable while its Plane lives.
        // The tests call reader() inline on a local Plane for that reason.
        return [this](std::int64_t x, std::int64_t y) -> zint_t {
            auto found = walls.find({x, y});
            return found != walls.end() ? found->second : static_cast<zint_t>(NO_WALL);
        };
    }
};

//-----------------------------------------------------------------------------
// Pure rules
//-----------------------------------------------------------------------------

TEST(BlockRules, TrapsAndLoot) {
    // The loot check at the end reads block[1][ARIDIS_LOOTBOX] directly, so the catalogue has to
    // exist before these rules are asked.
    buildCatalogueOnce();
    struct TrapCase {
        const char* what;
        zint_t wall;
        bool trap;
        std::uint64_t decay;
        int effect;
    };
    // The decay column is what trapDecay reports. The tourmaline trap deals no decay; it acts only
    // through its SHATTERED effect. A non-trap must report 0 and a null step_trap.
    const TrapCase traps[] = {
        {"cactus deals its decay", CACTUS_STEPTRAP, true, 28, NO_EFFECT},
        {"tourmaline shatters", TOURMALINE_STEPTRAP, true, 0, SHATTERED},
        {"a wire is no trap", VERTICAL_WIRE, false, 0, NO_EFFECT},
        {"nothing is no trap", NO_WALL, false, 0, NO_EFFECT},
    };
    for (const TrapCase& c : traps) {
        SCOPED_TRACE(c.what);
        const server::step_trap* t = server::stepTrapOf(c.wall);
        EXPECT_EQ(t != nullptr, c.trap);
        EXPECT_EQ(server::trapDecay(c.wall), c.decay);
        if (t != nullptr) {
            EXPECT_EQ(t->effect, c.effect);
        }
        // Walkability is expected exactly for traps, empty tiles and the vertical wire. A trap
        // that was not walkable could never be stepped on and so would never fire.
        EXPECT_EQ(server::isWalkableWall(c.wall), c.trap || c.wall == NO_WALL || c.wall == VERTICAL_WIRE)
            << "a trap must be walked onto";
    }
    struct OpenCase {
        const char* what;
        zint_t key, wall;
        bool opens;
    };
    // Only a key naming the very box in front of it opens it. A key value of 0, a non-box wall or
    // an empty tile all fail.
    const OpenCase opens[] = {
        {"the key's own box", ARIDIS_LOOTBOX, ARIDIS_LOOTBOX, true},
        {"a key at a wall", ARIDIS_LOOTBOX, LIMESTONE_WALL, false},
        {"a key at nothing", ARIDIS_LOOTBOX, NO_WALL, false},
        {"no key at a box", 0, ARIDIS_LOOTBOX, false},
        {"a key naming a wall that is no box", LIMESTONE_WALL, LIMESTONE_WALL, false},
    };
    for (const OpenCase& c : opens) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(server::opensLootbox(c.key, c.wall), c.opens);
    }
    server::loot_t loot[4];
    // lootOf fills at most the given room and returns how many entries it wrote. The aridis box
    // has exactly one entry, the first member of its loot table, with amount 4.
    ASSERT_EQ(server::lootOf(ARIDIS_LOOTBOX, loot, 4), 1u);
    EXPECT_EQ(loot[0].criterion, block[1][ARIDIS_LOOTBOX].sub.lootbox.lootTable->members[0]);
    EXPECT_EQ(loot[0].amount, 4u);
    EXPECT_EQ(server::lootOf(LIMESTONE_WALL, loot, 4), 0u);
    // With room 0 the count is 0, even though the box has loot.
    EXPECT_EQ(server::lootOf(ARIDIS_LOOTBOX, loot, 0), 0u) << "never past the caller's room";
}

TEST(BlockRules, PowerAlongInputs) {
    buildCatalogueOnce();
    // Inputs: a vertical wire takes from the tile north of it (y + 1), a horizontal one from the
    // east (x + 1), a north-east corner from the south (y − 1).
    struct Case {
        const char* what;
        std::vector<std::tuple<std::int64_t, std::int64_t, zint_t>> walls;
        tile_xy battery;
        std::size_t wires;
        std::vector<tile_xy> lamps;
    };
    // In the corner case, power runs from the battery at (0,0) to (-1,0), whose input is east at
    // (0,0). It then reaches (-2,0), whose input is (-1,0), and the corner at (-2,1), whose input
    // is south at (-2,0). That makes three wires. The gap case powers (0,-1) only, because (0,-3)
    // takes its input from the empty (0,-2).
    const Case cases[] = {
        {"a vertical chain south of the battery",
         {{0, 0, NICKEL_BATTERY}, {0, -1, VERTICAL_WIRE}, {0, -2, VERTICAL_WIRE}, {0, -3, GRANITE_LAMP}},
         {0, 0},
         2,
         {{0, -3}}},
        {"a horizontal chain west of it, then a corner",
         {{0, 0, NICKEL_BATTERY}, {-1, 0, HORIZONTAL_WIRE}, {-2, 0, HORIZONTAL_WIRE}, {-2, 1, NORTH_EAST_WIRE},
          {-2, 2, SNOW_LAMP}},
         {0, 0},
         3,
         {{-2, 2}}},
        {"a wire whose input points away carries nothing",
         {{0, 0, NICKEL_BATTERY}, {1, 0, HORIZONTAL_WIRE}, {2, 0, GRANITE_LAMP}},
         {0, 0},
         0,
         {}},
        {"a gap ends the chain",
         {{0, 0, NICKEL_BATTERY}, {0, -1, VERTICAL_WIRE}, {0, -3, VERTICAL_WIRE}, {0, -4, GRANITE_LAMP}},
         {0, 0},
         1,
         {}},
        {"a lamp beside the battery alone stays dark", {{0, 0, NICKEL_BATTERY}, {1, 0, GRANITE_LAMP}}, {0, 0}, 0, {}},
        {"a lit lamp is left be",
         {{0, 0, NICKEL_BATTERY}, {0, -1, VERTICAL_WIRE}, {1, -1, LIT_GRANITE_LAMP}},
         {0, 0},
         1,
         {}},
        {"no battery, no power", {{0, -1, VERTICAL_WIRE}, {1, -1, GRANITE_LAMP}}, {0, 0}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Plane plane;
        // Each tuple is copied into x, y and wall and written into the plane's map. A repeated
        // tile would keep the last wall listed.
        for (auto [x, y, wall] : c.walls) plane.walls[{x, y}] = wall;
        const server::power_t power = server::powerFrom(c.battery, plane.reader());
        EXPECT_EQ(power.wires.size(), c.wires);
        // The lamp list is compared as an ordered vector. It holds only dark lamps that power
        // would light: a lamp touching just the battery, or an already lit lamp, never appears.
        EXPECT_EQ(power.lamps, c.lamps);
        // Each powered wire traces back to the battery.
        for (const tile_xy& w : power.wires) {
            tile_xy found{};
            ASSERT_TRUE(server::traceToBattery(w, plane.reader(), found));
            EXPECT_EQ(found, c.battery);
        }
    }
}

TEST(BlockRules, LongChainsAreCut) {
    buildCatalogueOnce();
    Plane plane;
    plane.walls[{0, 0}] = NICKEL_BATTERY;
    // The chain is ten wires longer than MAX_WIRE_CHAIN. The lamp sits beside the last wire, so it
    // can only be reached by walking past the limit.
    const std::int64_t length = static_cast<std::int64_t>(server::MAX_WIRE_CHAIN) + 10;
    for (std::int64_t i = 1; i <= length; ++i) plane.walls[{0, -i}] = VERTICAL_WIRE;
    plane.walls[{1, -length}] = GRANITE_LAMP;
    const server::power_t power = server::powerFrom({0, 0}, plane.reader());
    EXPECT_EQ(power.wires.size(), server::MAX_WIRE_CHAIN);
    EXPECT_TRUE(power.lamps.empty()) << "the lamp lies past the limit";
    tile_xy found{};
    // The last wire is MAX_WIRE_CHAIN + 10 steps from the battery, so the trace gives up before
    // reaching it and reports false.
    EXPECT_FALSE(server::traceToBattery({0, -length}, plane.reader(), found)) << "tracing stops at the limit too";
    // A loop of wires feeding each other ends as well.
    Plane loop;
    // The two wires feed each other with no battery anywhere. traceToBattery must end and return
    // false rather than follow the cycle forever.
    loop.walls[{0, 0}] = VERTICAL_WIRE;   // input (0, 1)
    loop.walls[{0, 1}] = NORTH_EAST_WIRE;  // input (0, -1): back to the first
    EXPECT_FALSE(server::traceToBattery({0, 0}, loop.reader(), found));
}

TEST(BlockRules, ScrewerTurnsWires) {
    buildCatalogueOnce();
    struct Case {
        const char* what;
        zint_t wall, turned;
    };
    const Case cases[] = {
        {"vertical to horizontal", VERTICAL_WIRE, HORIZONTAL_WIRE},
        {"horizontal to vertical", HORIZONTAL_WIRE, VERTICAL_WIRE},
        {"north-east to south-east", NORTH_EAST_WIRE, SOUTH_EAST_WIRE},
        {"south-east to south-west", SOUTH_EAST_WIRE, SOUTH_WEST_WIRE},
        {"south-west to north-west", SOUTH_WEST_WIRE, NORTH_WEST_WIRE},
        {"north-west round to north-east", NORTH_WEST_WIRE, NORTH_EAST_WIRE},
        {"a battery does not turn", NICKEL_BATTERY, 0},
        {"nothing does not turn", NO_WALL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // rotatedWire returns 0 for anything that is not a wire. The four corners form a cycle, so
        // four quarter turns bring a corner back to itself.
        EXPECT_EQ(server::rotatedWire(c.wall), c.turned);
        if (c.turned != 0) {
            EXPECT_TRUE(server::isWire(c.turned));
            // A turn moves the input: the same offset never comes back after one quarter.
            const tile_xy before = server::wireInput(c.wall, 0, 0), after = server::wireInput(c.turned, 0, 0);
            EXPECT_FALSE(before == after);
        }
    }
}

//-----------------------------------------------------------------------------
// Played
//-----------------------------------------------------------------------------

TEST(BlockGame, StepTraps) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::int64_t, std::int64_t>> traps;  // from the spawn tile
        zint_t wall;
        // From the centre, the east edge is 0.5 tiles away: 0.5 / 0.04 = 12.5, so the 13th tick
        // crosses it. Twenty ticks (0.8 tiles) leave her standing on tile 1. Forty-five ticks (1.8
        // tiles) carry her past 1.5 tiles (38 ticks) onto tile 2.
        int walkTicks;  // east at 0.04 tiles a tick from the tile's centre: 13 reach the next tile
        std::uint16_t healthAfter;
        std::uint64_t carriedAfter;
        bool shattered, died;
    };
    const Case cases[] = {
        {"a cactus trap once, however long he stands", {{1, 0}}, CACTUS_STEPTRAP, 20, 3, 8, false, false},
        {"a tourmaline trap shatters", {{1, 0}}, TOURMALINE_STEPTRAP, 20, 5, 0, true, false},
        {"a trap under a player who stands does nothing", {{0, 0}}, CACTUS_STEPTRAP, 0, 5, 0, false, false},
        {"a trap beside the path does nothing", {{1, 1}}, CACTUS_STEPTRAP, 20, 5, 0, false, false},
        {"two traps in a row fire twice and kill", {{1, 0}, {2, 0}}, CACTUS_STEPTRAP, 45, 5, 0, false, true},
    };
    // Incremented before use, so the first case runs on table 101.
    int index = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t(BASE, ++index);
        t.start([](zven::server::stored_player&) {});
        if (HasFatalFailure()) return;
        // Traps go on layer 1, the wall layer, at offsets from the spawn tile where alice starts.
        for (auto [dx, dy] : c.traps) t.h.server().world().setBlock(OVERWORLD, SPAWN_WORLD_X + dx, SPAWN_WORLD_Y + dy, 1, c.wall);
        if (c.walkTicks > 0) {
            t.a.send(writeMove(EAST));
            t.h.pump();
            t.h.ticks(c.walkTicks);
            // This second move message is sent only after walkTicks ticks. The distance walked is
            // therefore walkTicks × 0.04 tiles, as the case table assumes.
            t.a.send(writeMove(EAST + 4));
            t.h.pump();
        }
        // The long wait checks that standing on a trap does not fire it again. The cactus case
        // still expects a single blow after these 100 ticks.
        t.h.ticks(100);
        EXPECT_EQ(t.alice().health, c.healthAfter);
        EXPECT_EQ(t.alice().decayCarried, c.carriedAfter);
        EXPECT_EQ(t.h.server().hasEffect(t.alice().slot, SHATTERED), c.shattered);
        // The death is checked through bob's received lines, so it must reach the other player and
        // not just change server state.
        const Counted seen = collect(t.b, t.alice().slot);
        const bool diedLine = std::find(seen.lines.begin(), seen.lines.end(), std::string("alice died")) != seen.lines.end();
        EXPECT_EQ(diedLine, c.died);
    }
}

TEST(BlockGame, IronKeyOpensItsLootbox) {
    buildCatalogueOnce();
    // Read from the catalogue rather than written as a number, so the expected criterion follows
    // the box's loot table.
    const std::int32_t lootCriterion = block[1][ARIDIS_LOOTBOX].sub.lootbox.lootTable->members[0];
    struct Case {
        const char* what;
        zint_t wall;
        float relX;
        int holdTicks;
        zint_t wallAfter;
        std::uint32_t criterionAfter;
    };
    // The key's use takes 0.5 s, 25 ticks.
    const Case cases[] = {
        {"opens after its use time", ARIDIS_LOOTBOX, 2, 25, NO_WALL, 4},
        {"not a tick early", ARIDIS_LOOTBOX, 2, 24, ARIDIS_LOOTBOX, 0},
        {"out of reach", ARIDIS_LOOTBOX, 5, 30, ARIDIS_LOOTBOX, 0},
        {"a key does not mine a wall", LIMESTONE_WALL, 2, 30, LIMESTONE_WALL, 0},
    };
    int index = 120;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t(BASE, ++index);
        t.start([](zven::server::stored_player& p) {
            p.role = EXPLORER;
            p.artifact = IRON_KEY;
        });
        if (HasFatalFailure()) return;
        // relX is both the aim offset sent with the usage and the tile offset of the target. With
        // relX 2, the box stands two tiles east of the spawn tile.
        const std::int64_t tx = SPAWN_WORLD_X + static_cast<std::int64_t>(c.relX), ty = SPAWN_WORLD_Y;
        t.h.server().world().setBlock(OVERWORLD, tx, ty, 1, c.wall);
        t.a.send(writeUsage(usage_t{PRIMARY_USAGE, c.relX, 0.0f}));
        t.h.pump();
        t.h.ticks(c.holdTicks);
        t.a.send(writeUsage(usage_t{NO_USAGE, c.relX, 0.0f}));
        t.h.pump();
        // The extra tick after release lets the server act on the release before the block and
        // criterion are read.
        t.h.ticks(1);
        EXPECT_EQ(t.h.server().world().blockAt(OVERWORLD, tx, ty, 1), c.wallAfter);
        EXPECT_EQ(t.alice().criteria[lootCriterion], c.criterionAfter);
        const Counted seen = collect(t.a, t.alice().slot), other = collect(t.b, t.alice().slot);
        // Only a changed wall counts as an opening. In every case that leaves the wall alone, no
        // criterion or block message may reach either bot.
        const int opened = c.wallAfter != c.wall ? 1 : 0;
        EXPECT_EQ(seen.criteria, opened) << "message 9 for the loot";
        EXPECT_EQ(seen.blocks, opened);
        EXPECT_EQ(other.blocks, opened) << "the other player sees the box go";
    }
}

TEST(BlockGame, AnOpenedBoxStaysOpenAfterARestart) {
    Table t(BASE, 130);
    t.start([](zven::server::stored_player& p) {
        p.role = EXPLORER;
        p.artifact = IRON_KEY;
    });
    if (HasFatalFailure()) return;
    const std::int64_t tx = SPAWN_WORLD_X + 1, ty = SPAWN_WORLD_Y;
    t.h.server().world().setBlock(OVERWORLD, tx, ty, 1, ARIDIS_LOOTBOX);
    t.a.send(writeUsage(usage_t{PRIMARY_USAGE, 1.0f, 0.0f}));
    t.h.pump();
    // Thirty ticks exceed the 25-tick use time, so the box is open before the restart. The ASSERT
    // stops the test if it is not, since the persistence check would then prove nothing.
    t.h.ticks(30);
    ASSERT_EQ(t.h.server().world().blockAt(OVERWORLD, tx, ty, 1), NO_WALL);
    t.h.restart();
    EXPECT_EQ(t.h.server().world().blockAt(OVERWORLD, tx, ty, 1), NO_WALL);
}

TEST(BlockGame, APoweredLampNeverGoesDark) {
    // Lamps are placed lit and go dark after their hour (3.6 s at a thousandth); power lights
    // the dark lamp again at once.
    struct Case {
        const char* what;
        bool battery;
        int ticksAfter;
        zint_t lampAfter;
    };
    const Case cases[] = {
        {"lit before its hour ends", false, 170, LIT_LIMESTONE_LAMP},
        {"dark after it without power", false, 200, LIMESTONE_LAMP},
        {"still lit after it with power", true, 200, LIT_LIMESTONE_LAMP},
        {"and after the next hour too", true, 400, LIT_LIMESTONE_LAMP},
    };
    int index = 140;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t(BASE, ++index);
        t.h.options().durationScale = 0.001;
        t.start([](zven::server::stored_player& p) {
            p.role = BUILDER;
            p.artifact = LIMESTONE_LAMP_ARTIFACT;
            p.zEnergy = 1000;
        });
        if (HasFatalFailure()) return;
        auto& world = t.h.server().world();
        // Battery three tiles north-east, a vertical chain down to the tile east of the player;
        // the lamp goes onto the tile east of the chain's end.
        const std::int64_t x = SPAWN_WORLD_X + 1, y = SPAWN_WORLD_Y;
        if (c.battery) world.setBlock(OVERWORLD, x, y + 3, 1, NICKEL_BATTERY);
        for (int i = 0; i < 3; ++i) world.setBlock(OVERWORLD, x, y + i, 1, VERTICAL_WIRE);
        t.a.send(writeUsage(usage_t{PRIMARY_USAGE, 2.0f, 0.0f}));
        t.h.pump();
        t.h.ticks(1);
        t.a.send(writeUsage(usage_t{NO_USAGE, 2.0f, 0.0f}));
        t.h.pump();
        // A placed lamp is lit whether or not a battery exists, so the cases differ only in what
        // happens after the hour.
        ASSERT_EQ(world.blockAt(OVERWORLD, x + 1, y, 1), LIT_LIMESTONE_LAMP) << "placed";
        t.h.ticks(c.ticksAfter);
        EXPECT_EQ(world.blockAt(OVERWORLD, x + 1, y, 1), c.lampAfter);
    }
}

TEST(BlockGame, TurningAWireCompletesTheChain) {
    struct Case {
        const char* what;
        bool battery;
        zint_t lampAfter, wireAfter;
    };
    // Battery, a vertical wire below it, then a horizontal wire that takes its input from the east
    // and so carries nothing; a dark lamp below that. The wrench turns the horizontal wire
    // vertical (0.25 s, 13 ticks).
    const Case cases[] = {
        {"the turned wire carries the power to the lamp", true, LIT_GRANITE_LAMP, VERTICAL_WIRE},
        {"without a battery the lamp stays dark", false, GRANITE_LAMP, VERTICAL_WIRE},
    };
    int index = 150;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t(BASE, ++index);
        t.start([](zven::server::stored_player& p) {
            p.role = ENGINEER;
            p.artifact = IRON_WRENCH;
        });
        if (HasFatalFailure()) return;
        auto& world = t.h.server().world();
        const std::int64_t x = SPAWN_WORLD_X + 2, y = SPAWN_WORLD_Y;
        if (c.battery) world.setBlock(OVERWORLD, x, y + 2, 1, NICKEL_BATTERY);
        world.setBlock(OVERWORLD, x, y + 1, 1, VERTICAL_WIRE);
        world.setBlock(OVERWORLD, x, y, 1, HORIZONTAL_WIRE);
        world.setBlock(OVERWORLD, x, y - 1, 1, GRANITE_LAMP);
        t.a.send(writeUsage(usage_t{SECONDARY_USAGE, 2.0f, 0.0f}));
        t.h.pump();
        t.h.ticks(13);
        t.a.send(writeUsage(usage_t{NO_USAGE, 2.0f, 0.0f}));
        t.h.pump();
        t.h.ticks(1);
        EXPECT_EQ(world.blockAt(OVERWORLD, x, y, 1), c.wireAfter);
        EXPECT_EQ(world.blockAt(OVERWORLD, x, y - 1, 1), c.lampAfter);
        const Counted other = collect(t.b, t.alice().slot);
        // Bob sees one block change for the turn. A second block change arrives only when the
        // newly powered lamp lights.
        EXPECT_EQ(other.blocks, c.lampAfter == LIT_GRANITE_LAMP ? 2 : 1) << "the turn, and the lamp when it lights";
    }
}

}  // namespace
