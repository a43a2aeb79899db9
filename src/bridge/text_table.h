// Text table: every user-visible text of the game's content (menu labels, key-binding names, role,
// criterion and effect names, artifact names and descriptions), one named constant per text.
//
// Content records point at these entries instead of holding strings. A text that needs numbers is
// a printf-style format whose format code (format_e) says which values of the described artifact
// fill it; fillArtifactDescription does that filling for the artifact info screen and the tests.
// The table is constant data, needs no initialisation and may be read from any thread.
//
// Depends on: zven_types.h; the description filler reads the artifact and block catalogues.
#pragma once

#include <cstddef>

#include "bridge/zven_types.h"

namespace zven {

// This is only declared, not defined here. fillArtifactDescription below takes an artifact_st by
// const reference, which an incomplete type allows, so this header needs no artifact catalogue
// include of its own. text_table.cpp includes bridge/artifact_catalogue.h and
// bridge/block_catalogue.h before it reads the artifact's usages, defence values and placed
// blocks. A caller that already holds an artifact reference can pass it on with just this
// declaration in view.
struct artifact_st;

// Language tag of the table.
inline constexpr const char* ZVEN_LANG = "en_MX";

// The 217 texts in table order: X(name, format code, text).
#define ZVEN_TEXT_TABLE(X) \
    X(T_Play, NO_FORMAT, "Play") \
    X(T_Settings, NO_FORMAT, "Settings") \
    X(T_About, NO_FORMAT, "About") \
    X(T_VsyncOn, NO_FORMAT, "Vsync On") \
    X(T_VsyncOff, NO_FORMAT, "Vsync Off") \
    X(T_CsyncOn, NO_FORMAT, "Cursor: Synced") \
    X(T_CsyncOff, NO_FORMAT, "Cursor: Instant") \
    X(T_Derive, NO_FORMAT, "ID: Derive") \
    X(T_Reuse, NO_FORMAT, "ID: Reuse") \
    X(T_DebugOff, NO_FORMAT, "Hidden Debug") \
    X(T_DebugOn, NO_FORMAT, "Verbose Debug") \
    X(T_Connecting, NO_FORMAT, "Connecting to specified Server") \
    X(T_Leave, NO_FORMAT, "Leave Server") \
    X(T_Page, NO_FORMAT, "Page %d/%d") \
    X(T_PortDistance, NO_FORMAT, "Port Distance: %u") \
    X(T_PortOutOfRange, NO_FORMAT, "Port out of Range") \
    X(T_EffectRefresh, NO_FORMAT, "Effect Refresh:") \
    X(T_Volume, NO_FORMAT, "Volume") \
    X(T_Zoom, NO_FORMAT, "Zoom:") \
    X(T_Controls, NO_FORMAT, "Controls") \
    X(T_MoveNorth, NO_FORMAT, "Move North") \
    X(T_MoveEast, NO_FORMAT, "Move East") \
    X(T_MoveSouth, NO_FORMAT, "Move South") \
    X(T_MoveWest, NO_FORMAT, "Move West") \
    X(T_Interact, NO_FORMAT, "Block Interaction") \
    X(T_ReturnToPort, NO_FORMAT, "Return to Port") \
    X(T_OpenStream, NO_FORMAT, "Open Stream") \
    X(T_Warrior, NO_FORMAT, "Warrior") \
    X(T_Explorer, NO_FORMAT, "Explorer") \
    X(T_Builder, NO_FORMAT, "Builder") \
    X(T_Gardener, NO_FORMAT, "Gardener") \
    X(T_Engineer, NO_FORMAT, "Engineer") \
    X(T_Wizard, NO_FORMAT, "Wizard") \
    X(T_AcquireWool, NO_FORMAT, "Wool acquired") \
    X(T_MineShallandBush, NO_FORMAT, "Shalland Bush Mined") \
    X(T_MineAridisBush, NO_FORMAT, "Aridis Bush Mined") \
    X(T_MineRedwoodTree, NO_FORMAT, "Redwood Trees Mined") \
    X(T_MineRedwoodLog, NO_FORMAT, "Redwood Logs Mined") \
    X(T_MineShallandGrass, NO_FORMAT, "Shalland Grass Mined") \
    X(T_MineBronze, NO_FORMAT, "Bronze Mined") \
    X(T_MineAluminium, NO_FORMAT, "Aluminium Mined") \
    X(T_MineIron, NO_FORMAT, "Iron Mined") \
    X(T_FertilizeLand, NO_FORMAT, "Blocks Fertilized") \
    X(T_MineCobalt, NO_FORMAT, "Cobalt Mined") \
    X(T_MineNickel, NO_FORMAT, "Nickel Mined") \
    X(T_MineSand, NO_FORMAT, "Sand Mined") \
    X(T_MineLimestone, NO_FORMAT, "Limestone Mined") \
    X(T_MineKobatineRock, NO_FORMAT, "Kobatine Rock Mined") \
    X(T_EncounterWisp, NO_FORMAT, "Wisps Encountered") \
    X(T_MineCoffeeBush, NO_FORMAT, "Coffee Bush Mined") \
    X(T_MineVivoOrchid, NO_FORMAT, "Vivo Orchids Mined") \
    X(T_MineBasalt, NO_FORMAT, "Basalt Mined") \
    X(T_HarvestSpinach, NO_FORMAT, "Spinach Harvested") \
    X(T_KillKobatineBug, NO_FORMAT, "Kobatine Bugs Killed") \
    X(T_MineKobatineMushroom, NO_FORMAT, "Kobatine Mushrooms Mined") \
    X(T_MineAgave, NO_FORMAT, "Agaves Mined") \
    X(T_MineClay, NO_FORMAT, "Clay Mined") \
    X(T_MineSilicon, NO_FORMAT, "Silicon Mined") \
    X(T_MineTungsten, NO_FORMAT, "Tungsten Mined") \
    X(T_CollectWood, NO_FORMAT, "Wood Collected") \
    X(T_FishInShalland, NO_FORMAT, "Times Fished in Shalland") \
    X(T_MineGold, NO_FORMAT, "Gold Mined") \
    X(T_HarvestPotato, NO_FORMAT, "Potatoes Harvested") \
    X(T_MineRedwoodWeeds, NO_FORMAT, "Redwood Weeds Mined") \
    X(T_KillGoldenKnight, NO_FORMAT, "Golden Knights Killed") \
    X(T_ExtractBeehive, NO_FORMAT, "Beehives Extracted") \
    X(T_MineKahriMushroom, NO_FORMAT, "Kahri Mushrooms Mined") \
    X(T_MineQuartz, NO_FORMAT, "Quartz Mined") \
    X(T_MineAmethyst, NO_FORMAT, "Amethyst Mined") \
    X(T_MinePeridot, NO_FORMAT, "Peridot Mined") \
    X(T_MineSapphire, NO_FORMAT, "Sapphire Mined") \
    X(T_MineTourmaline, NO_FORMAT, "Tourmaline Mined") \
    X(T_MineDiamond, NO_FORMAT, "Diamond Mined") \
    X(T_KillSheep, NO_FORMAT, "Sheep Killed") \
    X(T_HarvestOnion, NO_FORMAT, "Onions Harvested") \
    X(T_KillVoenix, NO_FORMAT, "Voenix Killed") \
    X(T_MineSubterrinHerbs, NO_FORMAT, "Subterrin Herbs Mined") \
    X(T_MineGranite, NO_FORMAT, "Granite Mined") \
    X(T_MineFern, NO_FORMAT, "Ferns Mined") \
    X(T_MineSnow, NO_FORMAT, "Snow Mined") \
    X(T_MineChampignon, NO_FORMAT, "Champignons Mined") \
    X(T_KillWeaver, NO_FORMAT, "Calcium Weavers Killed") \
    X(T_Healing, NO_FORMAT, "Healing") \
    X(T_Oven, NO_FORMAT, "Oven") \
    X(T_ScorpionVenom, NO_FORMAT, "Scorpion Venom") \
    X(T_Burning, NO_FORMAT, "Burning") \
    X(T_EnchantedHarvest, NO_FORMAT, "Enchanted Harvest") \
    X(T_Shattered, NO_FORMAT, "Shattered") \
    X(T_OldSmasher, NO_FORMAT, "Old Smasher") \
    X(T_BronzeShortsword, NO_FORMAT, "Bronze Shortsword") \
    X(T_AluminiumStar, NO_FORMAT, "Aluminium Star") \
    X(T_IronShortsword, NO_FORMAT, "Iron Shortsword") \
    X(T_WeaverBow, NO_FORMAT, "Weaver Bow") \
    X(T_KobatineBroadsword, NO_FORMAT, "Kobatine Broadsword") \
    X(T_CobaltShortsword, NO_FORMAT, "Cobalt Shortsword") \
    X(T_NickelStar, NO_FORMAT, "Nickel Star") \
    X(T_TropicalBroadsword, NO_FORMAT, "Tropical Broadsword") \
    X(T_CactusSteptrap, NO_FORMAT, "Cactus Steptrap") \
    X(T_SiliconStar, NO_FORMAT, "Silicon Star") \
    X(T_TungstenLongsword, NO_FORMAT, "Tungsten Longsword") \
    X(T_GoldShortsword, NO_FORMAT, "Gold Shortsword") \
    X(T_RedEyeSword, NO_FORMAT, "Red Eye Sword") \
    X(T_LavaHammer, NO_FORMAT, "Lava Hammer") \
    X(T_Feur, NO_FORMAT, "Feur") \
    X(T_KobatineStar, NO_FORMAT, "Kobatine Star") \
    X(T_TourmalineShortsword, NO_FORMAT, "Tourmaline Shortsword") \
    X(T_TourmalineLongsword, NO_FORMAT, "Tourmaline Longsword") \
    X(T_TourmalineSteptrap, NO_FORMAT, "Tourmaline Steptrap") \
    X(T_DiamondShortsword, NO_FORMAT, "Diamond Shortsword") \
    X(T_OldChopper, NO_FORMAT, "Old Chopper") \
    X(T_IronKey, NO_FORMAT, "Iron Key") \
    X(T_SequoiaRaft, NO_FORMAT, "Sequoia Raft") \
    X(T_OldSwinger, NO_FORMAT, "Old Swinger") \
    X(T_KahriFloor, NO_FORMAT, "Kahri Floor") \
    X(T_KahriWall, NO_FORMAT, "Kahri Wall") \
    X(T_ShallandFloor, NO_FORMAT, "Shalland Wood Floor") \
    X(T_ShallandWall, NO_FORMAT, "Shalland Wood Wall") \
    X(T_AridisFloor, NO_FORMAT, "Aridis Wood Floor") \
    X(T_AridisWall, NO_FORMAT, "Aridis Wood Wall") \
    X(T_RedwoodFloor, NO_FORMAT, "Redwood Floor") \
    X(T_RedwoodWall, NO_FORMAT, "Redwood Wall") \
    X(T_CoffeeFloor, NO_FORMAT, "Coffee Wood Floor") \
    X(T_CoffeeWall, NO_FORMAT, "Coffee Wood Wall") \
    X(T_WaterBottle, NO_FORMAT, "Water Bottle") \
    X(T_HoneyBottle, NO_FORMAT, "Honey Bottle") \
    X(T_WispBottle, NO_FORMAT, "Wisp Bottle") \
    X(T_SandstoneFloor, NO_FORMAT, "Sandstone Floor") \
    X(T_SandstoneWall, NO_FORMAT, "Sandstone Wall") \
    X(T_SandstoneBricks, NO_FORMAT, "Sandstone Bricks") \
    X(T_SandstoneTiles, NO_FORMAT, "Sandstone Tiles") \
    X(T_SandstoneLamp, NO_FORMAT, "Sandstone Lamp") \
    X(T_LimestoneFloor, NO_FORMAT, "Limestone Floor") \
    X(T_LimestoneWall, NO_FORMAT, "Limestone Wall") \
    X(T_LimestoneBricks, NO_FORMAT, "Limestone Bricks") \
    X(T_LimestoneLamp, NO_FORMAT, "Limestone Lamp") \
    X(T_GraniteFloor, NO_FORMAT, "Granite Floor") \
    X(T_GraniteWall, NO_FORMAT, "Granite Wall") \
    X(T_GraniteBricks, NO_FORMAT, "Granite Bricks") \
    X(T_GraniteLamp, NO_FORMAT, "Granite Lamp") \
    X(T_KobatineFloor, NO_FORMAT, "Kobatine Floor") \
    X(T_KobatineTiles, NO_FORMAT, "Kobatine Tiles") \
    X(T_KobatineWall, NO_FORMAT, "Kobatine Wall") \
    X(T_KobatineLamp, NO_FORMAT, "Kobatine Lamp") \
    X(T_BasaltFloor, NO_FORMAT, "Basalt Floor") \
    X(T_BasaltWall, NO_FORMAT, "Basalt Wall") \
    X(T_BasaltBricks, NO_FORMAT, "Basalt Bricks") \
    X(T_BasaltLamp, NO_FORMAT, "Basalt Lamp") \
    X(T_Snow, NO_FORMAT, "Snow") \
    X(T_SnowBricks, NO_FORMAT, "Snow Bricks") \
    X(T_SnowLamp, NO_FORMAT, "Snow Lamp") \
    X(T_WispLamp, NO_FORMAT, "Wisp Lamp") \
    X(T_QuartzPortstone, NO_FORMAT, "Quartz Portstone") \
    X(T_AmethystPortstone, NO_FORMAT, "Amethyst Portstone") \
    X(T_Ferra, NO_FORMAT, "Ferra") \
    X(T_CobaltPickaxe, NO_FORMAT, "Cobalt Pickaxe") \
    X(T_LavaPickaxe, NO_FORMAT, "Lava Pickaxe") \
    X(T_PeridotPortstone, NO_FORMAT, "Peridot Portstone") \
    X(T_SapphirePortstone, NO_FORMAT, "Sapphire Portstone") \
    X(T_TourmalinePortstone, NO_FORMAT, "Tourmaline Portstone") \
    X(T_DiamondPortstone, NO_FORMAT, "Diamond Portstone") \
    X(T_SimpleHoe, NO_FORMAT, "Simple Hoe") \
    X(T_Potato, NO_FORMAT, "Shalland Potato") \
    X(T_Onion, NO_FORMAT, "Shalland Onion") \
    X(T_KahriSeeds, NO_FORMAT, "Kahri Seeds") \
    X(T_WatermelonSeeds, NO_FORMAT, "Watermelon Seeds") \
    X(T_ShallandFence, NO_FORMAT, "Shalland Wood Fence") \
    X(T_AridisFence, NO_FORMAT, "Aridis Wood Fence") \
    X(T_RedwoodFence, NO_FORMAT, "Redwood Fence") \
    X(T_CoffeeFence, NO_FORMAT, "Coffee Wood Fence") \
    X(T_ClayOven, NO_FORMAT, "Clay Oven") \
    X(T_PotatoSalad, NO_FORMAT, "Potato Salad") \
    X(T_MushroomStew, NO_FORMAT, "Mushroom Stew") \
    X(T_ShepherdsCrook, NO_FORMAT, "Shepherds Crook") \
    X(T_ShallandTorch, NO_FORMAT, "Shalland Wood Torch") \
    X(T_RedwoodTorch, NO_FORMAT, "Redwood Torch") \
    X(T_CoffeeTorch, NO_FORMAT, "Coffee Wood Torch") \
    X(T_MuttonCurry, NO_FORMAT, "Mutton Curry") \
    X(T_RedwoodFishingPole, NO_FORMAT, "Redwood Fishing Pole") \
    X(T_Rice, NO_FORMAT, "Rice") \
    X(T_CookedSalmon, NO_FORMAT, "Cooked Salmon") \
    X(T_PottedKobatineMushroom, NO_FORMAT, "Potted Kobatine Mushroom") \
    X(T_Scissors, NO_FORMAT, "Scissors") \
    X(T_CobaltHoe, NO_FORMAT, "Cobalt Hoe") \
    X(T_PottedAgave, NO_FORMAT, "Potted Agave") \
    X(T_Spinach, NO_FORMAT, "Spinach") \
    X(T_PottedSpinach, NO_FORMAT, "Potted Spinach") \
    X(T_PeridotHoe, NO_FORMAT, "Peridot Hoe") \
    X(T_OldScrewer, NO_FORMAT, "Old Screwer") \
    X(T_BreakerSpell, NO_FORMAT, "Breaker Spell") \
    X(T_VivoSpell, NO_FORMAT, "Vivo Spell") \
    X(T_WispSpell, NO_FORMAT, "Wisp Spell") \
    X(T_KobatineFlame, NO_FORMAT, "Kobatine Flame") \
    X(T_JungleGemTree, NO_FORMAT, "Junglegem Tree") \
    X(T_Sword, SWORD_FORMAT, "Slices with a decay of %llu.") \
    X(T_Shortsword, SWORD_FORMAT, "Slices with a decay of %llu.\nReduced Boost Penalty.") \
    X(T_Broadsword, BROADSWORD_FORMAT, "Slices with a decay of %llu.\n%llu defense against attacks.") \
    X(T_Star, SWORD_FORMAT, "A ranged weapon with a decay of %llu.") \
    X(T_Bow, SWORD_FORMAT, "A ranged weapon with a decay of %llu.\nCan use arrows instead of zEnergy.") \
    X(T_Miner, BREAKER_FORMAT, "Mines a Block every %g seconds\nat a range of %g blocks.") \
    X(T_PlaceableFloor, NO_FORMAT, "Placeable Floor.") \
    X(T_PlaceableWall, NO_FORMAT, "Placeable Wall.") \
    X(T_PlaceableLamp, NO_FORMAT, "Placeable Lamp.") \
    X(T_Portstone, PORTSTONE_FORMAT, "Placeable Portstone.\nInteract to set your port position,\nthis is where you'll end up when you die.\nAlternatively, so long as you're in a range\nof %u Blocks of and in the same zone as\nthe Portstone,\nyou can return any time by pressing 'P'.") \
    X(T_LavaMiner, BREAKER_FORMAT, "Mines a Block every %g seconds\nat a range of %g blocks.\nFlammable blocks are mined twice as fast.") \
    X(T_Fertilizer, BREAKER_FORMAT, "Mines a Block every %g seconds\nat a range of %g blocks.\nFertilizes Soil.") \
    X(T_PlaceableCrop, TIMING_FORMAT, "Takes %llu minutes to grow.") \
    X(T_Edible, NOURISH_FORMAT, "Eat to Heal.\nGrants more Healing when below %llu zEnergy.") \
    X(T_ShepherdsCrookDesc, NO_FORMAT, "This will attract Sheep.") \
    X(T_FishingPole, FISHING_FORMAT, "Catches fish or treasure every %g seconds.") \
    X(T_RiceDesc, TIMING_FORMAT, "Takes %llu minutes to grow.\nNeeds to be planted in water") \
    X(T_PlaceablePot, NO_FORMAT, "Placeable Pot.") \
    X(T_ScissorsDesc, NO_FORMAT, "Used to shear sheep.") \
    X(T_VivoSpellDesc, NO_FORMAT, "Grows all kinds of Vegetation.") \
    X(T_WispSpellDesc, NO_FORMAT, "Lights up a large Area for 60 seconds.") \
    X(T_KahriSeedsDesc, NO_FORMAT, "Plants Kahri Mushrooms on flatgrass.") \
    X(T_Screwer, BREAKER_FORMAT, "Mines a Block every %g seconds\nat a range of %g blocks.\nRotates Wires.") \
    X(T_JungleGemTreeDesc, NO_FORMAT, "Increases zEnergy gain\nwhen within 8 blocks of range.")

// Each row becomes one named translate_t, brace-initialised from its text and then its format
// code, so T_Sword is a constant holding the sword description with SWORD_FORMAT. Because it is
// inline constexpr, each constant is a single object across all translation units, so a record
// pointing at &T_Sword and the table entry for it share one address. A row's placeholders must
// match its code exactly, because fillArtifactDescription passes exactly these types with format
// checking switched off: SWORD, TIMING and NOURISH take one %llu, BROADSWORD two %llu, BREAKER two
// %g, FISHING one %g and PORTSTONE one %u.
#define ZVEN_DEFINE_TEXT(name, code, string) inline constexpr translate_t name{string, code};
// Expanding the table here defines every constant before text_entry and textTable, so
// text_table.cpp can expand the same rows again into entries that refer to them. The two NO_FORMAT
// rows whose texts hold placeholders are T_Page with "%d/%d" and T_PortDistance with "%u". If
// passed to fillArtifactDescription, they would come out with their percent signs as they stand,
// because that path prints through "%s". Reordering rows changes the order of textTable but not
// the value of any constant.
ZVEN_TEXT_TABLE(ZVEN_DEFINE_TEXT)
#undef ZVEN_DEFINE_TEXT

// Every entry with its name, in table order.
struct text_entry {
    // This is the row's identifier as text, made by the # operator in text_table.cpp, so the entry
    // for T_Play carries "T_Play" next to its address. It points into a string literal with static
    // storage, so it stays valid for the whole run and must not be freed or written. Two rows
    // cannot share a name, because the inline constexpr definitions above would then define one
    // identifier twice and the build would stop. Names are therefore unique across the table.
    const char* name;
    // This is the address of the named constant defined above, so entry->text and entry->format
    // are the same objects a content record reaches through its own pointer. Every constant is
    // constexpr, so the address is a constant expression, which is what lets text_table.cpp build
    // textTable under constinit with no start-up code. The table therefore holds valid pointers
    // even while other static objects are still being constructed. In textTable it is never null,
    // since each entry is formed from &name.
    const translate_t* entry;
};
// This must equal the number of rows in ZVEN_TEXT_TABLE, since textTable is declared with this
// many elements. text_table.cpp counts the rows by expanding each to +1 and checks the sum against
// this value at compile time. With fewer rows than this value, the trailing entries would be zero,
// holding a null name and a null entry, and that check rules it out; with more rows, the aggregate
// itself fails to compile. Loops over textTable can use TEXT_COUNT as their bound, and every index
// from 0 to 216 holds a real entry.
inline constexpr std::size_t TEXT_COUNT = 217;
// This is defined in text_table.cpp with constinit, so it is filled at compile time and can be
// read from any thread, or during the static initialisation of other files, with no ordering
// problem. Entries follow the row order of ZVEN_TEXT_TABLE: the first is T_Play and the last is
// T_JungleGemTreeDesc. The array is const and its pointers refer to constants that live for the
// whole program, so nothing reached through it can change while it is being read.
extern const text_entry textTable[TEXT_COUNT];

// Size of the buffer the artifact info screen fills a description into.
inline constexpr std::size_t DESCRIPTION_SZ = 256;

// Fills the description of artifactIQ into buffer (bufferSZ bytes, always zero-terminated when
// bufferSZ > 0; the text is cut to fit). The description's format code picks the values:
//   SWORD_FORMAT       primary slice decay (the shoot decay shares the place)
//   BROADSWORD_FORMAT  primary slice decay, then the defence against attacks
//   BREAKER_FORMAT     primary useTM, then primary range
//   TIMING_FORMAT      growth time in whole minutes of the block the primary places
//   NOURISH_FORMAT     the FOOD zEnergy of the block the primary places
//   FISHING_FORMAT     primary useTM
//   PORTSTONE_FORMAT   the portstone radius of the wall the primary places
// NO_FORMAT, and any code outside 0..7, copies the text as it stands (never as a format). A null
// description gives an empty string. Returns the number of characters written.
std::size_t fillArtifactDescription(char* buffer, std::size_t bufferSZ, const artifact_st& artifactIQ);

}  // namespace zven
