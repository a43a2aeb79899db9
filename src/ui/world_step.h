// The per-frame world step: between server updates the client moves the world on by itself.
//
// Every frame while connected, in every menu state, after the screen and the debug overlay: every
// known entity moves along its direction (dead reckoning) and runs its timers, entities that left
// the 3 x 3 field window are dropped from view, the particle and listener pivot moves with the
// player, the player's role, port and boost timers run, and the events the server announced are
// played out (particles only in the game view, sounds in every state) and their slots freed.
// What the server sends later overwrites what this step predicted.
//
// Guarding: the step writes world state only under worldMutex, which it takes itself. Particles are
// spawned under it (the spawner reads the light at the spawn tile; it only marks CPU slots, which
// the next particle pass uploads); sounds are played after it is released.
// Main thread only (it drives the particle buffer and the listener).
//
// Depends on: bridge (records, catalogues, shared state), world/world_state.h.
#pragma once

#include <cstdint>

#include "bridge/element.h"
#include "bridge/zven_types.h"

namespace zven {

// Where the step's output goes. The client wires these to the particle spawner, the sound engine
// and the operating system's random source; tests record the calls. A null member is skipped.
struct world_step_io {
    // Called with worldMutex held.
    void (*spawnParticle)(zint_t identity, float parameter, float posX, float posY);
    void (*playSound)(const element_t* file, float relX, float relY);
    void (*stopSounds)();
    // Moves the sound listener to the pivot.
    void (*moveListener)();
    // Four random bytes as an unsigned 32-bit number.
    std::uint32_t (*random32)();
};

// The client's wiring: the particle spawner of the renderer, the sound engine, getrandom.
const world_step_io& clientStepIo() noexcept;

// Whether entityIQ lies in the 3 x 3 field window around entityAS: same zone, field at most one
// away on each axis, and a position within one field beyond its own (-128 <= pos < 256).
bool isEntityLocal(const entity_t& entityIQ, const entity_t& entityAS) noexcept;

// Dead reckoning and timers of one entity for a frame of dt seconds (steps 1.1 to 1.4): position
// along dir x speed, a player's usage time, the effect timers that run, the damage timer.
void stepEntity(entity_t& e, float dt) noexcept;

// The private timers (role cooldown down, port return up) and the boost rule for a frame: a
// player standing (speed 0 or no tendency) charges to at most 4; otherwise a charge drains by
// dt x boostPenalty down to 0. At exactly 4 the standing player takes the drain branch for that
// one frame. `boostPenalty` is that of the wielded artifact.
void stepPrivateTimers(priv_player_t& priv, const entity_t& self, float boostPenalty, float dt) noexcept;

// The boost penalty of the artifact the entity wields; 0 for a role or artifact outside the table.
float wieldedBoostPenalty(const entity_t& self) noexcept;

// One whole step for a frame of dt seconds with the menu `menu` current. Takes worldMutex.
void worldStep(float dt, std::int32_t menu, const world_step_io& io);

// Plays the sound requests the network thread queued, oldest first (a null sample stops every
// sound). Takes worldMutex to take the queue, plays after releasing it. Every frame.
void playQueuedSounds(const world_step_io& io);

}  // namespace zven
