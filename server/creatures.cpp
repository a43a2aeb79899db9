// Creatures: the pure rules and the record on the wire. See creatures.h and GAME.md ("Creatures").
#include "creatures.h"

#include <algorithm>
#include <cmath>

#include "bridge/block_catalogue.h"
#include "client_gate.h"
#include "world.h"

namespace zven::server {

namespace {

// The server's own bound on sheep (the catalogue gives them no pool).
constinit entityPool_t SheepPool{0, SHEEP_LIMIT};

// Creatures that shoot: a calcium weaver what the weaver bow shoots, the Voenix what Feur shoots.
struct shooter_st {
    zint_t type;
    std::uint8_t role;
    zint_t artifact;
};
constexpr shooter_st SHOOTERS[] = {{CALCIUM_WEAVER, WARRIOR, WEAVER_BOW}, {VOENIX, WARRIOR, FEUR}};

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Pure rules
//-----------------------------------------------------------------------------

const entityPool_t* creaturePool(zint_t type) noexcept {
    if (type == SHEEP) return &SheepPool;
    if (type >= MAX_ENTITY_TYPE || type == PLAYER || type == NULL_ENTITY) return nullptr;
    if (entityType[type].pool == &ProjectilePool) return nullptr;  // projectiles are no creatures
    return entityType[type].pool;
}

bool livesIn(zint_t type, std::uint8_t zone, zint_t biome) noexcept {
    if (biome == DESERT_TEMPLE) return type == DESERT_SPIRIT || type == GOLDEN_KNIGHT;
    if (zone == OVERWORLD) {
        switch (type) {
            case SHALLAND_SNAIL:
            case SHEEP: return biome == SHALLAND || biome == BLUEBERRY_SHALLAND || biome == BORDER_SHALLAND;
            case KOBATINE_SNAIL: return biome == KOBATINE_HILLS;
            case ARCTIC_SNAIL: return biome == ICE_DESERT;
            case WISP_COLLECTIBLE: return biome == KAHRI_FOREST || biome == REDWOOD_FOREST;
            case DESERT_SPIRIT: return biome == DESERT;
            case VOENIX: return biome == VOLCANO;
            default: return false;
        }
    }
    if (zone == CAVERN) {
        switch (type) {
            case KOBATINE_BUG: return biome == SEDIMENTARY_CAVES || biome == GRANITE_CAVES;
            case SCORPION: return biome == DESERT_CAVES || biome == SEDIMENTARY_CAVES;
            case CALCIUM_WEAVER: return biome == GRANITE_CAVES;
            case VOENIX: return biome == VOLCANIC_CAVES;
            default: return false;
        }
    }
    return false;
}

const shootProj_st* shotOf(zint_t type) noexcept {
    for (const shooter_st& s : SHOOTERS)
        if (s.type == type && validArtifact(s.role, s.artifact)) {
            const shootProj_st& shot = artifact[s.role][s.artifact].primary.sub.shoot;
            return shot.represent < MAX_ENTITY_TYPE && entityType[shot.represent].pool == &ProjectilePool ? &shot
                                                                                                          : nullptr;
        }
    return nullptr;
}

bool isHostile(zint_t type) noexcept {
    if (type >= MAX_ENTITY_TYPE) return false;
    // The type's data is a union: projectiles and strays keep their own data in the bytes where a
    // hostile keeps its decay, so only the other types are read as hostile data.
    const entityPool_t* pool = entityType[type].pool;
    return pool != &ProjectilePool && pool != &StrayPool && entityType[type].sub.Hostile.decay > 0;
}

double attackReach(zint_t type) noexcept {
    if (!isHostile(type)) return 0.0;
    const double range = static_cast<double>(entityType[type].sub.Hostile.range);
    return std::isfinite(range) && range > 0 ? range / 10.0 : 0.0;
}

bool creatureMayEnter(zint_t type, zint_t floor, zint_t wall) noexcept {
    if (type < MAX_ENTITY_TYPE && entityType[type].noClip) return true;
    if (!isWalkableWall(wall)) return false;
    return floor != NO_FLOOR && block[0][floor].subType != FLUID;
}

std::int8_t tendencyOf(float dir) noexcept {
    // 0.38 lies between sin 22.5° and sin 67.5°: eight headings map onto eight tendencies.
    return static_cast<std::int8_t>(dir > 0.38f ? 1 : (dir < -0.38f ? -1 : 0));
}

std::uint16_t poolLimit(const entityPool_t* pool, unsigned factor) noexcept {
    if (pool == nullptr) return 0;
    return static_cast<std::uint16_t>(std::min<unsigned>(65535u, pool->limit * factor));
}

truncated_entity_pk entityOf(const creature_t& c) noexcept {
    truncated_entity_pk e = entityOf(static_cast<const body_t&>(c));
    e.tendX = tendencyOf(c.dirX);
    e.tendY = tendencyOf(c.dirY);
    e.health = c.health;
    e.zEnergy = c.type < MAX_ENTITY_TYPE ? entityType[c.type].zEnergy : 0;
    if (c.type == SHEEP) {
        e.sheep.woolTM = c.woolMillis;
        e.sheep.isWoolGrown = c.woolGrown;
    }
    return e;
}

}  // namespace zven::server
