// Process-wide shared state: the run flag, the entity table and the small values that several
// threads touch.
//
// Threads: main (window, drawing, world step), network (applies server packets), usage (cursor
// sampler). Flags and small values are atomics. The world state (entity table and records, own
// entity, status, criteria, field window, light map, events) is guarded by worldMutex: the
// network thread holds it while it applies one packet, the main thread while it steps or reads
// the world to draw. Heavy work (generating a field, computing light) happens outside the lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "bridge/zven_types.h"

namespace zven {

// Run flag: true from start until shutdown clears it once; every thread loops while it is set.
extern std::atomic<bool> zVenRun;
extern std::atomic<bool>* const pRun;

// Duration of the last frame in seconds, 0 <= zFactor < 1. Main thread only.
extern float zFactor;

// The player's position in tiles in a continuous frame that does not jump at field borders:
// zeroed when particles are reset, advanced by the world step. Origin of the particles and
// position of the sound listener. Main thread only.
extern float pivotX;
extern float pivotY;

// Hour of the game day as last received from the server.
extern std::atomic<std::uint8_t> currentHour;

// The server's last tick duration in microseconds (value packets).
extern std::atomic<std::int32_t> muspT;

// The empty identity.
extern const std::uint8_t uuidNull[16];

// Guards the world state listed above.
extern std::mutex worldMutex;

// Live entities by slot, and which slots hold an entity near the player (1) or not (0).
// Guarded by worldMutex.
extern entity_t entity[MAX_ENTITY];
extern zint_t entityTable[MAX_ENTITY];

}  // namespace zven
