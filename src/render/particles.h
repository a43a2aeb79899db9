// Particles: short-lived effects (fire on burning entities, shards of shattered ones, the hop of a
// decaying block, the burst of an ignition) in one fixed buffer of 1000 slots, animated entirely
// by the particle shader from the time since their spawn.
//
// The CPU writes a particle once, when it is spawned: kind, spawn time, a parameter 0..1, its
// position relative to the pivot (pivotX, pivotY: the player's movement since the last reset, so
// particles stay put on the ground while the player walks) and the light at its spawn tile. A slot
// is occupied for two seconds of zTime after its spawn; then it is free again.
//
// Locking: spawning reads the own entity and the light map under worldMutex: spawnParticle takes
// the lock itself (the world step calls it after releasing the lock), spawnParticleLocked is for
// callers that already hold it (the effect-particle rule). A spawn only writes the CPU copy and
// marks the slot; the particle pass uploads the marked slots (128 bytes each) outside the lock, so
// no GL call happens under it and the caller needs no buffer bound.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "bridge/zven_types.h"

namespace zven {

// A slot is occupied while zTime - its spawn time is at most this many seconds.
inline constexpr float PARTICLE_LIFE = 2.0f;
// Effect particles are spawned once this many seconds have gathered.
inline constexpr float EFFECT_PARTICLE_INTERVAL = 0.125f;

// Time gathered towards the next batch of effect particles.
extern float effectPartTM;

// Clears every slot (kind 0, spawn time -3 so every slot is free from zTime 0 on) and the pivot,
// and uploads the whole buffer. Run when the user starts a connection.
void resetParticles();

// Spawns one particle of kind `identity` (1..4) with `parameter` at (posX, posY) tiles relative to
// the player into the first free slot, lit by the light at its spawn tile; returns the slot, or -1
// when every slot is occupied (the particle is dropped). Takes worldMutex; call it without it.
int spawnParticle(zint_t identity, float parameter, float posX, float posY);

// The same for a caller that holds worldMutex.
int spawnParticleLocked(zint_t identity, float parameter, float posX, float posY);

// The effect-particle rule for one batch: for every effect that shows particles, every live entity
// whose type can be damaged and on which that effect is active gets one particle of the effect's
// kind at its position, all with parameter `r`. Caller holds worldMutex.
void spawnEffectParticles(float r);

// Uploads the slots spawned since the last upload. Binds particleVA and particleVB.
void uploadSpawnedParticles();

// The particle pass of the in-game frame, after the field pass and before the entities: Particle
// program, pivot and time, the effect-particle rule (under worldMutex, taken here), the uploads,
// one draw of all 1000 slots, then the Main program and the unit quad bound again. Call it without
// holding worldMutex.
void renderParticlePass();

// A uniform random parameter 0..1 (a random 32-bit number / 4294967295).
float randomParameter();

}  // namespace zven
