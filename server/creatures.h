// Creatures: every entity of the world that is neither a player nor a projectile — snails, sheep,
// Kobatine bugs, scorpions, calcium weavers, desert spirits, golden knights, the Voenix and its lava
// strays, and the wisp collectibles. Here are their record (creature_t) and the pure rules (where
// a type lives, how far it reaches, how big a pool is), free functions so the tests take them as
// tables; the table that owns and runs them is creature_table.h. GAME.md ("Creatures") says the
// same in words.
//
// Bounds: every type counts against its catalogue pool (the sheep, which the catalogue leaves
// without one, against SHEEP_LIMIT), so the table never holds more than the pools' limits added
// up; each creature takes one slot of the shared entity slot table for its whole life.
#pragma once

#include <cstdint>

#include "body.h"
#include "bridge/artifact_catalogue.h"
#include "bridge/entity_catalogue.h"
#include "bridge/zven_types.h"

namespace zven::server {

// Sheep have no pool in the catalogue; the server bounds them itself.
inline constexpr std::uint16_t SHEEP_LIMIT = 32;
// A creature whose field no player's window holds for this long is taken out of the world.
inline constexpr int UNSEEN_SECONDS = 60;
// A hostile notices the nearest player within this many tiles and goes for him.
inline constexpr double CHASE_RADIUS = 16.0;
// Seconds between two attacks of one hostile.
inline constexpr float ATTACK_INTERVAL_SECONDS = 1.5f;
// A creature that shoots (calcium weaver, Voenix) shoots this often at the nearest player within
// CHASE_RADIUS, closing in to this distance (tiles) first.
inline constexpr float SHOOT_INTERVAL_SECONDS = 2.0f;
inline constexpr double SHOOT_DISTANCE = 6.0;
// Seconds a sheep's wool takes to grow back after shearing.
inline constexpr float WOOL_REGROW_SECONDS = 120.0f;
// A lava stray keeps within this many tiles of its boss; further away it walks back.
inline constexpr double STRAY_LEASH = 3.0;
// A moving creature is re-sent at least this often (ticks), so clients that lost an update catch
// up. Between updates the clients move it themselves by its direction and speed, exactly, so the
// refresh only mends losses: every 5 s, as each refresh goes to every viewer.
inline constexpr int CREATURE_REFRESH_TICKS = 250;
// Random tiles looked at around each player per spawn round (once a second).
inline constexpr int SPAWN_SAMPLES = 6;
// Spawn tiles lie this many tiles (Chebyshev) from the player: out of sight on arrival, inside his window.
inline constexpr int SPAWN_MIN_DISTANCE = 12;
inline constexpr int SPAWN_MAX_DISTANCE = 40;
// Side of a cell of the creature grid, in tiles.
inline constexpr int CREATURE_CELL = 16;

struct creature_t : body_t {
    std::uint32_t serial = 0;    // unique per server run, so a reused slot is never mistaken
    float headX = 0, headY = 0;  // where it means to go (unit or zero)
    std::uint16_t health = 0;
    std::uint64_t decayCarried = 0;  // decay short of a whole health point (rules.h)
    int despawnTicks = -1;           // ticks left to live; -1 never
    int unseenTicks = 0;             // ticks in a row no player's window held its field
    int wanderTicks = 0;             // ticks until it picks a new heading
    int attackTicks = 0;             // ticks until a hostile may strike again
    // Sheep: wool grown, and the milliseconds until it has grown back.
    bool woolGrown = false;
    std::uint64_t woolMillis = 0;
    // Strays: the boss they follow (slot and serial), -1 for none.
    eint_t bossSlot = -1;
    std::uint32_t bossSerial = 0;
    // Bookkeeping.
    bool alive = true;     // false once dead or despawned; gone at the end of the tick
    bool changed = false;  // send its entity at the end of the tick
    int ticksSinceUpdate = 0;
    std::int64_t cellX = 0, cellY = 0;  // the grid cell it is filed under
};

// The pool type `type` counts against (the server's own sheep pool for the sheep); null for a type
// the creature table never holds (the null type, the player, projectiles).
const entityPool_t* creaturePool(zint_t type) noexcept;

// Whether type `type` lives on a tile of `biome` in `zone`:
//   overworld: Shalland snails and sheep in Shalland and blueberry Shalland, Kobatine snails in
//              the Kobatine hills, arctic snails in the ice desert, wisps in the Kahri and redwood
//              forests, desert spirits in the desert, the Voenix on the volcano;
//   cavern:    Kobatine bugs in sedimentary and granite caves, scorpions in desert and sedimentary
//              caves, calcium weavers in granite caves, the Voenix in volcanic caves;
//   both:      desert spirits and golden knights in the desert temple's rooms.
// Lava strays and the other collectibles never spawn on their own.
bool livesIn(zint_t type, std::uint8_t zone, zint_t biome) noexcept;

// Reach of a hostile's attack in tiles: the catalogue's `range` counts tenths of a tile.
double attackReach(zint_t type) noexcept;

// The type attacks players (it has hostile data with a decay).
bool isHostile(zint_t type) noexcept;

// What a creature of `type` shoots at players (the shoot data of the artifact whose shot it shares:
// the weaver bow's for the calcium weaver, Feur's for the Voenix), or null for a type that does not.
const shootProj_st* shotOf(zint_t type) noexcept;

// The tile takes a walking creature of type `type`: a wall a player walks through and a floor that
// is neither missing nor fluid; a noClip type goes anywhere.
bool creatureMayEnter(zint_t type, zint_t floor, zint_t wall) noexcept;

// The value of a direction component sent as the entity's tendency: -1, 0 or 1.
std::int8_t tendencyOf(float dir) noexcept;

// The limit a pool holds: its catalogue limit times `factor` (1 in play; a load measurement
// raises it to put more creatures and shots into the world than play ever has); 0 for no pool.
std::uint16_t poolLimit(const entityPool_t* pool, unsigned factor) noexcept;

// The creature's entity record (messages 4): its body, health, the tendency of its direction,
// its type's zEnergy and, for a sheep, its wool.
truncated_entity_pk entityOf(const creature_t& c) noexcept;

}  // namespace zven::server
