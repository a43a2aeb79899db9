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

// The noise contexts, one list, in creation order: each is created from the next value of the
// seed's rand() sequence. The ones marked unused are never evaluated but must exist, or every later
// context would get another seed. Each name NAME is the handle OSN_NAME, null while no seed is
// known.
#define ZVEN_NOISE_CONTEXTS(X)         \
    X(cavernJoint)                 \
    X(oceanBiome)                  \
    X(warmBiome)                   \
    X(alternativeBiome)            \
    X(humidBiome)                  \
    X(variationBiome) /* unused */ \
    X(largeRiver)                  \
    X(smallRiver)                  \
    X(patching)                    \
    X(crunch)                      \
    X(flower_patch)                \
    X(mushroom_patch)              \
    X(caveA)                       \
    X(caveB)                       \
    X(caveC)                       \
    X(caveD)                       \
    X(caveE)                       \
    X(caveF)                       \
    X(caveG) /* unused */          \
    X(caveH) /* unused */          \
    X(graniteBiome)                \
    X(weaverNestA) /* unused */    \
    X(weaverNestB) /* unused */    \
    X(moss_patch)                  \
    X(quartz)                      \
    X(amethyst)                    \
    X(bronze)                      \
    X(aluminium)                   \
    X(iron)                        \
    X(cobalt)                      \
    X(nickel)                      \
    X(silicon)                     \
    X(tungsten)                    \
    X(gold)                        \
    X(peridot)                     \
    X(sapphire)                    \
    X(tourmaline)                  \
    X(diamond)                     \
    X(shelters)

#define ZVEN_DECLARE_CONTEXT(name) extern osn_context* OSN_##name;
ZVEN_NOISE_CONTEXTS(ZVEN_DECLARE_CONTEXT)
#undef ZVEN_DECLARE_CONTEXT

#define ZVEN_COUNT_CONTEXT(name) +1
inline constexpr int GENERATOR_CONTEXTS = 0 ZVEN_NOISE_CONTEXTS(ZVEN_COUNT_CONTEXT);
#undef ZVEN_COUNT_CONTEXT
// The server creates exactly this many from the seed; one more or less shifts every later seed.
static_assert(GENERATOR_CONTEXTS == 39);

// The handles above, in creation order.
extern osn_context** const generatorContexts[GENERATOR_CONTEXTS];

// v reduced to 32 bits, wrapping as the server's 32-bit arithmetic does.
inline std::int32_t wrap32(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// The noise coordinates of tile (posX, posY) of field (fldX, fldY): the world tile fld × 128 + pos,
// then the seed added in x and subtracted in y, each step wrapping in 32 bits.
struct noise_point_t {
    std::int32_t X, Y;
};
inline noise_point_t noisePoint(std::int32_t fldX, std::int32_t fldY, int posX, int posY, std::int32_t seed) {
    const std::int32_t wx = wrap32(static_cast<std::int64_t>(fldX) * 128 + posX);
    const std::int32_t wy = wrap32(static_cast<std::int64_t>(fldY) * 128 + posY);
    return {wrap32(static_cast<std::int64_t>(wx) + seed), wrap32(static_cast<std::int64_t>(wy) - seed)};
}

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
