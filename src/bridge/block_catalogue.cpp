// Block catalogue: the builders and the 24 floors and 124 walls (see block_catalogue.h).

#include "bridge/block_catalogue.h"

#include <elements.h>

#include <cstring>

#include "bridge/zven_util.h"

namespace zven {

// Fills the two-layer block table once at start-up. makeBlocks sets the layer cursor layerEX to 0
// for floors and 1 for walls, then calls a maker once per block. Each maker writes one entry and
// leaves blockEX pointing at it. The statements after a maker (setLight, setTimeCheck, direct
// writes into sub) therefore adjust that entry, and they must come after it and before the next
// maker. The table and both cursors are zero until makeBlocks runs, and an entry no maker touches
// stays all zero.
constinit block_st block[2][MAX_BLOCK_ID]{};
// Only the lowest bit of this value picks the layer in makeBlock, so any odd value writes walls
// and any even value writes floors.
constinit zint_t layerEX = 0;
// Null until the first makeBlock call. setLight, setTimeCheck and the sub writes in makeBlocks
// dereference it, so none of them may run before a maker.
constinit block_st* blockEX = nullptr;

namespace {
// Member lists of the groups below. Each group's count equals the length of its list: 1, 1, 1 and
// 2.
constexpr std::int32_t soilMembers[] = {SOIL};
constexpr std::int32_t waterMembers[] = {WATER};
constexpr std::int32_t aridisLootMembers[] = {0};
constexpr std::int32_t unbreakableMembers[] = {4, 3};
}  // namespace

// The land crop seeds (potato, spinach, onion, watermelon) point here, so they may be placed only
// on SOIL floors.
constinit const group_st cropPlaceable{1, soilMembers};
// IMMINENT_RICE points here, so it may be placed on WATER floors.
constinit const group_st waterCropPlaceable{1, waterMembers};
// Loot table of ARIDIS_LOOTBOX, handed over through makeLootbox.
constinit const group_st aridisLootTable{1, aridisLootMembers};
constinit const group_st unbreakableBlock{2, unbreakableMembers};

namespace {

// Copies a hover text with its terminating zero, cut to fit the 32-byte field.
void copyHoverText(char (&hoverText)[HOVER_TEXT_SZ], const char* text) {
    // Zeroing the whole field first makes the bytes after the copied text zero as well, and a null
    // text leaves the field all zero. strncpy copies at most 31 bytes, so the last byte stays zero
    // even for longer text; a 40-character text keeps its first 31.
    std::memset(hoverText, 0, HOVER_TEXT_SZ);
    if (text) std::strncpy(hoverText, text, HOVER_TEXT_SZ - 1);
}

// Adjustments of the entry just made.
void setLight(std::int32_t range, float red, float green, float blue) {
    // Replaces the default range 1 and black set by makeBlock. For example, LAVA gets range 6 in
    // orange (1, 0.5, 0).
    blockEX->light = light_ctx{range, red, green, blue};
}

// Meaningful only for entries of subType TIME_CHECK, because sub is a union whose members share
// bytes. setTimeCheck(900, POTATO) makes IMMINENT_POTATO turn into POTATO after 900 seconds.
void setTimeCheck(std::uint64_t duration, zint_t successor) {
    blockEX->sub.timeCheck.duration = duration;
    blockEX->sub.timeCheck.successor = successor;
}

}  // namespace

void makeBlock(zint_t blockSL, float inFriction, bool inTransparent, std::int32_t inTexX,
               std::int32_t inTexY, std::int32_t inSizeX, std::int32_t inSizeY,
               const element_t* mine_sound, std::uint64_t inEnergy, const group_st* inPlaceable,
               std::int32_t inType, block_fp inUsage, std::int32_t inMine) {
    // layerEX & 1 keeps the first index at 0 or 1 whatever layerEX holds. blockSL is the block
    // identifier and is used as given.
    block_st& entry = block[layerEX & 1][blockSL];  // the table has two layers
    entry.friction = inFriction;
    entry.transparent = inTransparent;
    // Atlas positions and extents arrive in cells and are stored scaled. Column 18 becomes 18 ×
    // blockT, and a 2 × 2 image spans 2 × blockT each way.
    entry.texX = static_cast<float>(inTexX) * blockT;
    entry.texY = static_cast<float>(inTexY) * blockT;
    entry.sizeX = static_cast<float>(inSizeX) * blockT;
    entry.sizeY = static_cast<float>(inSizeY) * blockT;
    entry.direction = 0;
    entry.mine_sound = mine_sound;
    // Range 1 with black colour means no light. setLight overrides it after the maker returns.
    entry.light = light_ctx{1, 0.0f, 0.0f, 0.0f};
    entry.zEnergy = inEnergy;
    entry.placeable = inPlaceable;
    entry.subType = static_cast<zint_t>(inType);
    // main and stepOn are cleared here and no maker in this file sets them. usage takes the passed
    // hook, which is null in every call in this file.
    entry.main = nullptr;
    entry.usage = inUsage;
    entry.stepOn = nullptr;
    entry.mine_criterion = inMine;
    // sub is not written, so the entry keeps the sub bytes it already had, which are zero on a
    // fresh table. The member that applies is set through blockEX after this point.
    blockEX = &entry;
}

void makeFloor(zint_t blockSL, float inFriction, std::int32_t inTexX, std::int32_t inTexY,
               const element_t* mine_sound, std::uint64_t inEnergy, std::int32_t inType,
               std::int32_t inMine) {
    // Floors always pass transparent false, a 1 × 1 size, no placeable group and no usage hook.
    // Only friction, image cell, sound, energy, type and criterion vary.
    makeBlock(blockSL, inFriction, false, inTexX, inTexY, 1, 1, mine_sound, inEnergy, nullptr, inType,
              nullptr, inMine);
}

void makePortal(zint_t blockSL, zint_t inDest, const char* inText) {
    // Every portal uses image column 18 with a 2 × 2 extent and is transparent, silent and worth
    // zero energy. Only the destination and the hover text differ.
    makeBlock(blockSL, 1.0f, true, 18, 0, 2, 2, nullptr, 0, nullptr, ZONE_PORTAL, nullptr, NO_CRITERION);
    blockEX->sub.portal.destination = inDest;
    copyHoverText(blockEX->sub.portal.hoverText, inText);
    // A dim purple light of range 4, written over the default makeBlock set a line earlier.
    setLight(4, 0.5f, 0.4f, 0.5f);
}

void makeLootbox(zint_t blockSL, const char* inText, const group_st* inLootTable, std::int32_t inLootAmount) {
    // Every lootbox uses image column 26. The key member of the lootbox sub data is not written
    // here.
    makeBlock(blockSL, 1.0f, false, 26, 0, 1, 1, nullptr, 0, nullptr, LOOTBOX, nullptr, NO_CRITERION);
    copyHoverText(blockEX->sub.lootbox.hoverText, inText);
    blockEX->sub.lootbox.lootTable = inLootTable;
    blockEX->sub.lootbox.lootAmount = inLootAmount;
}

void makeFood(zint_t blockSL, std::int32_t texX, std::int32_t texY, std::uint64_t zEnergy) {
    // The record zEnergy is 0, and the caller's value goes to sub.zEnergy instead; POTATO_SALAD
    // gets 125 there.
    makeBlock(blockSL, 1.0f, true, texX, texY, 1, 1, nullptr, 0, nullptr, FOOD, nullptr, NO_CRITERION);
    blockEX->sub.zEnergy = zEnergy;
}

namespace {
void makeWire(zint_t blockSL, std::int32_t column, std::int32_t direction) {
    // Every wire piece is a transparent COMPONENT wall with the metal sound and zEnergy 140. The
    // caller chooses column 78 for straight pieces and 79 for corners.
    makeBlock(blockSL, 1.0f, true, column, 0, 1, 1, &metal_flac, 140, nullptr, COMPONENT, nullptr, NO_CRITERION);
    blockEX->usage = nullptr;
    // The direction is stored as quarter turns, and one image column serves all orientations of a
    // piece.
    blockEX->direction = static_cast<zint_t>(direction);
}
}  // namespace

void makeStraightWire(zint_t blockSL, std::int32_t direction) {
    makeWire(blockSL, 78, direction);
    // Input offset relative to the wire: directions 0 and 2 read the tile at (0, 1), and 1 and 3
    // read the tile at (1, 0). VERTICAL_WIRE is made with 0 and HORIZONTAL_WIRE with 1.
    component_st& component = blockEX->sub.Component;
    switch (direction) {
        case 0:
        case 2: component.inputX = 0; component.inputY = 1; break;
        case 1:
        case 3: component.inputX = 1; component.inputY = 0; break;
        // Any other direction reports nonsense 558 and leaves the input offset as the sub data
        // held it. The direction itself was already stored by makeWire.
        default: nonsense(558); break;
    }
}

void makeCornerWire(zint_t blockSL, std::int32_t direction) {
    makeWire(blockSL, 79, direction);
    component_st& component = blockEX->sub.Component;
    // Each direction has its own offset: 0 gives (0, -1), 1 gives (-1, 0), 2 gives (0, 1) and 3
    // gives (1, 0). The four corner wires are made with 0 to 3 in the order north-east,
    // south-east, south-west, north-west.
    switch (direction) {
        case 0: component.inputX = 0; component.inputY = -1; break;
        case 1: component.inputX = -1; component.inputY = 0; break;
        case 2: component.inputX = 0; component.inputY = 1; break;
        case 3: component.inputX = 1; component.inputY = 0; break;
        // An out-of-range direction leaves the offset unchanged and reports nothing.
        default: break;
    }
}

// One line per block; the lines after a maker adjust the entry it just made.
void makeBlocks() {
    // Floors: opaque, 1 × 1, image column = identifier, silent.
    layerEX = 0;
    // The empty floor gets image column 0, no energy and no type. Every floor from here on is
    // silent and uses image row 0.
    makeFloor(NO_FLOOR, 1.0f, 0, 0, nullptr, 0, NO_TYPE_ST, NO_CRITERION);
    makeFloor(SHALLAND_FLOOR, 1.0f, 1, 0, nullptr, 60, FLAMMABLE, NO_CRITERION);
    makeFloor(SHALLAND_FLATGRASS, 1.0f, 2, 0, nullptr, 40, FERTILE, NO_CRITERION);
    // WATER has friction 0.5, SAND has 0.9 and every other floor has 1. WATER and LAVA are the
    // FLUID floors.
    makeFloor(WATER, 0.5f, 3, 0, nullptr, 0, FLUID, NO_CRITERION);
    makeFloor(SAND, 0.9f, 4, 0, nullptr, 42, NO_TYPE_ST, MINE_SAND);
    makeFloor(ARIDIS_FLATGRASS, 1.0f, 5, 0, nullptr, 40, FERTILE, NO_CRITERION);
    makeFloor(ARIDIS_FLOOR, 1.0f, 6, 0, nullptr, 60, FLAMMABLE, NO_CRITERION);
    makeFloor(REDWOOD_FLATGRASS, 1.0f, 7, 0, nullptr, 40, FERTILE, NO_CRITERION);
    makeFloor(REDWOOD_FLOOR, 1.0f, 8, 0, nullptr, 60, FLAMMABLE, NO_CRITERION);
    // SOIL is the single member of cropPlaceable, so the land crop seeds made below may be placed
    // only on this floor.
    makeFloor(SOIL, 1.0f, 9, 0, nullptr, 35, NO_TYPE_ST, NO_CRITERION);
    makeFloor(LIMESTONE_FLOOR, 1.0f, 10, 0, nullptr, 100, NO_TYPE_ST, MINE_LIMESTONE);
    makeFloor(SANDSTONE_FLOOR, 1.0f, 11, 0, nullptr, 100, NO_TYPE_ST, NO_CRITERION);
    makeFloor(KOBATINE_FLOOR, 1.0f, 12, 0, nullptr, 100, NO_TYPE_ST, MINE_KOBATINE_ROCK);
    makeFloor(KOBATINE_TILES, 1.0f, 13, 0, nullptr, 100, NO_TYPE_ST, NO_CRITERION);
    makeFloor(TROPICAL_FLATGRASS, 1.0f, 14, 0, nullptr, 40, FERTILE, NO_CRITERION);
    makeFloor(COFFEE_FLOOR, 1.0f, 15, 0, nullptr, 60, FLAMMABLE, NO_CRITERION);
    makeFloor(LAVA, 1.0f, 16, 0, nullptr, 0, FLUID, NO_CRITERION);
    // Applies to LAVA, the entry just made: range 6 in orange.
    setLight(6, 1.0f, 0.5f, 0.0f);
    makeFloor(BASALT_FLOOR, 1.0f, 17, 0, nullptr, 100, NO_TYPE_ST, MINE_BASALT);
    makeFloor(CLAY, 1.0f, 18, 0, nullptr, 35, NO_TYPE_ST, MINE_CLAY);
    makeFloor(SANDSTONE_TILES, 1.0f, 19, 0, nullptr, 100, NO_TYPE_ST, NO_CRITERION);
    makeFloor(KAHRI_FLOOR, 1.0f, 20, 0, nullptr, 50, FLAMMABLE, NO_CRITERION);
    makeFloor(MOSS, 1.0f, 21, 0, nullptr, 72, FLAMMABLE, NO_CRITERION);
    makeFloor(GRANITE_FLOOR, 1.0f, 22, 0, nullptr, 100, NO_TYPE_ST, MINE_GRANITE);
    makeFloor(SNOW, 1.0f, 23, 0, nullptr, 20, NO_TYPE_ST, MINE_SNOW);

    // Walls.
    layerEX = 1;
    // layerEX is now 1, so walls are written from here on. NO_WALL is transparent, and its sub
    // carries a port radius of 250 through the Portstone member.
    makeBlock(NO_WALL, 1.0f, true, 0, 0, 1, 1, nullptr, 0, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    blockEX->sub.Portstone.radius = 250;
    makeBlock(SHALLAND_WALL, 0.9f, false, 1, 0, 1, 1, &generic_flac, 60, nullptr, FLAMMABLE, nullptr, NO_CRITERION);
    makeBlock(SHALLAND_GRASS, 1.0f, true, 3, 0, 1, 1, &foliage_flac, 40, nullptr, FLAMMABLE, nullptr, MINE_SHALLAND_GRASS);
    makeBlock(SHALLAND_BUSH, 1.0f, true, 4, 0, 1, 2, nullptr, 75, nullptr, FLAMMABLE, nullptr, MINE_SHALLAND_BUSH);
    makeBlock(ARIDIS_GRASS, 1.0f, true, 5, 0, 1, 1, &foliage_flac, 40, nullptr, FLAMMABLE, nullptr, NO_CRITERION);
    makeBlock(ARIDIS_BUSH, 1.0f, true, 6, 0, 1, 3, &generic_flac, 75, nullptr, FLAMMABLE, nullptr, MINE_ARIDIS_BUSH);
    makeBlock(ARIDIS_WALL, 0.9f, false, 7, 0, 1, 1, &generic_flac, 60, nullptr, FLAMMABLE, nullptr, NO_CRITERION);
    makeBlock(AGAVE, 0.9f, true, 8, 0, 2, 1, &generic_flac, 250, nullptr, FLAMMABLE, nullptr, MINE_AGAVE);
    makeBlock(REDWOOD_WEEDS, 1.0f, true, 10, 0, 1, 1, &foliage_flac, 40, nullptr, FLAMMABLE, nullptr, MINE_REDWOOD_WEEDS);
    makeBlock(REDWOOD_TREE, 0.9f, true, 11, 0, 2, 4, nullptr, 90, nullptr, FLAMMABLE, nullptr, MINE_REDWOOD_TREE);
    makeBlock(REDWOOD_LOG, 1.0f, true, 13, 0, 2, 1, nullptr, 60, nullptr, FLAMMABLE, nullptr, MINE_REDWOOD_LOG);
    makeBlock(REDWOOD_WALL, 0.9f, false, 15, 0, 1, 1, &generic_flac, 60, nullptr, FLAMMABLE, nullptr, NO_CRITERION);
    // IMMINENT_POTATO may be placed only on SOIL and becomes POTATO after 900 seconds. POTATO is a
    // CROP whose decomposite sends a harvest back to IMMINENT_POTATO.
    makeBlock(IMMINENT_POTATO, 1.0f, true, 16, 0, 1, 1, &foliage_flac, 35, &cropPlaceable, TIME_CHECK, nullptr, NO_CRITERION);
    setTimeCheck(900, POTATO);
    makeBlock(POTATO, 1.0f, true, 17, 0, 1, 1, &foliage_flac, 80, nullptr, CROP, nullptr, HARVEST_POTATO);
    blockEX->sub.decomposite = IMMINENT_POTATO;
    // Both hover texts are far shorter than 31 characters, so copyHoverText keeps them whole.
    makePortal(OVERWORLD_PORTAL, OVERWORLD, "Overworld");
    makePortal(CAVERN_PORTAL, CAVERN, "Cavern");
    makeBlock(LIMESTONE_WALL, 0.9f, false, 20, 0, 1, 1, &generic_flac, 100, nullptr, NO_TYPE_ST, nullptr, MINE_LIMESTONE);
    makeBlock(STALAGMITE, 1.0f, true, 21, 0, 1, 1, nullptr, 90, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    makeBlock(LIMESTONE_BRICKS, 0.9f, false, 22, 0, 1, 1, &generic_flac, 100, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    makeBlock(BRONZE_CLUMP, 0.9f, true, 23, 0, 1, 1, &metal_flac, 125, nullptr, NO_TYPE_ST, nullptr, MINE_BRONZE);
    makeBlock(ALUMINIUM_CLUMP, 0.9f, true, 24, 0, 1, 1, &metal_flac, 140, nullptr, NO_TYPE_ST, nullptr, MINE_ALUMINIUM);
    makeBlock(IRON_CLUMP, 0.9f, true, 25, 0, 1, 1, &metal_flac, 175, nullptr, NO_TYPE_ST, nullptr, MINE_IRON);
    // The lootbox shows "Iron Key" on hover, draws from aridisLootTable and has a loot amount of
    // 4.
    makeLootbox(ARIDIS_LOOTBOX, "Iron Key", &aridisLootTable, 4);
    makeBlock(COBALT_CLUMP, 0.9f, true, 27, 0, 1, 1, &metal_flac, 210, nullptr, NO_TYPE_ST, nullptr, MINE_COBALT);
    makeBlock(NICKEL_CLUMP, 0.9f, true, 28, 0, 1, 1, &metal_flac, 250, nullptr, NO_TYPE_ST, nullptr, MINE_NICKEL);
    makeBlock(SANDSTONE_WALL, 0.9f, false, 29, 0, 1, 1, &generic_flac, 100, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    makeBlock(KOBATINE_WALL, 0.9f, false, 30, 0, 1, 1, &generic_flac, 100, nullptr, NO_TYPE_ST, nullptr, MINE_KOBATINE_ROCK);
    // KOBATINE_MUSHROOM gets a faint blue light of range 3.
    makeBlock(KOBATINE_MUSHROOM, 1.0f, true, 31, 0, 1, 1, &mushroom_flac, 50, nullptr, NO_TYPE_ST, nullptr, MINE_KOBATINE_MUSHROOM);
    setLight(3, 0.25f, 0.25f, 1.0f);
    // Lamp pairs: the unlit lamp names its lit form in sub.litSelf. The lit form is a TIME_CHECK
    // block that turns back into the unlit lamp after 3600 seconds. The sandstone, kobatine,
    // basalt, granite and snow lamps follow the same pattern.
    makeBlock(LIMESTONE_LAMP, 0.9f, false, 32, 0, 1, 1, nullptr, 100, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    blockEX->sub.litSelf = LIT_LIMESTONE_LAMP;
    makeBlock(LIT_LIMESTONE_LAMP, 0.9f, false, 33, 0, 1, 1, nullptr, 100, nullptr, TIME_CHECK, nullptr, NO_CRITERION);
    setLight(8, 1.0f, 1.0f, 1.0f);
    setTimeCheck(3600, LIMESTONE_LAMP);
    makeBlock(SANDSTONE_LAMP, 0.9f, false, 34, 0, 1, 1, nullptr, 42, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    blockEX->sub.litSelf = LIT_SANDSTONE_LAMP;
    makeBlock(LIT_SANDSTONE_LAMP, 0.9f, false, 35, 0, 1, 1, nullptr, 42, nullptr, TIME_CHECK, nullptr, NO_CRITERION);
    setLight(8, 1.0f, 0.85f, 0.75f);
    setTimeCheck(3600, SANDSTONE_LAMP);
    makeBlock(KOBATINE_LAMP, 0.9f, false, 36, 0, 1, 1, nullptr, 100, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    blockEX->sub.litSelf = LIT_KOBATINE_LAMP;
    makeBlock(LIT_KOBATINE_LAMP, 0.9f, false, 37, 0, 1, 1, nullptr, 100, nullptr, TIME_CHECK, nullptr, NO_CRITERION);
    setLight(8, 0.5f, 0.5f, 1.0f);
    setTimeCheck(3600, KOBATINE_LAMP);
    // This entry reuses the image column 4 and mine criterion of SHALLAND_BUSH, and it becomes
    // BLUEBERRY_BUSH after 1200 seconds.
    makeBlock(IMMINENT_BLUEBERRY_BUSH, 1.0f, true, 4, 0, 1, 2, nullptr, 75, nullptr, TIME_CHECK, nullptr, MINE_SHALLAND_BUSH);
    setTimeCheck(1200, BLUEBERRY_BUSH);
    makeBlock(BLUEBERRY_BUSH, 1.0f, true, 38, 0, 1, 2, &foliage_flac, 95, nullptr, CROP, nullptr, NO_CRITERION);
    blockEX->sub.decomposite = IMMINENT_BLUEBERRY_BUSH;
    makeBlock(SHALLAND_FENCE, 0.9f, true, 39, 0, 1, 1, &generic_flac, 60, nullptr, FLAMMABLE, nullptr, NO_CRITERION);
    makeBlock(ARIDIS_FENCE, 0.9f, true, 40, 0, 1, 1, &generic_flac, 60, nullptr, FLAMMABLE, nullptr, NO_CRITERION);
    makeBlock(REDWOOD_FENCE, 0.9f, true, 41, 0, 1, 1, &generic_flac, 60, nullptr, FLAMMABLE, nullptr, NO_CRITERION);
    makeBlock(SILICON_CLUMP, 0.9f, true, 42, 0, 1, 1, &metal_flac, 260, nullptr, NO_TYPE_ST, nullptr, MINE_SILICON);
    makeBlock(TUNGSTEN_CLUMP, 0.9f, true, 43, 0, 1, 1, &metal_flac, 270, nullptr, NO_TYPE_ST, nullptr, MINE_TUNGSTEN);
    makeBlock(WISP_LAMP, 0.9f, true, 44, 0, 1, 1, nullptr, 60, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    setLight(8, 0.4f, 1.0f, 0.4f);
    // TINY_WISP is worth no energy and lights range 12. It turns into NO_WALL after 120 seconds,
    // so it disappears.
    makeBlock(TINY_WISP, 1.0f, true, 45, 0, 1, 1, nullptr, 0, nullptr, TIME_CHECK, nullptr, NO_CRITERION);
    setLight(12, 0.4f, 1.0f, 0.4f);
    setTimeCheck(120, NO_WALL);
    makeBlock(CALCIUM_WEAVINGS, 1.0f, true, 46, 0, 1, 1, nullptr, 90, nullptr, FLAMMABLE, nullptr, ACQUIRE_WOOL);
    makeBlock(COFFEE_BUSH, 1.0f, true, 47, 0, 1, 3, nullptr, 75, nullptr, FLAMMABLE, nullptr, MINE_COFFEE_BUSH);
    makeBlock(FERN, 1.0f, true, 48, 0, 1, 1, &foliage_flac, 50, nullptr, FLAMMABLE, nullptr, MINE_FERN);
    makeBlock(VIVO_ORCHID, 1.0f, true, 49, 0, 1, 1, &foliage_flac, 180, nullptr, FLAMMABLE, nullptr, MINE_VIVO_ORCHID);
    setLight(2, 0.25f, 0.125f, 0.125f);
    makeBlock(COFFEE_WALL, 0.9f, false, 50, 0, 1, 1, &generic_flac, 60, nullptr, FLAMMABLE, nullptr, NO_CRITERION);
    makeBlock(BASALT_WALL, 0.9f, false, 51, 0, 1, 1, &generic_flac, 105, nullptr, NO_TYPE_ST, nullptr, MINE_BASALT);
    makeBlock(BASALT_LAMP, 0.9f, false, 52, 0, 1, 1, nullptr, 100, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    blockEX->sub.litSelf = LIT_BASALT_LAMP;
    makeBlock(LIT_BASALT_LAMP, 0.9f, false, 53, 0, 1, 1, nullptr, 100, nullptr, TIME_CHECK, nullptr, NO_CRITERION);
    setLight(8, 1.0f, 0.6f, 0.2f);
    setTimeCheck(3600, BASALT_LAMP);
    makeBlock(IMMINENT_SPINACH, 1.0f, true, 54, 0, 1, 1, &foliage_flac, 35, &cropPlaceable, TIME_CHECK, nullptr, NO_CRITERION);
    setTimeCheck(900, SPINACH);
    makeBlock(SPINACH, 1.0f, true, 55, 0, 1, 1, &foliage_flac, 320, nullptr, CROP, nullptr, HARVEST_SPINACH);
    blockEX->sub.decomposite = IMMINENT_SPINACH;
    // Entries land at their identifiers, not in the order of these lines, so writing column 58
    // before 56 and 57 changes nothing in the table.
    makeBlock(POTTED_KOBATINE_MUSHROOM, 0.9f, true, 58, 0, 1, 2, &generic_flac, 35, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    setLight(2, 0.25f, 0.25f, 1.0f);
    makeBlock(POTTED_AGAVE, 0.9f, true, 56, 0, 1, 2, &generic_flac, 35, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    makeBlock(POTTED_SPINACH, 0.9f, true, 57, 0, 1, 2, &generic_flac, 35, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    makeBlock(CACTUS_STEPTRAP, 1.0f, true, 59, 0, 1, 1, &generic_flac, 0, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    // decay is the CACTUS_STEPTRAP member of the sub union, here set to 28.
    blockEX->sub.decay = 28;
    // IMMINENT_RICE may be placed on WATER and becomes RICE after 300 seconds, the shortest timer
    // among the crops.
    makeBlock(IMMINENT_RICE, 1.0f, true, 60, 0, 1, 1, &foliage_flac, 35, &waterCropPlaceable, TIME_CHECK, nullptr, NO_CRITERION);
    setTimeCheck(300, RICE);
    makeBlock(RICE, 1.0f, true, 61, 0, 1, 1, &foliage_flac, 64, nullptr, CROP, nullptr, NO_CRITERION);
    blockEX->sub.decomposite = IMMINENT_RICE;
    makeBlock(SANDSTONE_BRICKS, 0.9f, false, 62, 0, 1, 1, &generic_flac, 100, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    makeBlock(GOLD_CLUMP, 0.9f, true, 63, 0, 1, 1, &metal_flac, 312, nullptr, NO_TYPE_ST, nullptr, MINE_GOLD);
    makeBlock(EXPLICIT_AIR, 1.0f, true, 64, 0, 1, 1, nullptr, 0, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    makeBlock(CLAY_OVEN, 0.9f, true, 65, 0, 1, 1, nullptr, 35, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    setLight(6, 0.75f, 0.75f, 0.75f);
    makeFood(POTATO_SALAD, 66, 0, 125);
    makeFood(COOKED_SALMON, 67, 0, 210);
    // BEEHIVE_BUSH becomes HONEY_BEEHIVE_BUSH after 3600 seconds. HONEY_BEEHIVE_BUSH is FLAMMABLE
    // and has no timer of its own.
    makeBlock(BEEHIVE_BUSH, 1.0f, true, 68, 0, 1, 2, nullptr, 75, nullptr, TIME_CHECK, nullptr, MINE_SHALLAND_BUSH);
    setTimeCheck(3600, HONEY_BEEHIVE_BUSH);
    makeBlock(HONEY_BEEHIVE_BUSH, 1.0f, true, 69, 0, 1, 2, nullptr, 75, nullptr, FLAMMABLE, nullptr, MINE_SHALLAND_BUSH);
    makeBlock(BASALT_BRICKS, 0.9f, false, 70, 0, 1, 1, nullptr, 100, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    makeBlock(SMALL_KAHRI_MUSHROOM, 1.0f, true, 71, 0, 1, 1, &mushroom_flac, 50, nullptr, FLAMMABLE, nullptr, MINE_KAHRI_MUSHROOM);
    makeBlock(KAHRI_MUSHROOM_BUNDLE, 1.0f, true, 72, 0, 1, 1, &mushroom_flac, 50, nullptr, FLAMMABLE, nullptr, MINE_KAHRI_MUSHROOM);
    makeBlock(LARGE_KAHRI_MUSHROOM, 1.0f, true, 73, 0, 1, 2, &mushroom_flac, 50, nullptr, FLAMMABLE, nullptr, MINE_KAHRI_MUSHROOM);
    makeBlock(OMINOUS_KAHRI_MUSHROOM, 0.9f, true, 74, 0, 2, 3, &mushroom_flac, 50, nullptr, FLAMMABLE, nullptr, MINE_KAHRI_MUSHROOM);
    makeBlock(KAHRI_WALL, 0.9f, false, 76, 0, 1, 1, &mushroom_flac, 50, nullptr, FLAMMABLE, nullptr, NO_CRITERION);
    makeBlock(NICKEL_BATTERY, 0.9f, false, 77, 0, 1, 1, &metal_flac, 250, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    // The two straight pieces are made with directions 0 and 1, and the four corners with 0 to 3.
    makeStraightWire(VERTICAL_WIRE, 0);
    makeStraightWire(HORIZONTAL_WIRE, 1);
    makeCornerWire(NORTH_EAST_WIRE, 0);
    makeCornerWire(SOUTH_EAST_WIRE, 1);
    makeCornerWire(SOUTH_WEST_WIRE, 2);
    makeCornerWire(NORTH_WEST_WIRE, 3);
    // Each gem clump gets a faint coloured light of range 2, except DIAMOND_CLUMP, which keeps the
    // default of no light.
    makeBlock(QUARTZ_CLUMP, 0.9f, true, 80, 0, 1, 1, &chime_flac, 110, nullptr, NO_TYPE_ST, nullptr, MINE_QUARTZ);
    setLight(2, 0.15f, 0.15f, 0.15f);
    makeBlock(AMETHYST_CLUMP, 0.9f, true, 81, 0, 1, 1, &chime_flac, 120, nullptr, NO_TYPE_ST, nullptr, MINE_AMETHYST);
    setLight(2, 0.15f, 0.0f, 0.2f);
    makeBlock(PERIDOT_CLUMP, 0.9f, true, 82, 0, 1, 1, &chime_flac, 380, nullptr, NO_TYPE_ST, nullptr, MINE_PERIDOT);
    setLight(2, 0.2f, 0.15f, 0.0f);
    makeBlock(SAPPHIRE_CLUMP, 0.9f, true, 83, 0, 1, 1, &chime_flac, 460, nullptr, NO_TYPE_ST, nullptr, MINE_SAPPHIRE);
    setLight(2, 0.0f, 0.0f, 0.3f);
    makeBlock(TOURMALINE_CLUMP, 0.9f, true, 84, 0, 1, 1, &chime_flac, 540, nullptr, NO_TYPE_ST, nullptr, MINE_TOURMALINE);
    setLight(2, 0.2f, 0.0f, 0.2f);
    makeBlock(DIAMOND_CLUMP, 0.9f, true, 85, 0, 1, 1, &chime_flac, 620, nullptr, NO_TYPE_ST, nullptr, MINE_DIAMOND);
    // Each portstone raises the port radius by 250, from 500 for quartz to 1750 for diamond.
    // DIAMOND_PORTSTONE keeps the default of no light.
    makeBlock(QUARTZ_PORTSTONE, 1.0f, true, 86, 0, 1, 2, &chime_flac, 110, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    setLight(4, 0.3f, 0.3f, 0.3f);
    blockEX->sub.Portstone.radius = 500;
    makeBlock(AMETHYST_PORTSTONE, 1.0f, true, 87, 0, 1, 2, &chime_flac, 120, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    setLight(4, 0.3f, 0.0f, 0.4f);
    blockEX->sub.Portstone.radius = 750;
    makeBlock(PERIDOT_PORTSTONE, 1.0f, true, 88, 0, 1, 2, &chime_flac, 380, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    setLight(4, 0.4f, 0.3f, 0.0f);
    blockEX->sub.Portstone.radius = 1000;
    makeBlock(SAPPHIRE_PORTSTONE, 1.0f, true, 89, 0, 1, 2, &chime_flac, 460, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    setLight(4, 0.0f, 0.0f, 0.6f);
    blockEX->sub.Portstone.radius = 1250;
    makeBlock(TOURMALINE_PORTSTONE, 1.0f, true, 90, 0, 1, 2, &chime_flac, 540, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    setLight(4, 0.4f, 0.0f, 0.4f);
    blockEX->sub.Portstone.radius = 1500;
    makeBlock(DIAMOND_PORTSTONE, 1.0f, true, 91, 0, 1, 2, &chime_flac, 620, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    blockEX->sub.Portstone.radius = 1750;
    makeBlock(IMMINENT_ONION, 1.0f, true, 92, 0, 1, 1, &foliage_flac, 35, &cropPlaceable, TIME_CHECK, nullptr, NO_CRITERION);
    setTimeCheck(1200, ONION);
    makeBlock(ONION, 1.0f, true, 93, 0, 1, 1, &foliage_flac, 80, nullptr, CROP, nullptr, HARVEST_ONION);
    // Harvesting ONION leaves NO_WALL in its place.
    blockEX->sub.decomposite = NO_WALL;
    makeFood(MUTTON_CURRY, 94, 0, 280);
    makeBlock(SUBTERRIN_HERBS, 1.0f, true, 95, 0, 1, 1, &foliage_flac, 150, nullptr, FLAMMABLE, nullptr, MINE_SUBTERRIN_HERBS);
    makeBlock(SHALLAND_TORCH, 1.0f, true, 96, 0, 1, 2, &generic_flac, 100, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    setLight(6, 0.75f, 0.75f, 0.75f);
    makeBlock(REDWOOD_TORCH, 1.0f, true, 97, 0, 1, 2, &generic_flac, 100, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    setLight(6, 0.3f, 0.75f, 0.3f);
    makeBlock(COFFEE_TORCH, 1.0f, true, 98, 0, 1, 2, &generic_flac, 100, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    setLight(6, 0.75f, 0.75f, 0.75f);
    makeBlock(JUNGLEGEM_TREE, 1.0f, true, 99, 0, 2, 2, &chime_flac, 400, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    setLight(4, 0.4f, 0.3f, 0.0f);
    makeBlock(COFFEE_FENCE, 0.9f, true, 101, 0, 1, 1, &generic_flac, 60, nullptr, FLAMMABLE, nullptr, NO_CRITERION);
    makeBlock(RED_POPPY, 1.0f, true, 102, 0, 1, 1, &foliage_flac, 54, nullptr, FLAMMABLE, nullptr, NO_CRITERION);
    makeBlock(PURPLE_POPPY, 1.0f, true, 103, 0, 1, 1, &foliage_flac, 54, nullptr, FLAMMABLE, nullptr, NO_CRITERION);
    // Made with makeBlock, WATERMELON has the generic sound, while makeFood entries are silent.
    // sub.zEnergy is set to 100 below, while the record zEnergy stays 0.
    makeBlock(WATERMELON, 1.0f, true, 104, 0, 1, 1, &generic_flac, 0, nullptr, FOOD, nullptr, NO_CRITERION);
    blockEX->sub.zEnergy = 100;
    // The watermelon seed is made after its fruit. It needs SOIL and becomes WATERMELON after 1200
    // seconds.
    makeBlock(IMMINENT_WATERMELON, 1.0f, true, 105, 0, 1, 1, &foliage_flac, 35, &cropPlaceable, TIME_CHECK, nullptr, NO_CRITERION);
    setTimeCheck(1200, WATERMELON);
    makeBlock(WATER_BOTTLE, 1.0f, true, 106, 0, 1, 1, &generic_flac, 42, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    makeBlock(HONEY_BOTTLE, 1.0f, true, 107, 0, 1, 1, &generic_flac, 42, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    makeBlock(WISP_BOTTLE, 1.0f, true, 108, 0, 1, 1, &generic_flac, 42, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    setLight(6, 0.3f, 0.75f, 0.3f);
    makeBlock(GRANITE_WALL, 0.9f, false, 109, 0, 1, 1, &generic_flac, 100, nullptr, NO_TYPE_ST, nullptr, MINE_GRANITE);
    makeBlock(GRANITE_BRICKS, 0.9f, false, 110, 0, 1, 1, &generic_flac, 100, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    makeBlock(GRANITE_LAMP, 0.9f, false, 111, 0, 1, 1, nullptr, 100, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    blockEX->sub.litSelf = LIT_GRANITE_LAMP;
    makeBlock(LIT_GRANITE_LAMP, 0.9f, false, 112, 0, 1, 1, nullptr, 100, nullptr, TIME_CHECK, nullptr, NO_CRITERION);
    setLight(8, 1.0f, 1.0f, 1.0f);
    setTimeCheck(3600, GRANITE_LAMP);
    makeBlock(GRANITE_BOULDER, 1.0f, true, 113, 0, 1, 1, nullptr, 90, nullptr, NO_TYPE_ST, nullptr, MINE_GRANITE);
    makeBlock(TOURMALINE_STEPTRAP, 1.0f, true, 114, 0, 1, 1, &chime_flac, 540, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    setLight(4, 0.4f, 0.0f, 0.4f);
    makeBlock(LILYPAD, 1.0f, true, 115, 0, 1, 1, &foliage_flac, 40, nullptr, FLAMMABLE, nullptr, NO_CRITERION);
    makeBlock(BLOOMING_LILYPAD, 1.0f, true, 116, 0, 1, 1, &foliage_flac, 60, nullptr, FLAMMABLE, nullptr, NO_CRITERION);
    makeBlock(CHAMPIGNON, 1.0f, true, 117, 0, 1, 1, &mushroom_flac, 50, nullptr, FLAMMABLE, nullptr, MINE_CHAMPIGNON);
    makeFood(MUSHROOM_STEW, 118, 0, 150);
    makeBlock(ARCTIC_HERBS, 1.0f, true, 119, 0, 1, 1, &foliage_flac, 40, nullptr, FLAMMABLE, nullptr, NO_CRITERION);
    makeBlock(LARGE_ICICLE, 1.0f, true, 120, 0, 1, 2, &chime_flac, 80, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    makeBlock(SMALL_ICICLE, 1.0f, true, 121, 0, 1, 1, &chime_flac, 60, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    makeBlock(SNOW_BRICKS, 0.9f, false, 122, 0, 1, 1, &generic_flac, 20, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    makeBlock(SNOW_LAMP, 0.9f, false, 123, 0, 1, 1, &generic_flac, 20, nullptr, NO_TYPE_ST, nullptr, NO_CRITERION);
    blockEX->sub.litSelf = LIT_SNOW_LAMP;
    // Both snow lamps carry the generic sound and energy 20, while the other lamp pairs are
    // silent.
    makeBlock(LIT_SNOW_LAMP, 0.9f, false, 124, 0, 1, 1, &generic_flac, 20, nullptr, TIME_CHECK, nullptr, NO_CRITERION);
    setLight(8, 0.0f, 1.0f, 1.0f);
    setTimeCheck(3600, SNOW_LAMP);
}

}  // namespace zven
