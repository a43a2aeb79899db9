// Block catalogue: rules that hold across the whole table (image areas, light, subtype data,
// hooks, undefined entries) to catch transcription slips, and the rows that differ from their
// neighbours (lamp pairs, crops, portstones, portals, wires, mine criteria).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "catalogue_fixture.h"

using namespace zven;
using zven::test::CatalogueTest;

namespace {

// Converts the atlas x offset to a column index, rounding to absorb float error: texX = 3 * blockT
// gives 3. cellsWide and cellsHigh convert sizes the same way.
int column(const block_st& b) { return static_cast<int>(std::lround(b.texX / blockT)); }
int cellsWide(const block_st& b) { return static_cast<int>(std::lround(b.sizeX / blockT)); }
int cellsHigh(const block_st& b) { return static_cast<int>(std::lround(b.sizeY / blockT)); }
// Dark only when every channel is exactly zero.
bool dark(const light_ctx& l) { return l.red == 0.0f && l.green == 0.0f && l.blue == 0.0f; }

// Byte-wise, so that any stray field in an undefined row is caught.
bool allZero(const void* bytes, std::size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i)
        if (p[i]) return false;
    return true;
}

}  // namespace

TEST_F(CatalogueTest, EveryDefinedBlockIsWellFormed) {
    // The allowed mining sounds; null means mining is silent.
    const element_t* sounds[] = {nullptr, &generic_flac, &foliage_flac, &metal_flac, &mushroom_flac, &chime_flac};
    const int defined[2] = {MAX_FLOOR, MAX_WALL};
    for (int layer = 0; layer < 2; ++layer) {
        for (int id = 0; id < defined[layer]; ++id) {
            const block_st& b = block[layer][id];
            SCOPED_TRACE(testing::Message() << "layer " << layer << " id " << id);
            EXPECT_EQ(b.texY, 0.0f);
            // texX must sit exactly on a column boundary, and the image must fit within the
            // atlas's 128 columns.
            EXPECT_FLOAT_EQ(b.texX, static_cast<float>(column(b)) * blockT);
            EXPECT_GE(cellsWide(b), 1);
            EXPECT_GE(cellsHigh(b), 1);
            EXPECT_LE(column(b) + cellsWide(b), 128);
            EXPECT_LE(b.direction, 3);
            EXPECT_TRUE(b.friction == 1.0f || b.friction == 0.9f || b.friction == 0.5f) << b.friction;
            // Catalogue rows carry no hooks; main, usage and stepOn are all null here.
            EXPECT_EQ(b.main, nullptr);
            EXPECT_EQ(b.usage, nullptr);
            EXPECT_EQ(b.stepOn, nullptr);
            EXPECT_LE(b.subType, FLAMMABLE);
            EXPECT_TRUE(b.mine_criterion == NO_CRITERION || (b.mine_criterion >= 0 && b.mine_criterion < MAX_CRITERION));
            EXPECT_NE(std::find(std::begin(sounds), std::end(sounds), b.mine_sound), std::end(sounds));
            // Range 1 means no light, and only then is the colour black.
            EXPECT_GE(b.light.range, 1);
            // Range 1 and a black colour must occur together: a light range of 1 with any colour
            // fails, and so does any other range with black.
            EXPECT_EQ(b.light.range == 1, dark(b.light)) << b.light.range;
            if (b.subType == TIME_CHECK) {
                EXPECT_GT(b.sub.timeCheck.duration, 0u);
                // Timed blocks and crops turn into or leave a wall, so their targets are bounded
                // by MAX_WALL.
                EXPECT_LT(b.sub.timeCheck.successor, MAX_WALL);
            }
            if (b.subType == CROP) {
                EXPECT_LT(b.sub.decomposite, MAX_WALL);
            }
            if (b.subType == FOOD) {
                EXPECT_GT(b.sub.zEnergy, 0u);
            }
            if (b.subType == COMPONENT) {
                EXPECT_EQ(b.sub.Component.main, nullptr);
            }
        }
    }
}

TEST_F(CatalogueTest, FloorsAreOpaqueSilentSingleCellsAtTheirOwnColumn) {
    // Floor id n must be drawn from atlas column n, with no mining sound and no placeable group.
    for (int id = 0; id < MAX_FLOOR; ++id) {
        const block_st& b = block[0][id];
        EXPECT_FALSE(b.transparent) << id;
        EXPECT_EQ(column(b), id);
        EXPECT_EQ(cellsWide(b), 1);
        EXPECT_EQ(cellsHigh(b), 1);
        EXPECT_EQ(b.mine_sound, nullptr) << id;
        EXPECT_EQ(b.placeable, nullptr) << id;
    }
    EXPECT_EQ(block[0][LAVA].light.range, 6);
    EXPECT_EQ(block[0][WATER].friction, 0.5f);
    EXPECT_EQ(block[0][SAND].friction, 0.9f);
    EXPECT_EQ(block[0][NO_FLOOR].zEnergy, 0u);
}

// Two walls whose images overlap in the atlas must be the same image: a column slip shows here.
TEST_F(CatalogueTest, WallImagesOverlapOnlyWhereTheyAreShared) {
    int shared = 0;
    for (int a = 0; a < MAX_WALL; ++a) {
        for (int b = a + 1; b < MAX_WALL; ++b) {
            const block_st& x = block[1][a];
            const block_st& y = block[1][b];
            // The half-open column spans [column, column + width) intersect; two walls at column
            // 78, each one wide, overlap.
            const bool overlap = column(x) < column(y) + cellsWide(y) && column(y) < column(x) + cellsWide(x);
            if (!overlap) continue;
            ++shared;
            EXPECT_TRUE(column(x) == column(y) && cellsWide(x) == cellsWide(y) && cellsHigh(x) == cellsHigh(y))
                << a << " and " << b << " overlap in the atlas";
        }
    }
    // The two portals, the two straight wires, the four corner wires (6 pairs), and the
    // imminent blueberry bush on the Shalland bush image.
    EXPECT_EQ(shared, 1 + 1 + 6 + 1);
    EXPECT_EQ(column(block[1][IMMINENT_BLUEBERRY_BUSH]), column(block[1][SHALLAND_BUSH]));
}

TEST_F(CatalogueTest, UndefinedEntriesStayZero) {
    // Ids past each layer's defined count must remain all zero.
    const int ids[][2] = {{0, MAX_FLOOR}, {0, 1000}, {0, 65535}, {1, MAX_WALL}, {1, 4000}, {1, 65535}};
    for (const auto& id : ids) EXPECT_TRUE(allZero(&block[id[0]][id[1]], sizeof(block_st))) << id[0] << "/" << id[1];
}

TEST_F(CatalogueTest, NothingFloorAndNothingWall) {
    const block_st& noWall = block[1][NO_WALL];
    EXPECT_TRUE(noWall.transparent);
    EXPECT_EQ(column(noWall), 0);
    EXPECT_EQ(cellsWide(noWall), 1);
    EXPECT_EQ(cellsHigh(noWall), 1);
    EXPECT_EQ(noWall.zEnergy, 0u);
    EXPECT_EQ(noWall.sub.Portstone.radius, 250u);
    EXPECT_FALSE(block[0][NO_FLOOR].transparent);
    EXPECT_EQ(block[0][NO_FLOOR].zEnergy, 0u);
}

TEST_F(CatalogueTest, GemClumpsAndPortstones) {
    // Each clump and its portstone share zEnergy; the radius rises by 250 per gem, from 500 to
    // 1750, and only the diamond pair gives no light.
    struct Case { int clump, portstone; std::uint32_t radius; bool lit; std::uint64_t zEnergy; };
    const Case cases[] = {
        {QUARTZ_CLUMP, QUARTZ_PORTSTONE, 500, true, 110},
        {AMETHYST_CLUMP, AMETHYST_PORTSTONE, 750, true, 120},
        {PERIDOT_CLUMP, PERIDOT_PORTSTONE, 1000, true, 380},
        {SAPPHIRE_CLUMP, SAPPHIRE_PORTSTONE, 1250, true, 460},
        {TOURMALINE_CLUMP, TOURMALINE_PORTSTONE, 1500, true, 540},
        {DIAMOND_CLUMP, DIAMOND_PORTSTONE, 1750, false, 620},
    };
    for (const Case& c : cases) {
        const block_st& clump = block[1][c.clump];
        const block_st& stone = block[1][c.portstone];
        EXPECT_EQ(stone.sub.Portstone.radius, c.radius) << c.portstone;
        EXPECT_EQ(clump.light.range, c.lit ? 2 : 1) << c.clump;
        EXPECT_EQ(stone.light.range, c.lit ? 4 : 1) << c.portstone;
        EXPECT_EQ(clump.zEnergy, c.zEnergy);
        EXPECT_EQ(stone.zEnergy, c.zEnergy);
        EXPECT_EQ(clump.mine_sound, &chime_flac);
        // Portstones are two cells tall.
        EXPECT_EQ(cellsHigh(stone), 2);
    }
}

TEST_F(CatalogueTest, LampsComeInPairs) {
    struct Case { int unlit, lit; float red, green, blue; };
    const Case cases[] = {
        {LIMESTONE_LAMP, LIT_LIMESTONE_LAMP, 1, 1, 1},
        {SANDSTONE_LAMP, LIT_SANDSTONE_LAMP, 1, 0.85f, 0.75f},
        {KOBATINE_LAMP, LIT_KOBATINE_LAMP, 0.5f, 0.5f, 1},
        {BASALT_LAMP, LIT_BASALT_LAMP, 1, 0.6f, 0.2f},
        {GRANITE_LAMP, LIT_GRANITE_LAMP, 1, 1, 1},
        {SNOW_LAMP, LIT_SNOW_LAMP, 0, 1, 1},
    };
    // The unlit lamp names its lit form through litSelf; the lit form times out after 3600 back to
    // the unlit id and takes the next atlas column.
    for (const Case& c : cases) {
        const block_st& unlit = block[1][c.unlit];
        const block_st& lit = block[1][c.lit];
        EXPECT_EQ(unlit.sub.litSelf, c.lit);
        EXPECT_EQ(unlit.subType, NO_TYPE_ST);
        EXPECT_EQ(unlit.light.range, 1);
        EXPECT_EQ(lit.subType, TIME_CHECK);
        EXPECT_EQ(lit.sub.timeCheck.duration, 3600u);
        EXPECT_EQ(lit.sub.timeCheck.successor, c.unlit);
        EXPECT_EQ(lit.light.range, 8);
        EXPECT_EQ(lit.light.red, c.red);
        EXPECT_EQ(lit.light.green, c.green);
        EXPECT_EQ(lit.light.blue, c.blue);
        EXPECT_FALSE(unlit.transparent);
        EXPECT_FALSE(lit.transparent);
        EXPECT_EQ(column(lit), column(unlit) + 1);
        EXPECT_EQ(lit.zEnergy, unlit.zEnergy);
    }
}

TEST_F(CatalogueTest, CropsGrowAndLeaveTheirDecomposite) {
    // A leaves value of -1 skips the decomposite check, used where the ripe block is not a crop;
    // the tiny wisp grows into NO_WALL after 120.
    struct Case { int imminent, ripe; std::uint64_t seconds; const group_st* placeable; int leaves; int ripeType; };
    const Case cases[] = {
        {IMMINENT_POTATO, POTATO, 900, &cropPlaceable, IMMINENT_POTATO, CROP},
        {IMMINENT_SPINACH, SPINACH, 900, &cropPlaceable, IMMINENT_SPINACH, CROP},
        {IMMINENT_ONION, ONION, 1200, &cropPlaceable, NO_WALL, CROP},
        {IMMINENT_RICE, RICE, 300, &waterCropPlaceable, IMMINENT_RICE, CROP},
        {IMMINENT_BLUEBERRY_BUSH, BLUEBERRY_BUSH, 1200, nullptr, IMMINENT_BLUEBERRY_BUSH, CROP},
        {IMMINENT_WATERMELON, WATERMELON, 1200, &cropPlaceable, -1, FOOD},
        {BEEHIVE_BUSH, HONEY_BEEHIVE_BUSH, 3600, nullptr, -1, FLAMMABLE},
        {TINY_WISP, NO_WALL, 120, nullptr, -1, NO_TYPE_ST},
    };
    for (const Case& c : cases) {
        const block_st& growing = block[1][c.imminent];
        const block_st& ripe = block[1][c.ripe];
        EXPECT_EQ(growing.subType, TIME_CHECK) << c.imminent;
        EXPECT_EQ(growing.sub.timeCheck.duration, c.seconds) << c.imminent;
        EXPECT_EQ(growing.sub.timeCheck.successor, c.ripe) << c.imminent;
        EXPECT_EQ(growing.placeable, c.placeable) << c.imminent;
        EXPECT_EQ(ripe.subType, c.ripeType) << c.ripe;
        if (c.leaves >= 0) {
            EXPECT_EQ(ripe.sub.decomposite, c.leaves) << c.ripe;
        }
    }
    // Both placeable groups hold exactly one floor: soil for crops, water for rice.
    ASSERT_EQ(cropPlaceable.size, 1u);
    EXPECT_EQ(cropPlaceable.members[0], SOIL);
    ASSERT_EQ(waterCropPlaceable.size, 1u);
    EXPECT_EQ(waterCropPlaceable.members[0], WATER);
    EXPECT_EQ(block[1][WATERMELON].sub.zEnergy, 100u);
    EXPECT_EQ(block[1][TINY_WISP].light.range, 12);
}

TEST_F(CatalogueTest, MineCriteria) {
    struct Case { int layer, id, criterionSL; };
    const Case cases[] = {
        {1, CALCIUM_WEAVINGS, ACQUIRE_WOOL},
        {1, BEEHIVE_BUSH, MINE_SHALLAND_BUSH},
        {1, HONEY_BEEHIVE_BUSH, MINE_SHALLAND_BUSH},
        {1, IMMINENT_BLUEBERRY_BUSH, MINE_SHALLAND_BUSH},
        {1, SHALLAND_BUSH, MINE_SHALLAND_BUSH},
        {1, BLUEBERRY_BUSH, NO_CRITERION},
        {1, POTATO, HARVEST_POTATO},
        {1, SPINACH, HARVEST_SPINACH},
        {1, ONION, HARVEST_ONION},
        {1, RICE, NO_CRITERION},
        {1, GRANITE_BOULDER, MINE_GRANITE},
        {1, OMINOUS_KAHRI_MUSHROOM, MINE_KAHRI_MUSHROOM},
        {1, KAHRI_WALL, NO_CRITERION},
        {1, BASALT_WALL, MINE_BASALT},
        {1, KOBATINE_MUSHROOM, MINE_KOBATINE_MUSHROOM},
        {1, DIAMOND_PORTSTONE, NO_CRITERION},
        {0, SAND, MINE_SAND},
        {0, KOBATINE_FLOOR, MINE_KOBATINE_ROCK},
        {0, SNOW, MINE_SNOW},
        {0, SOIL, NO_CRITERION},
    };
    for (const Case& c : cases) EXPECT_EQ(block[c.layer][c.id].mine_criterion, c.criterionSL) << c.layer << "/" << c.id;
}

TEST_F(CatalogueTest, PortalsLootboxTrapsAndFood) {
    struct Portal { int id; int destination; const char* text; };
    // Both portals share one 2-by-2 image at column 18 and differ only in destination and hover
    // text.
    for (const Portal& p : {Portal{OVERWORLD_PORTAL, OVERWORLD, "Overworld"}, Portal{CAVERN_PORTAL, CAVERN, "Cavern"}}) {
        const block_st& b = block[1][p.id];
        EXPECT_EQ(b.subType, ZONE_PORTAL);
        EXPECT_EQ(b.sub.portal.destination, p.destination);
        EXPECT_STREQ(b.sub.portal.hoverText, p.text);
        EXPECT_EQ(b.light.range, 4);
        EXPECT_EQ(b.light.red, 0.5f);
        EXPECT_EQ(b.light.green, 0.4f);
        EXPECT_EQ(column(b), 18);
        EXPECT_EQ(cellsWide(b), 2);
        EXPECT_EQ(cellsHigh(b), 2);
    }
    const block_st& box = block[1][ARIDIS_LOOTBOX];
    EXPECT_EQ(box.subType, LOOTBOX);
    EXPECT_STREQ(box.sub.lootbox.hoverText, "Iron Key");
    EXPECT_EQ(box.sub.lootbox.key, 0);
    EXPECT_EQ(box.sub.lootbox.lootTable, &aridisLootTable);
    EXPECT_EQ(box.sub.lootbox.lootAmount, 4);
    EXPECT_FALSE(box.transparent);
    EXPECT_EQ(block[1][CACTUS_STEPTRAP].sub.decay, 28u);
    struct Food { int id; std::uint64_t zEnergy; };
    // Food keeps its energy in sub.zEnergy, while the block's own zEnergy is 0.
    for (const Food& f : {Food{POTATO_SALAD, 125}, Food{COOKED_SALMON, 210}, Food{MUTTON_CURRY, 280},
                          Food{MUSHROOM_STEW, 150}, Food{WATERMELON, 100}}) {
        EXPECT_EQ(block[1][f.id].subType, FOOD);
        EXPECT_EQ(block[1][f.id].sub.zEnergy, f.zEnergy) << f.id;
        EXPECT_EQ(block[1][f.id].zEnergy, 0u);
    }
    // Both size and member order are checked.
    ASSERT_EQ(unbreakableBlock.size, 2u);
    EXPECT_EQ(unbreakableBlock.members[0], 4);
    EXPECT_EQ(unbreakableBlock.members[1], 3);
}

TEST_F(CatalogueTest, WiresInTheCatalogue) {
    struct Case { int id, column, direction, inputX, inputY; };
    // Straight wires use column 78 and corners column 79; the direction selects the input offset.
    const Case cases[] = {
        {VERTICAL_WIRE, 78, 0, 0, 1},   {HORIZONTAL_WIRE, 78, 1, 1, 0}, {NORTH_EAST_WIRE, 79, 0, 0, -1},
        {SOUTH_EAST_WIRE, 79, 1, -1, 0}, {SOUTH_WEST_WIRE, 79, 2, 0, 1}, {NORTH_WEST_WIRE, 79, 3, 1, 0},
    };
    for (const Case& c : cases) {
        const block_st& b = block[1][c.id];
        EXPECT_EQ(b.subType, COMPONENT);
        EXPECT_EQ(column(b), c.column);
        EXPECT_EQ(b.direction, c.direction);
        EXPECT_EQ(b.sub.Component.inputX, c.inputX) << c.id;
        EXPECT_EQ(b.sub.Component.inputY, c.inputY) << c.id;
        EXPECT_EQ(b.mine_sound, &metal_flac);
        EXPECT_EQ(b.zEnergy, 140u);
    }
    EXPECT_EQ(block[1][NICKEL_BATTERY].subType, NO_TYPE_ST);
    EXPECT_FALSE(block[1][NICKEL_BATTERY].transparent);
}

// The wire builders on their own, including directions outside 0..3. They write into the table,
// so each case uses an identifier beyond the catalogue and clears it afterwards.
TEST(WireBuilders, DirectionsAndNonsense) {
    struct Case { bool straight; std::int32_t direction; std::int32_t inputX, inputY; const char* printed; };
    // Straight wires map even directions to input (0, 1) and odd ones to (1, 0); 5 and -1 print
    // the message and leave (0, 0). A corner direction of 7 prints nothing and also leaves (0, 0).
    const Case cases[] = {
        {true, 0, 0, 1, ""},  {true, 2, 0, 1, ""},  {true, 1, 1, 0, ""}, {true, 3, 1, 0, ""},
        {true, 5, 0, 0, "\x1b[0;31m> Nonsensical Operation at Line 558\x1b[0;37m\n"},
        {true, -1, 0, 0, "\x1b[0;31m> Nonsensical Operation at Line 558\x1b[0;37m\n"},
        {false, 0, 0, -1, ""}, {false, 1, -1, 0, ""}, {false, 2, 0, 1, ""}, {false, 3, 1, 0, ""},
        {false, 7, 0, 0, ""},
    };
    const zint_t scratch = 60000;
    // The builders write into block[layerEX]; setting 1 makes them fill the wall row checked
    // below.
    layerEX = 1;
    for (const Case& c : cases) {
        // The row is reset before each case, so that a previous case's fields cannot satisfy this
        // one.
        block[1][scratch] = block_st{};
        testing::internal::CaptureStdout();
        if (c.straight) makeStraightWire(scratch, c.direction);
        else makeCornerWire(scratch, c.direction);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.straight << " " << c.direction;
        const block_st& b = block[1][scratch];
        // The builder leaves blockEX pointing at the row it filled.
        EXPECT_EQ(blockEX, &b);
        EXPECT_EQ(b.sub.Component.inputX, c.inputX) << c.straight << " " << c.direction;
        EXPECT_EQ(b.sub.Component.inputY, c.inputY) << c.straight << " " << c.direction;
        EXPECT_EQ(column(b), c.straight ? 78 : 79);
        EXPECT_EQ(b.subType, COMPONENT);
        EXPECT_EQ(b.usage, nullptr);
        EXPECT_TRUE(b.transparent);
    }
    // The scratch row is cleared again so that it reads as undefined to other tests.
    block[1][scratch] = block_st{};
}

TEST(BlockBuilders, HoverTextsAreCutToTheirField) {
    const zint_t scratch = 60001;
    layerEX = 1;
    makePortal(scratch, CAVERN, "A hover text far longer than thirty-one bytes");
    // The 45-byte text keeps only HOVER_TEXT_SZ - 1 bytes, here the 31 shown, plus its terminator.
    EXPECT_EQ(std::strlen(block[1][scratch].sub.portal.hoverText), HOVER_TEXT_SZ - 1);
    EXPECT_EQ(std::string(block[1][scratch].sub.portal.hoverText), std::string("A hover text far longer than th"));
    // The same scratch row is rebuilt as a lootbox; a short text is kept whole.
    makeLootbox(scratch, "Iron Key", &aridisLootTable, 4);
    EXPECT_STREQ(block[1][scratch].sub.lootbox.hoverText, "Iron Key");
    block[1][scratch] = block_st{};
}
