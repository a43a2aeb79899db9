// The game rules: the pure rule functions as tables, then played through bots against a server
// that the test pumps and ticks itself (one second is exactly 50 ticks, nothing sleeps for a game
// duration). Loopback addresses 127.0.50.x (servers) and 127.0.51.x / 127.0.52.x (bots).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/block_catalogue.h"
#include "rules.h"
#include "game_fixture.h"
#include "world.h"

namespace {

using namespace servertest;
using namespace zven;
using zven::server::SPAWN_WORLD_X;
using zven::server::SPAWN_WORLD_Y;

//-----------------------------------------------------------------------------
// Pure rules
//-----------------------------------------------------------------------------

TEST(Rules, UsageKinds) {
    // The catalogue is built before any rule function is called, as every test in this part does.
    buildCatalogueOnce();
    struct Case {
        const char* what;
        int role, artifact, usage;
        server::usage_kind_e kind;
    };
    // The last two cases use an artifact index past the explorer's list and role 6, outside the
    // table; both must give USE_NOTHING.
    const Case cases[] = {
        {"starting warrior tool", WARRIOR, OLD_SMASHER, PRIMARY_USAGE, server::USE_MINE},
        {"its secondary", WARRIOR, OLD_SMASHER, SECONDARY_USAGE, server::USE_NOTHING},
        {"lava hammer", WARRIOR, LAVA_HAMMER, PRIMARY_USAGE, server::USE_MINE},
        {"hoe", GARDENER, SIMPLE_HOE, PRIMARY_USAGE, server::USE_MINE},
        {"wrench", ENGINEER, IRON_WRENCH, PRIMARY_USAGE, server::USE_MINE},
        {"wrench's secondary turns wires", ENGINEER, IRON_WRENCH, SECONDARY_USAGE, server::USE_ROTATE},
        {"sword slices, never places", WARRIOR, BRONZE_SHORTSWORD, PRIMARY_USAGE, server::USE_SLICE},
        {"star shoots, never places", WARRIOR, ALUMINIUM_STAR_ARTIFACT, PRIMARY_USAGE, server::USE_SHOOT},
        {"iron key opens, never places", EXPLORER, IRON_KEY, PRIMARY_USAGE, server::USE_OPEN},
        {"raft without place data", EXPLORER, SEQUOIA_RAFT_ARTIFACT, PRIMARY_USAGE, server::USE_NOTHING},
        {"placeable wall", BUILDER, SHALLAND_WALL_ARTIFACT, PRIMARY_USAGE, server::USE_PLACE},
        {"placeable floor", BUILDER, SHALLAND_FLOOR_ARTIFACT, PRIMARY_USAGE, server::USE_PLACE},
        {"crop", GARDENER, POTATO_ARTIFACT, PRIMARY_USAGE, server::USE_PLACE},
        {"rice", GARDENER, RICE_ARTIFACT, PRIMARY_USAGE, server::USE_PLACE},
        {"portstone", BUILDER, QUARTZ_PORTSTONE_ARTIFACT, PRIMARY_USAGE, server::USE_PLACE},
        {"wisp spell", WIZARD, WISP_SPELL, PRIMARY_USAGE, server::USE_PLACE},
        {"steptrap", WARRIOR, CACTUS_STEPTRAP_ARTIFACT, PRIMARY_USAGE, server::USE_PLACE},
        {"no usage", WARRIOR, OLD_SMASHER, NO_USAGE, server::USE_NOTHING},
        {"interaction key with any artifact", WARRIOR, BRONZE_SHORTSWORD, BLOCK_USAGE, server::USE_INTERACT},
        {"artifact past the role's list", EXPLORER, 3, PRIMARY_USAGE, server::USE_NOTHING},
        {"role outside the table", 6, 0, PRIMARY_USAGE, server::USE_NOTHING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // usageKind takes role, artifact and usage key; BLOCK_USAGE gives USE_INTERACT whatever is
        // held, NO_USAGE gives USE_NOTHING.
        EXPECT_EQ(server::usageKind(c.role, c.artifact, c.usage), c.kind);
    }
}

TEST(Rules, MiningAndPlacingChecks) {
    buildCatalogueOnce();
    struct MineCase {
        const char* what;
        zint_t floor, wall;
        int layer;
    };
    // mineLayer returns the layer to mine, 1 for the wall and 0 for the floor, or -1 when nothing
    // may be mined; a wall is taken before its floor, water and lava are no minable floor, and the
    // portal and the lootbox keep both layers from being mined.
    const MineCase mines[] = {
        {"wall first", SAND, SHALLAND_BUSH, 1},
        {"floor when no wall", SAND, NO_WALL, 0},
        {"nothing at all", NO_FLOOR, NO_WALL, -1},
        {"water is no floor to mine", WATER, NO_WALL, -1},
        {"lava neither", LAVA, NO_WALL, -1},
        {"portal shields its floor", SAND, CAVERN_PORTAL, -1},
        {"lootbox needs its key", SAND, ARIDIS_LOOTBOX, -1},
    };
    for (const MineCase& c : mines) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(server::mineLayer(c.floor, c.wall), c.layer);
    }
    struct TimeCase {
        const char* what;
        int role, artifact, layer;
        zint_t target;
        double scale;
        float seconds;
    };
    // mineSeconds scales linearly with its scale argument: 10 s × 0.05 = 0.5 s for the smasher.
    // The lava hammer takes 3.5 s on a flammable wall against 7 s on stone.
    const TimeCase times[] = {
        {"smasher", WARRIOR, OLD_SMASHER, 1, SHALLAND_WALL, 1.0, 10.0f},
        {"smasher, scaled", WARRIOR, OLD_SMASHER, 1, SHALLAND_WALL, 0.05, 0.5f},
        {"lava hammer on a flammable wall", WARRIOR, LAVA_HAMMER, 1, SHALLAND_WALL, 1.0, 3.5f},
        {"lava hammer on stone", WARRIOR, LAVA_HAMMER, 1, LIMESTONE_WALL, 1.0, 7.0f},
        {"lava pickaxe on a flammable floor", BUILDER, LAVA_PICKAXE, 0, MOSS, 1.0, 1.25f},
        {"ordinary tool on a flammable floor", BUILDER, OLD_SWINGER, 0, MOSS, 1.0, 5.0f},
    };
    for (const TimeCase& c : times) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(server::mineSeconds(c.role, c.artifact, c.layer, c.target, c.scale), c.seconds);
    }
    struct PlaceCase {
        const char* what;
        zint_t represent;
        int layer;
        zint_t floor, wall;
        bool ok;
    };
    // mayPlace checks the aimed layer against the tile: a wall needs no wall there, grass growth
    // counting as one; a floor needs NO_FLOOR; a potato needs soil and rice water; layer 2 is
    // always refused.
    const PlaceCase places[] = {
        {"wall on a free tile", SHALLAND_WALL, 1, SHALLAND_FLATGRASS, NO_WALL, true},
        {"wall on a wall", SHALLAND_WALL, 1, SHALLAND_FLATGRASS, LIMESTONE_WALL, false},
        {"wall on grass growth", SHALLAND_WALL, 1, SHALLAND_FLATGRASS, SHALLAND_GRASS, false},
        {"floor on a hole", SHALLAND_FLOOR, 0, NO_FLOOR, NO_WALL, true},
        {"floor on a floor", SHALLAND_FLOOR, 0, SAND, NO_WALL, false},
        {"potato on soil", IMMINENT_POTATO, 1, SOIL, NO_WALL, true},
        {"potato on grass", IMMINENT_POTATO, 1, SHALLAND_FLATGRASS, NO_WALL, false},
        {"rice on water", IMMINENT_RICE, 1, WATER, NO_WALL, true},
        {"rice on soil", IMMINENT_RICE, 1, SOIL, NO_WALL, false},
        {"no such layer", SHALLAND_WALL, 2, SOIL, NO_WALL, false},
    };
    for (const PlaceCase& c : places) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(server::mayPlace(c.represent, c.layer, c.floor, c.wall), c.ok);
    }
    struct WallCase {
        const char* what;
        zint_t wall, afterMining, lit;
        bool portstone;
    };
    // Three functions per wall: wallAfterMining gives what is left after mining (a seedling for a
    // ripe potato or blueberries), litLamp gives an unlit lamp's lit form or 0, and isPortstone
    // holds for the first and last portstone but not IMMINENT_ONION just past them.
    const WallCase walls[] = {
        {"plain wall", SHALLAND_WALL, NO_WALL, 0, false},
        {"ripe potato", POTATO, IMMINENT_POTATO, 0, false},
        {"ripe onion", ONION, NO_WALL, 0, false},
        {"blueberries", BLUEBERRY_BUSH, IMMINENT_BLUEBERRY_BUSH, 0, false},
        {"seedling is no crop yet", IMMINENT_POTATO, NO_WALL, 0, false},
        {"unlit granite lamp", GRANITE_LAMP, NO_WALL, LIT_GRANITE_LAMP, false},
        {"unlit snow lamp", SNOW_LAMP, NO_WALL, LIT_SNOW_LAMP, false},
        {"lit lamp", LIT_GRANITE_LAMP, NO_WALL, 0, false},
        {"first portstone", QUARTZ_PORTSTONE, NO_WALL, 0, true},
        {"last portstone", DIAMOND_PORTSTONE, NO_WALL, 0, true},
        {"no wall carries a radius, not a lamp", NO_WALL, NO_WALL, 0, false},
        {"the clump after the portstones", IMMINENT_ONION, NO_WALL, 0, false},
    };
    for (const WallCase& c : walls) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(server::wallAfterMining(c.wall), c.afterMining);
        EXPECT_EQ(server::litLamp(c.wall), c.lit);
        EXPECT_EQ(server::isPortstone(c.wall), c.portstone);
    }
}

// checkArtifact writes into why the reason a choice is refused, or an empty string when it is
// granted; its return value must agree with that text.
TEST(Rules, ArtifactChoiceSaysWhatIsMissing) {
    buildCatalogueOnce();
    struct Case {
        const char* what;
        std::uint8_t role;
        float roleTM;
        std::uint64_t zEnergyMax;
        int criterionSL;
        std::uint32_t count;
        int chooseRole, chooseArtifact;
        const char* why;  // empty: granted
    };
    // Thresholds shown: 20 bronze mined, and a zEnergyMax of 140 for the star; with both unmet the
    // zEnergy reason wins. roleTM is the cool-down in seconds, printed m:ss and rounded up, so
    // 61.2 becomes 1:02.
    const Case cases[] = {
        {"first artifact of a role", WARRIOR, 0, 0, -1, 0, WARRIOR, OLD_SMASHER, ""},
        {"criterion short by one", WARRIOR, 0, 0, MINE_BRONZE, 19, WARRIOR, BRONZE_SHORTSWORD,
         "Locked: 19/20 Bronze Mined"},
        {"criterion met", WARRIOR, 0, 0, MINE_BRONZE, 20, WARRIOR, BRONZE_SHORTSWORD, ""},
        {"zEnergy short by one", WARRIOR, 0, 139, MINE_ALUMINIUM, 20, WARRIOR, ALUMINIUM_STAR_ARTIFACT,
         "Locked: 139/140 zEnergy"},
        {"zEnergy before criteria", WARRIOR, 0, 0, -1, 0, WARRIOR, ALUMINIUM_STAR_ARTIFACT, "Locked: 0/140 zEnergy"},
        {"zEnergy met", WARRIOR, 0, 140, MINE_ALUMINIUM, 20, WARRIOR, ALUMINIUM_STAR_ARTIFACT, ""},
        {"other role while cooling down", BUILDER, 10, 0, -1, 0, WARRIOR, OLD_SMASHER, "Locked: role change in 0:10"},
        {"cool-down rounds up to a second", BUILDER, 61.2f, 0, -1, 0, WARRIOR, OLD_SMASHER,
         "Locked: role change in 1:02"},
        {"own role while cooling down", BUILDER, 10, 0, -1, 0, BUILDER, OLD_SWINGER, ""},
        {"other role after the cool-down", BUILDER, 0, 0, -1, 0, WARRIOR, OLD_SMASHER, ""},
        {"artifact outside the role's list", WARRIOR, 0, 0, -1, 0, EXPLORER, 3, "Locked: no such artifact"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the watched criterion is set; -1 leaves every count at zero.
        std::uint32_t counts[MAX_CRITERION] = {};
        if (c.criterionSL >= 0) counts[c.criterionSL] = c.count;
        char why[60];
        // Filling the buffer with 'x' first means a granted choice must write the empty string
        // itself; a buffer left untouched would fail the STREQ.
        std::memset(why, 'x', sizeof why);
        const server::unlock_state player{c.role, c.roleTM, c.zEnergyMax, counts};
        const bool granted = server::checkArtifact(c.chooseRole, c.chooseArtifact, player, why, sizeof why);
        EXPECT_EQ(granted, c.why[0] == 0);
        EXPECT_STREQ(why, c.why);
    }
}

TEST(Rules, BoostAndPortDistance) {
    buildCatalogueOnce();
    struct BoostCase {
        const char* what;
        float boost, speed;
        int tendX, tendY;
        float penalty, dt, after;
    };
    // stepBoost traced: standing adds dt, 1.0 + 0.5 = 1.5, capped at 4; moving subtracts penalty ×
    // dt, 2.0 − 0.5 × 0.1 = 1.95 and 2.0 − 0.75 × 1.0 = 1.25, floored at 0. A speed of 0 counts as
    // standing even with tendX set, and a full 4.0 drains once while standing: 4.0 − 2.0 × 0.1 =
    // 3.8.
    const BoostCase boosts[] = {
        {"standing fills", 1.0f, 2.0f, 0, 0, 2.0f, 0.5f, 1.5f},
        {"standing stops at 4", 3.95f, 2.0f, 0, 0, 2.0f, 0.1f, 4.0f},
        {"no speed counts as standing", 1.0f, 0.0f, 1, 0, 2.0f, 0.5f, 1.5f},
        {"walking drains by the penalty", 2.0f, 2.0f, 1, 0, 0.5f, 0.1f, 1.95f},
        {"shortsword drains less", 2.0f, 2.0f, 0, -1, 0.75f, 1.0f, 1.25f},
        {"never below 0", 0.1f, 2.0f, 1, 1, 2.0f, 1.0f, 0.0f},
        {"full and standing drains for one step", 4.0f, 2.0f, 0, 0, 2.0f, 0.1f, 3.8f},
        {"empty and walking stays empty", 0.0f, 2.0f, 1, 0, 2.0f, 0.1f, 0.0f},
    };
    for (const BoostCase& c : boosts) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(server::stepBoost(c.boost, c.speed, c.tendX, c.tendY, c.penalty, c.dt), c.after);
    }
    // The port is field (-1, -1), tile (64, 64); portDistance measures from the tile's centre at
    // 64.5.
    priv_player_t port{};
    port.portStone = NO_WALL;
    port.portFldX = -1;
    port.portFldY = -1;
    port.portPosX = 64;
    port.portPosY = 64;
    struct PortCase {
        const char* what;
        std::int32_t fldX, fldY;
        float posX, posY;
        std::uint32_t distance;
    };
    // Distances are whole tiles, truncated: dx 3 and dy 4 give 5, dx 1.9 gives 1. A field is 128
    // tiles, so 2000000 − (−1) = 2000001 fields give 2000001 × 128 = 256000128, which must come
    // out exact.
    const PortCase ports[] = {
        {"on the port's centre", -1, -1, 64.5f, 64.5f, 0},
        {"three, four, five", -1, -1, 67.5f, 68.5f, 5},
        {"truncated", -1, -1, 66.4f, 64.5f, 1},
        {"a field east", 0, -1, 64.5f, 64.5f, 128},
        {"far fields do not wrap", 2000000, -1, 64.5f, 64.5f, 256000128},
    };
    for (const PortCase& c : ports) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(server::portDistance(c.fldX, c.fldY, c.posX, c.posY, port), c.distance);
    }
    // Radius 250 without a portstone and 1750 with DIAMOND_PORTSTONE; BlockInteraction below
    // checks 500 for the quartz one.
    EXPECT_EQ(server::portRadius(port), 250u);
    port.portStone = DIAMOND_PORTSTONE;
    EXPECT_EQ(server::portRadius(port), 1750u);
}

TEST(Rules, DefenceAndDecayCarried) {
    namespace server = zven::server;
    // defense_st holds a value per damage kind: the broadsword's 8 applies to ATTACK_DAMAGE, and
    // stray is IMMUNE to every kind in the table except attacks.
    defense_st broadsword{0, 8, 0, 0};
    defense_st stray{IMMUNE, 0, IMMUNE, IMMUNE};
    struct Absorb {
        const char* what;
        const defense_st* defense;
        std::uint64_t decay;
        int kind;
        std::uint64_t left;
    };
    // absorbDecay traced: 18 − 8 = 10 for an attack on the broadsword, 5 − 8 clamps to 0; IMMUNE
    // gives 0 even for UINT64_MAX; MAX_DAMAGE and −1 lie outside the table and leave the decay
    // whole.
    const Absorb absorbs[] = {
        {"defence subtracts from its own kind", &broadsword, 18, ATTACK_DAMAGE, 10},
        {"other kinds pass whole", &broadsword, 18, VENOM_DAMAGE, 18},
        {"never below nothing", &broadsword, 5, ATTACK_DAMAGE, 0},
        {"immune blocks even the largest decay", &stray, UINT64_MAX, BURNING_DAMAGE, 0},
        {"no defence against attacks", &stray, 7, ATTACK_DAMAGE, 7},
        {"a kind outside the table passes", &stray, 7, MAX_DAMAGE, 7},
        {"a negative kind passes", &stray, 7, -1, 7},
    };
    for (const Absorb& c : absorbs) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(server::absorbDecay(c.decay, *c.defense, c.kind), c.left);
    }
    struct Lost {
        const char* what;
        std::uint64_t carried, decay;
        std::uint32_t lost;
        std::uint64_t carriedAfter;
    };
    // healthLost adds decay to carried and takes one health point per 10: 3 + 28 = 31 loses 3 and
    // carries 1. At the top, 9 + UINT64_MAX loses UINT32_MAX points and carries UINT64_MAX % 10.
    const Lost losses[] = {
        {"a scratch is carried", 0, 5, 0, 5},
        {"scratches add up to a point", 5, 5, 1, 0},
        {"whole points and a rest", 3, 28, 3, 1},
        {"nothing is nothing", 9, 0, 0, 9},
        {"saturates instead of wrapping", 9, UINT64_MAX, UINT32_MAX, UINT64_MAX % 10},
    };
    for (const Lost& c : losses) {
        SCOPED_TRACE(c.what);
        // healthLost updates carried through its argument, so each case works on its own copy.
        std::uint64_t carried = c.carried;
        EXPECT_EQ(server::healthLost(c.decay, carried), c.lost);
        EXPECT_EQ(carried, c.carriedAfter);
    }
}

//-----------------------------------------------------------------------------
// Played through bots
//-----------------------------------------------------------------------------

// One usage played out: the player holds the primary usage at the tile `relX` east for
// `holdTicks`, lets go, and `afterTicks` more pass. Only the data differ between the cases.
struct GameCase {
    const char* what;
    std::uint8_t role;
    zint_t artifact;
    std::uint64_t zEnergy, zEnergyMax;
    int criterionSL;           // the criterion the case watches, -1 for none
    zint_t floor, wall;        // the aimed tile before
    float relX;
    int holdTicks, afterTicks;
    zint_t floorAfter, wallAfter;
    std::uint32_t criterionAfter;
    // The After fields are read once the after-ticks have passed; criterionAfter is checked only
    // when criterionSL is 0 or more.
    std::uint64_t zEnergyAfter, zEnergyMaxAfter;
};

// Each case runs on a server of its own at an address ending in the case's number, so no state
// passes between cases.
TEST(Game, UsagesMineAndPlace) {
    // At 0.02 s a tick, the smasher needs 500 ticks (10 s) and 499 fall short; the swinger needs
    // 250, the hoe 375 on a crop. A tap or early release still finishes a use that cannot be
    // cancelled but breaks off a cancelable one. Mining gains zEnergy (75 for the bush, 42 for
    // sand, 80 for a crop, 60 for the wall); placing costs 1, 10 to 9, and is refused at 0. Reach
    // ends at 4 tiles.
    const GameCase cases[] = {
        // Mining with tools.
        {"bush with the starting tool", WARRIOR, OLD_SMASHER, 0, 0, MINE_SHALLAND_BUSH, SHALLAND_FLATGRASS,
         SHALLAND_BUSH, 2, 500, 0, SHALLAND_FLATGRASS, NO_WALL, 1, 75, 75},
        {"one tick short", WARRIOR, OLD_SMASHER, 0, 0, MINE_SHALLAND_BUSH, SHALLAND_FLATGRASS, SHALLAND_BUSH, 2, 499,
         0, SHALLAND_FLATGRASS, SHALLAND_BUSH, 0, 0, 0},
        {"let go early, not cancelable: still ends", WARRIOR, OLD_SMASHER, 0, 0, MINE_SHALLAND_BUSH,
         SHALLAND_FLATGRASS, SHALLAND_BUSH, 2, 10, 490, SHALLAND_FLATGRASS, NO_WALL, 1, 75, 75},
        {"a tap starts a use that is not cancelable", WARRIOR, OLD_SMASHER, 0, 0, MINE_SHALLAND_BUSH,
         SHALLAND_FLATGRASS, SHALLAND_BUSH, 2, 0, 500, SHALLAND_FLATGRASS, NO_WALL, 1, 75, 75},
        {"a tap on a cancelable tool does nothing", BUILDER, OLD_SWINGER, 0, 0, MINE_SHALLAND_BUSH,
         SHALLAND_FLATGRASS, SHALLAND_BUSH, 2, 0, 300, SHALLAND_FLATGRASS, SHALLAND_BUSH, 0, 0, 0},
        {"let go early, cancelable: broken off", BUILDER, OLD_SWINGER, 0, 0, MINE_SHALLAND_BUSH, SHALLAND_FLATGRASS,
         SHALLAND_BUSH, 2, 249, 100, SHALLAND_FLATGRASS, SHALLAND_BUSH, 0, 0, 0},
        {"cancelable tool held to the end", BUILDER, OLD_SWINGER, 0, 0, MINE_SHALLAND_BUSH, SHALLAND_FLATGRASS,
         SHALLAND_BUSH, 2, 250, 0, SHALLAND_FLATGRASS, NO_WALL, 1, 75, 75},
        {"zEnergyMax kept above the gain", WARRIOR, OLD_SMASHER, 100, 300, MINE_SHALLAND_BUSH, SHALLAND_FLATGRASS,
         SHALLAND_BUSH, 2, 500, 0, SHALLAND_FLATGRASS, NO_WALL, 1, 175, 300},
        {"a bare floor is mined", WARRIOR, OLD_SMASHER, 0, 0, MINE_SAND, SAND, NO_WALL, 2, 500, 0, NO_FLOOR, NO_WALL,
         1, 42, 42},
        {"at the edge of the range", WARRIOR, OLD_SMASHER, 0, 0, MINE_SHALLAND_BUSH, SHALLAND_FLATGRASS,
         SHALLAND_BUSH, 4, 500, 0, SHALLAND_FLATGRASS, NO_WALL, 1, 75, 75},
        {"beyond the range", WARRIOR, OLD_SMASHER, 0, 0, MINE_SHALLAND_BUSH, SHALLAND_FLATGRASS, SHALLAND_BUSH, 5,
         500, 0, SHALLAND_FLATGRASS, SHALLAND_BUSH, 0, 0, 0},
        {"portal stays", WARRIOR, OLD_SMASHER, 0, 0, -1, SHALLAND_FLATGRASS, CAVERN_PORTAL, 2, 500, 0,
         SHALLAND_FLATGRASS, CAVERN_PORTAL, 0, 0, 0},
        {"lava hammer, flammable: half the time", WARRIOR, LAVA_HAMMER, 0, 0, -1, SHALLAND_FLATGRASS, SHALLAND_WALL,
         2, 175, 0, SHALLAND_FLATGRASS, NO_WALL, 0, 60, 60},
        {"lava hammer, stone: full time", WARRIOR, LAVA_HAMMER, 0, 0, MINE_LIMESTONE, SHALLAND_FLATGRASS,
         LIMESTONE_WALL, 2, 175, 0, SHALLAND_FLATGRASS, LIMESTONE_WALL, 0, 0, 0},
        {"ripe potato leaves its seedling", GARDENER, SIMPLE_HOE, 0, 0, HARVEST_POTATO, SOIL, POTATO, 2, 375, 0, SOIL,
         IMMINENT_POTATO, 1, 80, 80},
        {"onion leaves nothing", GARDENER, SIMPLE_HOE, 0, 0, HARVEST_ONION, SOIL, ONION, 2, 375, 0, SOIL, NO_WALL, 1,
         80, 80},
        // Placing.
        {"wall where free", BUILDER, SHALLAND_WALL_ARTIFACT, 10, 10, -1, SHALLAND_FLATGRASS, NO_WALL, 2, 20, 0,
         SHALLAND_FLATGRASS, SHALLAND_WALL, 0, 9, 10},
        {"not where occupied", BUILDER, SHALLAND_WALL_ARTIFACT, 10, 10, -1, SHALLAND_FLATGRASS, LIMESTONE_WALL, 2, 20,
         0, SHALLAND_FLATGRASS, LIMESTONE_WALL, 0, 10, 10},
        {"not without the zEnergy", BUILDER, SHALLAND_WALL_ARTIFACT, 0, 10, -1, SHALLAND_FLATGRASS, NO_WALL, 2, 20, 0,
         SHALLAND_FLATGRASS, NO_WALL, 0, 0, 10},
        {"not beyond its range", BUILDER, SHALLAND_WALL_ARTIFACT, 10, 10, -1, SHALLAND_FLATGRASS, NO_WALL, 5, 20, 0,
         SHALLAND_FLATGRASS, NO_WALL, 0, 10, 10},
        {"floor into a hole", BUILDER, SHALLAND_FLOOR_ARTIFACT, 10, 10, -1, NO_FLOOR, NO_WALL, 2, 20, 0,
         SHALLAND_FLOOR, NO_WALL, 0, 9, 10},
        {"floor not over a floor", BUILDER, SHALLAND_FLOOR_ARTIFACT, 10, 10, -1, SAND, NO_WALL, 2, 20, 0, SAND,
         NO_WALL, 0, 10, 10},
        {"crop on soil", GARDENER, POTATO_ARTIFACT, 10, 10, -1, SOIL, NO_WALL, 2, 20, 0, SOIL, IMMINENT_POTATO, 0, 9,
         10},
        {"crop not on grass", GARDENER, POTATO_ARTIFACT, 10, 10, -1, SHALLAND_FLATGRASS, NO_WALL, 2, 20, 0,
         SHALLAND_FLATGRASS, NO_WALL, 0, 10, 10},
        {"rice on water", GARDENER, RICE_ARTIFACT, 10, 10, -1, WATER, NO_WALL, 2, 20, 0, WATER, IMMINENT_RICE, 0, 9,
         10},
        {"the iron key places nothing", EXPLORER, IRON_KEY, 10, 10, -1, SHALLAND_FLATGRASS, NO_WALL, 2, 50, 0,
         SHALLAND_FLATGRASS, NO_WALL, 0, 10, 10},
    };
    int index = 0;
    for (const GameCase& c : cases) {
        SCOPED_TRACE(c.what);
        ++index;
        Harness h("127.0.50." + std::to_string(index));
        registerKey(h.identities(), "alice.zid", keyOf(1));
        registerKey(h.identities(), "bob.zid", keyOf(2));
        h.make();
        const std::int64_t tx = SPAWN_WORLD_X + static_cast<std::int64_t>(c.relX), ty = SPAWN_WORLD_Y;
        // The spawn area is painted as grass with no walls; only the aimed tile then gets the
        // case's floor and wall.
        paint(h, OVERWORLD, SPAWN_WORLD_X, SPAWN_WORLD_Y, 6, SHALLAND_FLATGRASS, NO_WALL);
        h.server().world().setBlock(OVERWORLD, tx, ty, 0, c.floor);
        h.server().world().setBlock(OVERWORLD, tx, ty, 1, c.wall);
        // Alice's record goes into the store before login, so the server loads her with the case's
        // role, artifact and zEnergy.
        auto alice = playerAtSpawn("alice");
        alice.role = c.role;
        alice.artifact = c.artifact;
        alice.zEnergy = c.zEnergy;
        alice.status.priv.zEnergyMax = c.zEnergyMax;
        ASSERT_TRUE(h.server().store().writePlayer(alice));
        auto bob = playerAtSpawn("bob");
        // Bob starts at posY 60.5 and only watches: his bot must get the same block changes and
        // events about alice's use.
        bob.posY = 60.5f;
        ASSERT_TRUE(h.server().store().writePlayer(bob));

        BotClient a("127.0.51." + std::to_string(index)), b("127.0.52." + std::to_string(index));
        h.aim(a);
        h.aim(b);
        ASSERT_EQ(h.login(a, "alice", keyOf(1)), zven::bot::LOGIN_OK);
        ASSERT_EQ(h.login(b, "bob", keyOf(2)), zven::bot::LOGIN_OK);
        // Draining discards the login traffic, so collect below counts only what the usage caused.
        a.drain(100);
        b.drain(100);

        // Nothing happens until the harness is pumped; the use then advances only as ticks are
        // given.
        a.send(writeUsage(usage_t{PRIMARY_USAGE, c.relX, 0.0f}));
        h.pump();
        h.ticks(c.holdTicks);
        const zven::server::session_t* s = h.server().findSession("alice");
        ASSERT_NE(s, nullptr);
        // Progress of a running use is the entity's useTM, in seconds.
        if (s->use.activeUsage != NO_USAGE) {
            EXPECT_NEAR(s->use.useTM, c.holdTicks * 0.02f, 1e-3f);
        }
        a.send(writeUsage(usage_t{NO_USAGE, c.relX, 0.0f}));
        h.pump();
        h.ticks(c.afterTicks);

        EXPECT_EQ(h.server().world().blockAt(OVERWORLD, tx, ty, 0), c.floorAfter);
        EXPECT_EQ(h.server().world().blockAt(OVERWORLD, tx, ty, 1), c.wallAfter);
        s = h.server().findSession("alice");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->zEnergy, c.zEnergyAfter);
        // zEnergyMax only rises to meet zEnergy: 100 + 75 = 175 stays below 300, so it remains
        // 300, while from 0 it follows to 75.
        EXPECT_EQ(s->status.priv.zEnergyMax, c.zEnergyMaxAfter);
        if (c.criterionSL >= 0) {
            EXPECT_EQ(s->criteria[c.criterionSL], c.criterionAfter);
        }

        // A block update is expected only when the tile changed, and an event only when mining
        // changed it, never placing.
        const bool changed = c.floorAfter != c.floor || c.wallAfter != c.wall;
        const bool mined = changed && server::usageKind(c.role, c.artifact, PRIMARY_USAGE) == server::USE_MINE;
        // Both bots are collected for alice's slot, so bob's counts are what a bystander receives
        // about her.
        const Counted seenA = collect(a, a.self().slot), seenB = collect(b, a.self().slot);
        EXPECT_EQ(seenA.blocks, changed ? 1 : 0);
        EXPECT_EQ(seenB.blocks, changed ? 1 : 0) << "the second player sees the change";
        EXPECT_EQ(seenA.events, mined ? 1 : 0);
        EXPECT_EQ(seenB.events, mined ? 1 : 0);
        // Criteria updates go to alice alone and only when her counter moved; a status goes to her
        // only when zEnergyMax changed.
        EXPECT_EQ(seenA.criteria, c.criterionAfter > 0 ? 1 : 0);
        EXPECT_EQ(seenB.criteria, 0);
        EXPECT_EQ(seenA.status, c.zEnergyMaxAfter != c.zEnergyMax ? 1 : 0);
        if (seenA.lastStatus) {
            EXPECT_EQ(seenA.lastStatus->priv.zEnergyMax, c.zEnergyMaxAfter);
        }
        ASSERT_TRUE(seenA.lastOwn.has_value());
        EXPECT_EQ(seenA.lastOwn->zEnergy, c.zEnergyAfter);
        // Updates leave in the tick: the release shows once a tick has passed after it.
        if (c.afterTicks > 0) {
            EXPECT_EQ(seenA.lastOwn->player.currentUsage, NO_USAGE);
        }
    }
}

// A server with alice (and bob beside her, to see what others get) logged in; `prepare` edits
// alice's stored record first. Spawn area painted walkable.
TEST(Game, ArtifactChoice) {
    struct Case {
        const char* what;
        std::uint8_t role;
        zint_t artifact;
        float roleTM;
        std::uint64_t zEnergyMax;
        int criterionSL;
        std::uint32_t count;
        int chooseRole, chooseArtifact;
        const char* line;  // empty: granted
        float roleTMAfter;
    };
    // Changing from warrior to builder sets roleTM to ROLE_COOLDOWN_SECONDS; a refusal leaves
    // roleTM as stored.
    const Case cases[] = {
        {"refused without its criterion", WARRIOR, OLD_SMASHER, 0, 0, MINE_BRONZE, 19, WARRIOR, BRONZE_SHORTSWORD,
         "Locked: 19/20 Bronze Mined", 0},
        {"granted with it", WARRIOR, OLD_SMASHER, 0, 0, MINE_BRONZE, 20, WARRIOR, BRONZE_SHORTSWORD, "", 0},
        {"refused below its zEnergy", WARRIOR, OLD_SMASHER, 0, 139, MINE_ALUMINIUM, 20, WARRIOR,
         ALUMINIUM_STAR_ARTIFACT, "Locked: 139/140 zEnergy", 0},
        {"granted at its zEnergy", WARRIOR, OLD_SMASHER, 0, 140, MINE_ALUMINIUM, 20, WARRIOR,
         ALUMINIUM_STAR_ARTIFACT, "", 0},
        {"another role starts the cool-down", WARRIOR, OLD_SMASHER, 0, 0, -1, 0, BUILDER, OLD_SWINGER, "",
         zven::server::ROLE_COOLDOWN_SECONDS},
        {"back during the cool-down", BUILDER, OLD_SWINGER, 42, 0, -1, 0, WARRIOR, OLD_SMASHER,
         "Locked: role change in 0:42", 42},
        {"own role during the cool-down", BUILDER, OLD_SWINGER, 42, 0, MINE_SHALLAND_BUSH, 50, BUILDER,
         SHALLAND_WALL_ARTIFACT, "", 42},
    };
    // Each case passes a new number to Table, from 41 on, apart from the numbers the other tests
    // use.
    int index = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t(++index);
        t.start([&](zven::server::stored_player& p) {
            p.role = c.role;
            p.artifact = c.artifact;
            p.status.priv.roleTM = c.roleTM;
            p.status.priv.zEnergyMax = c.zEnergyMax;
            if (c.criterionSL >= 0) p.criteria[c.criterionSL] = c.count;
        });
        // A failed ASSERT inside start leaves only that helper, so the test stops here instead of
        // using a table that never started.
        if (HasFatalFailure()) return;
        t.a.send(writeChooseArtifact(c.chooseRole, c.chooseArtifact));
        t.h.pump();
        const bool granted = c.line[0] == 0;
        const Counted seen = collect(t.a, t.a.self().slot);
        const Counted other = collect(t.b, t.a.self().slot);
        if (granted) {
            EXPECT_TRUE(seen.lines.empty());
        } else {
            ASSERT_EQ(seen.lines.size(), 1u);
            EXPECT_EQ(seen.lines[0], c.line);
        }
        // Bob must receive no line at all for alice's refusal.
        EXPECT_TRUE(other.lines.empty()) << "a refusal is for the chooser alone";
        ASSERT_TRUE(seen.lastStatus.has_value());
        EXPECT_FLOAT_EQ(seen.lastStatus->priv.roleTM, c.roleTMAfter);
        ASSERT_TRUE(seen.lastOwn.has_value());
        // After a refusal role and artifact stay as stored; the own entity sent to alice and the
        // server's session must agree with each other.
        const int roleAfter = granted ? c.chooseRole : c.role, artifactAfter = granted ? c.chooseArtifact : c.artifact;
        EXPECT_EQ(seen.lastOwn->player.role, roleAfter);
        EXPECT_EQ(seen.lastOwn->player.artifact, artifactAfter);
        EXPECT_EQ(t.alice().role, roleAfter);
        EXPECT_EQ(t.alice().artifact, artifactAfter);
    }
}

// The pure rule's 19/20 refusal, played out: mining one bronze clump raises the counter to 20, and
// the same choice then succeeds.
TEST(Game, ChoiceRefusedThenGrantedAfterMining) {
    Table t(60);
    t.start([](zven::server::stored_player& p) { p.criteria[MINE_BRONZE] = 19; });
    if (HasFatalFailure()) return;
    // A bronze clump two tiles east, within reach; 500 ticks with the starting smasher are enough
    // to mine it.
    t.h.server().world().setBlock(OVERWORLD, SPAWN_WORLD_X + 2, SPAWN_WORLD_Y, 1, BRONZE_CLUMP);
    t.a.send(writeChooseArtifact(WARRIOR, BRONZE_SHORTSWORD));
    t.h.pump();
    Counted seen = collect(t.a, t.a.self().slot);
    ASSERT_EQ(seen.lines.size(), 1u);
    EXPECT_EQ(seen.lines[0], "Locked: 19/20 Bronze Mined");
    EXPECT_EQ(t.alice().artifact, OLD_SMASHER);

    t.a.send(writeUsage(usage_t{PRIMARY_USAGE, 2.0f, 0.0f}));
    t.h.pump();
    t.h.ticks(500);
    t.a.send(writeUsage(usage_t{NO_USAGE, 2.0f, 0.0f}));
    t.h.pump();
    t.h.ticks(1);
    EXPECT_EQ(t.alice().criteria[MINE_BRONZE], 20u);

    t.a.send(writeChooseArtifact(WARRIOR, BRONZE_SHORTSWORD));
    t.h.pump();
    seen = collect(t.a, t.a.self().slot);
    EXPECT_TRUE(seen.lines.empty());
    EXPECT_EQ(t.alice().artifact, BRONZE_SHORTSWORD);
    ASSERT_TRUE(seen.lastOwn.has_value());
    EXPECT_EQ(seen.lastOwn->player.artifact, BRONZE_SHORTSWORD);
}

TEST(Game, ReturnToPort) {
    struct Case {
        const char* what;
        int portDX;           // port tile, tiles east of alice's tile
        std::uint8_t portZone;
        zint_t portStone;
        int walkWestTicks;    // walked right after the request
        int ticks;            // in all, after the request
        bool started, moved;
        int statusCount;      // status messages to alice: at the start, and at the end or the break
        const char* line;     // stream line to alice, or empty
    };
    // Without a portstone the radius is 250 tiles, so 100 is inside and 300 outside; a quartz
    // portstone widens it to 500. The move comes at 400 ticks, 8 s, not at 399. Walking west for
    // 60 ticks from 249 east takes alice past 250 and ends the return, while from 100 she stays
    // inside.
    const Case cases[] = {
        {"moved after 8 s", 100, OVERWORLD, NO_WALL, 0, 400, true, true, 2, ""},
        {"not a tick before", 100, OVERWORLD, NO_WALL, 0, 399, true, false, 1, ""},
        {"beyond the radius", 300, OVERWORLD, NO_WALL, 0, 400, false, false, 0, "Port out of Range"},
        {"a portstone's wider radius", 300, OVERWORLD, QUARTZ_PORTSTONE, 0, 400, true, true, 2, ""},
        {"port in the other zone", 2, CAVERN, NO_WALL, 0, 400, false, false, 0, "Port out of Range"},
        {"walking out of the radius ends it", 249, OVERWORLD, NO_WALL, 60, 400, true, false, 2, ""},
        {"walking within the radius keeps it", 100, OVERWORLD, NO_WALL, 60, 400, true, true, 2, ""},
    };
    int index = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t(++index);
        const std::int64_t portX = SPAWN_WORLD_X + c.portDX, portY = SPAWN_WORLD_Y;
        t.start([&](zven::server::stored_player& p) {
            p.status.priv.portStone = c.portStone;
            p.status.priv.portZone = c.portZone;
            // fieldOf and tileOf split the world coordinate into the field and the tile inside it,
            // the form in which the port is stored.
            p.status.priv.portFldX = zven::server::fieldOf(portX);
            p.status.priv.portFldY = zven::server::fieldOf(portY);
            p.status.priv.portPosX = static_cast<std::uint8_t>(zven::server::tileOf(portX));
            p.status.priv.portPosY = static_cast<std::uint8_t>(zven::server::tileOf(portY));
        });
        if (HasFatalFailure()) return;
        // The port tile is painted walkable in the port's own zone, so a move has a free tile to
        // land on.
        paint(t.h, c.portZone, portX, portY, 1, SHALLAND_FLATGRASS, NO_WALL);
        t.a.send(writeReturnToPort());
        t.h.pump();
        if (c.walkWestTicks > 0) {
            t.a.send(writeMove(WEST));
            t.h.pump();
            t.h.ticks(c.walkWestTicks);
            t.a.send(writeMove(WEST + 4));
            t.h.pump();
        }
        // The ticks after the request total c.ticks whether or not alice walked.
        t.h.ticks(c.ticks - c.walkWestTicks);
        const Counted seen = collect(t.a, t.a.self().slot);
        if (c.line[0] != 0) {
            ASSERT_EQ(seen.lines.size(), 1u);
            EXPECT_EQ(seen.lines[0], c.line);
        } else {
            EXPECT_TRUE(seen.lines.empty());
        }
        // Status messages: 2 for a start and its end or break, 1 while still counting, 0 when
        // refused.
        EXPECT_EQ(seen.status, c.statusCount);
        EXPECT_EQ(seen.reloads, c.moved ? 1 : 0);
        const auto& s = t.alice();
        if (c.moved) {
            EXPECT_EQ(s.zone, c.portZone);
            // Alice lands on the port tile's centre, +0.5 on each axis, and portTM is reset to 0.
            EXPECT_DOUBLE_EQ(s.worldX, static_cast<double>(portX) + 0.5);
            EXPECT_DOUBLE_EQ(s.worldY, static_cast<double>(portY) + 0.5);
            EXPECT_EQ(s.status.priv.portTM, 0.0f);
        } else if (c.started && c.walkWestTicks == 0) {
            // portTM counts seconds since the request: 399 ticks × 0.02 = 7.98.
            EXPECT_NEAR(s.status.priv.portTM, c.ticks * 0.02f, 0.01f) << "still counting";
        } else {
            EXPECT_EQ(s.status.priv.portTM, 0.0f);
            // A return that never started or was broken off leaves alice short of one tile east of
            // spawn, with portTM 0.
            EXPECT_LT(s.worldX, static_cast<double>(SPAWN_WORLD_X) + 1.0);
        }
    }
}

TEST(Game, BlockInteraction) {
    struct Case {
        const char* what;
        zint_t wall;
        float relX;
        std::uint16_t health;
        std::uint64_t zEnergy;
        zint_t wallAfter;
        bool portSet;
        std::uint16_t healthAfter;
    };
    // Reach: 4 tiles works, 5 does not. Potato salad heals 2 at zEnergy 124, below its zEnergy,
    // and 1 at 125; health never exceeds 5, and a full player leaves the dish in place. A quartz
    // portstone sets the port, with a radius of 500.
    const Case cases[] = {
        {"lights a lamp", GRANITE_LAMP, 2, 5, 0, LIT_GRANITE_LAMP, false, 5},
        {"a lit lamp stays", LIT_GRANITE_LAMP, 2, 5, 0, LIT_GRANITE_LAMP, false, 5},
        {"a portstone sets the port", QUARTZ_PORTSTONE, 2, 5, 0, QUARTZ_PORTSTONE, true, 5},
        {"at the edge of the reach", SNOW_LAMP, 4, 5, 0, LIT_SNOW_LAMP, false, 5},
        {"beyond the reach", SNOW_LAMP, 5, 5, 0, SNOW_LAMP, false, 5},
        {"a plain wall does nothing", LIMESTONE_WALL, 2, 5, 0, LIMESTONE_WALL, false, 5},
        {"food heals more below its zEnergy", POTATO_SALAD, 2, 2, 124, NO_WALL, false, 4},
        {"food heals one at its zEnergy", POTATO_SALAD, 2, 2, 125, NO_WALL, false, 3},
        {"never above full health", MUSHROOM_STEW, 2, 4, 0, NO_WALL, false, 5},
        {"a full player leaves the dish", COOKED_SALMON, 2, 5, 0, COOKED_SALMON, false, 5},
        {"a ripe watermelon is food", WATERMELON, 2, 1, 0, NO_WALL, false, 3},
    };
    int index = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t(++index);
        t.start([&](zven::server::stored_player& p) {
            p.health = c.health;
            p.zEnergy = c.zEnergy;
        });
        if (HasFatalFailure()) return;
        const std::int64_t tx = SPAWN_WORLD_X + static_cast<std::int64_t>(c.relX), ty = SPAWN_WORLD_Y;
        t.h.server().world().setBlock(OVERWORLD, tx, ty, 1, c.wall);
        t.a.send(writeUsage(usage_t{BLOCK_USAGE, c.relX, 0.0f}));
        t.h.pump();
        // Holding for 10 ticks checks that the interaction happens once per press, not on every
        // tick.
        t.h.ticks(10);  // held: the answer comes once, not every tick
        t.a.send(writeUsage(usage_t{NO_USAGE, c.relX, 0.0f}));
        t.h.pump();
        t.h.ticks(1);
        EXPECT_EQ(t.h.server().world().blockAt(OVERWORLD, tx, ty, 1), c.wallAfter);
        const Counted seen = collect(t.a, t.a.self().slot), other = collect(t.b, t.a.self().slot);
        // A changed wall reaches both bots as one block update; an unchanged one sends none.
        const int changes = c.wallAfter != c.wall ? 1 : 0;
        EXPECT_EQ(seen.blocks, changes);
        EXPECT_EQ(other.blocks, changes);
        // Only setting the port sends alice a status message.
        EXPECT_EQ(seen.status, c.portSet ? 1 : 0);
        EXPECT_EQ(t.alice().health, c.healthAfter);
        ASSERT_TRUE(seen.lastOwn.has_value());
        EXPECT_EQ(seen.lastOwn->health, c.healthAfter) << "the own entity carries the health";
        // Healing also reaches bob, in alice's entity.
        if (c.healthAfter != c.health) {
            ASSERT_TRUE(other.lastOwn.has_value());
            EXPECT_EQ(other.lastOwn->health, c.healthAfter) << "the others see the healing too";
        }
        // On a portstone the stored port takes that wall and the tile's position within its field.
        const priv_player_t& port = t.alice().status.priv;
        if (c.portSet) {
            EXPECT_EQ(port.portStone, c.wall);
            EXPECT_EQ(port.portPosX, zven::server::tileOf(tx));
            EXPECT_EQ(port.portPosY, zven::server::tileOf(ty));
            EXPECT_EQ(zven::server::portRadius(port), 500u);
        } else {
            EXPECT_EQ(port.portStone, NO_WALL);
        }
    }
}

TEST(Game, TimedBlocksTurnIntoTheirSuccessor) {
    // Durations at 1/100: a potato's 900 s are 9 s, 450 ticks. The use that sets the block ends in
    // the first tick; `ticks` counts from that tick on.
    struct Case {
        const char* what;
        std::uint8_t role;
        zint_t artifact;
        int usage;
        zint_t floor, wall;  // the aimed tile before
        int ticks;
        bool restartMidway;
        zint_t wallAfter;
    };
    // At scale 0.01 and 50 ticks a second the potato ripens at 450 ticks, rice at 150 (3 s), and
    // the lit lamp goes out at 1800; each is checked one tick early and on time. The wisp is gone
    // by tick 60.
    const Case cases[] = {
        {"potato not a tick early", GARDENER, POTATO_ARTIFACT, PRIMARY_USAGE, SOIL, NO_WALL, 449, false,
         IMMINENT_POTATO},
        {"potato ripe on time", GARDENER, POTATO_ARTIFACT, PRIMARY_USAGE, SOIL, NO_WALL, 450, false, POTATO},
        {"rice not a tick early", GARDENER, RICE_ARTIFACT, PRIMARY_USAGE, WATER, NO_WALL, 149, false, IMMINENT_RICE},
        {"rice ripe on time", GARDENER, RICE_ARTIFACT, PRIMARY_USAGE, WATER, NO_WALL, 150, false, RICE},
        {"a lit lamp goes out", GARDENER, POTATO_ARTIFACT, BLOCK_USAGE, SHALLAND_FLATGRASS, GRANITE_LAMP, 1800, false,
         GRANITE_LAMP},
        {"a lit lamp still burns", GARDENER, POTATO_ARTIFACT, BLOCK_USAGE, SHALLAND_FLATGRASS, GRANITE_LAMP, 1799,
         false, LIT_GRANITE_LAMP},
        {"a tiny wisp fades", WIZARD, WISP_SPELL, PRIMARY_USAGE, SHALLAND_FLATGRASS, NO_WALL, 60, false, NO_WALL},
        {"the timer survives a restart", GARDENER, POTATO_ARTIFACT, PRIMARY_USAGE, SOIL, NO_WALL, 450, true, POTATO},
        {"a restart does not hurry it", GARDENER, POTATO_ARTIFACT, PRIMARY_USAGE, SOIL, NO_WALL, 449, true,
         IMMINENT_POTATO},
    };
    int index = 120;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t(++index);
        // durationScale is set before start, so the server runs with it from the first tick.
        t.h.options().durationScale = 0.01;
        t.start([&](zven::server::stored_player& p) {
            p.role = c.role;
            p.artifact = c.artifact;
            p.zEnergy = 10;
        });
        if (HasFatalFailure()) return;
        const std::int64_t tx = SPAWN_WORLD_X + 2, ty = SPAWN_WORLD_Y;
        t.h.server().world().setBlock(OVERWORLD, tx, ty, 0, c.floor);
        t.h.server().world().setBlock(OVERWORLD, tx, ty, 1, c.wall);
        t.a.send(writeUsage(usage_t{c.usage, 2.0f, 0.0f}));
        t.h.pump();
        // The use sets the block in this first tick; the release after it only lets go of the key.
        t.h.ticks(1);
        t.a.send(writeUsage(usage_t{NO_USAGE, 2.0f, 0.0f}));
        t.h.pump();
        const zint_t set = t.h.server().world().blockAt(OVERWORLD, tx, ty, 1);
        ASSERT_NE(set, c.wall) << "the use set the block";
        // 200 ticks, a restart, then the rest, so the total stays c.ticks; the restarted server
        // must resume the timer, neither starting it over nor ending it early.
        if (c.restartMidway) {
            t.h.ticks(200);
            t.h.restart();
            t.h.ticks(c.ticks - 1 - 200);
        } else {
            t.h.ticks(c.ticks - 1);
            // The second player, standing by, saw the block set and, when it turned, turn.
            const bool turned = c.wallAfter != set;
            // Bob got one update when the block was set and a second only if it turned.
            EXPECT_EQ(collect(t.b, t.a.self().slot).blocks, turned ? 2 : 1);
        }
        EXPECT_EQ(t.h.server().world().blockAt(OVERWORLD, tx, ty, 1), c.wallAfter);
    }
}

TEST(Game, BoostFollowsTheClientsRule) {
    Table t(90);
    // Alice starts with 1 s of boost.
    t.start([](zven::server::stored_player& p) { p.status.priv.boostTM = 1.0f; });
    if (HasFatalFailure()) return;
    // 100 ticks standing are 2 s: 1 + 2 = 3.
    t.h.ticks(100);  // standing: +2 s, but never above 4
    EXPECT_NEAR(t.alice().status.priv.boostTM, 3.0f, 1e-4f);
    t.h.ticks(100);
    // Full: like the client's step, a full charge drains for one tick and refills after, so a
    // standing player stays within one tick's drain of 4.
    const float full = t.alice().status.priv.boostTM;
    // One tick's drain at penalty 2 is 2 × 0.02 = 0.04, the lowest a full, standing player may
    // show.
    EXPECT_GE(full, 4.0f - 2 * 0.02f - 1e-4f);
    EXPECT_LE(full, 4.0f);
    t.a.send(writeMove(EAST));
    t.h.pump();
    t.h.ticks(25);  // walking with the smasher: 0.5 s × 2
    // 25 ticks are 0.5 s, and draining at 2 per second takes 1.0.
    EXPECT_NEAR(t.alice().status.priv.boostTM, full - 1.0f, 1e-4f);
    t.h.ticks(25);
    EXPECT_NEAR(t.alice().status.priv.boostTM, full - 2.0f, 1e-4f);
    t.a.send(writeMove(EAST + 4));
    t.h.pump();
    t.h.ticks(25);  // standing again fills by the time alone
    // Full − 2 + 0.5 = full − 1.5.
    EXPECT_NEAR(t.alice().status.priv.boostTM, full - 1.5f, 1e-4f);
}

TEST(Game, HurtAndDeath) {
    struct Case {
        const char* what;
        zint_t artifact;                // wielded, role warrior
        std::vector<std::pair<std::uint64_t, int>> blows;  // decay, damage kind
        std::uint16_t healthAfter;
        std::uint64_t zEnergyAfter;     // from 101
        bool died;
    };
    // Traced at 10 decay a point, from health 5: 5 + 5 cost 1 point; 18 − 8 = 10 against the
    // broadsword cost 1; venom 28 passes whole, 2 points and 8 carried. 52 costs 5 and kills:
    // alice wakes at 5 with zEnergy cut from 101 to 50. 49 leaves her at 1 with 9 carried; the
    // next 1 makes 10, a last point, and she dies once.
    const Case cases[] = {
        {"two scratches make a point", OLD_SMASHER, {{5, ATTACK_DAMAGE}, {5, ATTACK_DAMAGE}}, 4, 101, false},
        {"the broadsword's defence", COBATINE_BROADSWORD, {{18, ATTACK_DAMAGE}}, 4, 101, false},
        {"defence does not stop venom", COBATINE_BROADSWORD, {{28, VENOM_DAMAGE}}, 3, 101, false},
        {"a knight's blow is death", OLD_SMASHER, {{52, ATTACK_DAMAGE}}, 5, 50, true},
        {"no blow after death lands twice", OLD_SMASHER, {{49, GENERIC_DAMAGE}, {1, GENERIC_DAMAGE}}, 5, 50, true},
    };
    int index = 230;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t(++index);
        const std::int64_t portX = SPAWN_WORLD_X + 10;
        t.start([&](zven::server::stored_player& p) {
            p.artifact = c.artifact;
            p.zEnergy = 101;
            // Only the port's tile x is set, ten tiles east of spawn, so worldX alone tells a
            // respawn from staying put.
            p.status.priv.portPosX = static_cast<std::uint8_t>(zven::server::tileOf(portX));
        });
        if (HasFatalFailure()) return;
        zven::server::session_t* alice = t.h.server().findSession("alice");
        ASSERT_NE(alice, nullptr);
        int deaths = 0;
        // hurtPlayer returns true for a blow that kills, so this counts deaths, not blows.
        for (const auto& [decay, kind] : c.blows) deaths += t.h.server().hurtPlayer(*alice, decay, kind) ? 1 : 0;
        // One tick lets the server send the results to both bots.
        t.h.ticks(1);
        const Counted seenByAlice = collect(t.a, t.a.self().slot);
        const Counted seenByBob = collect(t.b, t.a.self().slot);
        EXPECT_EQ(alice->health, c.healthAfter);
        EXPECT_EQ(alice->zEnergy, c.zEnergyAfter);
        EXPECT_EQ(deaths, c.died ? 1 : 0);
        ASSERT_TRUE(seenByBob.lastOwn.has_value()) << "bob sees the drop";
        EXPECT_EQ(seenByBob.lastOwn->health, c.healthAfter);
        if (c.died) {
            EXPECT_DOUBLE_EQ(alice->worldX, static_cast<double>(portX) + 0.5) << "woke at the port";
            EXPECT_EQ(seenByAlice.reloads, 1);
            ASSERT_EQ(seenByBob.lines.size(), 1u);
            // Bob gets exactly one line announcing alice's death.
            EXPECT_EQ(seenByBob.lines[0], "alice died");
        } else {
            EXPECT_DOUBLE_EQ(alice->worldX, static_cast<double>(SPAWN_WORLD_X) + 0.5);
            EXPECT_EQ(seenByAlice.reloads, 0);
            EXPECT_TRUE(seenByBob.lines.empty());
        }
    }
}

}  // namespace
