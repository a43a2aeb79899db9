// Artifact catalogue: the weapons, tools, spells, placeable blocks, seeds and food of the six
// roles, addressed by (role, identifier of the role's enumeration).
//
// artifact[6][4000] holds for every artifact its texts, icon, the two usages it offers (primary on
// the left button, secondary on the right), its boost penalty, the zEnergy maximum and criteria
// that unlock it, and its defence. makeArtifacts fills it once at start-up (through libMain,
// catalogue.h); the role's maxArtifact says how many identifiers are in use, the rest stay zero.
// The server shares the record in form and carries out the usages; the client reads it for the
// artifact menus, the wielded-artifact display, the wield animations and the boost drain.
//
// Wield animations. A usage's `main` points at one of the four stable hooks below (simpleSwing,
// pulsatingSpell, wieldFishingPole, wieldBow). They live here, without GL, so that the server, the
// tools and the tests link the catalogue alone. Each hook forwards to a drawing function that the
// client installs with setWieldAnimations at start-up; until one is installed a hook does nothing.
// So `usage.main == &simpleSwing` identifies the animation everywhere, and only the client draws.
//
// Depends on: zven_types.h, text_table.h (names and descriptions), block identifiers (places),
// texture_loader.h (icons), the embedded images (elements.h).
#pragma once

#include <cstdint>

#include "bridge/element.h"
#include "bridge/zven_types.h"

namespace zven {

// A usage behaviour: the field and target position in it, the entity, its player part and the
// usage_st being performed. In the client these are the wield animations.
using artifact_fp = void (*)(field_t*, float, float, entity_t*, player_t*, void*);

struct placeBlock_st {
    zint_t represent;  // the block placed
    zint_t layer;      // 0 floor, 1 wall
};

struct sliceEntity_st {
    std::uint64_t decay;   // damage of a hit
    std::int32_t range;
    zint_t effect;         // effect_e inflicted
    float effectTM;        // seconds of that effect
};

struct shootProj_st {
    std::uint64_t decay;
    zint_t represent;      // entity_e of the projectile
    std::int32_t pierce;
    zint_t effect;
    float effectTM;
};

union usage_sub {
    placeBlock_st place;
    sliceEntity_st slice;
    zint_t lootBox;        // the lootbox wall block the artifact opens
    shootProj_st shoot;    // its decay shares the place of slice.decay
};

struct usage_st {
    std::uint64_t cost;    // zEnergy per use
    float useTM;           // seconds one use takes; 0 for an instant or absent usage
    bool cancelable;
    float range;           // reach in tiles
    artifact_fp main;      // the wield animation, or null
    usage_sub sub;
};

struct artifact_st {
    const translate_t* name;
    const translate_t* desc;
    bool crossCriterial;       // frame drawn behind the artifact in the artifact menu
    std::uint32_t texture;     // icon; 0 when the icon is the image of the block it places
    usage_st primary, secondary;
    float boostPenalty;        // boost drain factor while moving with it wielded
    std::uint64_t zEnergy;     // zEnergyMax a player needs to use it
    criterion_pk criterion[4]; // unused slots: Template NO_CRITERION
    defense_st defense;        // only ATTACK_DAMAGE is ever set
};

// The catalogue and its builder cursors.
extern artifact_st artifact[MAX_ROLE][MAX_ROLE_ARTIFACT];
extern zint_t roleEX;             // the role makeArtifact writes into
extern artifact_st* artifactEX;   // the entry written last
extern std::int32_t criterionEX;  // next free requirement slot of that entry

// The four wield-animation hooks (see the header comment).
void simpleSwing(field_t* field, float posX, float posY, entity_t* entityIQ, player_t* playerIQ, void* usageIQ);
void pulsatingSpell(field_t* field, float posX, float posY, entity_t* entityIQ, player_t* playerIQ, void* usageIQ);
void wieldFishingPole(field_t* field, float posX, float posY, entity_t* entityIQ, player_t* playerIQ, void* usageIQ);
void wieldBow(field_t* field, float posX, float posY, entity_t* entityIQ, player_t* playerIQ, void* usageIQ);

// The client's drawing for each hook; a null member leaves that hook doing nothing.
struct wield_animations_t {
    artifact_fp simpleSwing;
    artifact_fp pulsatingSpell;
    artifact_fp wieldFishingPole;
    artifact_fp wieldBow;
};
// Installs the drawing functions (any thread; the hooks read them atomically).
void setWieldAnimations(const wield_animations_t& drawing) noexcept;

// Fills artifact[roleEX][artifactSL] and points artifactEX at it: texts, icon (loaded through the
// texture loader when given, else 0), both usages, boostPenalty 2, zEnergy 0, no requirements, no
// defence; criterionEX back to 0. The usages' sub data stay zero.
void makeArtifact(zint_t artifactSL, const translate_t* name, const translate_t* desc, const element_t* texture,
                  bool inCross, artifact_fp inPrimary, std::uint64_t inPrimaryCost, float inPrimaryTime,
                  bool inPrimaryCancel, float inPrimaryRange, artifact_fp inSecondary,
                  std::uint64_t inSecondaryCost, float inSecondaryTime, bool inSecondaryCancel,
                  float inSecondaryRange);

// A placeable block without icon: primary (cost, useTM, cancelable, range 4) places `represent` in
// `layer`; secondary (0, 0, cancelable, range 4).
void makePlaceable(zint_t artifactSL, zint_t represent, const translate_t* name, const translate_t* desc,
                   bool cross, std::uint64_t cost, float useTM, zint_t layer);
// makePlaceable described by T_Edible.
void makeFoodArtifact(zint_t artifactSL, zint_t represent, const translate_t* name, bool cross,
                      std::uint64_t cost, float useTM, zint_t layer);
// makePlaceable with T_PlaceableWall, cost 1, useTM 0.1, wall layer.
void makePlaceableWall(zint_t artifactSL, zint_t inRepresent, const translate_t* name, bool inCross);
// makePlaceable with T_PlaceableFloor, cost 1, useTM 0.1, floor layer.
void makePlaceableFloor(zint_t artifactSL, zint_t inRepresent, const translate_t* name, bool inCross);
// A sword: primary (simpleSwing, 0, useTM, not cancelable, 32) slicing with the given data,
// secondary (5, 0, cancelable, 32).
void makeSword(zint_t artifactSL, const translate_t* name, const translate_t* desc, const element_t* texture,
               float useTM, bool cross, std::uint64_t decay, std::int32_t range, float boostPenalty,
               zint_t effectSL, float effectTM);
// A bow described by T_Bow: primary (usage, cost, useTM, not cancelable, 32) shooting `arrow`,
// secondary all zero and not cancelable. The cost is stored as a whole number.
void makeBow(zint_t artifactSL, const translate_t* name, const element_t* texture, bool cross, artifact_fp usage,
             float cost, float useTM, zint_t arrow, std::uint64_t decay, std::int32_t pierce, zint_t effectSL,
             float effectTM);

// Makes the artifacts of every role, WARRIOR to WIZARD.
void makeArtifacts();

// Whether a player may use artifact[roleSL][artifactSL]: locked if his zEnergyMax is below the
// artifact's zEnergy, if the artifact belongs to another role while his role-change cooldown
// runs, or if any requirement's counter is below its count. A role or identifier outside the
// table, or a requirement naming no criterion of the table, counts as locked; a player without
// counters (null criterion) has counted nothing.
bool isArtifactUnlocked(std::int32_t roleSL, std::int32_t artifactSL, const player_t* playerIQ);

}  // namespace zven
