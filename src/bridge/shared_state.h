// Process-wide shared state: the run flag, the menu, connection and connect-request flags, the
// entity table and the small values that several threads touch. Declared here, below every other
// folder, because the network thread, the renderers and the screens all read them; this header
// starts no thread itself.
//
// Threads: main (window, drawing, world step), network (applies server packets), usage (cursor
// sampler). Flags and small values are atomics. The world state (entity table and records, own
// entity, status, criteria, field window, light map, events) is guarded by worldMutex: the
// network thread holds it while it applies one packet, the main thread while it steps or reads
// the world to draw. Heavy work (generating a field, computing light) happens outside the lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "bridge/zven_types.h"

namespace zven {

// Run flag: true from start until shutdown clears it once; every thread loops while it is set.
extern std::atomic<bool> zVenRun;
extern std::atomic<bool>* const pRun;

// Menu states: the screen the frame loop draws. A value outside 0..10 draws no screen.
enum menu_e : std::int32_t {
    START_MENU = 0,
    SERVER_MENU = 1,
    SETTINGS_MENU = 2,
    CONTROLS_MENU = 3,
    ABOUT_ZVEN = 4,
    CONNECTING_MENU = 5,
    INGAME_MENU = 6,
    ARTIFACT_MENU = 7,
    ARTIFACT_INFO = 8,
    STREAM_MENU = 9,
    HELP_MENU = 10,  // every control and the first steps, from the start screen and the settings
};

// The screen the frame loop draws; the network thread changes it through pMenu.
extern std::atomic<std::int32_t> currentMenu;
extern std::atomic<std::int32_t>* const pMenu;

// connection_ce: OFFLINE_NET, WAITING_NET, CONNECTED_NET. The main thread clears it to end a
// connection; the network thread moves it through the handshake.
extern std::atomic<std::int32_t> Connection;
extern std::atomic<std::int32_t>* const pConnection;

// A connect request from the server menu, consumed by the network thread.
extern std::atomic<bool> ConnectButton;
extern std::atomic<bool>* const pConnectButton;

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

// Monotonic clock in microseconds (steady, never set back); the time base of lastDatagramUs and
// of the failure line below.
std::int64_t steadyMicros() noexcept;

// When the network thread last received a datagram from the server (steadyMicros), 0 before the
// first. The game view tells the player when the server has been silent for too long: the
// protocol has no keep-alive, so silence is the only sign of a server that went away.
extern std::atomic<std::int64_t> lastDatagramUs;

// The last connection failure, in the words printed on standard output, for the start screen: one
// line, or the line and a hint on what to do, separated by newlines. Any thread may record it; a
// text longer than FAILURE_LINE_SZ - 1 bytes is cut.
inline constexpr std::size_t FAILURE_LINE_SZ = 256;
void recordFailureLine(const char* line) noexcept;
// Copies the last failure line into `out` (outSZ bytes, always terminated) when it was recorded
// at most maxAgeUs before `nowUs`; false (and `out` empty) otherwise.
bool recentFailureLine(char* out, std::size_t outSZ, std::int64_t nowUs, std::int64_t maxAgeUs) noexcept;
// Forgets the recorded line (tests, and a new connection attempt).
void clearFailureLine() noexcept;

// Live entities by slot, and which slots hold an entity near the player (1) or not (0).
// Guarded by worldMutex.
extern entity_t entity[MAX_ENTITY];
extern zint_t entityTable[MAX_ENTITY];

}  // namespace zven
