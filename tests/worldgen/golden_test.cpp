// Pinned world output: digests of whole generated fields (biome, both block layers and the unique
// entries), taken from the generator as it stands. Fields must match the server's bit for bit, so
// any change to world output, even one noise scale in one rule, must fail here loudly. On a
// mismatch the test prints today's digests; a deliberate change needs them and a reason in its
// commit.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

#include "worldgen/world_fixtures.h"

using namespace zven;
using namespace zven::test;

namespace {

// 64-bit FNV-1a over a span of bytes, continued from `hash`.
std::uint64_t fnv1a(const void* bytes, std::size_t size, std::uint64_t hash) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 0x100000001b3ULL;
    return hash;
}

std::uint64_t fieldDigest(const field_t& f) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    hash = fnv1a(f.biome, sizeof f.biome, hash);
    hash = fnv1a(f.block, sizeof f.block, hash);
    return fnv1a(f.unique, sizeof f.unique, hash);
}

struct GoldenField {
    const char* what;
    std::int32_t seed;
    int zone;
    std::int32_t fldX, fldY;
    std::uint64_t digest;
    bool structure;  // the row pins a stamped structure: the structure rules must change the field
};

}  // namespace

TEST(GoldenFields, WholeFieldDigests) {
    const GoldenField rows[] = {
        {"spawn field, overworld", FIXTURE_SEED, OVERWORLD, -1, -1, 0xfc1ff6dda1385c16ULL, false},
        {"spawn field, cavern", FIXTURE_SEED, CAVERN, -1, -1, 0xc7cc857edbf1a7f7ULL, false},
        {"origin field, overworld", FIXTURE_SEED, OVERWORLD, 0, 0, 0xce5bcd8d9260f1c8ULL, false},
        {"far field, overworld", FIXTURE_SEED, OVERWORLD, 37, -91, 0x98c97448549addafULL, false},
        {"far field, cavern", FIXTURE_SEED, CAVERN, 37, -91, 0x92f7fec1b4e54037ULL, false},
        {"surface desert temple", FIXTURE_SEED, OVERWORLD, SURFACE_TEMPLE_FIELD[0], SURFACE_TEMPLE_FIELD[1], 0xdc60786adcfcae41ULL, true},
        {"underground temple maze", FIXTURE_SEED, CAVERN, TEMPLE_FIELD[0], TEMPLE_FIELD[1], 0x06f01b90e4ee2757ULL, true},
        {"arid shelter", FIXTURE_SEED, OVERWORLD, SHELTER_FIELD[0], SHELTER_FIELD[1], 0x7fa9e1c710f7ed7eULL, true},
        {"seed 0, spawn, overworld", 0, OVERWORLD, -1, -1, 0x5f449db18b140f12ULL, false},
        {"seed 0, spawn, cavern", 0, CAVERN, -1, -1, 0x4fbd8d8c3ae1d6f4ULL, false},
        {"seed 0, far, overworld", 0, OVERWORLD, -12, 40, 0xf3b1e93e2c38ab16ULL, false},
        {"seed 0, far, cavern", 0, CAVERN, -12, 40, 0x473df83069b52784ULL, false},
        {"negative seed, spawn, overworld", -987654321, OVERWORLD, -1, -1, 0xedca0650fdd2feefULL, false},
        {"negative seed, spawn, cavern", -987654321, CAVERN, -1, -1, 0xf6d178fb5ec7ef63ULL, false},
        {"negative seed, far, overworld", -987654321, OVERWORLD, 250, 3, 0x6c457418f1622325ULL, false},
        {"negative seed, far, cavern", -987654321, CAVERN, 250, 3, 0x6f3913d582d02771ULL, false},
        {"largest seed at the coordinate limit", INT32_MAX, OVERWORLD, INT32_MAX, INT32_MIN, 0x042410332861cc21ULL, false},
        {"smallest seed at the coordinate limit", INT32_MIN, CAVERN, INT32_MIN, INT32_MAX, 0x0ed45525ee1465c5ULL, false},
    };
    std::string table;
    int mismatches = 0;
    for (const GoldenField& row : rows) {
        SCOPED_TRACE(row.what);
        seeded_generator gen(row.seed);
        ASSERT_TRUE(generatorReady());
        auto field = generated(row.zone, row.fldX, row.fldY);
        if (row.structure) {
            // Keeps the row meaningful: its field must really hold the structure it is named for.
            auto terrainOnly = makeField(row.zone, row.fldX, row.fldY);
            fillTerrain(terrainOnly.get());
            EXPECT_FALSE(sameTerrain(*field, *terrainOnly));
        }
        const std::uint64_t digest = fieldDigest(*field);
        char line[160];
        std::snprintf(line, sizeof line, "%-40s 0x%016" PRIx64 "ULL\n", row.what, digest);
        table += line;
        if (digest != row.digest) ++mismatches;
        EXPECT_EQ(digest, row.digest);
    }
    if (mismatches > 0) std::printf("Digests of today's output:\n%s", table.c_str());
}
