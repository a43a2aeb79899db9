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

#define ZVEN_DEFINE_CONTEXT(name) osn_context* OSN_##name = nullptr;
ZVEN_NOISE_CONTEXTS(ZVEN_DEFINE_CONTEXT)
#undef ZVEN_DEFINE_CONTEXT

#define ZVEN_CONTEXT_HANDLE(name) &OSN_##name,
osn_context** const generatorContexts[GENERATOR_CONTEXTS] = {ZVEN_NOISE_CONTEXTS(ZVEN_CONTEXT_HANDLE)};
#undef ZVEN_CONTEXT_HANDLE

namespace {

glibc_random worldRandomState;

// Lazily evaluated values of one tile. Each getter computes its value once per tile.
class tile_sampler {
public:
    tile_sampler(std::int32_t fldX, std::int32_t fldY, int posX, int posY)
        : safe_(zven::safeSpace(fldX, fldY, posX, posY)),
          insideSpawn_(fldX >= -5 && fldX <= 5 && fldY >= -5 && fldY <= 5) {
        const noise_point_t point = noisePoint(fldX, fldY, posX, posY, currentSeed);
        X_ = point.X;
        Y_ = point.Y;
    }

    double safeSpace() const { return safe_; }

    double ocean() {
        return cached(OCEAN, ocean_, [this] {
            const double o1 = noiseAt(OSN_oceanBiome, 0.0005);
            const double o2 = noiseAt(OSN_oceanBiome, 0.001);
            const double o3 = noiseAt(OSN_oceanBiome, 0.003125);
            const double o4 = noiseAt(OSN_oceanBiome, 0.00625);
            const double o5 = noiseAt(OSN_oceanBiome, 0.0125);
            const double o6 = noiseAt(OSN_oceanBiome, 0.025);
            double value = 0.5 * ((o1 + o2) * 0.875 + 0.125 * (((o3 + o4) + o5) + o6));
            if (insideSpawn_) {
                // Lower the ocean value, making land, around the spawn.
                const double elevation = value + (safe_ < 0 ? safe_ : 0.0);
                if (elevation < 0.25) value = elevation;
            }
            return value;
        });
    }

    double cave() {
        return cached(CAVE, cave_, [this] {
            const double cA = noiseAt(OSN_caveA, 0.0005);
            const double cB = noiseAt(OSN_caveB, 0.001);
            const double cC = noiseAt(OSN_caveC, 0.005);
            const double cD = noiseAt(OSN_caveD, 0.01);
            const double cE = noiseAt(OSN_caveE, 0.015);
            const double cF = noiseAt(OSN_caveF, 0.04);
            return 0.166 * (((((cA + cB) + cC) + cD) + cE) + cF);
        });
    }

    double moss() { return cached(MOSS, moss_, [this] { return osn_detail::noise2Inline(OSN_moss_patch, X_ * 0.05, Y_ * 0.1); }); }

#define ZVEN_SAMPLED(name, bit, ctx, scale) \
    double name() { return cached(bit, name##_, [this] { return noiseAt(ctx, scale); }); }
    ZVEN_SAMPLED(cavernJoint, CAVERN_JOINT, OSN_cavernJoint, 1)
    ZVEN_SAMPLED(warm, WARM, OSN_warmBiome, 0.0006)
    ZVEN_SAMPLED(alternative, ALTERNATIVE, OSN_alternativeBiome, 0.0013)
    ZVEN_SAMPLED(humid, HUMID, OSN_humidBiome, 0.002)
    ZVEN_SAMPLED(patching, PATCHING, OSN_patching, 0.1)
    ZVEN_SAMPLED(crunch, CRUNCH, OSN_crunch, 1)
    ZVEN_SAMPLED(largeRiver, LARGE_RIVER, OSN_largeRiver, 0.01)
    ZVEN_SAMPLED(smallRiver, SMALL_RIVER, OSN_smallRiver, 0.022)
    ZVEN_SAMPLED(flower, FLOWER, OSN_flower_patch, 0.1)
    ZVEN_SAMPLED(mushroom, MUSHROOM, OSN_mushroom_patch, 0.05)
    ZVEN_SAMPLED(granite, GRANITE, OSN_graniteBiome, 0.015)
    // Ore values: each is read by a single rule, at most once per tile.
    double cobalt() { return noiseAt(OSN_cobalt, 0.05); }
    double gold() { return noiseAt(OSN_gold, 0.05); }
    double aluminium() { return noiseAt(OSN_aluminium, 0.025); }
    double silicon() { return noiseAt(OSN_silicon, 0.05); }
    double nickel() { return noiseAt(OSN_nickel, 0.05); }
    double tungsten() { return noiseAt(OSN_tungsten, 0.05); }
    double bronze() { return noiseAt(OSN_bronze, 0.05); }
    double iron() { return noiseAt(OSN_iron, 0.05); }
    double quartz() { return noiseAt(OSN_quartz, 0.06); }
    double amethyst() { return noiseAt(OSN_amethyst, 0.06); }
    double peridot() { return noiseAt(OSN_peridot, 0.1); }
    double sapphire() { return noiseAt(OSN_sapphire, 0.1); }
    double tourmaline() { return noiseAt(OSN_tourmaline, 0.1); }
    double diamond() { return noiseAt(OSN_diamond, 0.1); }
#undef ZVEN_SAMPLED

private:
    // The values kept per tile, each with its bit in have_.
    enum cached_e : unsigned {
        OCEAN, CAVE, MOSS, CAVERN_JOINT, WARM, ALTERNATIVE, HUMID, PATCHING, CRUNCH, LARGE_RIVER, SMALL_RIVER,
        FLOWER, MUSHROOM, GRANITE, CACHED_VALUES
    };
    static_assert(CACHED_VALUES <= 32, "one bit of have_ per cached value");

    // The context's noise at this tile's coordinates times `scale`.
    double noiseAt(const osn_context* ctx, double scale) const {
        return osn_detail::noise2Inline(ctx, X_ * scale, Y_ * scale);
    }
    template <class F>
    double cached(cached_e value, double& slot, F compute) {
        const unsigned bit = 1u << value;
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
