// Criteria, roles, effects, events and the small catalogue functions (see criteria_roles_effects.h).

#include "bridge/criteria_roles_effects.h"

#include <elements.h>

#include "bridge/block_catalogue.h"
#include "bridge/text_table.h"
#include "bridge/texture_loader.h"

namespace zven {

// The tables start zeroed at compile time, so an entry no builder writes, such as
// eventType[NO_EVENT], reads as zero fields and null pointers.
constinit criterion_st criterion[MAX_CRITERION]{};
constinit role_st role[MAX_ROLE]{};
constinit effect_st effect[MAX_EFFECT]{};
constinit event_st eventType[MAX_EVENT]{};
// Builder cursor: makeEffect points it at the entry it just filled, so the caller can then set
// fields makeEffect takes no parameter for, such as sub.Decaying.
constinit effect_st* effectEX = nullptr;

namespace {
constexpr std::int32_t woodMembers[] = {MINE_SHALLAND_BUSH, MINE_ARIDIS_BUSH, MINE_REDWOOD_TREE, MINE_COFFEE_BUSH};
}  // namespace
// The count 4 must match the length of woodMembers, because inGroup trusts size and never checks
// the array itself.
constinit const group_st woodCriteria{4, woodMembers};

void makeCriterion(std::int32_t criterionSL, const translate_t* desc, color_t color) {
    // An identifier outside 0 to MAX_CRITERION - 1 is ignored, and the table is left unchanged.
    if (criterionSL < 0 || criterionSL >= MAX_CRITERION) return;
    // Only the address of the text entry is stored, so each T_ object must outlive the table.
    criterion[criterionSL] = criterion_st{desc, color};
}

void makeCriteria() {
    // Each call fills one slot by identifier, so the order of calls does not matter; every KILL_
    // criterion is red, and the others are yellow, green or purple.
    makeCriterion(ACQUIRE_WOOL, &T_AcquireWool, GREEN);
    makeCriterion(MINE_SHALLAND_BUSH, &T_MineShallandBush, YELLOW);
    makeCriterion(MINE_ARIDIS_BUSH, &T_MineAridisBush, YELLOW);
    makeCriterion(MINE_REDWOOD_TREE, &T_MineRedwoodTree, YELLOW);
    makeCriterion(MINE_REDWOOD_LOG, &T_MineRedwoodLog, YELLOW);
    makeCriterion(MINE_SHALLAND_GRASS, &T_MineShallandGrass, YELLOW);
    makeCriterion(MINE_BRONZE, &T_MineBronze, YELLOW);
    makeCriterion(MINE_ALUMINIUM, &T_MineAluminium, YELLOW);
    makeCriterion(MINE_IRON, &T_MineIron, YELLOW);
    makeCriterion(FERTILIZE_LAND, &T_FertilizeLand, GREEN);
    makeCriterion(MINE_COBALT, &T_MineCobalt, YELLOW);
    makeCriterion(MINE_NICKEL, &T_MineNickel, YELLOW);
    makeCriterion(MINE_SAND, &T_MineSand, YELLOW);
    makeCriterion(MINE_LIMESTONE, &T_MineLimestone, YELLOW);
    makeCriterion(MINE_KOBATINE_ROCK, &T_MineKobatineRock, YELLOW);
    makeCriterion(ENCOUNTER_WISP, &T_EncounterWisp, PURPLE);
    makeCriterion(MINE_COFFEE_BUSH, &T_MineCoffeeBush, YELLOW);
    makeCriterion(MINE_VIVO_ORCHID, &T_MineVivoOrchid, YELLOW);
    makeCriterion(MINE_BASALT, &T_MineBasalt, YELLOW);
    makeCriterion(HARVEST_SPINACH, &T_HarvestSpinach, YELLOW);
    makeCriterion(KILL_KOBATINE_BUG, &T_KillKobatineBug, RED);
    makeCriterion(MINE_KOBATINE_MUSHROOM, &T_MineKobatineMushroom, YELLOW);
    makeCriterion(MINE_AGAVE, &T_MineAgave, YELLOW);
    makeCriterion(MINE_CLAY, &T_MineClay, YELLOW);
    makeCriterion(MINE_SILICON, &T_MineSilicon, YELLOW);
    makeCriterion(MINE_TUNGSTEN, &T_MineTungsten, YELLOW);
    makeCriterion(COLLECT_WOOD, &T_CollectWood, YELLOW);
    makeCriterion(FISH_IN_SHALLAND, &T_FishInShalland, YELLOW);
    makeCriterion(MINE_GOLD, &T_MineGold, YELLOW);
    makeCriterion(HARVEST_POTATO, &T_HarvestPotato, YELLOW);
    makeCriterion(MINE_REDWOOD_WEEDS, &T_MineRedwoodWeeds, YELLOW);
    makeCriterion(KILL_GOLDEN_KNIGHT, &T_KillGoldenKnight, RED);
    makeCriterion(EXTRACT_BEEHIVE, &T_ExtractBeehive, GREEN);
    makeCriterion(MINE_KAHRI_MUSHROOM, &T_MineKahriMushroom, YELLOW);
    makeCriterion(MINE_QUARTZ, &T_MineQuartz, YELLOW);
    makeCriterion(MINE_AMETHYST, &T_MineAmethyst, YELLOW);
    makeCriterion(MINE_PERIDOT, &T_MinePeridot, YELLOW);
    makeCriterion(MINE_SAPPHIRE, &T_MineSapphire, YELLOW);
    makeCriterion(MINE_TOURMALINE, &T_MineTourmaline, YELLOW);
    makeCriterion(MINE_DIAMOND, &T_MineDiamond, YELLOW);
    makeCriterion(KILL_SHEEP, &T_KillSheep, RED);
    makeCriterion(HARVEST_ONION, &T_HarvestOnion, GREEN);
    makeCriterion(KILL_VOENIX, &T_KillVoenix, RED);
    makeCriterion(MINE_SUBTERRIN_HERBS, &T_MineSubterrinHerbs, YELLOW);
    makeCriterion(MINE_GRANITE, &T_MineGranite, YELLOW);
    makeCriterion(MINE_FERN, &T_MineFern, YELLOW);
    makeCriterion(MINE_CHAMPIGNON, &T_MineChampignon, YELLOW);
    makeCriterion(MINE_SNOW, &T_MineSnow, YELLOW);
    makeCriterion(KILL_WEAVER, &T_KillWeaver, RED);
}

void makeRoles() {
    // attackPriority is true only for warrior, explorer and wizard; each role's artifact count
    // comes from its MAX_*_ARTIFACT constant.
    role[WARRIOR] = role_st{&T_Warrior, RED, MAX_WARRIOR_ARTIFACT, true};
    role[EXPLORER] = role_st{&T_Explorer, ORANGE, MAX_EXPLORER_ARTIFACT, true};
    role[BUILDER] = role_st{&T_Builder, YELLOW, MAX_BUILDER_ARTIFACT, false};
    role[GARDENER] = role_st{&T_Gardener, GREEN, MAX_GARDENER_ARTIFACT, false};
    role[ENGINEER] = role_st{&T_Engineer, BLUE, MAX_ENGINEER_ARTIFACT, false};
    role[WIZARD] = role_st{&T_Wizard, PURPLE, MAX_WIZARD_ARTIFACT, true};
}

void makeEffect(zint_t subType, const translate_t* name, const element_t* texture, zint_t particle,
                zint_t dominator, zint_t boundBlock, zint_t boundLayer, std::int32_t boundRange,
                effect_fp action, effect_init_fp init) {
    // The modulo keeps the index inside the table whatever subType is passed.
    effect_st& entry = effect[subType % MAX_EFFECT];
    // The cursor is set before the fields are filled, so it points at this entry as soon as the
    // call returns.
    effectEX = &entry;
    entry.name = name;
    // The texture loader turns the embedded image into a handle and writes it into entry.texture.
    loadCatalogueTexture(&entry.texture, texture);
    entry.particle = particle;
    entry.dominator = dominator;
    entry.boundBlock = boundBlock;
    entry.boundLayer = boundLayer;
    entry.boundRange = boundRange;
    entry.main = action;
    // sub is not written here, so it keeps whatever it held; the effects that need it set it
    // through effectEX right after the call.
    entry.init = init;
}

void makeEffects() {
    makeEffect(HEALING, &T_Healing, &effects_healing_png, 0, NO_EFFECT, 0, 0, 0, nullptr, nullptr);
    // A place-bound effect: a CLAY_OVEN on layer 1 within 16 tiles grants it.
    makeEffect(OVEN, &T_Oven, &effects_oven_png, 0, NO_EFFECT, CLAY_OVEN, 1, 16, nullptr, nullptr);
    makeEffect(SCORPION_VENOM, &T_ScorpionVenom, &effects_scorpion_venom_png, 0, NO_EFFECT, 0, 0, 0, nullptr, nullptr);
    // This must come directly after the SCORPION_VENOM makeEffect, while effectEX still points at
    // that entry; the next makeEffect moves the cursor.
    effectEX->sub.Decaying = decaying_st{1, VENOM_DAMAGE};
    makeEffect(BURNING, &T_Burning, &flame_png, 1, NO_EFFECT, 0, 0, 0, nullptr, nullptr);
    effectEX->sub.Decaying = decaying_st{1, BURNING_DAMAGE};
    makeEffect(ENCHANTED_HARVEST, &T_EnchantedHarvest, &effects_enchanted_harvest_png, 0, NO_EFFECT, JUNGLEGEM_TREE,
               1, 8, nullptr, nullptr);
    makeEffect(SHATTERED, &T_Shattered, &effects_shattered_png, 2, NO_EFFECT, 0, 0, 0, nullptr, nullptr);
}

void makeEvent(zint_t subType, zint_t particle, std::int32_t amount, bool random, const element_t* sound) {
    // The whole record is replaced in one assignment, so no field keeps an earlier value.
    eventType[subType % MAX_EVENT] = event_st{particle, amount, random, sound};
}

void makeEvents() {
    // DECAY_EVENT shows one particle of kind 3 and plays no sound; IGNITE_EVENT shows 6 of kind 4
    // with random set and plays ignite_flac.
    makeEvent(DECAY_EVENT, 3, 1, false, nullptr);
    makeEvent(SHOOT_FLAME_EVENT, 0, 0, false, &shoot_flame_flac);
    makeEvent(IGNITE_EVENT, 4, 6, true, &ignite_flac);
}

bool inGroup(std::int32_t elementIQ, const group_st* groupIQ) {
    // A null group or a null member array counts as empty, and so does a size of 0: each returns
    // false.
    if (!groupIQ || !groupIQ->members) return false;
    // A linear scan that returns on the first match, so duplicate members are harmless.
    for (std::uint64_t i = 0; i < groupIQ->size; ++i)
        if (groupIQ->members[i] == elementIQ) return true;
    return false;
}

std::int32_t getOccupiedLayer(const zint_t* blockPos) {
    // The wall slot is checked first, so a tile with both a floor and a wall gives 1; {0, 0} gives
    // -1.
    if (blockPos[1] != 0) return 1;
    if (blockPos[0] != 0) return 0;
    return -1;
}

bool zEnergyRelevance(std::uint64_t playerEnergy, std::uint64_t value) {
    // The ceiling never drops below 100, so players with little energy still see values up to 100.
    const std::uint64_t ceiling = playerEnergy > 100 ? playerEnergy : 100;
    // With playerEnergy 50, the ceiling is 100 and the floor is 40, so values 41 to 100 match.
    // With 1000, only 801 to 1000 match. With 0, 1 to 100 match.
    return value <= ceiling && value > (playerEnergy * 4) / 5;
}

}  // namespace zven
