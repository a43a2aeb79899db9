// The spine of the client: start-up, the frame loop with its menu state machine, and shutdown.
//
// Owns the window globals and the worker threads. The flags through which the main thread and the
// two worker threads (network, usage) coordinate, and the world lock, are in bridge/shared_state.h.
#pragma once

#include <atomic>
#include <cstdint>

#include "bridge/shared_state.h"

struct GLFWwindow;

namespace zven {

inline constexpr int INITIAL_WINDOW_SIDE = 715;

// Window globals (main thread).
extern GLFWwindow* window;
extern std::int32_t windowWidth;
extern std::int32_t windowHeight;
extern std::int32_t windowSquare;  // side of the centred square viewport, min(width, height)

// Code of the last key pressed until consumed (main thread: the callbacks run in the event poll).
extern std::int32_t Keyboard;
extern std::int32_t* const pKeyboard;

// Raised by SIGINT or SIGTERM; the frame loop ends at the end of the frame in which it is seen.
extern std::atomic<bool> stopRequested;

// Installs the SIGINT and SIGTERM handlers that raise stopRequested, with SA_RESTART so that
// blocking calls in every thread go on rather than fail with EINTR.
void installStopSignals();

// Runs the whole client: start-up, frame loop until the window is closed or SIGINT/SIGTERM
// arrives, shutdown. Returns the process exit status.
int runClient();

}  // namespace zven
