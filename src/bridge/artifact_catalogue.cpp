// Artifact catalogue: the wield-animation hooks, the builders, the artifacts of the six roles and
// the unlock rule (see artifact_catalogue.h).

#include "bridge/artifact_catalogue.h"

#include <elements.h>


#include "bridge/block_catalogue.h"
#include "bridge/entity_catalogue.h"
#include "bridge/installed_hook.h"
#include "bridge/text_table.h"
#include "bridge/texture_loader.h"

namespace zven {

// The artifact table, one row per role and one column per artifact slot. It is zero-initialised at
// compile time (constinit), filled by makeArtifacts through makeArtifact, and read by
// isArtifactUnlocked. An entry that no maker writes keeps its zero-initialised values.
constinit artifact_st artifact[MAX_ROLE][MAX_ROLE_ARTIFACT]{};
// The role row that makeArtifact writes into. makeArtifacts sets it before each role's run of
// makers, so every maker call lands in the row of the last role assigned here. makeArtifact
// reduces it modulo MAX_ROLE before indexing.
constinit zint_t roleEX = 0;
// The entry the last maker call wrote. setSlice, setShoot, setPlace, addCriterion and the direct
// field writes in makeArtifacts all go through it unchecked. Each of them must therefore follow a
// maker call; before the first one, this is nullptr.
constinit artifact_st* artifactEX = nullptr;
// The next free requirement slot of the entry artifactEX points to. makeArtifact resets it to 0,
// and each accepted addCriterion advances it by one.
constinit std::int32_t criterionEX = 0;

//-----------------------------------------------------------------------------
// Wield-animation hooks
//-----------------------------------------------------------------------------

namespace {
// One hook per wield animation. The four public wrappers below forward to these, and
// setWieldAnimations installs the drawings into them.
installed_hook<artifact_fp> simpleSwingDrawing, pulsatingSpellDrawing, fishingPoleDrawing, bowDrawing;
}  // namespace

// Forwards every argument unchanged to the installed swing drawing. Catalogue entries store this
// wrapper's address as their usage function. A drawing installed at any time, before or after
// makeArtifacts, is therefore reached through entries that were already built.
void simpleSwing(field_t* field, float posX, float posY, entity_t* entityIQ, player_t* playerIQ, void* usageIQ) {
    simpleSwingDrawing(field, posX, posY, entityIQ, playerIQ, usageIQ);
}
// Same forwarding as simpleSwing, for the pulsating spell drawing used by the wizard's spells.
void pulsatingSpell(field_t* field, float posX, float posY, entity_t* entityIQ, player_t* playerIQ, void* usageIQ) {
    pulsatingSpellDrawing(field, posX, posY, entityIQ, playerIQ, usageIQ);
}
// Same forwarding, for the fishing pole drawing stored by REDWOOD_FISHING_POLE.
void wieldFishingPole(field_t* field, float posX, float posY, entity_t* entityIQ, player_t* playerIQ, void* usageIQ) {
    fishingPoleDrawing(field, posX, posY, entityIQ, playerIQ, usageIQ);
}
// Same forwarding, for the bow drawing that makeBow callers pass as the primary usage.
void wieldBow(field_t* field, float posX, float posY, entity_t* entityIQ, player_t* playerIQ, void* usageIQ) {
    bowDrawing(field, posX, posY, entityIQ, playerIQ, usageIQ);
}

// Installs all four drawings from one struct. Because entries hold the wrappers rather than the
// drawings, the order of this call relative to makeArtifacts does not matter.
void setWieldAnimations(const wield_animations_t& drawing) noexcept {
    simpleSwingDrawing.install(drawing.simpleSwing);
    pulsatingSpellDrawing.install(drawing.pulsatingSpell);
    fishingPoleDrawing.install(drawing.wieldFishingPole);
    bowDrawing.install(drawing.wieldBow);
}

//-----------------------------------------------------------------------------
// Builders
//-----------------------------------------------------------------------------

namespace {

// Fills the five fields of one usage, primary or secondary: the function run on use, its cost, its
// use time, whether it can be cancelled, and its range. The sub data is left to the set* helpers.
void setUsage(usage_st& usage, artifact_fp main, std::uint64_t cost, float useTM, bool cancelable, float range) {
    usage.cost = cost;
    usage.useTM = useTM;
    usage.cancelable = cancelable;
    usage.range = range;
    usage.main = main;
}

// Adjustments of the entry just made.
void setSlice(std::uint64_t decay, std::int32_t range, zint_t effectSL, float effectTM) {
    // Writes the slice data of the current entry's primary usage: decay, range, effect and effect
    // time, in that field order.
    artifactEX->primary.sub.slice = sliceEntity_st{decay, range, effectSL, effectTM};
}

// Writes the shoot data of the current entry's primary usage: decay, the represented projectile,
// the pierce count, and the effect with its time.
void setShoot(std::uint64_t decay, zint_t represent, std::int32_t pierce, zint_t effectSL, float effectTM) {
    artifactEX->primary.sub.shoot = shootProj_st{decay, represent, pierce, effectSL, effectTM};
}

// Writes the block the current entry places and its layer. The floor maker passes layer 0 and the
// wall maker passes layer 1.
void setPlace(zint_t represent, zint_t layer) { artifactEX->primary.sub.place = placeBlock_st{represent, layer}; }

// Appends a requirement; an entry has four slots and the catalogue uses at most three.
void addCriterion(std::int32_t criterionSL, std::uint32_t value) {
    // Keeps writes inside the four requirement slots. After three calls criterionEX is 3, so a
    // fourth call fills slot 3 and a fifth is dropped without notice. The most any entry here adds
    // is three.
    if (criterionEX < 0 || criterionEX >= 4) return;
    artifactEX->criterion[criterionEX] = criterion_pk{criterionSL, value};
    ++criterionEX;
}

}  // namespace

// Builds the entry at [roleEX][artifactSL], with both indices reduced modulo the table's sizes. A
// slot of MAX_ROLE_ARTIFACT + 1 therefore lands on slot 1 and overwrites what is there, rather
// than writing past the array. It then resets boostPenalty, zEnergy, requirements and defence, and
// makes this entry the target of the adjusting helpers.
void makeArtifact(zint_t artifactSL, const translate_t* name, const translate_t* desc, const element_t* texture,
                  bool inCross, artifact_fp inPrimary, std::uint64_t inPrimaryCost, float inPrimaryTime,
                  bool inPrimaryCancel, float inPrimaryRange, artifact_fp inSecondary,
                  std::uint64_t inSecondaryCost, float inSecondaryTime, bool inSecondaryCancel,
                  float inSecondaryRange) {
    artifact_st& entry = artifact[roleEX % MAX_ROLE][artifactSL % MAX_ROLE_ARTIFACT];
    entry.name = name;
    entry.desc = desc;
    entry.crossCriterial = inCross;
    // With no texture the handle is set to 0, which is what every makePlaceable entry gets.
    // Otherwise loadCatalogueTexture writes the loaded handle into the entry.
    if (texture) {
        loadCatalogueTexture(&entry.texture, texture);
    } else {
        entry.texture = 0;
    }
    setUsage(entry.primary, inPrimary, inPrimaryCost, inPrimaryTime, inPrimaryCancel, inPrimaryRange);
    setUsage(entry.secondary, inSecondary, inSecondaryCost, inSecondaryTime, inSecondaryCancel, inSecondaryRange);
    // These are defaults for every entry. makeSword replaces boostPenalty, and the zEnergy lines
    // in makeArtifacts raise the energy threshold that isArtifactUnlocked compares against.
    entry.boostPenalty = 2.0f;
    entry.zEnergy = 0;
    // Every slot starts as NO_CRITERION, so isArtifactUnlocked skips the slots addCriterion never
    // fills.
    for (criterion_pk& requirement : entry.criterion) requirement = criterion_pk{NO_CRITERION, 0};
    // All defence values start at 0. makeArtifacts raises single ones afterwards, such as
    // ATTACK_DAMAGE for the two broadswords.
    for (std::uint64_t& value : entry.defense) value = 0;
    artifactEX = &entry;
    criterionEX = 0;
}

// Builds a placing entry. It has no texture and no usage function on either side, takes the given
// primary cost and use time, and gets range 4 and cancelable on both sides with a secondary cost
// of 0. setPlace then stores the block and its layer.
void makePlaceable(zint_t artifactSL, zint_t represent, const translate_t* name, const translate_t* desc,
                   bool cross, std::uint64_t cost, float useTM, zint_t layer) {
    makeArtifact(artifactSL, name, desc, nullptr, cross, nullptr, cost, useTM, true, 4.0f, nullptr, 0, 0.0f, true, 4.0f);
    setPlace(represent, layer);
}

// The same as makePlaceable, with T_Edible as the description. The cost, time and layer passed in
// go through unchanged.
void makeFoodArtifact(zint_t artifactSL, zint_t represent, const translate_t* name, bool cross,
                      std::uint64_t cost, float useTM, zint_t layer) {
    makePlaceable(artifactSL, represent, name, &T_Edible, cross, cost, useTM, layer);
}

// Wall placer: cost 1, use time 0.1 and layer 1, with T_PlaceableWall as the description.
void makePlaceableWall(zint_t artifactSL, zint_t inRepresent, const translate_t* name, bool inCross) {
    makePlaceable(artifactSL, inRepresent, name, &T_PlaceableWall, inCross, 1, 0.1f, 1);
}

// Floor placer: cost 1, use time 0.1 and layer 0, with T_PlaceableFloor as the description.
void makePlaceableFloor(zint_t artifactSL, zint_t inRepresent, const translate_t* name, bool inCross) {
    makePlaceable(artifactSL, inRepresent, name, &T_PlaceableFloor, inCross, 1, 0.1f, 0);
}

// Sword entry. The primary is simpleSwing with cost 0, cannot be cancelled and has range 32. The
// secondary has no function, cost 5, time 0 and range 32, and can be cancelled. The given
// boostPenalty then replaces the default 2, and the slice data is written.
void makeSword(zint_t artifactSL, const translate_t* name, const translate_t* desc, const element_t* texture,
               float useTM, bool cross, std::uint64_t decay, std::int32_t range, float boostPenalty,
               zint_t effectSL, float effectTM) {
    makeArtifact(artifactSL, name, desc, texture, cross, simpleSwing, 0, useTM, false, 32.0f, nullptr, 5, 0.0f,
                 true, 32.0f);
    artifactEX->boostPenalty = boostPenalty;
    setSlice(decay, range, effectSL, effectTM);
}

void makeBow(zint_t artifactSL, const translate_t* name, const element_t* texture, bool cross, artifact_fp usage,
             float cost, float useTM, zint_t arrow, std::uint64_t decay, std::int32_t pierce, zint_t effectSL,
             float effectTM) {
    // The float cost is truncated toward zero: 3.0f gives 3 and 12.0f gives 12. Zero, negative or
    // NaN costs fail the comparison and give 0, which avoids converting a negative float to an
    // unsigned type.
    const std::uint64_t wholeCost = cost > 0.0f ? static_cast<std::uint64_t>(cost) : 0;
    // A bow always takes T_Bow as its description. Its secondary has no function, cost 0 and range
    // 0, and cannot be cancelled.
    makeArtifact(artifactSL, name, &T_Bow, texture, cross, usage, wholeCost, useTM, false, 32.0f, nullptr, 0, 0.0f,
                 false, 0.0f);
    setShoot(decay, arrow, pierce, effectSL, effectTM);
}

// One line per artifact; the lines after a maker adjust the entry it just made (usage data,
// zEnergy, requirements in order, defence, changed usage values).
void makeArtifacts() {
    // From here on, each maker writes into the WARRIOR row at its own slot constant.
    roleEX = WARRIOR;
    // The starting smasher has no requirements and a zEnergy of 0. For a warrior,
    // isArtifactUnlocked passes it for any zEnergyMax that is not negative. Its slice uses range 2
    // and HEALING with effect time 0.
    makeArtifact(OLD_SMASHER, &T_OldSmasher, &T_Miner, &artifacts_old_smasher_png, false, simpleSwing, 0, 10.0f, false, 4.0f, nullptr, 5, 0.0f, true, 32.0f);
    setSlice(0, 2, HEALING, 0.0f);
    makeSword(BRONZE_SHORTSWORD, &T_BronzeShortsword, &T_Shortsword, &artifacts_bronze_shortsword_png, 0.25f, false, 10, 2, 0.75f, NO_EFFECT, 0.0f);
    addCriterion(MINE_BRONZE, 20);
    // A star has no primary function, cost 1 and use time 1.1. Its behaviour comes from the shoot
    // data set next: decay 8, ALUMINIUM_STAR, pierce 1.
    makeArtifact(ALUMINIUM_STAR_ARTIFACT, &T_AluminiumStar, &T_Star, &artifacts_aluminium_star_png, false, nullptr, 1, 1.1f, false, 32.0f, nullptr, 0, 0.0f, true, 32.0f);
    setShoot(8, ALUMINIUM_STAR, 1, NO_EFFECT, 0.0f);
    artifactEX->zEnergy = 140;
    addCriterion(MINE_ALUMINIUM, 20);
    makeSword(IRON_SHORTSWORD, &T_IronShortsword, &T_Shortsword, &artifacts_iron_shortsword_png, 0.25f, false, 12, 2, 0.75f, NO_EFFECT, 0.0f);
    addCriterion(MINE_IRON, 20);
    makeBow(WEAVER_BOW, &T_WeaverBow, &artifacts_weaver_bow_png, false, wieldBow, 3.0f, 0.45f, WEAVER_ARROW, 9, 1, NO_EFFECT, 0.0f);
    addCriterion(KILL_WEAVER, 20);
    // Broadsword: use time 0.5, boostPenalty 2, decay 16. A defence value of 8 against
    // ATTACK_DAMAGE is added below.
    makeSword(COBATINE_BROADSWORD, &T_KobatineBroadsword, &T_Sword, &artifacts_cobatine_broadsword_png, 0.5f, false, 16, 2, 2.0f, NO_EFFECT, 0.0f);
    artifactEX->zEnergy = 90;
    addCriterion(KILL_KOBATINE_BUG, 150);
    artifactEX->defense[ATTACK_DAMAGE] = 8;
    makeSword(COBALT_SHORTSWORD, &T_CobaltShortsword, &T_Shortsword, &artifacts_cobalt_shortsword_png, 0.25f, false, 16, 2, 0.75f, NO_EFFECT, 0.0f);
    artifactEX->zEnergy = 210;
    addCriterion(MINE_COBALT, 20);
    makeArtifact(NICKEL_STAR_ARTIFACT, &T_NickelStar, &T_Star, &artifacts_nickel_star_png, false, nullptr, 1, 1.1f, false, 32.0f, nullptr, 0, 0.0f, true, 32.0f);
    setShoot(13, NICKEL_STAR, 1, NO_EFFECT, 0.0f);
    artifactEX->zEnergy = 210;
    addCriterion(MINE_NICKEL, 20);
    makeSword(TROPICAL_BROADSWORD, &T_TropicalBroadsword, &T_Sword, &artifacts_tropical_broadsword_png, 0.5f, false, 14, 2, 2.0f, NO_EFFECT, 0.0f);
    artifactEX->zEnergy = 210;
    // Both requirements must be met. Unlocking needs at least 50 coffee bushes and 20 agaves
    // mined, besides zEnergyMax of at least 210.
    addCriterion(MINE_COFFEE_BUSH, 50);
    addCriterion(MINE_AGAVE, 20);
    artifactEX->defense[ATTACK_DAMAGE] = 12;
    // A steptrap placer with cost 4 and use time 1, placed on layer 1 like the wall placers.
    makePlaceable(CACTUS_STEPTRAP_ARTIFACT, CACTUS_STEPTRAP, &T_CactusSteptrap, &T_PlaceableWall, false, 4, 1.0f, 1);
    artifactEX->zEnergy = 210;
    addCriterion(MINE_COFFEE_BUSH, 50);
    addCriterion(MINE_AGAVE, 50);
    makeArtifact(SILICON_STAR_ARTIFACT, &T_SiliconStar, &T_Star, &artifacts_silicon_star_png, false, nullptr, 4, 1.1f, false, 32.0f, nullptr, 0, 0.0f, true, 32.0f);
    setShoot(22, SILICON_STAR, 1, NO_EFFECT, 0.0f);
    artifactEX->zEnergy = 210;
    addCriterion(MINE_SILICON, 20);
    makeSword(TUNGSTEN_LONGSWORD, &T_TungstenLongsword, &T_Sword, &artifacts_tungsten_longsword_png, 0.5f, false, 20, 2, 2.0f, NO_EFFECT, 0.0f);
    artifactEX->zEnergy = 210;
    addCriterion(MINE_TUNGSTEN, 40);
    makeSword(GOLD_SHORTSWORD, &T_GoldShortsword, &T_Shortsword, &artifacts_gold_shortsword_png, 0.25f, false, 23, 2, 0.75f, NO_EFFECT, 0.0f);
    artifactEX->zEnergy = 320;
    addCriterion(MINE_GOLD, 20);
    addCriterion(COLLECT_WOOD, 50);
    makeSword(RED_EYE_SWORD, &T_RedEyeSword, &T_Sword, &artifacts_red_eye_sword_png, 0.4f, false, 18, 3, 2.0f, NO_EFFECT, 0.0f);
    artifactEX->zEnergy = 320;
    addCriterion(KILL_GOLDEN_KNIGHT, 10);
    // Lava hammer: a swing with use time 7 and range 5, gated on 5 tungsten mined and 1 voenix
    // killed.
    makeArtifact(LAVA_HAMMER, &T_LavaHammer, &T_LavaMiner, &artifacts_lava_hammer_png, false, simpleSwing, 0, 7.0f, false, 5.0f, nullptr, 5, 0.0f, true, 32.0f);
    setSlice(0, 2, HEALING, 0.0f);
    addCriterion(MINE_TUNGSTEN, 5);
    addCriterion(KILL_VOENIX, 1);
    // Feur's float cost 12.0f becomes a whole cost of 12. Its arrows carry BURNING with effect
    // time 5.
    makeBow(FEUR, &T_Feur, &artifacts_feur_png, false, wieldBow, 12.0f, 0.45f, LAVA_ARROW, 21, 1, BURNING, 5.0f);
    addCriterion(MINE_TUNGSTEN, 5);
    addCriterion(KILL_VOENIX, 3);
    // Three requirements are added here, the most any entry in the catalogue has; they fill slots
    // 0 to 2. The shoot data gives this star pierce 5, where the other stars have 1.
    makeArtifact(KOBATINE_STAR_ARTIFACT, &T_KobatineStar, &T_Star, &artifacts_kobatine_star_png, false, nullptr, 4, 1.1f, false, 32.0f, nullptr, 0, 0.0f, true, 32.0f);
    setShoot(11, KOBATINE_STAR, 5, NO_EFFECT, 0.0f);
    artifactEX->zEnergy = 460;
    addCriterion(KILL_KOBATINE_BUG, 400);
    addCriterion(MINE_SAPPHIRE, 60);
    addCriterion(MINE_COBALT, 20);
    makeSword(TOURMALINE_SHORTSWORD, &T_TourmalineShortsword, &T_Shortsword, &artifacts_tourmaline_shortsword_png, 0.25f, false, 20, 2, 0.75f, SHATTERED, 30.0f);
    artifactEX->zEnergy = 540;
    addCriterion(MINE_TOURMALINE, 80);
    makeSword(TOURMALINE_LONGSWORD, &T_TourmalineLongsword, &T_Sword, &artifacts_tourmaline_longsword_png, 0.5f, false, 20, 2, 2.0f, SHATTERED, 20.0f);
    artifactEX->zEnergy = 540;
    addCriterion(MINE_TOURMALINE, 160);
    makePlaceable(TOURMALINE_STEPTRAP_ARTIFACT, TOURMALINE_STEPTRAP, &T_TourmalineSteptrap, &T_PlaceableWall, false, 4, 1.0f, 1);
    artifactEX->zEnergy = 540;
    addCriterion(MINE_TOURMALINE, 200);
    makeSword(DIAMOND_SHORTSWORD, &T_DiamondShortsword, &T_Shortsword, &artifacts_diamond_shortsword_png, 0.25f, false, 37, 2, 0.75f, NO_EFFECT, 0.0f);
    artifactEX->zEnergy = 620;
    addCriterion(MINE_DIAMOND, 80);
    addCriterion(KILL_VOENIX, 2);

    // The EXPLORER row, which has three entries.
    roleEX = EXPLORER;
    makeArtifact(OLD_CHOPPER, &T_OldChopper, &T_Miner, &artifacts_old_chopper_png, false, simpleSwing, 0, 10.0f, true, 3.0f, nullptr, 0, 0.0f, true, 3.0f);
    makeArtifact(IRON_KEY, &T_IronKey, &T_PlaceableWall, &artifacts_iron_key_png, false, nullptr, 0, 0.5f, true, 4.0f, nullptr, 0, 0.0f, true, 4.0f);
    // The loot box is written straight into the primary sub data; no helper exists for it.
    artifactEX->primary.sub.lootBox = ARIDIS_LOOTBOX;
    addCriterion(MINE_IRON, 20);
    makeArtifact(SEQUOIA_RAFT_ARTIFACT, &T_SequoiaRaft, &T_PlaceableWall, &artifacts_sequoia_raft_png, false, nullptr, 0, 0.0f, true, 32.0f, nullptr, 0, 0.0f, true, 32.0f);
    artifactEX->zEnergy = 50;
    addCriterion(MINE_REDWOOD_LOG, 16);
    addCriterion(ACQUIRE_WOOL, 16);

    // The BUILDER row. Every floor and wall below costs 1 and takes 0.1 to use, and each needs a
    // count of the material it is made from.
    roleEX = BUILDER;
    makeArtifact(OLD_SWINGER, &T_OldSwinger, &T_Miner, &artifacts_old_swinger_png, false, simpleSwing, 0, 5.0f, true, 4.0f, nullptr, 0, 0.1f, true, 4.0f);
    setSlice(0, 2, HEALING, 0.0f);
    makePlaceableFloor(KAHRI_FLOOR_ARTIFACT, KAHRI_FLOOR, &T_KahriFloor, false);
    addCriterion(MINE_KAHRI_MUSHROOM, 100);
    makePlaceableWall(KAHRI_WALL_ARTIFACT, KAHRI_WALL, &T_KahriWall, false);
    addCriterion(MINE_KAHRI_MUSHROOM, 100);
    makePlaceableFloor(SHALLAND_FLOOR_ARTIFACT, SHALLAND_FLOOR, &T_ShallandFloor, false);
    addCriterion(MINE_SHALLAND_BUSH, 50);
    makePlaceableWall(SHALLAND_WALL_ARTIFACT, SHALLAND_WALL, &T_ShallandWall, false);
    addCriterion(MINE_SHALLAND_BUSH, 50);
    makePlaceableFloor(ARIDIS_FLOOR_ARTIFACT, ARIDIS_FLOOR, &T_AridisFloor, false);
    addCriterion(MINE_ARIDIS_BUSH, 50);
    makePlaceableWall(ARIDIS_WALL_ARTIFACT, ARIDIS_WALL, &T_AridisWall, false);
    addCriterion(MINE_ARIDIS_BUSH, 50);
    makePlaceableFloor(REDWOOD_FLOOR_ARTIFACT, REDWOOD_FLOOR, &T_RedwoodFloor, false);
    addCriterion(MINE_REDWOOD_TREE, 50);
    makePlaceableWall(REDWOOD_WALL_ARTIFACT, REDWOOD_WALL, &T_RedwoodWall, false);
    addCriterion(MINE_REDWOOD_TREE, 50);
    makePlaceableFloor(COFFEE_FLOOR_ARTIFACT, COFFEE_FLOOR, &T_CoffeeFloor, false);
    addCriterion(MINE_COFFEE_BUSH, 50);
    makePlaceableWall(COFFEE_WALL_ARTIFACT, COFFEE_WALL, &T_CoffeeWall, false);
    addCriterion(MINE_COFFEE_BUSH, 50);
    makePlaceableWall(WATER_BOTTLE_ARTIFACT, WATER_BOTTLE, &T_WaterBottle, false);
    addCriterion(MINE_SAND, 25);
    makePlaceableWall(HONEY_BOTTLE_ARTIFACT, HONEY_BOTTLE, &T_HoneyBottle, false);
    addCriterion(MINE_SAND, 25);
    makePlaceable(WISP_BOTTLE_ARTIFACT, WISP_BOTTLE, &T_WispBottle, &T_PlaceableWall, false, 50, 1.0f, 1);
    addCriterion(MINE_SAND, 25);
    addCriterion(ENCOUNTER_WISP, 8);
    makePlaceableFloor(SANDSTONE_FLOOR_ARTIFACT, SANDSTONE_FLOOR, &T_SandstoneFloor, false);
    addCriterion(MINE_SAND, 50);
    makePlaceableWall(SANDSTONE_WALL_ARTIFACT, SANDSTONE_WALL, &T_SandstoneWall, false);
    addCriterion(MINE_SAND, 50);
    makePlaceableWall(SANDSTONE_BRICKS_ARTIFACT, SANDSTONE_BRICKS, &T_SandstoneBricks, false);
    addCriterion(MINE_SAND, 50);
    makePlaceableFloor(SANDSTONE_TILES_ARTIFACT, SANDSTONE_TILES, &T_SandstoneTiles, false);
    addCriterion(MINE_SAND, 50);
    // Lamp entries place the lit block variant.
    makePlaceableWall(SANDSTONE_LAMP_ARTIFACT, LIT_SANDSTONE_LAMP, &T_SandstoneLamp, false);
    addCriterion(MINE_SAND, 50);
    addCriterion(COLLECT_WOOD, 50);
    makePlaceableFloor(LIMESTONE_FLOOR_ARTIFACT, LIMESTONE_FLOOR, &T_LimestoneFloor, false);
    addCriterion(MINE_LIMESTONE, 50);
    makePlaceableWall(LIMESTONE_WALL_ARTIFACT, LIMESTONE_WALL, &T_LimestoneWall, false);
    addCriterion(MINE_LIMESTONE, 50);
    makePlaceableWall(LIMESTONE_BRICKS_ARTIFACT, LIMESTONE_BRICKS, &T_LimestoneBricks, false);
    addCriterion(MINE_LIMESTONE, 50);
    makePlaceableWall(LIMESTONE_LAMP_ARTIFACT, LIT_LIMESTONE_LAMP, &T_LimestoneLamp, false);
    addCriterion(MINE_LIMESTONE, 50);
    addCriterion(COLLECT_WOOD, 50);
    makePlaceableFloor(GRANITE_FLOOR_ARTIFACT, GRANITE_FLOOR, &T_GraniteFloor, false);
    addCriterion(MINE_GRANITE, 50);
    makePlaceableWall(GRANITE_WALL_ARTIFACT, GRANITE_WALL, &T_GraniteWall, false);
    addCriterion(MINE_GRANITE, 50);
    makePlaceableWall(GRANITE_BRICKS_ARTIFACT, GRANITE_BRICKS, &T_GraniteBricks, false);
    addCriterion(MINE_GRANITE, 50);
    makePlaceableWall(GRANITE_LAMP_ARTIFACT, LIT_GRANITE_LAMP, &T_GraniteLamp, false);
    addCriterion(MINE_GRANITE, 50);
    addCriterion(COLLECT_WOOD, 50);
    makePlaceableFloor(KOBATINE_FLOOR_ARTIFACT, KOBATINE_FLOOR, &T_KobatineFloor, false);
    addCriterion(MINE_KOBATINE_ROCK, 50);
    makePlaceableFloor(KOBATINE_TILES_ARTIFACT, KOBATINE_TILES, &T_KobatineTiles, false);
    addCriterion(MINE_KOBATINE_ROCK, 50);
    makePlaceableWall(KOBATINE_WALL_ARTIFACT, KOBATINE_WALL, &T_KobatineWall, false);
    addCriterion(MINE_KOBATINE_ROCK, 50);
    makePlaceableWall(KOBATINE_LAMP_ARTIFACT, LIT_KOBATINE_LAMP, &T_KobatineLamp, false);
    addCriterion(MINE_KOBATINE_ROCK, 50);
    addCriterion(COLLECT_WOOD, 50);
    makePlaceableFloor(BASALT_FLOOR_ARTIFACT, BASALT_FLOOR, &T_BasaltFloor, false);
    addCriterion(MINE_BASALT, 50);
    makePlaceableWall(BASALT_WALL_ARTIFACT, BASALT_WALL, &T_BasaltWall, false);
    addCriterion(MINE_BASALT, 50);
    makePlaceableWall(BASALT_BRICKS_ARTIFACT, BASALT_BRICKS, &T_BasaltBricks, false);
    addCriterion(MINE_BASALT, 50);
    makePlaceableWall(BASALT_LAMP_ARTIFACT, LIT_BASALT_LAMP, &T_BasaltLamp, false);
    addCriterion(MINE_BASALT, 50);
    addCriterion(COLLECT_WOOD, 50);
    makePlaceableFloor(SNOW_ARTIFACT, SNOW, &T_Snow, false);
    addCriterion(MINE_SNOW, 50);
    makePlaceableWall(SNOW_BRICKS_ARTIFACT, SNOW_BRICKS, &T_SnowBricks, false);
    addCriterion(MINE_SNOW, 50);
    makePlaceableWall(SNOW_LAMP_ARTIFACT, LIT_SNOW_LAMP, &T_SnowLamp, false);
    addCriterion(MINE_SNOW, 50);
    addCriterion(COLLECT_WOOD, 50);
    makePlaceableWall(WISP_LAMP_ARTIFACT, WISP_LAMP, &T_WispLamp, false);
    addCriterion(MINE_REDWOOD_TREE, 50);
    addCriterion(ENCOUNTER_WISP, 8);
    // Portstones are built with makeArtifact rather than makePlaceable so they keep their own
    // texture. They cost 80, or 400 from the peridot stone on, and setPlace puts the stone on
    // layer 1.
    makeArtifact(QUARTZ_PORTSTONE_ARTIFACT, &T_QuartzPortstone, &T_Portstone, &artifacts_quartz_portstone_png, false, nullptr, 80, 1.0f, true, 4.0f, nullptr, 0, 0.0f, true, 4.0f);
    setPlace(QUARTZ_PORTSTONE, 1);
    artifactEX->zEnergy = 110;
    addCriterion(MINE_QUARTZ, 100);
    makeArtifact(AMETHYST_PORTSTONE_ARTIFACT, &T_AmethystPortstone, &T_Portstone, &artifacts_amethyst_portstone_png, false, nullptr, 80, 1.0f, true, 4.0f, nullptr, 0, 0.0f, true, 4.0f);
    setPlace(AMETHYST_PORTSTONE, 1);
    artifactEX->zEnergy = 120;
    addCriterion(MINE_AMETHYST, 100);
    makeArtifact(FERRA, &T_Ferra, &T_Miner, &artifacts_ferra_png, false, simpleSwing, 0, 2.5f, true, 4.0f, nullptr, 0, 0.0f, true, 4.0f);
    setSlice(0, 2, HEALING, 0.0f);
    artifactEX->zEnergy = 200;
    addCriterion(MINE_ALUMINIUM, 100);
    addCriterion(MINE_IRON, 5);
    addCriterion(MINE_ARIDIS_BUSH, 5);
    makeArtifact(COBALT_PICKAXE, &T_CobaltPickaxe, &T_Miner, &artifacts_cobalt_pickaxe_png, false, simpleSwing, 0, 3.0f, true, 5.0f, nullptr, 0, 0.0f, true, 4.0f);
    setSlice(0, 2, HEALING, 0.0f);
    artifactEX->zEnergy = 210;
    addCriterion(MINE_COBALT, 20);
    addCriterion(MINE_REDWOOD_TREE, 5);
    // One of the two entries built with inCross true; the other is MUTTON_CURRY_ARTIFACT.
    makeArtifact(LAVA_PICKAXE, &T_LavaPickaxe, &T_LavaMiner, &artifacts_lava_pickaxe_png, true, simpleSwing, 0, 2.5f, false, 5.0f, nullptr, 5, 0.0f, true, 32.0f);
    setSlice(0, 2, HEALING, 0.0f);
    addCriterion(MINE_TUNGSTEN, 40);
    addCriterion(KILL_VOENIX, 2);
    makeArtifact(PERIDOT_PORTSTONE_ARTIFACT, &T_PeridotPortstone, &T_Portstone, &artifacts_peridot_portstone_png, false, nullptr, 400, 1.0f, true, 4.0f, nullptr, 0, 0.0f, true, 4.0f);
    setPlace(PERIDOT_PORTSTONE, 1);
    artifactEX->zEnergy = 380;
    addCriterion(MINE_PERIDOT, 400);
    makeArtifact(SAPPHIRE_PORTSTONE_ARTIFACT, &T_SapphirePortstone, &T_Portstone, &artifacts_sapphire_portstone_png, false, nullptr, 400, 1.0f, true, 4.0f, nullptr, 0, 0.0f, true, 4.0f);
    setPlace(SAPPHIRE_PORTSTONE, 1);
    artifactEX->zEnergy = 460;
    addCriterion(MINE_SAPPHIRE, 400);
    makeArtifact(TOURMALINE_PORTSTONE_ARTIFACT, &T_TourmalinePortstone, &T_Portstone, &artifacts_tourmaline_portstone_png, false, nullptr, 400, 1.0f, true, 4.0f, nullptr, 0, 0.0f, true, 4.0f);
    setPlace(TOURMALINE_PORTSTONE, 1);
    artifactEX->zEnergy = 540;
    addCriterion(MINE_TOURMALINE, 400);
    makeArtifact(DIAMOND_PORTSTONE_ARTIFACT, &T_DiamondPortstone, &T_Portstone, &artifacts_diamond_portstone_png, false, nullptr, 400, 1.0f, true, 4.0f, nullptr, 0, 0.0f, true, 4.0f);
    setPlace(DIAMOND_PORTSTONE, 1);
    artifactEX->zEnergy = 620;
    addCriterion(MINE_DIAMOND, 400);

    // The GARDENER row. The hoes use simpleSwing for both primary and secondary, and each adds
    // slice data.
    roleEX = GARDENER;
    makeArtifact(SIMPLE_HOE, &T_SimpleHoe, &T_Fertilizer, &artifacts_simple_hoe_png, false, simpleSwing, 0, 7.5f, true, 4.0f, simpleSwing, 0, 1.0f, true, 4.0f);
    setSlice(0, 2, HEALING, 0.0f);
    // A crop entry places its IMMINENT_ block on layer 1 at cost 1.
    makeArtifact(POTATO_ARTIFACT, &T_Potato, &T_PlaceableCrop, &artifacts_potato_png, false, nullptr, 1, 0.1f, true, 4.0f, nullptr, 0, 1.0f, true, 4.0f);
    setPlace(IMMINENT_POTATO, 1);
    addCriterion(FERTILIZE_LAND, 50);
    addCriterion(MINE_SHALLAND_GRASS, 5);
    makeArtifact(ONION_ARTIFACT, &T_Onion, &T_PlaceableCrop, &artifacts_onion_png, false, nullptr, 1, 0.1f, true, 4.0f, nullptr, 0, 1.0f, true, 4.0f);
    setPlace(IMMINENT_ONION, 1);
    addCriterion(FERTILIZE_LAND, 250);
    addCriterion(HARVEST_POTATO, 500);
    makeArtifact(KAHRI_SEEDS, &T_KahriSeeds, &T_KahriSeedsDesc, &artifacts_kahri_seeds_png, false, nullptr, 1, 0.1f, true, 4.0f, nullptr, 0, 0.0f, true, 4.0f);
    addCriterion(MINE_KAHRI_MUSHROOM, 120);
    makeArtifact(WATERMELON_SEEDS, &T_WatermelonSeeds, &T_PlaceableCrop, &artifacts_watermelon_seeds_png, false, nullptr, 1, 0.1f, true, 4.0f, nullptr, 0, 1.0f, true, 4.0f);
    setPlace(IMMINENT_WATERMELON, 1);
    addCriterion(FERTILIZE_LAND, 50);
    addCriterion(MINE_FERN, 5);
    makePlaceableWall(SHALLAND_FENCE_ARTIFACT, SHALLAND_FENCE, &T_ShallandFence, false);
    addCriterion(MINE_SHALLAND_BUSH, 50);
    makePlaceableWall(ARIDIS_FENCE_ARTIFACT, ARIDIS_FENCE, &T_AridisFence, false);
    addCriterion(MINE_ARIDIS_BUSH, 50);
    makePlaceableWall(REDWOOD_FENCE_ARTIFACT, REDWOOD_FENCE, &T_RedwoodFence, false);
    addCriterion(MINE_REDWOOD_TREE, 50);
    makePlaceableWall(COFFEE_FENCE_ARTIFACT, COFFEE_FENCE, &T_CoffeeFence, false);
    addCriterion(MINE_COFFEE_BUSH, 50);
    makePlaceableWall(CLAY_OVEN_ARTIFACT, CLAY_OVEN, &T_ClayOven, false);
    addCriterion(MINE_CLAY, 50);
    makeFoodArtifact(POTATO_SALAD_ARTIFACT, POTATO_SALAD, &T_PotatoSalad, false, 1, 1.0f, 1);
    addCriterion(HARVEST_POTATO, 200);
    addCriterion(MINE_REDWOOD_WEEDS, 10);
    makeFoodArtifact(MUSHROOM_STEW_ARTIFACT, MUSHROOM_STEW, &T_MushroomStew, false, 1, 1.0f, 1);
    addCriterion(MINE_CHAMPIGNON, 200);
    addCriterion(HARVEST_ONION, 10);
    makeArtifact(SHEPHERDS_CROOK, &T_ShepherdsCrook, &T_ShepherdsCrookDesc, &artifacts_shepherds_crook_png, false, nullptr, 0, 0.0f, true, 0.0f, nullptr, 0, 0.0f, true, 0.0f);
    artifactEX->zEnergy = 90;
    addCriterion(MINE_SHALLAND_BUSH, 50);
    makePlaceable(SHALLAND_TORCH_ARTIFACT, SHALLAND_TORCH, &T_ShallandTorch, &T_PlaceableWall, false, 100, 1.0f, 1);
    artifactEX->zEnergy = 150;
    addCriterion(MINE_SHALLAND_BUSH, 100);
    addCriterion(EXTRACT_BEEHIVE, 10);
    makePlaceable(REDWOOD_TORCH_ARTIFACT, REDWOOD_TORCH, &T_RedwoodTorch, &T_PlaceableWall, false, 50, 1.0f, 1);
    artifactEX->zEnergy = 150;
    addCriterion(MINE_REDWOOD_TREE, 100);
    addCriterion(EXTRACT_BEEHIVE, 10);
    makePlaceable(COFFEE_TORCH_ARTIFACT, COFFEE_TORCH, &T_CoffeeTorch, &T_PlaceableWall, false, 50, 1.0f, 1);
    artifactEX->zEnergy = 150;
    addCriterion(MINE_COFFEE_BUSH, 100);
    addCriterion(EXTRACT_BEEHIVE, 10);
    makeFoodArtifact(MUTTON_CURRY_ARTIFACT, MUTTON_CURRY, &T_MuttonCurry, true, 1, 1.0f, 1);
    artifactEX->zEnergy = 280;
    addCriterion(HARVEST_ONION, 50);
    addCriterion(MINE_KAHRI_MUSHROOM, 50);
    addCriterion(KILL_SHEEP, 10);
    makeArtifact(REDWOOD_FISHING_POLE, &T_RedwoodFishingPole, &T_FishingPole, &artifacts_redwood_fishing_pole_png, false, wieldFishingPole, 0, 10.0f, true, 4.0f, nullptr, 0, 0.0f, true, 0.0f);
    addCriterion(MINE_REDWOOD_TREE, 50);
    addCriterion(ACQUIRE_WOOL, 1);
    makeArtifact(RICE_ARTIFACT, &T_Rice, &T_RiceDesc, &artifacts_rice_png, false, nullptr, 1, 0.1f, true, 4.0f, nullptr, 0, 1.0f, true, 4.0f);
    setPlace(IMMINENT_RICE, 1);
    addCriterion(FISH_IN_SHALLAND, 5);
    makeFoodArtifact(COOKED_SALMON_ARTIFACT, COOKED_SALMON, &T_CookedSalmon, false, 1, 1.0f, 1);
    addCriterion(FISH_IN_SHALLAND, 10);
    makePlaceableWall(POTTED_KOBATINE_MUSHROOM_ARTIFACT, POTTED_KOBATINE_MUSHROOM, &T_PottedKobatineMushroom, false);
    artifactEX->zEnergy = 100;
    addCriterion(MINE_CLAY, 50);
    addCriterion(MINE_KOBATINE_MUSHROOM, 50);
    makeArtifact(SCISSORS, &T_Scissors, &T_ScissorsDesc, &artifacts_scissors_png, false, nullptr, 0, 0.0f, true, 8.0f, nullptr, 0, 1.0f, true, 4.0f);
    artifactEX->zEnergy = 175;
    addCriterion(MINE_IRON, 20);
    makeArtifact(COBALT_HOE, &T_CobaltHoe, &T_Fertilizer, &artifacts_cobalt_hoe_png, false, simpleSwing, 0, 5.0f, true, 5.0f, simpleSwing, 0, 1.0f, true, 4.0f);
    setSlice(0, 2, HEALING, 0.0f);
    artifactEX->zEnergy = 210;
    addCriterion(MINE_COBALT, 20);
    addCriterion(MINE_REDWOOD_TREE, 5);
    makePlaceableWall(POTTED_AGAVE_ARTIFACT, POTTED_AGAVE, &T_PottedAgave, false);
    artifactEX->zEnergy = 250;
    addCriterion(MINE_CLAY, 50);
    addCriterion(MINE_AGAVE, 50);
    // Unlike the other crops, spinach has a primary cost of 0. Its second requirement counts
    // spinach harvests.
    makeArtifact(SPINACH_ARTIFACT, &T_Spinach, &T_PlaceableCrop, &artifacts_spinach_png, false, nullptr, 0, 0.1f, true, 4.0f, nullptr, 0, 1.0f, true, 4.0f);
    setPlace(IMMINENT_SPINACH, 1);
    artifactEX->zEnergy = 320;
    addCriterion(FERTILIZE_LAND, 200);
    addCriterion(HARVEST_SPINACH, 5);
    makePlaceableWall(POTTED_SPINACH_ARTIFACT, POTTED_SPINACH, &T_PottedSpinach, false);
    artifactEX->zEnergy = 320;
    addCriterion(MINE_CLAY, 50);
    addCriterion(HARVEST_SPINACH, 50);
    makeArtifact(PERIDOT_HOE, &T_PeridotHoe, &T_Fertilizer, &artifacts_peridot_hoe_png, false, simpleSwing, 0, 4.0f, true, 5.0f, simpleSwing, 0, 1.0f, true, 4.0f);
    setSlice(0, 2, HEALING, 0.0f);
    artifactEX->zEnergy = 380;
    addCriterion(MINE_PERIDOT, 80);
    addCriterion(MINE_SHALLAND_BUSH, 20);

    // The ENGINEER row holds one entry.
    roleEX = ENGINEER;
    makeArtifact(IRON_WRENCH, &T_OldScrewer, &T_Screwer, &artifacts_old_screwer_png, false, simpleSwing, 0, 7.5f, true, 4.0f, nullptr, 0, 0.25f, true, 28.0f);

    // The WIZARD row. Its two spells use pulsatingSpell as the primary function.
    roleEX = WIZARD;
    makeArtifact(BREAKER_SPELL, &T_BreakerSpell, &T_Miner, &artifacts_breaker_spell_png, false, pulsatingSpell, 0, 7.5f, true, 8.0f, nullptr, 0, 0.1f, true, 4.0f);
    makeArtifact(VIVO_SPELL, &T_VivoSpell, &T_VivoSpellDesc, &artifacts_vivo_spell_png, false, pulsatingSpell, 1, 1.0f, true, 8.0f, nullptr, 0, 0.0f, true, 4.0f);
    addCriterion(MINE_VIVO_ORCHID, 20);
    makeArtifact(WISP_SPELL, &T_WispSpell, &T_WispSpellDesc, &wisp_collectible_png, false, nullptr, 1, 0.5f, true, 32.0f, nullptr, 0, 0.0f, true, 32.0f);
    setPlace(TINY_WISP, 1);
    artifactEX->zEnergy = 100;
    addCriterion(ENCOUNTER_WISP, 2);
    makeArtifact(KOBATINE_FLAME_ARTIFACT, &T_KobatineFlame, &T_Star, &kobatine_flame_png, false, nullptr, 1, 0.35f, false, 32.0f, nullptr, 0, 0.0f, true, 32.0f);
    // This projectile carries HEALING as its effect with effect time 0.
    setShoot(3, KOBATINE_FLAME, 1, HEALING, 0.0f);
    artifactEX->zEnergy = 80;
    addCriterion(MINE_KOBATINE_ROCK, 5);
    addCriterion(MINE_BASALT, 5);
    makeArtifact(JUNGLEGEM_TREE_ARTIFACT, &T_JungleGemTree, &T_JungleGemTreeDesc, &artifacts_junglegem_tree_png, false, nullptr, 400, 1.0f, true, 4.0f, nullptr, 0, 0.0f, true, 4.0f);
    setPlace(JUNGLEGEM_TREE, 1);
    artifactEX->zEnergy = 400;
    addCriterion(MINE_PERIDOT, 80);
    addCriterion(MINE_COFFEE_BUSH, 50);
    addCriterion(MINE_VIVO_ORCHID, 10);
}

// Checks are made in order, and each one can refuse. First come a null player or an out-of-range
// index, then the entry's zEnergy above the player's zEnergyMax, then the role rule, then each
// used requirement. For example, BRONZE_SHORTSWORD needs MINE_BRONZE 20: a count of 19 refuses it
// and a count of 20 passes.
bool isArtifactUnlocked(std::int32_t roleSL, std::int32_t artifactSL, const player_t* playerIQ) {
    if (!playerIQ || roleSL < 0 || roleSL >= MAX_ROLE || artifactSL < 0 || artifactSL >= MAX_ROLE_ARTIFACT)
        return false;
    const artifact_st& candidate = artifact[roleSL][artifactSL];
    if (playerIQ->priv.zEnergyMax < candidate.zEnergy) return false;
    // A player's own role never fails here. Another role's artifacts are refused while roleTM is
    // positive and pass once it is 0 or below.
    if (roleSL != playerIQ->role && playerIQ->priv.roleTM > 0.0f) return false;
    for (const criterion_pk& requirement : candidate.criterion) {
        if (requirement.Template == NO_CRITERION) continue;
        // A requirement index outside the counter range refuses the artifact instead of being
        // read.
        if (requirement.Template < 0 || requirement.Template >= MAX_CRITERION) return false;
        // A player without a counter array counts 0 everywhere. Any entry with a requirement then
        // fails, while entries without one still pass.
        const std::uint32_t counted = playerIQ->criterion ? playerIQ->criterion[requirement.Template] : 0;
        if (counted < requirement.value) return false;
    }
    // Every used slot met its count. An entry with none passes on energy and role alone.
    return true;
}

}  // namespace zven
