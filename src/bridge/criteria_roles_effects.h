// Criteria, roles, effects and events: the four small catalogues, and the small catalogue
// functions inGroup, getOccupiedLayer and zEnergyRelevance.
//
// Criteria are the counted achievements that unlock artifacts; roles the six player classes;
// effects the timed or place-bound conditions on a player; events the short world happenings the
// server reports and the client shows with particles and a sound. The tables are filled once at
// start-up (through libMain, catalogue.h) and only read afterwards. Effect hooks (main, init) are
// null: the server runs them.
//
// Depends on: zven_types.h, text_table.h, block identifiers, texture_loader.h (effect icons), the
// embedded images and sounds (elements.h).
#pragma once

#include <cstdint>

#include "bridge/element.h"
#include "bridge/zven_types.h"

namespace zven {

struct criterion_st {
    const translate_t* desc;
    color_t textColor;        // colour of its lines on the artifact info screen
};

struct role_st {
    const translate_t* name;
    color_t textColor;
    std::int32_t maxArtifact; // number of artifacts of the role
    bool attackPriority;
};

// Periodic action of an effect, run by the server.
using effect_fp = void (*)(entity_t*, zint_t, effect_tm*);
using effect_init_fp = void (*)(entity_t*);

struct decaying_st {
    std::uint64_t decay;
    zint_t subType;           // damage_e it deals
};

union effect_sub {
    decaying_st Decaying;
};

struct effect_st {
    const translate_t* name;
    std::uint32_t texture;    // icon
    zint_t particle;          // particle kind shown on entities that have it
    zint_t dominator;         // effect_e that suppresses this one, NO_EFFECT for none
    zint_t boundBlock;        // block whose nearness grants it, 0 for none
    zint_t boundLayer;
    std::int32_t boundRange;  // tiles
    effect_fp main;
    effect_init_fp init;
    effect_sub sub;
};

struct event_st {
    zint_t particle;          // particle kind, 0 for none
    std::int32_t amount;
    bool random;
    const element_t* sound;   // or null
};

extern criterion_st criterion[MAX_CRITERION];
extern role_st role[MAX_ROLE];
extern effect_st effect[MAX_EFFECT];
extern event_st eventType[MAX_EVENT];
extern effect_st* effectEX;  // the effect written last

// {MINE_SHALLAND_BUSH, MINE_ARIDIS_BUSH, MINE_REDWOOD_TREE, MINE_COFFEE_BUSH}; unused by the client.
extern const group_st woodCriteria;

void makeCriterion(std::int32_t criterionSL, const translate_t* desc, color_t color);
void makeCriteria();
void makeRoles();
// Points effectEX at effect[subType] and fills it; the icon is loaded through the texture loader.
void makeEffect(zint_t subType, const translate_t* name, const element_t* texture, zint_t particle,
                zint_t dominator, zint_t boundBlock, zint_t boundLayer, std::int32_t boundRange,
                effect_fp action, effect_init_fp init);
void makeEffects();
void makeEvent(zint_t subType, zint_t particle, std::int32_t amount, bool random, const element_t* sound);
// Makes events 1 to 3; eventType[NO_EVENT] stays zero.
void makeEvents();

// Whether elementIQ is one of the group's members (a null group has none).
bool inGroup(std::int32_t elementIQ, const group_st* groupIQ);

// blockPos points at one tile's two identifiers (floor, wall): 1 if there is a wall, else 0 if
// there is a floor, else -1.
std::int32_t getOccupiedLayer(const zint_t* blockPos);

// Whether a block value matters to a player: value <= max(playerEnergy, 100) and
// value > playerEnergy × 4 / 5 (whole numbers, the product formed first; it wraps for energies
// above 2^64 / 4, which no player reaches).
bool zEnergyRelevance(std::uint64_t playerEnergy, std::uint64_t value);

}  // namespace zven
