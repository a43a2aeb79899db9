// The world generator: lifecycle of the 39 noise contexts, the per-tile sampler and useGenerator.
//
// A tile's values are evaluated lazily: the sampler computes a noise value the first time a rule
// of the tile's branch asks for it and keeps it for the rest of the tile, so nothing is allocated
// and no value is computed that the branch does not read. The sums keep the exact bracketing the
// server uses (this library is built without floating-point contraction).
#include "worldgen/world_generator.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "elements.h"
#include "worldgen/building_template.h"
#include "worldgen/desert_temple.h"
#include "worldgen/glibc_random.h"
#include "worldgen/noise_eval.h"
#include "worldgen/tile_rules.h"

namespace zven {

std::int32_t currentSeed = 0;

osn_context* OSN_cavernJoint = nullptr;
osn_context* OSN_oceanBiome = nullptr;
osn_context* OSN_warmBiome = nullptr;
osn_context* OSN_alternativeBiome = nullptr;
osn_context* OSN_humidBiome = nullptr;
osn_context* OSN_variationBiome = nullptr;
osn_context* OSN_largeRiver = nullptr;
osn_context* OSN_smallRiver = nullptr;
osn_context* OSN_patching = nullptr;
osn_context* OSN_crunch = nullptr;
osn_context* OSN_flower_patch = nullptr;
osn_context* OSN_mushroom_patch = nullptr;
osn_context* OSN_caveA = nullptr;
osn_context* OSN_caveB = nullptr;
osn_context* OSN_caveC = nullptr;
osn_context* OSN_caveD = nullptr;
osn_context* OSN_caveE = nullptr;
osn_context* OSN_caveF = nullptr;
osn_context* OSN_caveG = nullptr;
osn_context* OSN_caveH = nullptr;
osn_context* OSN_graniteBiome = nullptr;
osn_context* OSN_weaverNestA = nullptr;
osn_context* OSN_weaverNestB = nullptr;
osn_context* OSN_moss_patch = nullptr;
osn_context* OSN_quartz = nullptr;
osn_context* OSN_amethyst = nullptr;
osn_context* OSN_bronze = nullptr;
osn_context* OSN_aluminium = nullptr;
osn_context* OSN_iron = nullptr;
osn_context* OSN_cobalt = nullptr;
osn_context* OSN_nickel = nullptr;
osn_context* OSN_silicon = nullptr;
osn_context* OSN_tungsten = nullptr;
osn_context* OSN_gold = nullptr;
osn_context* OSN_peridot = nullptr;
osn_context* OSN_sapphire = nullptr;
osn_context* OSN_tourmaline = nullptr;
osn_context* OSN_diamond = nullptr;
osn_context* OSN_shelters = nullptr;

osn_context** const generatorContexts[GENERATOR_CONTEXTS] = {
    &OSN_cavernJoint, &OSN_oceanBiome, &OSN_warmBiome, &OSN_alternativeBiome, &OSN_humidBiome,
    &OSN_variationBiome, &OSN_largeRiver, &OSN_smallRiver, &OSN_patching, &OSN_crunch,
    &OSN_flower_patch, &OSN_mushroom_patch, &OSN_caveA, &OSN_caveB, &OSN_caveC, &OSN_caveD,
    &OSN_caveE, &OSN_caveF, &OSN_caveG, &OSN_caveH, &OSN_graniteBiome, &OSN_weaverNestA,
    &OSN_weaverNestB, &OSN_moss_patch, &OSN_quartz, &OSN_amethyst, &OSN_bronze, &OSN_aluminium,
    &OSN_iron, &OSN_cobalt, &OSN_nickel, &OSN_silicon, &OSN_tungsten, &OSN_gold, &OSN_peridot,
    &OSN_sapphire, &OSN_tourmaline, &OSN_diamond, &OSN_shelters,
};

namespace {

glibc_random worldRandomState;

inline std::int32_t wrap32(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// Lazily evaluated values of one tile. Each getter computes its value once per tile.
class tile_sampler {
public:
    tile_sampler(std::int32_t fldX, std::int32_t fldY, int posX, int posY)
        : safe_(zven::safeSpace(fldX, fldY, posX, posY)),
          insideSpawn_(fldX >= -5 && fldX <= 5 && fldY >= -5 && fldY <= 5) {
        // World tile, then the seed offset, all in wrapping 32-bit arithmetic.
        const std::int32_t wx = wrap32(static_cast<std::int64_t>(fldX) * 128 + posX);
        const std::int32_t wy = wrap32(static_cast<std::int64_t>(fldY) * 128 + posY);
        X_ = wrap32(static_cast<std::int64_t>(wx) + currentSeed);
        Y_ = wrap32(static_cast<std::int64_t>(wy) - currentSeed);
    }

    double safeSpace() const { return safe_; }

    double ocean() {
        if (!(have_ & OCEAN_BIT)) {
            have_ |= OCEAN_BIT;
            const double o1 = n(OSN_oceanBiome, 0.0005);
            const double o2 = n(OSN_oceanBiome, 0.001);
            const double o3 = n(OSN_oceanBiome, 0.003125);
            const double o4 = n(OSN_oceanBiome, 0.00625);
            const double o5 = n(OSN_oceanBiome, 0.0125);
            const double o6 = n(OSN_oceanBiome, 0.025);
            double value = 0.5 * ((o1 + o2) * 0.875 + 0.125 * (((o3 + o4) + o5) + o6));
            if (insideSpawn_) {
                // Lower the ocean value, making land, around the spawn.
                const double elevation = value + (safe_ < 0 ? safe_ : 0.0);
                if (elevation < 0.25) value = elevation;
            }
            ocean_ = value;
        }
        return ocean_;
    }

    double cave() {
        if (!(have_ & CAVE_BIT)) {
            have_ |= CAVE_BIT;
            const double cA = n(OSN_caveA, 0.0005);
            const double cB = n(OSN_caveB, 0.001);
            const double cC = n(OSN_caveC, 0.005);
            const double cD = n(OSN_caveD, 0.01);
            const double cE = n(OSN_caveE, 0.015);
            const double cF = n(OSN_caveF, 0.04);
            cave_ = 0.166 * (((((cA + cB) + cC) + cD) + cE) + cF);
        }
        return cave_;
    }

    double moss() { return cached(MOSS_BIT, moss_, [this] { return osn_detail::noise2Inline(OSN_moss_patch, X_ * 0.05, Y_ * 0.1); }); }

#define ZVEN_SAMPLED(name, bit, ctx, scale) \
    double name() { return cached(bit, name##_, [this] { return n(ctx, scale); }); }
    ZVEN_SAMPLED(cavernJoint, 1u << 3, OSN_cavernJoint, 1)
    ZVEN_SAMPLED(warm, 1u << 4, OSN_warmBiome, 0.0006)
    ZVEN_SAMPLED(alternative, 1u << 5, OSN_alternativeBiome, 0.0013)
    ZVEN_SAMPLED(humid, 1u << 6, OSN_humidBiome, 0.002)
    ZVEN_SAMPLED(patching, 1u << 7, OSN_patching, 0.1)
    ZVEN_SAMPLED(crunch, 1u << 8, OSN_crunch, 1)
    ZVEN_SAMPLED(largeRiver, 1u << 9, OSN_largeRiver, 0.01)
    ZVEN_SAMPLED(smallRiver, 1u << 10, OSN_smallRiver, 0.022)
    ZVEN_SAMPLED(flower, 1u << 11, OSN_flower_patch, 0.1)
    ZVEN_SAMPLED(mushroom, 1u << 12, OSN_mushroom_patch, 0.05)
    ZVEN_SAMPLED(granite, 1u << 13, OSN_graniteBiome, 0.015)
    // Ore values: each is read by a single rule, at most once per tile.
    double cobalt() { return n(OSN_cobalt, 0.05); }
    double gold() { return n(OSN_gold, 0.05); }
    double aluminium() { return n(OSN_aluminium, 0.025); }
    double silicon() { return n(OSN_silicon, 0.05); }
    double nickel() { return n(OSN_nickel, 0.05); }
    double tungsten() { return n(OSN_tungsten, 0.05); }
    double bronze() { return n(OSN_bronze, 0.05); }
    double iron() { return n(OSN_iron, 0.05); }
    double quartz() { return n(OSN_quartz, 0.06); }
    double amethyst() { return n(OSN_amethyst, 0.06); }
    double peridot() { return n(OSN_peridot, 0.1); }
    double sapphire() { return n(OSN_sapphire, 0.1); }
    double tourmaline() { return n(OSN_tourmaline, 0.1); }
    double diamond() { return n(OSN_diamond, 0.1); }
#undef ZVEN_SAMPLED

private:
    static constexpr unsigned OCEAN_BIT = 1u << 0, CAVE_BIT = 1u << 1, MOSS_BIT = 1u << 2;

    double n(const osn_context* ctx, double scale) const {
        return osn_detail::noise2Inline(ctx, X_ * scale, Y_ * scale);
    }
    template <class F>
    double cached(unsigned bit, double& slot, F compute) {
        if (!(have_ & bit)) {
            have_ |= bit;
            slot = compute();
        }
        return slot;
    }

    double safe_;
    bool insideSpawn_;
    double X_ = 0, Y_ = 0;
    unsigned have_ = 0;
    double ocean_ = 0, cave_ = 0, moss_ = 0, cavernJoint_ = 0, warm_ = 0, alternative_ = 0, humid_ = 0,
           patching_ = 0, crunch_ = 0, largeRiver_ = 0, smallRiver_ = 0, flower_ = 0, mushroom_ = 0,
           granite_ = 0;
};

template <tile_result (*Rules)(tile_sampler&)>
void fillZone(field_t* f) {
    for (int posY = 0; posY < FIELD_SIZE; ++posY) {
        for (int posX = 0; posX < FIELD_SIZE; ++posX) {
            tile_sampler s(f->fldX, f->fldY, posX, posY);
            const tile_result t = Rules(s);
            f->biome[posX][posY] = t.biome;
            f->block[posX][posY][0] = t.floor;
            f->block[posX][posY][1] = t.wall;
        }
    }
}

}  // namespace

void worldSrand(unsigned int seed) {
    worldRandomState.seed(seed);
}

std::int32_t worldRand() {
    return worldRandomState.next();
}

bool initGenerator(std::int32_t seed) {
    stopGenerator();
    currentSeed = seed;
    worldSrand(static_cast<unsigned int>(seed));
    bool complete = true;
    for (osn_context** handle : generatorContexts) {
        // rand() is never negative, so widening keeps its value.
        const std::int64_t contextSeed = worldRand();
        if (open_simplex_noise(contextSeed, handle) != 0) complete = false;
    }
    if (!complete) {
        std::printf("[WORLDGEN] Out of memory for the noise contexts; fields cannot be generated\n");
        stopGenerator();
    }
    return complete;
}

void stopGenerator() {
    for (osn_context** handle : generatorContexts) {
        open_simplex_noise_free(*handle);
        *handle = nullptr;
    }
}

bool generatorReady() {
    for (osn_context** handle : generatorContexts)
        if (!*handle) return false;
    return true;
}

double safeSpace(std::int32_t fldX, std::int32_t fldY, int posX, int posY) {
    if (fldX < -5 || fldX > 5 || fldY < -5 || fldY > 5) return 1.0;
    const int ax = fldX * 128 + posX + 64;
    const int ay = fldY * 128 + posY + 64;
    return std::sqrt(static_cast<double>(ax * ax + ay * ay)) * 0.003 - 0.9;
}

void fillTerrain(field_t* fieldIQ) {
    if (fieldIQ->zone == OVERWORLD) fillZone<overworldTile<tile_sampler>>(fieldIQ);
    else if (fieldIQ->zone == CAVERN) fillZone<cavernTile<tile_sampler>>(fieldIQ);
}

void applyStructures(field_t* fieldIQ) {
    // One value per field: the plain field coordinates, no seed offset, no scale.
    applyStructureRules(fieldIQ, open_simplex_noise2(OSN_shelters, fieldIQ->fldX, fieldIQ->fldY));
}

void applyStructureRules(field_t* fieldIQ, double S) {
    if (fieldIQ->biome[70][110] == ARIDIS && S > 0.4) insertBuilding(fieldIQ, &arid_shelter_zbld);
    if (fieldIQ->biome[64][64] == DESERT && S > 0.4) insertBuilding(fieldIQ, &surface_desert_temple_zbld);
    if (fieldIQ->biome[64][64] == DESERT_CAVES && S > 0.4) generateDesertTemple(fieldIQ);
}

bool useGenerator(field_t* fieldIQ) {
    std::memset(fieldIQ->biome, 0, sizeof fieldIQ->biome);
    std::memset(fieldIQ->block, 0, sizeof fieldIQ->block);
    if (!generatorReady()) {
        std::printf("[WORLDGEN] No world seed; field (%d, %d) left empty\n", fieldIQ->fldX, fieldIQ->fldY);
        return false;
    }
    if (fieldIQ->zone != OVERWORLD && fieldIQ->zone != CAVERN) return false;
    fillTerrain(fieldIQ);
    applyStructures(fieldIQ);
    return true;
}

}  // namespace zven
