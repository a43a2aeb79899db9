// The generator's lifecycle (39 contexts from the seed's rand sequence, release, refusal without a
// seed), determinism and order independence, the safe space around the spawn, full rewriting of
// biome and blocks, the paired portals and the structure rules' threshold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "worldgen/open_simplex_noise.h"
#include "worldgen/world_fixtures.h"

using namespace zven;
using namespace zven::test;

// Each seed, including both 32-bit ends, is checked. After srand(seed), context i must equal one
// built from the i-th rand() draw, compared through the permutation table.
TEST(GeneratorLifecycle, ContextsFollowTheSeedsRandSequence) {
    for (std::int32_t seed : {0, -1, INT32_MIN, INT32_MAX, 12345}) {
        SCOPED_TRACE(seed);
        ASSERT_TRUE(initGenerator(seed));
        EXPECT_EQ(currentSeed, seed);
        ASSERT_TRUE(generatorReady());
        // Reference: glibc's own srand/rand, one draw per context in table order.
        std::srand(static_cast<unsigned int>(seed));
        for (int i = 0; i < GENERATOR_CONTEXTS; ++i) {
            osn_context* expected = nullptr;
            ASSERT_EQ(open_simplex_noise(std::rand(), &expected), 0);
            // The table holds pointers to the context handles, so the test reads the live contexts
            // through one dereference.
            ASSERT_NE(*generatorContexts[i], nullptr) << "context " << i;
            EXPECT_EQ(std::memcmp((*generatorContexts[i])->perm, expected->perm, sizeof expected->perm), 0)
                << "context " << i;
            open_simplex_noise_free(expected);
        }
    }
    stopGenerator();
}

TEST(GeneratorLifecycle, SecondSeedReplacesStopIsIdempotent) {
    stopGenerator();  // before any seed: nothing to do
    stopGenerator();
    EXPECT_FALSE(generatorReady());

    ASSERT_TRUE(initGenerator(7));
    std::int16_t first[256];
    // The first 256 permutation entries of OSN_shelters serve as a fingerprint of seed 7.
    std::memcpy(first, OSN_shelters->perm, sizeof first);
    // A second seed in the same connection: the first contexts are released (the leak checker of
    // the sanitizer build catches it otherwise) and new ones made.
    ASSERT_TRUE(initGenerator(8));
    EXPECT_EQ(currentSeed, 8);
    EXPECT_NE(std::memcmp(first, OSN_shelters->perm, sizeof first), 0);
    ASSERT_TRUE(initGenerator(7));
    // Going back to seed 7 reproduces the fingerprint, so the contexts depend only on the seed and
    // not on earlier seeds.
    EXPECT_EQ(std::memcmp(first, OSN_shelters->perm, sizeof first), 0);

    stopGenerator();
    // After a stop every handle is null, which lets the second stop run on empty handles.
    for (osn_context** handle : generatorContexts) EXPECT_EQ(*handle, nullptr);
    stopGenerator();
}

TEST(GeneratorLifecycle, RefusesWithoutSeedOrForUnknownZone) {
    stopGenerator();
    auto f = makeField(OVERWORLD, 0, 0);
    std::memset(f->biome, 0xAB, sizeof f->biome);
    std::memset(f->block, 0xAB, sizeof f->block);
    // Without a seed the call refuses. Despite the 0xAB fill, the field must then compare as
    // sameTerrain with a freshly made one.
    EXPECT_FALSE(useGenerator(f.get()));
    auto clean = makeField(OVERWORLD, 0, 0);
    EXPECT_TRUE(sameTerrain(*f, *clean));

    seeded_generator gen;
    auto odd = makeField(2, 0, 0);
    std::memset(odd->block, 0xAB, sizeof odd->block);
    // Even with a seed in place, zone 2 is refused and the field ends up like a fresh one.
    EXPECT_FALSE(useGenerator(odd.get()));
    auto cleanOdd = makeField(2, 0, 0);
    EXPECT_TRUE(sameTerrain(*odd, *cleanOdd));
}

TEST(GeneratorDeterminism, SameFieldTwiceByteForByte) {
    seeded_generator gen;
    for (int zone : {OVERWORLD, CAVERN}) {
        auto a = generated(zone, TEMPLE_FIELD[0], TEMPLE_FIELD[1]);
        auto b = generated(zone, TEMPLE_FIELD[0], TEMPLE_FIELD[1]);
        EXPECT_TRUE(sameTerrain(*a, *b)) << "zone " << zone;
    }
    // Re-seeding with the same world seed gives the same field again.
    auto before = generated(CAVERN, TEMPLE_FIELD[0], TEMPLE_FIELD[1]);
    // The field made under gen's seed must come back after seeding with FIXTURE_SEED again.
    initGenerator(FIXTURE_SEED);
    auto after = generated(CAVERN, TEMPLE_FIELD[0], TEMPLE_FIELD[1]);
    EXPECT_TRUE(sameTerrain(*before, *after));
    // A different world seed gives a different field.
    initGenerator(FIXTURE_SEED + 1);
    auto other = generated(CAVERN, TEMPLE_FIELD[0], TEMPLE_FIELD[1]);
    EXPECT_FALSE(sameTerrain(*before, *other));
}

TEST(GeneratorDeterminism, WindowInAnyOrder) {
    seeded_generator gen;
    struct window { int zone; std::int32_t cx, cy; };
    // Windows around the underground temple and around the surface temple (whose cavern field
    // holds a temple too), so the per-field re-seeding of the temple's rand sequence matters.
    for (const window w : {window{CAVERN, TEMPLE_FIELD[0], TEMPLE_FIELD[1]},
                           window{CAVERN, SURFACE_TEMPLE_FIELD[0], SURFACE_TEMPLE_FIELD[1]},
                           window{OVERWORLD, SURFACE_TEMPLE_FIELD[0], SURFACE_TEMPLE_FIELD[1]}}) {
        std::vector<std::unique_ptr<field_t>> inOrder;
        // Index i names field (cx - 1 + i % 3, cy - 1 + i / 3): 0 is the low corner, 4 the centre
        // and 8 the high corner.
        for (int i = 0; i < 9; ++i) inOrder.push_back(generated(w.zone, w.cx - 1 + i % 3, w.cy - 1 + i / 3));
        // Reverse order and a shuffled order. Whatever state generating one field leaves behind
        // must not change any other field.
        for (const std::vector<int>& order :
             {std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0}, std::vector<int>{4, 0, 8, 2, 6, 1, 7, 3, 5}}) {
            for (int i : order) {
                auto f = generated(w.zone, w.cx - 1 + i % 3, w.cy - 1 + i / 3);
                EXPECT_TRUE(sameTerrain(*f, *inOrder[i])) << "zone " << w.zone << " field " << i;
            }
        }
    }
}

TEST(SafeSpace, Values) {
    struct Case { std::int32_t fldX, fldY; int posX, posY; double expected; };
    // World tile = 128·field + position, and each value is distance·0.003 - 0.9 from tile (-64,
    // -64). The first case sits at distance 0, giving -0.9. Fields at ±6 give exactly 1.0, while
    // field 5 still uses the formula uncapped: 831 tiles in both axes gives about 2.63.
    const Case cases[] = {
        {-1, -1, 64, 64, -0.9},                                  // world tile (-64, -64)
        {6, 0, 0, 0, 1.0}, {0, -6, 0, 0, 1.0}, {-6, 5, 0, 0, 1.0}, {1000, 1000, 5, 5, 1.0},
        {1, -1, 107, 64, std::sqrt(299.0 * 299.0) * 0.003 - 0.9},  // 299 tiles east of it
        {5, 5, 127, 127, std::sqrt(831.0 * 831.0 * 2) * 0.003 - 0.9},
        {-5, -5, 0, 0, std::sqrt(576.0 * 576.0 * 2) * 0.003 - 0.9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(safeSpace(c.fldX, c.fldY, c.posX, c.posY), c.expected) << c.fldX << "," << c.fldY << " " << c.posX << "," << c.posY;
    // The sign changes at 300 tiles: 299 gives -0.003 and 301 gives +0.003.
    EXPECT_LT(safeSpace(1, -1, 107, 64), 0.0);  // 299 tiles away
    EXPECT_GT(safeSpace(1, -1, 109, 64), 0.0);  // 301 tiles away
}

TEST(SafeSpace, NoDesertVolcanoOrKobatineNearSpawn) {
    seeded_generator gen;
    int inside = 0;
    // Fields -3 to 1 cover tiles -384 to 255 on each axis, which holds the 300-tile circle around
    // tile -64.
    for (std::int32_t fx = -3; fx <= 1; ++fx)
        for (std::int32_t fy = -3; fy <= 1; ++fy) {
            auto f = generated(OVERWORLD, fx, fy);
            for (int x = 0; x < FIELD_SIZE; ++x)
                for (int y = 0; y < FIELD_SIZE; ++y) {
                    if (safeSpace(fx, fy, x, y) > 0) continue;
                    ++inside;
                    const zint_t b = f->biome[x][y];
                    ASSERT_TRUE(b != DESERT && b != VOLCANO && b != KOBATINE_HILLS)
                        << "biome " << b << " at field " << fx << "," << fy << " tile " << x << "," << y;
                }
        }
    // π × 300² is about 282,700 tiles, so 250,000 only guards against an empty or clipped scan.
    EXPECT_GT(inside, 250000);  // about π × 300² tiles
}

TEST(GeneratorOutput, RewritesBiomeAndBlocksKeepsUnique) {
    seeded_generator gen;
    for (int zone : {OVERWORLD, CAVERN}) {
        auto dirty = makeField(zone, 3, 4);
        std::memset(dirty->biome, 0xFF, sizeof dirty->biome);
        std::memset(dirty->block, 0xFF, sizeof dirty->block);
        for (auto& column : dirty->unique)
            for (auto& tile : column) tile[0].successionTM = tile[1].successionTM = 7;
        dirty->active = dirty->edit = true;
        // Every biome and block byte must be rewritten. The unique entries and the active and edit
        // flags must come through untouched.
        ASSERT_TRUE(useGenerator(dirty.get()));
        auto clean = generated(zone, 3, 4);
        EXPECT_EQ(std::memcmp(dirty->biome, clean->biome, sizeof clean->biome), 0);
        EXPECT_EQ(std::memcmp(dirty->block, clean->block, sizeof clean->block), 0);
        for (auto& column : dirty->unique)
            for (auto& tile : column) ASSERT_TRUE(tile[0].successionTM == 7 && tile[1].successionTM == 7);
        EXPECT_TRUE(dirty->active && dirty->edit);
        // Only generated identifiers appear.
        for (int x = 0; x < FIELD_SIZE; ++x)
            for (int y = 0; y < FIELD_SIZE; ++y) {
                ASSERT_LT(clean->biome[x][y], MAX_BIOME);
                ASSERT_NE(clean->biome[x][y], BORDER_SHALLAND);
                ASSERT_NE(clean->biome[x][y], WEAVER_NEST);
                ASSERT_LT(clean->block[x][y][0], MAX_FLOOR);
                ASSERT_NE(clean->block[x][y][0], NO_FLOOR);
                ASSERT_LT(clean->block[x][y][1], MAX_WALL);
            }
    }
}

TEST(GeneratorOutput, OverworldPortalsPairWithCavernPortals) {
    seeded_generator gen;
    auto over = generated(OVERWORLD, PORTAL_FIELD[0], PORTAL_FIELD[1]);
    auto under = generated(CAVERN, PORTAL_FIELD[0], PORTAL_FIELD[1]);
    int portals = 0, paired = 0;
    for (int x = 0; x < FIELD_SIZE; ++x)
        for (int y = 0; y < FIELD_SIZE; ++y) {
            // Only portals standing in redwood forest count. Each one whose tile below lies in
            // sedimentary caves must hold an overworld portal there.
            if (over->block[x][y][1] != CAVERN_PORTAL || over->biome[x][y] != REDWOOD_FOREST) continue;
            ++portals;
            if (under->biome[x][y] != SEDIMENTARY_CAVES) continue;
            ++paired;
            EXPECT_EQ(under->block[x][y][1], OVERWORLD_PORTAL) << "tile " << x << "," << y;
        }
    EXPECT_GT(portals, 0) << "fixture field has no redwood portal";
    EXPECT_GT(paired, 0) << "fixture field has no portal above sedimentary cave";
}

TEST(StructureRules, StrictThresholdAndOrder) {
    seeded_generator gen;  // the underground temple reads OSN_patching
    // above is the smallest double greater than 0.4, so the test shows that placement needs S
    // strictly above 0.4.
    const double at = 0.4, above = std::nextafter(0.4, 1.0);
    struct Case { const char* what; int tileX, tileY; zint_t biome; int checkX, checkY; zint_t wall; };
    const Case cases[] = {
        {"arid shelter", 70, 110, ARIDIS, 39, 109, ARIDIS_LOOTBOX},
        {"surface temple", 64, 64, DESERT, 63, 62, CAVERN_PORTAL},
        {"underground temple", 64, 64, DESERT_CAVES, 63, 63, OVERWORLD_PORTAL},
    };
    for (const Case& c : cases) {
        // The underground temple's marker biome belongs to the cavern zone, and the other two
        // markers to the overworld.
        auto f = makeField(c.biome == DESERT_CAVES ? CAVERN : OVERWORLD, 2, 3);
        f->biome[c.tileX][c.tileY] = c.biome;
        applyStructureRules(f.get(), at);
        EXPECT_EQ(f->block[c.checkX][c.checkY][1], NO_WALL) << c.what << " at S exactly 0.4";
        applyStructureRules(f.get(), above);
        EXPECT_EQ(f->block[c.checkX][c.checkY][1], c.wall) << c.what << " above 0.4";
    }
    // Shelter and surface temple in one field: both, the temple second.
    auto both = makeField(OVERWORLD, 2, 3);
    both->biome[70][110] = ARIDIS;
    both->biome[64][64] = DESERT;
    // Neither structure erases the other's checked wall.
    applyStructureRules(both.get(), 0.9);
    EXPECT_EQ(both->block[39][109][1], ARIDIS_LOOTBOX);
    EXPECT_EQ(both->block[63][62][1], CAVERN_PORTAL);
}

TEST(StructureRules, FixtureFieldsHoldTheirStructures) {
    seeded_generator gen;
    auto shelter = generated(OVERWORLD, SHELTER_FIELD[0], SHELTER_FIELD[1]);
    EXPECT_EQ(shelter->biome[70][110], ARIDIS);
    EXPECT_EQ(shelter->block[39][109][1], ARIDIS_LOOTBOX);
    EXPECT_EQ(shelter->block[39][109][0], ARIDIS_FLOOR);
    auto surface = generated(OVERWORLD, SURFACE_TEMPLE_FIELD[0], SURFACE_TEMPLE_FIELD[1]);
    EXPECT_EQ(surface->biome[64][64], DESERT);  // the template never changes biome
    EXPECT_EQ(surface->block[63][62][1], CAVERN_PORTAL);
    // The temple's portal gets the largest successionTM.
    EXPECT_EQ(surface->unique[63][62][1].successionTM, UINT64_MAX);
    auto temple = generated(CAVERN, TEMPLE_FIELD[0], TEMPLE_FIELD[1]);
    EXPECT_EQ(temple->block[63][63][1], OVERWORLD_PORTAL);
    EXPECT_EQ(temple->biome[63][63], DESERT_TEMPLE);
}

TEST(GeneratorOutput, FieldsAtTheEndsOfTheCoordinateRange) {
    // World and noise coordinates wrap in 32 bits there, and scale-1 noise leaves the int range;
    // the result must stay defined (the sanitizer build checks) and repeatable.
    for (std::int32_t seed : {INT32_MIN, INT32_MAX}) {
        seeded_generator gen(seed);
        for (std::int32_t fld : {INT32_MIN, INT32_MAX, 16777215, -16777216})
            for (int zone : {OVERWORLD, CAVERN}) {
                // ~fld equals -fld - 1, so each end of the range is paired with the opposite end
                // as the y coordinate.
                auto a = generated(zone, fld, ~fld);
                auto b = generated(zone, fld, ~fld);
                EXPECT_TRUE(sameTerrain(*a, *b)) << seed << " " << fld << " zone " << zone;
            }
    }
}
