// The spine of the client: start-up, the frame loop with its menu state machine, and shutdown.
//
// Owns the window globals and the flags through which the main thread and the two worker threads
// (network, usage) coordinate. Every cross-thread flag is an atomic; the world state they share is
// guarded by worldMutex (bridge/shared_state.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

struct GLFWwindow;

namespace zven {

// Menu states: the screen the frame loop draws. A value outside 0..9 draws no screen.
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
};

inline constexpr int INITIAL_WINDOW_SIDE = 715;

// Window globals (main thread).
extern GLFWwindow* window;
extern std::int32_t windowWidth;
extern std::int32_t windowHeight;
extern std::int32_t windowSquare;  // side of the centred square viewport, min(width, height)

// The screen the frame loop draws; the network thread changes it through pMenu.
extern std::atomic<std::int32_t> currentMenu;
extern std::atomic<std::int32_t>* const pMenu;

// connection_ce: OFFLINE_NET, WAITING_NET, CONNECTED_NET.
extern std::atomic<std::int32_t> Connection;
extern std::atomic<std::int32_t>* const pConnection;

// A connect request from the server menu, consumed by the network thread.
extern std::atomic<bool> ConnectButton;
extern std::atomic<bool>* const pConnectButton;

// Code of the last key pressed until consumed (main thread: the callbacks run in the event poll).
extern std::int32_t Keyboard;
extern std::int32_t* const pKeyboard;

// Draw calls since the debug overlay last reset the counter.
extern std::int32_t drawCalls;

extern std::thread network_id;
extern std::thread usage_id;

// Runs the whole client: start-up, frame loop until the window is closed or SIGINT/SIGTERM
// arrives, shutdown. Returns the process exit status.
int runClient();

}  // namespace zven
