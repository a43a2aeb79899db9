// The world generator: lifecycle of the 39 noise contexts, the tile sampler and useGenerator.
//
// Values are evaluated lazily, for a group of neighbouring tiles at once: the first time a rule of
// any tile of the group asks for a value, it is computed on the SIMD noise lanes for the whole
// group and kept, so nothing is allocated and no value is computed that no branch of the group
// reads. The sums keep the exact bracketing the server uses (this library is built without
// floating-point contraction).
#include "worldgen/world_generator.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "elements.h"
#include "worldgen/building_template.h"
#include "worldgen/desert_temple.h"
#include "worldgen/glibc_random.h"
#include "worldgen/noise_batch_internal.h"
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

// The values a rule may read, each with its bit in tile_group::have_.
enum sampled_e : unsigned {
    OCEAN, CAVE, MOSS, CAVERN_JOINT, WARM, ALTERNATIVE, HUMID, PATCHING, CRUNCH, LARGE_RIVER, SMALL_RIVER, FLOWER,
    MUSHROOM, GRANITE, SAMPLED_VALUES
};
static_assert(SAMPLED_VALUES <= 32, "one bit of have_ per value");

// A value that is one noise evaluation: its context and the scale of both coordinates.
struct single_noise_t {
    osn_context* const* context;
    double scale;
};
// Indexed by sampled_e from CAVERN_JOINT on.
const single_noise_t singleNoise[SAMPLED_VALUES - CAVERN_JOINT] = {
    {&OSN_cavernJoint, 1},       {&OSN_warmBiome, 0.0006},  {&OSN_alternativeBiome, 0.0013},
    {&OSN_humidBiome, 0.002},    {&OSN_patching, 0.1},      {&OSN_crunch, 1},
    {&OSN_largeRiver, 0.01},     {&OSN_smallRiver, 0.022},  {&OSN_flower_patch, 0.1},
    {&OSN_mushroom_patch, 0.05}, {&OSN_graniteBiome, 0.015},
};

// LANES neighbouring tiles of one row (as many as the noise path evaluates per call). A value is
// evaluated for all of them the first time a rule of any of them asks for it, on the SIMD lanes,
// and kept for the others: neighbouring tiles mostly share a biome and so read the same values,
// and the lanes evaluate a group for the cost of a few scalar evaluations. A value no rule of the
// group reads is never evaluated. The ore values, each read by one rule of a few tiles, are evaluated per tile by the
// scalar code (measured: on the lanes most of their points went unused). Nothing is allocated.
// The sums keep the server's bracketing (this library is built without contraction).
template <int LANES>
class tile_group {
public:
    tile_group(osn_detail::noise_group_fn noise, std::int32_t fldX, std::int32_t fldY, int posX, int posY)
        : noise_(noise), insideSpawn_(fldX >= -5 && fldX <= 5 && fldY >= -5 && fldY <= 5) {
        for (int i = 0; i < LANES; ++i) {
            const noise_point_t point = noisePoint(fldX, fldY, posX + i, posY, currentSeed);
            X_[i] = point.X;
            Y_[i] = point.Y;
            safe_[i] = zven::safeSpace(fldX, fldY, posX + i, posY);
        }
    }

    double safeSpace(int lane) const { return safe_[lane]; }

    // One tile's noise of `ctx` at its coordinates times `scale`, by the scalar code.
    double tileNoise(const osn_context* ctx, double scale, int lane) const {
        return osn_detail::noise2Inline(ctx, X_[lane] * scale, Y_[lane] * scale);
    }

    double value(sampled_e v, int lane) {
        const unsigned bit = 1u << v;
        if (!(have_ & bit)) {
            have_ |= bit;
            evaluate(v, values_[v]);
        }
        return values_[v][lane];
    }

private:
    // The context's noise at the four tiles' coordinates times `scaleX`, `scaleY`.
    void noiseAt(const osn_context* ctx, double scaleX, double scaleY, double* out) const {
        noise_(ctx, X_, Y_, scaleX, scaleY, out);
    }

    void evaluate(sampled_e v, double* out) const {
        if (v == OCEAN) {
            double o[6][LANES];
            const double scales[6] = {0.0005, 0.001, 0.003125, 0.00625, 0.0125, 0.025};
            for (int k = 0; k < 6; ++k) noiseAt(OSN_oceanBiome, scales[k], scales[k], o[k]);
            for (int i = 0; i < LANES; ++i) {
                double value = 0.5 * ((o[0][i] + o[1][i]) * 0.875 + 0.125 * (((o[2][i] + o[3][i]) + o[4][i]) + o[5][i]));
                if (insideSpawn_) {
                    // Lower the ocean value, making land, around the spawn.
                    const double elevation = value + (safe_[i] < 0 ? safe_[i] : 0.0);
                    if (elevation < 0.25) value = elevation;
                }
                out[i] = value;
            }
        } else if (v == CAVE) {
            double c[6][LANES];
            noiseAt(OSN_caveA, 0.0005, 0.0005, c[0]);
            noiseAt(OSN_caveB, 0.001, 0.001, c[1]);
            noiseAt(OSN_caveC, 0.005, 0.005, c[2]);
            noiseAt(OSN_caveD, 0.01, 0.01, c[3]);
            noiseAt(OSN_caveE, 0.015, 0.015, c[4]);
            noiseAt(OSN_caveF, 0.04, 0.04, c[5]);
            for (int i = 0; i < LANES; ++i)
                out[i] = 0.166 * (((((c[0][i] + c[1][i]) + c[2][i]) + c[3][i]) + c[4][i]) + c[5][i]);
        } else if (v == MOSS) {
            noiseAt(OSN_moss_patch, 0.05, 0.1, out);
        } else {
            const single_noise_t& n = singleNoise[v - CAVERN_JOINT];
            noiseAt(*n.context, n.scale, n.scale, out);
        }
    }

    osn_detail::noise_group_fn noise_;
    bool insideSpawn_;
    unsigned have_ = 0;
    double X_[LANES], Y_[LANES];
    double safe_[LANES];
    double values_[SAMPLED_VALUES][LANES];
};

// One tile of a group, as the rules see it (tile_rules.h).
template <int LANES>
class tile_sampler {
public:
    tile_sampler(tile_group<LANES>& group, int lane) : group_(group), lane_(lane) {}

    double safeSpace() const { return group_.safeSpace(lane_); }
#define ZVEN_SAMPLED(name, which) \
    double name() { return group_.value(which, lane_); }
    ZVEN_SAMPLED(ocean, OCEAN)
    ZVEN_SAMPLED(cave, CAVE)
    ZVEN_SAMPLED(moss, MOSS)
    ZVEN_SAMPLED(cavernJoint, CAVERN_JOINT)
    ZVEN_SAMPLED(warm, WARM)
    ZVEN_SAMPLED(alternative, ALTERNATIVE)
    ZVEN_SAMPLED(humid, HUMID)
    ZVEN_SAMPLED(patching, PATCHING)
    ZVEN_SAMPLED(crunch, CRUNCH)
    ZVEN_SAMPLED(largeRiver, LARGE_RIVER)
    ZVEN_SAMPLED(smallRiver, SMALL_RIVER)
    ZVEN_SAMPLED(flower, FLOWER)
    ZVEN_SAMPLED(mushroom, MUSHROOM)
    ZVEN_SAMPLED(granite, GRANITE)
#undef ZVEN_SAMPLED
    // Ore values: each is read by a single rule, at most once per tile.
    double cobalt() { return group_.tileNoise(OSN_cobalt, 0.05, lane_); }
    double gold() { return group_.tileNoise(OSN_gold, 0.05, lane_); }
    double aluminium() { return group_.tileNoise(OSN_aluminium, 0.025, lane_); }
    double silicon() { return group_.tileNoise(OSN_silicon, 0.05, lane_); }
    double nickel() { return group_.tileNoise(OSN_nickel, 0.05, lane_); }
    double tungsten() { return group_.tileNoise(OSN_tungsten, 0.05, lane_); }
    double bronze() { return group_.tileNoise(OSN_bronze, 0.05, lane_); }
    double iron() { return group_.tileNoise(OSN_iron, 0.05, lane_); }
    double quartz() { return group_.tileNoise(OSN_quartz, 0.06, lane_); }
    double amethyst() { return group_.tileNoise(OSN_amethyst, 0.06, lane_); }
    double peridot() { return group_.tileNoise(OSN_peridot, 0.1, lane_); }
    double sapphire() { return group_.tileNoise(OSN_sapphire, 0.1, lane_); }
    double tourmaline() { return group_.tileNoise(OSN_tourmaline, 0.1, lane_); }
    double diamond() { return group_.tileNoise(OSN_diamond, 0.1, lane_); }

private:
    tile_group<LANES>& group_;
    int lane_;
};

template <int LANES, tile_result (*Rules)(tile_sampler<LANES>&)>
void fillZone(field_t* f, osn_detail::noise_group_fn noise) {
    static_assert(FIELD_SIZE % LANES == 0, "a row is whole groups");
    for (int posY = 0; posY < FIELD_SIZE; ++posY) {
        for (int groupX = 0; groupX < FIELD_SIZE; groupX += LANES) {
            tile_group<LANES> group(noise, f->fldX, f->fldY, groupX, posY);
            for (int lane = 0; lane < LANES; ++lane) {
                tile_sampler<LANES> s(group, lane);
                const tile_result t = Rules(s);
                const int posX = groupX + lane;
                f->biome[posX][posY] = t.biome;
                f->block[posX][posY][0] = t.floor;
                f->block[posX][posY][1] = t.wall;
            }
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

namespace {

template <int LANES>
void fillTerrainWith(field_t* fieldIQ, osn_detail::noise_group_fn noise) {
    if (fieldIQ->zone == OVERWORLD) fillZone<LANES, overworldTile<tile_sampler<LANES>>>(fieldIQ, noise);
    else if (fieldIQ->zone == CAVERN) fillZone<LANES, cavernTile<tile_sampler<LANES>>>(fieldIQ, noise);
}

}  // namespace

void fillTerrain(field_t* fieldIQ) {
    const osn_detail::noise_group_t noise = osn_detail::noiseGroupInUse();
    if (noise.width == 8) fillTerrainWith<8>(fieldIQ, noise.evaluate);
    else fillTerrainWith<4>(fieldIQ, noise.evaluate);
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
