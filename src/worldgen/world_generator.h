// The world generator: the seed's 39 noise contexts and the terrain of one field.
//
// useGenerator fills a field from the world seed, the field's zone and its coordinates, exactly as
// the server does, so that a field the server tells us to generate equals its own bit for bit.
// State: currentSeed, the 39 context handles and the private srand/rand sequence (worldSrand,
// worldRand). All of it belongs to the one thread that generates (the network thread); nothing here
// locks. Depends on zven_bridge (field_t, the block enumerations) and the embedded templates.
#pragma once

#include <cstdint>

#include "bridge/zven_types.h"
#include "worldgen/open_simplex_noise.h"

namespace zven {

// The seed last given to initGenerator; added to world x and subtracted from world y before
// every terrain noise look-up.
extern std::int32_t currentSeed;

// The 39 noise contexts, null while no seed is known. Created in this order from the seed's
// rand() sequence; the ones marked "unused" are never evaluated but must exist, or every later
// context would get another seed.
extern osn_context* OSN_cavernJoint;
extern osn_context* OSN_oceanBiome;
extern osn_context* OSN_warmBiome;
extern osn_context* OSN_alternativeBiome;
extern osn_context* OSN_humidBiome;
extern osn_context* OSN_variationBiome;  // unused
extern osn_context* OSN_largeRiver;
extern osn_context* OSN_smallRiver;
extern osn_context* OSN_patching;
extern osn_context* OSN_crunch;
extern osn_context* OSN_flower_patch;
extern osn_context* OSN_mushroom_patch;
extern osn_context* OSN_caveA;
extern osn_context* OSN_caveB;
extern osn_context* OSN_caveC;
extern osn_context* OSN_caveD;
extern osn_context* OSN_caveE;
extern osn_context* OSN_caveF;
extern osn_context* OSN_caveG;  // unused
extern osn_context* OSN_caveH;  // unused
extern osn_context* OSN_graniteBiome;
extern osn_context* OSN_weaverNestA;  // unused
extern osn_context* OSN_weaverNestB;  // unused
extern osn_context* OSN_moss_patch;
extern osn_context* OSN_quartz;
extern osn_context* OSN_amethyst;
extern osn_context* OSN_bronze;
extern osn_context* OSN_aluminium;
extern osn_context* OSN_iron;
extern osn_context* OSN_cobalt;
extern osn_context* OSN_nickel;
extern osn_context* OSN_silicon;
extern osn_context* OSN_tungsten;
extern osn_context* OSN_gold;
extern osn_context* OSN_peridot;
extern osn_context* OSN_sapphire;
extern osn_context* OSN_tourmaline;
extern osn_context* OSN_diamond;
extern osn_context* OSN_shelters;

inline constexpr int GENERATOR_CONTEXTS = 39;
// The handles above, in creation order.
extern osn_context** const generatorContexts[GENERATOR_CONTEXTS];

// Sets currentSeed and creates the 39 contexts, releasing live ones first (a second seed within
// one connection). Returns true when all 39 exist. Should memory run out, every context is
// released again and false is returned: the generator then refuses to generate.
bool initGenerator(std::int32_t seed);

// Releases every live context in table order and clears the handles; harmless when none exist.
void stopGenerator();

// True while all 39 contexts exist.
bool generatorReady();

// Fills fieldIQ's biome and block arrays from its zone, fldX and fldY (set by the caller), then
// stamps the buildings or the desert temple the field is due. `unique` is written only where a
// structure marks it; active and edit are not touched. Returns false, leaving biome and block
// cleared, when no seed is known or the zone is neither OVERWORLD nor CAVERN.
bool useGenerator(field_t* fieldIQ);

// The two steps of useGenerator, for tools and tests: the per-tile terrain rules alone, and the
// structure rules that follow them.
void fillTerrain(field_t* fieldIQ);
void applyStructures(field_t* fieldIQ);
// The structure rules for a given shelter value S (applyStructures takes S from OSN_shelters):
// the arid shelter when tile (70, 110) is ARIDIS, the surface temple when tile (64, 64) is DESERT,
// the underground temple when it is DESERT_CAVES, each only when S > 0.4, in that order.
void applyStructureRules(field_t* fieldIQ, double S);

// Distance term around the spawn: 1.0 outside fields -5..5 in both coordinates, else
// sqrt(ax² + ay²) × 0.003 − 0.9 with ax, ay the tile's offset from world tile (−64, −64).
double safeSpace(std::int32_t fldX, std::int32_t fldY, int posX, int posY);

// The generator's own srand/rand sequence (glibc's, on a private state): initGenerator and the
// desert temple draw from it.
void worldSrand(unsigned int seed);
std::int32_t worldRand();

}  // namespace zven
