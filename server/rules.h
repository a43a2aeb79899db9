// The game rules that need no sockets: what a usage does, how long it takes, whether a block may
// be mined or placed, what an artifact choice still lacks, the boost and the port distance. Pure
// functions over the catalogue (src/bridge) and plain values, so the tests can take them as tables;
// the usage rules (usage_rules.h) apply them to sessions and the world. GAME.md says the same in
// words.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bridge/artifact_catalogue.h"
#include "bridge/zven_types.h"

namespace zven::server {

// Seconds a role change locks the artifacts of every other role (the player's roleTM).
inline constexpr float ROLE_COOLDOWN_SECONDS = 60.0f;
// Seconds a return to the port takes; the player must stay within the port's radius meanwhile.
inline constexpr float PORT_RETURN_SECONDS = 8.0f;
// portTM when a return starts: above 0 means running; each tick adds its 20 ms.
inline constexpr float PORT_START_SECONDS = 0.001f;
// A port tile that a wall now covers lands the player on the nearest walkable tile within this.
inline constexpr int PORT_LANDING_RADIUS = 16;
// The boost charge's ceiling in seconds.
inline constexpr float BOOST_MAX_SECONDS = 4.0f;

enum usage_kind_e : int {
    USE_NOTHING = 0,  // no effect on the world (yet): the usage is accepted and does nothing
    USE_MINE = 1,     // takes the top block of the aimed tile
    USE_PLACE = 2,    // puts the usage's block into its layer
    USE_INTERACT = 3, // the block interaction key: lights a lamp, sets the port, eats a dish
    USE_SLICE = 4,    // a sword: cuts the creatures in reach of the aimed direction (combat.h)
    USE_SHOOT = 5,    // a star or a bow: launches its projectile towards the aim (combat.h)
    USE_OPEN = 6,     // the iron key: opens the lootbox its usage names
    USE_ROTATE = 7,   // the screwer's secondary usage: turns the aimed wire a quarter
};

// Damage is counted in decay, as the catalogue gives it (a sword's slice, a creature's attack, a
// trap); health in whole points of DECAY_PER_HEALTH decay each. Decay short of a whole point is
// carried by the victim until more arrives, so small decays (venom, burning) add up.
inline constexpr std::uint64_t DECAY_PER_HEALTH = 10;

// What is left of `decay` of kind `damageKind` (damage_e) after `defense`: an IMMUNE entry blocks
// the kind, any other entry is subtracted (not below 0). A kind outside the table passes whole.
std::uint64_t absorbDecay(std::uint64_t decay, const defense_st& defense, int damageKind) noexcept;

// Health points lost when `decay` more arrives on top of `carried` (the victim's decay short of a
// point so far, updated to what remains short). Saturates rather than wrapping.
std::uint32_t healthLost(std::uint64_t decay, std::uint64_t& carried) noexcept;

// A player's full health: the player type's maxHealth (0 for a catalogue without one).
int maxPlayerHealth() noexcept;

// Reach of the block interaction key, tiles from the player's centre to the tile's centre.
inline constexpr float INTERACT_REACH = 4.0f;

// What usage `usageSL` (PRIMARY_USAGE or SECONDARY_USAGE) of artifact[roleSL][artifactSL] does.
// Mining tools are the artifacts described as miners (the miner, lava miner, fertilizer and
// screwer texts) on their primary usage; placing is the primary usage of the artifacts whose text
// says they are placed (walls, floors, crops, dishes, portstones, rice, the wisp spell and the
// Junglegem tree) and whose place data names a block of layer 0 or 1. The iron key shares the
// placeable-wall text but opens lootboxes (USE_OPEN), so it never places. Slicing is the primary usage of the
// swords (the sword and shortsword texts; the tools carry slice data too, but they mine), shooting
// the primary usage of the stars and bows whose shoot data names a projectile type.
// The secondary usage of the screwer (the text that says it rotates wires) turns wires.
// The block interaction key (BLOCK_USAGE) interacts whatever the artifact.
usage_kind_e usageKind(std::int32_t roleSL, std::int32_t artifactSL, std::int32_t usageSL) noexcept;

// What mining the wall `wall` leaves in its place: a ripe crop leaves its `decomposite` (the
// seedling again, or NO_WALL for the onion), every other wall NO_WALL.
zint_t wallAfterMining(zint_t wall) noexcept;

// The lit form of an unlit lamp, or 0 for any other wall.
zint_t litLamp(zint_t wall) noexcept;
// Health a player gains from eating the dish `wall` (a FOOD block): 2 while his zEnergy is below
// the dish's value (`sub.zEnergy`), else 1; 0 for a wall that is no dish.
int healOf(zint_t wall, std::uint64_t zEnergy) noexcept;

// The wall is a portstone (its radius is the port's).
bool isPortstone(zint_t wall) noexcept;

// The usage record, or null for a role, artifact or usage outside the tables.
const usage_st* usageOf(std::int32_t roleSL, std::int32_t artifactSL, std::int32_t usageSL) noexcept;

// The layer mining takes at a tile with these blocks: 1 for a wall other than NO_WALL, else 0 for
// a floor other than NO_FLOOR; -1 when nothing there may be mined. Zone portals and lootboxes (as
// walls) and fluids (as floors) are never mined; a wall that may not be mined shields its floor.
int mineLayer(zint_t floor, zint_t wall) noexcept;

// Seconds mining the block `target` of `layer` takes with artifact[roleSL][artifactSL]: the
// primary useTM times `scale`, halved for a lava tool on a FLAMMABLE block.
float mineSeconds(std::int32_t roleSL, std::int32_t artifactSL, int layer, zint_t target, double scale) noexcept;

// Whether block `represent` may go into `layer` at a tile with these blocks: the layer is free
// (NO_WALL, or NO_FLOOR for floors) and, when the block has a placeable group, the floor is in it.
bool mayPlace(zint_t represent, int layer, zint_t floor, zint_t wall) noexcept;

// The player as the unlock rule reads him.
struct unlock_state {
    std::uint8_t role;
    float roleTM;
    std::uint64_t zEnergyMax;
    const std::uint32_t* criteria;  // MAX_CRITERION counters
};

// Whether the player may take artifact[roleSL][artifactSL] (isArtifactUnlocked). When locked,
// `why` (whySZ bytes, always terminated) says the first thing missing, in the order the rule checks:
// "Locked: 120/140 zEnergy", "Locked: role change in 0:42", "Locked: 3/20 Aluminium Mined".
bool checkArtifact(std::int32_t roleSL, std::int32_t artifactSL, const unlock_state& player, char* why,
                   std::size_t whySZ) noexcept;

// One step of the boost charge, the client's own world step: a player who stands (speed 0 or no
// tendency) and has less than 4 s fills by dt up to 4; otherwise a charge above 0 drains by
// dt × penalty, not below 0.
float stepBoost(float boostTM, float speed, int tendX, int tendY, float penalty, float dt) noexcept;

// Whole tiles from a position to the centre of the port tile, as the client's HUD measures it.
std::uint32_t portDistance(std::int32_t fldX, std::int32_t fldY, float posX, float posY, const priv_player_t& priv) noexcept;

// The radius around the port within which a return may start: the portstone's radius (NO_WALL's
// for a port not set by a portstone).
std::uint32_t portRadius(const priv_player_t& priv) noexcept;

}  // namespace zven::server
