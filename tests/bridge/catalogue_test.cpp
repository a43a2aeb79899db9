// The catalogue as a whole: libMain's progress line, build order and clean rebuild; criteria,
// roles, effects and events; and the small functions inGroup, getOccupiedLayer and
// zEnergyRelevance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "catalogue_fixture.h"

using namespace zven;
using zven::test::CatalogueTest;
using zven::test::textureFile;

namespace {

// Compares all four channels with exact float equality, so a colour matches only when every
// component equals the expected constant's.
bool sameColor(const color_t& a, const color_t& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// Position of the first load of file in the recorded order, or loads().size() when it was never
// loaded, so a missing file sorts after every loaded one. An icon loaded twice, such as the
// kobatine star icon (once as an artifact icon and once as an entity frame), is found at its
// earlier load.
std::size_t indexOfLoad(const element_t* file) {
    const auto& all = zven::test::loads();
    return static_cast<std::size_t>(std::find(all.begin(), all.end(), file) - all.begin());
}

}  // namespace

// buildCatalogue hands out texture names 1, 2, 3… in load order, so positions in loads() show the
// build order. Indices 0–49 are artifact icons, 50–87 entity frames and 88–93 effect icons, and
// the front, 49, 50, 87, 88 and back checks pin each boundary.
TEST(LibMain, PrintsItsLineAndLoadsArtifactsThenEntitiesThenEffects) {
    const std::string printed = zven::test::buildCatalogue();
    EXPECT_EQ(printed, "> Loading Features\n");
    const auto& all = zven::test::loads();
    // 50 artifact icons, 38 entity frames, 6 effect icons; the first and last of each group.
    ASSERT_EQ(all.size(), 50u + 38u + 6u);
    EXPECT_EQ(all.front(), &artifacts_old_smasher_png);
    EXPECT_EQ(all[49], &artifacts_junglegem_tree_png);
    EXPECT_EQ(all[50], &player0_png);
    EXPECT_EQ(all[87], &lava_arrow_png);
    EXPECT_EQ(all[88], &effects_healing_png);
    EXPECT_EQ(all.back(), &effects_shattered_png);
    // Every recorded pointer must be an embedded asset; assetName gives "" for anything else.
    for (const element_t* file : all) EXPECT_NE(zven::test::assetName(file), "");
    // The first load of the star icon belongs to the artifact phase, so it must come before the
    // kobatine flame frame from the entity phase.
    EXPECT_LT(indexOfLoad(&artifacts_kobatine_star_png), indexOfLoad(&kobatine_flame_png));
    // This is a plain TEST rather than the fixture, so it uninstalls the recording loader itself;
    // otherwise recordLoad would stay installed for later tests in this process.
    zven::setTextureLoader(nullptr);
}

// A second build starts from a clean state: stray writes are gone and the content is the same.
TEST(LibMain, RebuildsFromACleanState) {
    zven::test::buildCatalogue();
    // Snapshots two values the content sets, to compare after the rebuild.
    const float texX = block[1][LIT_SNOW_LAMP].texX;
    const std::uint32_t icon = artifact[WIZARD][WISP_SPELL].texture;

    // Writes into entries no content fills (a high wall id, the MAX_FLOOR and MAX_WARRIOR_ARTIFACT
    // slots, the null entity and the null event) and overwrites a filled criterion pointer. A
    // rebuild that only rewrote the content's own fields would leave the stray values behind.
    block[1][500].zEnergy = 7;
    block[0][MAX_FLOOR].transparent = true;
    artifact[WARRIOR][MAX_WARRIOR_ARTIFACT].zEnergy = 9;
    artifact[BUILDER][FERRA].criterion[3] = criterion_pk{MINE_IRON, 1};
    entityType[NULL_ENTITY].maxHealth = 99;
    eventType[NO_EVENT].amount = 3;
    criterion[KILL_WEAVER].desc = nullptr;

    // The second build must print the same single line, return each stray write to zero or to its
    // content value, and leave the snapshots unchanged.
    EXPECT_EQ(zven::test::buildCatalogue(), "> Loading Features\n");
    EXPECT_EQ(block[1][500].zEnergy, 0u);
    EXPECT_FALSE(block[0][MAX_FLOOR].transparent);
    EXPECT_EQ(artifact[WARRIOR][MAX_WARRIOR_ARTIFACT].zEnergy, 0u);
    EXPECT_EQ(artifact[BUILDER][FERRA].criterion[3].Template, NO_CRITERION);
    EXPECT_EQ(entityType[NULL_ENTITY].maxHealth, 0);
    EXPECT_EQ(eventType[NO_EVENT].amount, 0);
    EXPECT_EQ(criterion[KILL_WEAVER].desc, &T_KillWeaver);
    EXPECT_EQ(block[1][LIT_SNOW_LAMP].texX, texX);
    // Equal only because buildCatalogue clears loads() first, so the recorder hands out the same
    // names in the same order on every build.
    EXPECT_EQ(artifact[WIZARD][WISP_SPELL].texture, icon);
    zven::setTextureLoader(nullptr);
}

// Without a loader (a headless program that installs none) every texture is 0 and nothing breaks.
TEST(LibMain, BuildsWithoutATextureLoader) {
    // With no loader installed, every texture field stays 0, while non-texture content such as the
    // lamp's light range is still filled.
    zven::setTextureLoader(nullptr);
    testing::internal::CaptureStdout();
    libMain();
    // Output is captured only to keep it off the test log; its text is checked in the first test.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(artifact[WARRIOR][OLD_SMASHER].texture, 0u);
    EXPECT_EQ(entityType[PLAYER].texture[0], 0u);
    EXPECT_EQ(effect[BURNING].texture, 0u);
    EXPECT_EQ(block[1][LIT_SNOW_LAMP].light.range, 8);
}

// Runs on the fixture's single build for the whole suite.
TEST_F(CatalogueTest, Criteria) {
    for (int c = 0; c < MAX_CRITERION; ++c) {
        // ASSERT_NE stops the test on a null description, so the dereference in the case loop
        // below never sees null.
        ASSERT_NE(criterion[c].desc, nullptr) << c;
        const color_t& color = criterion[c].textColor;
        EXPECT_TRUE(sameColor(color, RED) || sameColor(color, GREEN) || sameColor(color, YELLOW) ||
                    sameColor(color, PURPLE))
            << c;
    }
    // The criteria are in table order except snow and champignon, which the text table swaps.
    for (int c = 0; c < MAX_CRITERION; ++c) {
        // Criterion c expects the textTable entry at index 33 + c, except that the two mined
        // criteria trade entries; for example, MINE_CHAMPIGNON expects index 33 + MINE_SNOW.
        int expected = 33 + c;
        if (c == MINE_CHAMPIGNON) expected = 33 + MINE_SNOW;
        if (c == MINE_SNOW) expected = 33 + MINE_CHAMPIGNON;
        EXPECT_EQ(criterion[c].desc, textTable[expected].entry) << c << " " << textTable[expected].name;
    }
    // Spot checks of text and colour for rows spread across the criteria enum.
    struct Case { int id; const char* text; color_t color; };
    const Case cases[] = {
        {ACQUIRE_WOOL, "Wool acquired", GREEN},         {FERTILIZE_LAND, "Blocks Fertilized", GREEN},
        {ENCOUNTER_WISP, "Wisps Encountered", PURPLE},  {KILL_KOBATINE_BUG, "Kobatine Bugs Killed", RED},
        {EXTRACT_BEEHIVE, "Beehives Extracted", GREEN}, {HARVEST_ONION, "Onions Harvested", GREEN},
        {HARVEST_POTATO, "Potatoes Harvested", YELLOW}, {KILL_WEAVER, "Calcium Weavers Killed", RED},
        {MINE_SNOW, "Snow Mined", YELLOW},              {MINE_CHAMPIGNON, "Champignons Mined", YELLOW},
        {KILL_VOENIX, "Voenix Killed", RED},            {KILL_SHEEP, "Sheep Killed", RED},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(criterion[c.id].desc->text, c.text);
        EXPECT_TRUE(sameColor(criterion[c.id].textColor, c.color)) << c.id;
    }
}

TEST_F(CatalogueTest, Roles) {
    // For each role, the test checks the name pointer, the RGBA colour, the maxArtifact count and
    // the attackPriority flag.
    struct Case { int id; const translate_t* name; color_t color; std::int32_t maxArtifact; bool attackPriority; };
    const Case cases[] = {
        {WARRIOR, &T_Warrior, {1, 0, 0, 1}, 21, true},     {EXPLORER, &T_Explorer, {1, 0.5f, 0, 1}, 3, true},
        {BUILDER, &T_Builder, {1, 1, 0, 1}, 48, false},    {GARDENER, &T_Gardener, {0, 0.75f, 0, 1}, 27, false},
        {ENGINEER, &T_Engineer, {0, 0.1f, 1, 1}, 1, false}, {WIZARD, &T_Wizard, {0.75f, 0, 1, 1}, 5, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(role[c.id].name, c.name);
        EXPECT_TRUE(sameColor(role[c.id].textColor, c.color)) << c.id;
        EXPECT_EQ(role[c.id].maxArtifact, c.maxArtifact);
        EXPECT_EQ(role[c.id].attackPriority, c.attackPriority);
    }
}

TEST_F(CatalogueTest, EffectsAndEvents) {
    struct Effect {
        int id; const translate_t* name; const element_t* icon; zint_t particle; zint_t boundBlock; zint_t boundLayer;
        std::int32_t boundRange; std::uint64_t decay; zint_t damage;
    };
    const Effect effects[] = {
        {HEALING, &T_Healing, &effects_healing_png, 0, 0, 0, 0, 0, 0},
        {OVEN, &T_Oven, &effects_oven_png, 0, CLAY_OVEN, 1, 16, 0, 0},
        {SCORPION_VENOM, &T_ScorpionVenom, &effects_scorpion_venom_png, 0, 0, 0, 0, 1, VENOM_DAMAGE},
        {BURNING, &T_Burning, &flame_png, 1, 0, 0, 0, 1, BURNING_DAMAGE},
        {ENCHANTED_HARVEST, &T_EnchantedHarvest, &effects_enchanted_harvest_png, 0, JUNGLEGEM_TREE, 1, 8, 0, 0},
        {SHATTERED, &T_Shattered, &effects_shattered_png, 2, 0, 0, 0, 0, 0},
    };
    // Every effect is expected to have no dominator and no main or init hook. Only OVEN and
    // ENCHANTED_HARVEST bind to a layer-1 block within a range, and only the effects with decay 1
    // carry a damage type in Decaying.subType.
    for (const Effect& e : effects) {
        const effect_st& x = effect[e.id];
        SCOPED_TRACE(testing::Message() << "effect " << e.id);
        EXPECT_EQ(x.name, e.name);
        // textureFile compares by asset rather than by name, so BURNING matches flame_png even
        // though the entity frames load that file again under another name.
        EXPECT_EQ(textureFile(x.texture), e.icon);
        EXPECT_EQ(x.particle, e.particle);
        EXPECT_EQ(x.dominator, NO_EFFECT);
        EXPECT_EQ(x.boundBlock, e.boundBlock);
        EXPECT_EQ(x.boundLayer, e.boundLayer);
        EXPECT_EQ(x.boundRange, e.boundRange);
        EXPECT_EQ(x.sub.Decaying.decay, e.decay);
        EXPECT_EQ(x.sub.Decaying.subType, e.damage);
        EXPECT_EQ(x.main, nullptr);
        EXPECT_EQ(x.init, nullptr);
    }
    struct Event { int id; zint_t particle; std::int32_t amount; bool random; const element_t* sound; };
    const Event events[] = {
        {NO_EVENT, 0, 0, false, nullptr},
        {DECAY_EVENT, 3, 1, false, nullptr},
        {SHOOT_FLAME_EVENT, 0, 0, false, &shoot_flame_flac},
        {IGNITE_EVENT, 4, 6, true, &ignite_flac},
    };
    // Only IGNITE_EVENT is random, and only the two flame-related events carry a sound.
    for (const Event& e : events) {
        EXPECT_EQ(eventType[e.id].particle, e.particle) << e.id;
        EXPECT_EQ(eventType[e.id].amount, e.amount) << e.id;
        EXPECT_EQ(eventType[e.id].random, e.random) << e.id;
        EXPECT_EQ(eventType[e.id].sound, e.sound) << e.id;
    }
}

// The cases expect a value to be relevant when it is above 80% of the player's and at most the
// larger of the player's and 100. Player 1000 accepts 801..1000, player 50 accepts 41..100, player
// 0 accepts 1..100, and player 4 rejects 3 because 80% of 4 is 3.2.
TEST(CatalogueFunctions, ZEnergyRelevance) {
    struct Case { std::uint64_t player, value; bool relevant; };
    const Case cases[] = {
        {0, 100, true},      {0, 101, false},      {0, 0, false},      {0, 1, true},
        {1000, 800, false},  {1000, 801, true},    {1000, 1000, true}, {1000, 1001, false},
        {100, 80, false},    {100, 81, true},      {50, 100, true},    {50, 40, false},
        {50, 41, true},      {101, 101, true},     {101, 102, false},  {4, 3, false},
        {4, 4, true},
    };
    for (const Case& c : cases) EXPECT_EQ(zEnergyRelevance(c.player, c.value), c.relevant) << c.player << " " << c.value;
}

// A nonzero wall gives layer 1 whatever the floor is. Otherwise a nonzero floor gives 0, and two
// empty layers give -1. The 65535 rows show that any nonzero id counts, even one past the tables.
TEST(CatalogueFunctions, OccupiedLayerAndGroups) {
    struct Case { zint_t floor, wall; std::int32_t layer; };
    const Case cases[] = {{SAND, NO_WALL, 0}, {NO_FLOOR, SHALLAND_BUSH, 1}, {SAND, SHALLAND_BUSH, 1},
                          {NO_FLOOR, NO_WALL, -1}, {65535, 0, 0}, {0, 65535, 1}};
    for (const Case& c : cases) {
        const zint_t tile[2] = {c.floor, c.wall};
        EXPECT_EQ(getOccupiedLayer(tile), c.layer) << c.floor << " " << c.wall;
    }
    // inGroup tests membership by raw id. A null group and a zero-size group both report false.
    EXPECT_TRUE(inGroup(MINE_COFFEE_BUSH, &woodCriteria));
    EXPECT_TRUE(inGroup(MINE_SHALLAND_BUSH, &woodCriteria));
    EXPECT_FALSE(inGroup(MINE_REDWOOD_LOG, &woodCriteria));
    EXPECT_EQ(woodCriteria.size, 4u);
    EXPECT_TRUE(inGroup(SOIL, &cropPlaceable));
    EXPECT_FALSE(inGroup(WATER, &cropPlaceable));
    EXPECT_TRUE(inGroup(3, &unbreakableBlock));
    EXPECT_TRUE(inGroup(0, &aridisLootTable));
    EXPECT_FALSE(inGroup(0, nullptr));
    const group_st empty{0, nullptr};
    EXPECT_FALSE(inGroup(0, &empty));
}
