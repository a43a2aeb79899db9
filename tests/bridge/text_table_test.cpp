// Text table and the description filler: the table's size and order, that every text's
// placeholders are exactly the values its format code passes (a mismatch would read the wrong
// argument types), the filled descriptions of real artifacts, and that filling never writes past
// the buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "catalogue_fixture.h"

using namespace zven;
using zven::test::CatalogueTest;

namespace {

// The printf conversions of a text, as their length modifier and letter ("llu", "g", "u", …).
// "%%" is not a conversion.
std::vector<std::string> conversions(const char* text) {
    std::vector<std::string> found;
    for (const char* p = text; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        std::string spec;
        while (*p && std::strchr("0123456789.-+ #", *p)) ++p;  // flags, width, precision
        while (*p && std::strchr("hlLqjzt", *p)) spec += *p++;
        if (*p) spec += *p;
        found.push_back(spec);
        if (!*p) break;
    }
    return found;
}

}  // namespace

TEST(TextTable, SizeNamesAndOrder) {
    ASSERT_EQ(TEXT_COUNT, 217u);
    std::set<std::string> names;
    std::set<const translate_t*> entries;
    for (const text_entry& e : textTable) {
        ASSERT_NE(e.entry, nullptr) << e.name;
        ASSERT_NE(e.entry->text, nullptr) << e.name;
        EXPECT_GT(std::strlen(e.entry->text), 0u) << e.name;
        EXPECT_TRUE(names.insert(e.name).second) << "duplicate " << e.name;
        EXPECT_TRUE(entries.insert(e.entry).second) << "shared entry " << e.name;
        EXPECT_LE(e.entry->format, PORTSTONE_FORMAT) << e.name;
    }
    struct Case { std::size_t index; const translate_t* entry; const char* text; };
    const Case cases[] = {
        {0, &T_Play, "Play"},
        {20, &T_MoveNorth, "Move North"},
        {23, &T_MoveWest, "Move West"},
        {26, &T_OpenStream, "Open Stream"},
        {27, &T_Warrior, "Warrior"},
        {33, &T_AcquireWool, "Wool acquired"},
        {79, &T_MineSnow, "Snow Mined"},
        {80, &T_MineChampignon, "Champignons Mined"},
        {81, &T_KillWeaver, "Calcium Weavers Killed"},
        {82, &T_Healing, "Healing"},
        {216, &T_JungleGemTreeDesc, "Increases zEnergy gain\nwhen within 8 blocks of range."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textTable[c.index].entry, c.entry) << c.index << " " << textTable[c.index].name;
        EXPECT_STREQ(c.entry->text, c.text);
    }
    EXPECT_STREQ(ZVEN_LANG, "en_MX");
}

// Each format code passes fixed values; its texts must take exactly those, in that order.
TEST(TextTable, PlaceholdersMatchTheirFormatCode) {
    const std::vector<std::string> expected[] = {
        {},              // NO_FORMAT
        {"llu"},         // SWORD_FORMAT
        {"llu", "llu"},  // BROADSWORD_FORMAT
        {"g", "g"},      // BREAKER_FORMAT
        {"llu"},         // TIMING_FORMAT
        {"llu"},         // NOURISH_FORMAT
        {"g"},           // FISHING_FORMAT
        {"u"},           // PORTSTONE_FORMAT
    };
    // Unused texts that hold placeholders for screens printing them themselves; the filler copies
    // NO_FORMAT texts literally, so they are harmless there.
    const std::set<const translate_t*> literalPlaceholders = {&T_Page, &T_PortDistance};
    int formatted = 0;
    for (const text_entry& e : textTable) {
        if (literalPlaceholders.count(e.entry)) {
            EXPECT_EQ(e.entry->format, NO_FORMAT) << e.name;
            continue;
        }
        EXPECT_EQ(conversions(e.entry->text), expected[e.entry->format]) << e.name;
        if (e.entry->format != NO_FORMAT) ++formatted;
    }
    // Sword, Shortsword, Broadsword, Star, Bow, Miner, Portstone, LavaMiner, Fertilizer,
    // PlaceableCrop, Edible, FishingPole, RiceDesc, Screwer.
    EXPECT_EQ(formatted, 14);
}

TEST_F(CatalogueTest, FilledDescriptionsOfRealArtifacts) {
    struct Case { int role, id; const char* text; };
    const Case cases[] = {
        {GARDENER, POTATO_SALAD_ARTIFACT, "Eat to Heal.\nGrants more Healing when below 125 zEnergy."},
        {GARDENER, MUTTON_CURRY_ARTIFACT, "Eat to Heal.\nGrants more Healing when below 280 zEnergy."},
        {GARDENER, POTATO_ARTIFACT, "Takes 15 minutes to grow."},
        {GARDENER, ONION_ARTIFACT, "Takes 20 minutes to grow."},
        {GARDENER, SPINACH_ARTIFACT, "Takes 15 minutes to grow."},
        {GARDENER, RICE_ARTIFACT, "Takes 5 minutes to grow.\nNeeds to be planted in water"},
        {BUILDER, QUARTZ_PORTSTONE_ARTIFACT,
         "Placeable Portstone.\nInteract to set your port position,\nthis is where you'll end up when you die.\n"
         "Alternatively, so long as you're in a range\nof 500 Blocks of and in the same zone as\nthe Portstone,\n"
         "you can return any time by pressing 'P'."},
        {WARRIOR, OLD_SMASHER, "Mines a Block every 10 seconds\nat a range of 4 blocks."},
        {BUILDER, FERRA, "Mines a Block every 2.5 seconds\nat a range of 4 blocks."},
        {BUILDER, LAVA_PICKAXE,
         "Mines a Block every 2.5 seconds\nat a range of 5 blocks.\nFlammable blocks are mined twice as fast."},
        {ENGINEER, IRON_WRENCH, "Mines a Block every 7.5 seconds\nat a range of 4 blocks.\nRotates Wires."},
        {GARDENER, SIMPLE_HOE, "Mines a Block every 7.5 seconds\nat a range of 4 blocks.\nFertilizes Soil."},
        {WARRIOR, BRONZE_SHORTSWORD, "Slices with a decay of 10.\nReduced Boost Penalty."},
        {WARRIOR, COBATINE_BROADSWORD, "Slices with a decay of 16."},
        {WARRIOR, ALUMINIUM_STAR_ARTIFACT, "A ranged weapon with a decay of 8."},
        {WIZARD, KOBATINE_FLAME_ARTIFACT, "A ranged weapon with a decay of 3."},
        {WARRIOR, FEUR, "A ranged weapon with a decay of 21.\nCan use arrows instead of zEnergy."},
        {GARDENER, REDWOOD_FISHING_POLE, "Catches fish or treasure every 10 seconds."},
        {GARDENER, SCISSORS, "Used to shear sheep."},
        {BUILDER, KAHRI_FLOOR_ARTIFACT, "Placeable Floor."},
    };
    for (const Case& c : cases) {
        char buffer[DESCRIPTION_SZ];
        const std::size_t n = fillArtifactDescription(buffer, sizeof buffer, artifact[c.role][c.id]);
        EXPECT_STREQ(buffer, c.text) << c.role << "/" << c.id;
        EXPECT_EQ(n, std::strlen(c.text));
    }
    char buffer[DESCRIPTION_SZ];
    fillArtifactDescription(buffer, sizeof buffer, artifact[BUILDER][DIAMOND_PORTSTONE_ARTIFACT]);
    EXPECT_NE(std::strstr(buffer, "of 1750 Blocks"), nullptr) << buffer;
}

// Every description of the catalogue fits the screen's buffer whole and leaves no placeholder.
TEST_F(CatalogueTest, EveryDescriptionFitsItsBuffer) {
    for (int r = 0; r < MAX_ROLE; ++r) {
        for (int a = 0; a < role[r].maxArtifact; ++a) {
            char buffer[DESCRIPTION_SZ];
            const std::size_t n = fillArtifactDescription(buffer, sizeof buffer, artifact[r][a]);
            EXPECT_LT(n, DESCRIPTION_SZ - 1) << r << "/" << a;
            EXPECT_EQ(std::strchr(buffer, '%'), nullptr) << r << "/" << a << ": " << buffer;
        }
    }
}

// Writes stay inside the buffer whatever its size; odd descriptions are copied, never formatted.
TEST_F(CatalogueTest, FillingIsBoundedAndLiteralWhereUnformatted) {
    const artifact_st& portstone = artifact[BUILDER][QUARTZ_PORTSTONE_ARTIFACT];
    char whole[DESCRIPTION_SZ];
    fillArtifactDescription(whole, sizeof whole, portstone);
    for (std::size_t size : {1u, 2u, 16u, 100u}) {
        std::vector<char> guarded(size + 8, '#');
        const std::size_t n = fillArtifactDescription(guarded.data(), size, portstone);
        EXPECT_EQ(n, size - 1);
        EXPECT_EQ(guarded[size - 1], '\0');
        EXPECT_EQ(std::string(guarded.data()), std::string(whole).substr(0, size - 1));
        for (std::size_t i = size; i < guarded.size(); ++i) ASSERT_EQ(guarded[i], '#') << size << " " << i;
    }
    char untouched = '#';
    EXPECT_EQ(fillArtifactDescription(&untouched, 0, portstone), 0u);
    EXPECT_EQ(untouched, '#');

    struct Case { translate_t desc; const char* text; };
    const Case cases[] = {
        {{"Page %d/%d", NO_FORMAT}, "Page %d/%d"},
        {{"100%s %n", 8}, "100%s %n"},          // no such code: copied as it stands
        {{"%s%s%s", 60000}, "%s%s%s"},
        {{nullptr, SWORD_FORMAT}, ""},
    };
    for (const Case& c : cases) {
        artifact_st odd{};
        odd.desc = &c.desc;
        char buffer[DESCRIPTION_SZ];
        fillArtifactDescription(buffer, sizeof buffer, odd);
        EXPECT_STREQ(buffer, c.text);
    }
    artifact_st nameless{};
    char buffer[DESCRIPTION_SZ] = "stale";
    EXPECT_EQ(fillArtifactDescription(buffer, sizeof buffer, nameless), 0u);
    EXPECT_STREQ(buffer, "");
}
