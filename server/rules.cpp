// The game rules without sockets; see rules.h.
#include "rules.h"

#include <cmath>
#include <cstdio>

#include "bridge/block_catalogue.h"
#include "bridge/criteria_roles_effects.h"
#include "bridge/entity_catalogue.h"
#include "bridge/text_table.h"

namespace zven::server {

namespace {

// Both bounds on the artifact are needed: the role's own maxArtifact and the table's
// MAX_ROLE_ARTIFACT. roleSL is range-checked before role[roleSL] is read, so an out-of-range role
// never indexes the table.
bool validChoice(std::int32_t roleSL, std::int32_t artifactSL) noexcept {
    return roleSL >= 0 && roleSL < MAX_ROLE && artifactSL >= 0 && artifactSL < role[roleSL].maxArtifact &&
           artifactSL < MAX_ROLE_ARTIFACT;
}

// These tests compare the address of the artifact's text record, not its wording, so two artifacts
// count as miners only if they point at one of these same records.
bool isMinerText(const translate_t* desc) noexcept {
    return desc == &T_Miner || desc == &T_LavaMiner || desc == &T_Fertilizer || desc == &T_Screwer;
}

bool isPlacingText(const translate_t* desc) noexcept {
    return desc == &T_PlaceableWall || desc == &T_PlaceableFloor || desc == &T_PlaceableCrop || desc == &T_Edible ||
           desc == &T_Portstone || desc == &T_RiceDesc || desc == &T_WispSpellDesc || desc == &T_JungleGemTreeDesc;
}

bool isSwordText(const translate_t* desc) noexcept { return desc == &T_Sword || desc == &T_Shortsword; }

bool isShooterText(const translate_t* desc) noexcept { return desc == &T_Star || desc == &T_Bow; }

}  // namespace

// Returns a pointer into the catalogue entry itself. Any usage other than primary or secondary,
// BLOCK_USAGE included, gives null.
const usage_st* usageOf(std::int32_t roleSL, std::int32_t artifactSL, std::int32_t usageSL) noexcept {
    if (!validChoice(roleSL, artifactSL)) return nullptr;
    const artifact_st& a = artifact[roleSL][artifactSL];
    if (usageSL == PRIMARY_USAGE) return &a.primary;
    if (usageSL == SECONDARY_USAGE) return &a.secondary;
    return nullptr;
}

// The order of the tests matters. The interaction key wins even for an invalid role or artifact,
// and the screwer's secondary usage is decided before the rule that only primary usages do
// anything else.
usage_kind_e usageKind(std::int32_t roleSL, std::int32_t artifactSL, std::int32_t usageSL) noexcept {
    if (usageSL == BLOCK_USAGE) return USE_INTERACT;
    if (usageSL == SECONDARY_USAGE && validChoice(roleSL, artifactSL) && artifact[roleSL][artifactSL].desc == &T_Screwer)
        return USE_ROTATE;
    if (!validChoice(roleSL, artifactSL) || usageSL != PRIMARY_USAGE) return USE_NOTHING;
    const artifact_st& a = artifact[roleSL][artifactSL];
    if (isMinerText(a.desc)) return USE_MINE;
    if (isSwordText(a.desc)) return USE_SLICE;
    if (isShooterText(a.desc)) {
        // The bound is checked before entityType is read; a star or bow whose shot names a type
        // outside the projectile pool does nothing.
        const zint_t projectile = a.primary.sub.shoot.represent;
        const bool flies = projectile < MAX_ENTITY_TYPE && entityType[projectile].pool == &ProjectilePool;
        return flies ? USE_SHOOT : USE_NOTHING;
    }
    // This must precede the placing test, because the iron key's text would otherwise make it
    // place.
    if (roleSL == EXPLORER && artifactSL == IRON_KEY) return USE_OPEN;  // opens, never places
    if (isPlacingText(a.desc) && a.primary.sub.place.represent != 0 && a.primary.sub.place.layer <= 1)
        return USE_PLACE;
    return USE_NOTHING;
}

zint_t wallAfterMining(zint_t wall) noexcept {
    // Only a CROP leaves something behind, its decomposite; every other wall, and a crop that has
    // none, leaves NO_WALL.
    return block[1][wall].subType == CROP ? block[1][wall].sub.decomposite : static_cast<zint_t>(NO_WALL);
}

zint_t litLamp(zint_t wall) noexcept {
    // Named, not read from the sub data alone: that union holds a portstone's radius in the same
    // place, so only these walls carry a lit form there.
    switch (wall) {
        case LIMESTONE_LAMP:
        case SANDSTONE_LAMP:
        case KOBATINE_LAMP:
        case BASALT_LAMP:
        case GRANITE_LAMP:
        case SNOW_LAMP: return block[1][wall].sub.litSelf;
        default: return 0;
    }
}

// For example, decay 25 against a shield of 10 leaves 15, and against a shield of 30 leaves 0.
std::uint64_t absorbDecay(std::uint64_t decay, const defense_st& defense, int damageKind) noexcept {
    if (damageKind < 0 || damageKind >= MAX_DAMAGE) return decay;
    const std::uint64_t shield = defense[damageKind];
    if (shield == IMMUNE) return 0;
    return decay > shield ? decay - shield : 0;
}

// For example, with carried 7 and decay 25: the total is 32, so 3 points are lost and carried
// becomes 2. If carried plus decay would pass UINT64_MAX, the total is pinned there.
std::uint32_t healthLost(std::uint64_t decay, std::uint64_t& carried) noexcept {
    const std::uint64_t total = decay > UINT64_MAX - carried ? UINT64_MAX : carried + decay;
    carried = total % DECAY_PER_HEALTH;
    const std::uint64_t points = total / DECAY_PER_HEALTH;
    return points > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(points);
}

int maxPlayerHealth() noexcept { return entityType[PLAYER].maxHealth > 0 ? entityType[PLAYER].maxHealth : 0; }

int healOf(zint_t wall, std::uint64_t zEnergy) noexcept {
    if (block[1][wall].subType != FOOD) return 0;
    // For example, a dish with sub.zEnergy 50 heals 2 for a player at 30 zEnergy and 1 at 50 or
    // more.
    return zEnergy < block[1][wall].sub.zEnergy ? 2 : 1;
}

// This relies on the portstone ids running contiguously from quartz to diamond.
bool isPortstone(zint_t wall) noexcept { return wall >= QUARTZ_PORTSTONE && wall <= DIAMOND_PORTSTONE; }

int mineLayer(zint_t floor, zint_t wall) noexcept {
    // A wall that may not be mined returns -1 here instead of falling through to the floor, which
    // is how it shields the floor.
    if (wall != NO_WALL) {
        const zint_t type = block[1][wall].subType;
        return type == ZONE_PORTAL || type == LOOTBOX ? -1 : 1;
    }
    if (floor == NO_FLOOR || block[0][floor].subType == FLUID) return -1;
    return 0;
}

// The layer is validated before block[layer] is read. For example, useTM 2 with scale 1.5 gives 3
// s, or 1.5 s for a lava miner on a FLAMMABLE block.
float mineSeconds(std::int32_t roleSL, std::int32_t artifactSL, int layer, zint_t target, double scale) noexcept {
    const usage_st* u = usageOf(roleSL, artifactSL, PRIMARY_USAGE);
    if (u == nullptr || layer < 0 || layer > 1) return 0.0f;
    double seconds = static_cast<double>(u->useTM) * scale;
    if (artifact[roleSL][artifactSL].desc == &T_LavaMiner && block[layer][target].subType == FLAMMABLE) seconds /= 2;
    return static_cast<float>(seconds);
}

bool mayPlace(zint_t represent, int layer, zint_t floor, zint_t wall) noexcept {
    if (layer == 1 && wall != NO_WALL) return false;
    if (layer == 0 && floor != NO_FLOOR) return false;
    if (layer != 0 && layer != 1) return false;
    // This is reached only with layer 0 or 1, so block[layer] stays in range. A null placeable
    // group puts no condition on the floor.
    const group_st* group = block[layer][represent].placeable;
    return group == nullptr || inGroup(floor, group);
}

bool checkArtifact(std::int32_t roleSL, std::int32_t artifactSL, const unlock_state& player, char* why,
                   std::size_t whySZ) noexcept {
    // Clearing the buffer first means an unlocked artifact leaves an empty reason.
    if (whySZ > 0) why[0] = 0;
    if (!validChoice(roleSL, artifactSL)) {  // an empty catalogue entry would pass the rule
        if (whySZ > 0) std::snprintf(why, whySZ, "Locked: no such artifact");
        return false;
    }
    // The rule gets a player_t with only role, roleTM, zEnergyMax and criteria filled in; every
    // other field stays zeroed.
    player_t p{};
    p.role = player.role;
    p.priv.roleTM = player.roleTM;
    p.priv.zEnergyMax = player.zEnergyMax;
    p.criterion = const_cast<std::uint32_t*>(player.criteria);  // read only by the rule
    if (isArtifactUnlocked(roleSL, artifactSL, &p)) return true;
    if (whySZ == 0) return false;
    const artifact_st& a = artifact[roleSL][artifactSL];
    if (player.zEnergyMax < a.zEnergy) {
        std::snprintf(why, whySZ, "Locked: %llu/%llu zEnergy", static_cast<unsigned long long>(player.zEnergyMax),
                      static_cast<unsigned long long>(a.zEnergy));
        return false;
    }
    if (roleSL != player.role && player.roleTM > 0) {
        // The remaining cooldown is rounded up, so 41.2 s reads "0:42".
        const int t = static_cast<int>(std::ceil(player.roleTM));
        std::snprintf(why, whySZ, "Locked: role change in %d:%02d", t / 60, t % 60);
        return false;
    }
    for (const criterion_pk& need : a.criterion) {
        // Criterion entries whose template is out of range are skipped rather than read.
        if (need.Template < 0 || need.Template >= MAX_CRITERION) continue;
        const std::uint32_t have = player.criteria != nullptr ? player.criteria[need.Template] : 0;
        if (have < need.value) {
            const translate_t* text = criterion[need.Template].desc;
            std::snprintf(why, whySZ, "Locked: %u/%u %s", have, need.value, text != nullptr ? text->text : "?");
            return false;
        }
    }
    // This is reached when the rule refuses for a reason none of the checks above names.
    std::snprintf(why, whySZ, "Locked");
    return false;
}

float stepBoost(float boostTM, float speed, int tendX, int tendY, float penalty, float dt) noexcept {
    // For example, a standing player at 3.99 s with dt 0.02 is capped at 4. A moving one at 1.0 s
    // with penalty 2 drops to 0.96.
    if ((speed == 0 || (tendX == 0 && tendY == 0)) && boostTM < BOOST_MAX_SECONDS)
        return std::min(boostTM + dt, BOOST_MAX_SECONDS);
    if (boostTM > 0) return std::max(boostTM - dt * penalty, 0.0f);
    return boostTM;
}

std::uint32_t portDistance(std::int32_t fldX, std::int32_t fldY, float posX, float posY,
                           const priv_player_t& priv) noexcept {
    // Field differences in 64 bits: fields far apart must not wrap.
    const float dx = static_cast<float>(128.0 * (static_cast<std::int64_t>(fldX) - priv.portFldX) +
                                        (static_cast<double>(posX) - priv.portPosX - 0.5));
    const float dy = static_cast<float>(128.0 * (static_cast<std::int64_t>(fldY) - priv.portFldY) +
                                        (static_cast<double>(posY) - priv.portPosY - 0.5));
    const double d = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    return d >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(d);
}

// This reads the Portstone radius from whatever wall portStone names, without checking that it is
// a portstone.
std::uint32_t portRadius(const priv_player_t& priv) noexcept { return block[1][priv.portStone].sub.Portstone.radius; }

}  // namespace zven::server
