// Start-up, frame loop and shutdown of the client.
//
// Index
//   [SECTION] Globals
//   [SECTION] Signals
//   [SECTION] Start-up
//   [SECTION] Frame loop
//   [SECTION] Shutdown
#include "ui/app.h"

#include <glad/gl.h>
// glad must come first: it provides the GL declarations GLFW would otherwise include.
#include <GLFW/glfw3.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "audio/sound_engine.h"
#include "bridge/catalogue.h"
#include "bridge/frame_clock.h"
#include "bridge/shared_state.h"
#include "bridge/zven_types.h"
#include "net/network_thread.h"
#include "net/session_state.h"
#include "render/entity_renderer.h"
#include "render/gpu_resources.h"
#include "ui/artifact_menu.h"
#include "ui/debug_overlay.h"
#include "ui/frame_pacing.h"
#include "ui/game_frame.h"
#include "ui/input.h"
#include "ui/menu_screens.h"
#include "ui/settings.h"
#include "ui/stream_input.h"
#include "ui/usage_thread.h"
#include "ui/world_step.h"

namespace zven {

//-----------------------------------------------------------------------------
// [SECTION] Globals
//-----------------------------------------------------------------------------

GLFWwindow* window = nullptr;
std::int32_t windowWidth = INITIAL_WINDOW_SIDE;
std::int32_t windowHeight = INITIAL_WINDOW_SIDE;
std::int32_t windowSquare = INITIAL_WINDOW_SIDE;

std::int32_t Keyboard = 0;
std::int32_t* const pKeyboard = &Keyboard;
namespace {

std::thread network_id;
std::thread usage_id;

// Frame-loop state kept across frames: start-screen fade-in, and the game screens' effect timers
// and artifact index under the cursor.
struct LoopState {
    float startAN = 0.0f;
    game_loop_state game;
};

//-----------------------------------------------------------------------------
// [SECTION] Signals
//-----------------------------------------------------------------------------

}  // namespace

// SIGINT and SIGTERM end the client the way closing the window does. The handler only raises a
// lock-free flag; the frame loop sees it at the end of the current frame.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onStopSignal(int) { stopRequested.store(true); }

// SA_RESTART: a signal may land on any thread, and a blocking call there (a read, a receive, a
// join) must go on rather than fail with EINTR.
void installStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

namespace {

//-----------------------------------------------------------------------------
// [SECTION] Start-up
//-----------------------------------------------------------------------------

// What the window system knows to be down, for the held input that is sent when the game screen
// comes back (input.h).
bool keyDownNow(int key) { return window != nullptr && glfwGetKey(window, key) == GLFW_PRESS; }
bool buttonDownNow(int button) { return window != nullptr && glfwGetMouseButton(window, button) == GLFW_PRESS; }

bool openWindow() {
    std::printf("> Initialising GLFW\n");
    std::fflush(stdout);
    if (!glfwInit()) {
        std::printf("> GLFW could not be initialised\n");
        return false;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);

    char windowVersion[32];
    std::snprintf(windowVersion, sizeof windowVersion, "zVen-%d.%c", ZVEN_VERSION, ZVEN_BRANCH);
    window = glfwCreateWindow(INITIAL_WINDOW_SIDE, INITIAL_WINDOW_SIDE, windowVersion, nullptr, nullptr);
    if (!window) {
        std::printf("> The window could not be created (an OpenGL 3.3 core context is required)\n");
        glfwTerminate();
        return false;
    }
    glfwMakeContextCurrent(window);

    glfwSetFramebufferSizeCallback(window, callback_window);
    glfwSetKeyCallback(window, callback_keyboard);
    glfwSetMouseButtonCallback(window, callback_mouse);
    glfwSetCursorPosCallback(window, callback_cursor);
    glfwSetCharCallback(window, callback_typing);
    glfwSetScrollCallback(window, callback_scroll);
    glfwSetWindowFocusCallback(window, callback_focus);
    setInputProbe({keyDownNow, buttonDownNow});

    if (!gladLoadGL(glfwGetProcAddress)) {
        std::printf("> OpenGL functions could not be loaded\n");
        glfwDestroyWindow(window);
        glfwTerminate();
        return false;
    }
    return true;
}

void loadSettingsAtStart() {
    settingsDefaults(settings);
    glfwSwapInterval(1);
    const readFile_e result = loadSettings(settings, SETTINGS_PATH);
    if (result == READ_FILE_OK) glfwSwapInterval(settings.VSYNC ? 1 : 0);
    std::fputs(settingsRefusal(result, SETTINGS_PATH).c_str(), stdout);
}

//-----------------------------------------------------------------------------
// [SECTION] Frame loop
//-----------------------------------------------------------------------------

// Draws the screen of the current menu state.
void drawMenu(std::int32_t menu, LoopState& loop) {
    switch (menu) {
        case START_MENU: drawStartMenu(loop.startAN); break;
        case SERVER_MENU: drawServerMenu(loop.startAN); break;
        case SETTINGS_MENU: drawSettingsMenu(loop.startAN); break;
        case CONTROLS_MENU: drawControlsMenu(); break;
        case ABOUT_ZVEN: drawAboutMenu(loop.startAN); break;
        case CONNECTING_MENU: drawConnectingMenu(); break;
        case STREAM_MENU: drawStreamMenu(); break;
        case HELP_MENU: drawHelpMenu(); break;
        case INGAME_MENU: drawIngameMenu(loop.game); break;
        case ARTIFACT_MENU: drawArtifactMenuScreen(loop.game); break;
        case ARTIFACT_INFO: drawArtifactInfoScreen(loop.game); break;
        default:  // outside 0..10: no screen
            break;
    }
}

// Sleeps the rest of an idle frame when the window is iconified or has lost the focus. Events
// that arrive meanwhile are polled right after, so input is never older than one idle frame.
void paceIdleFrame(double frameStart) {
    const bool focused = glfwGetWindowAttrib(window, GLFW_FOCUSED) != 0;
    const bool iconified = glfwGetWindowAttrib(window, GLFW_ICONIFIED) != 0;
    const double pause = idleSleepSeconds(focused, iconified, frameStart, glfwGetTime());
    if (pause > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(pause));
}

// With ZVEN_FRAME_REPORT set in the environment the loop prints the frame rate every two seconds
// ("> Frame rate: 61.5"), so a benchmark can read it from outside the process.
void reportFrameRate(frame_rate_meter& meter) {
    const double rate = meter.count(glfwGetTime());
    if (rate < 0.0) return;
    std::printf("> Frame rate: %.1f\n", rate);
    std::fflush(stdout);
}

void runFrameLoop(LoopState& loop) {
    const bool reportFrames = std::getenv("ZVEN_FRAME_REPORT") != nullptr;
    frame_rate_meter meter(2.0);
    while (!glfwWindowShouldClose(window) && !stopRequested.load()) {
        const double frameStart = glfwGetTime();
        glClear(GL_COLOR_BUFFER_BIT);
        tickFrameClock();
        glUseProgram(mainPS);
        const std::int32_t menu = currentMenu.load();
        drawMenu(menu, loop);
        finishTapClicks();
        followGameScreen(currentMenu.load() == INGAME_MENU);
        if (settings.VERBOSE_DEBUG) drawDebugOverlay();
        if (Connection.load() == CONNECTED_NET) worldStep(zFactor, currentMenu.load(), clientStepIo());
        playQueuedSounds(clientStepIo());
        glfwSwapBuffers(window);
        if (reportFrames) reportFrameRate(meter);
        paceIdleFrame(frameStart);
        beginEventPoll();
        glfwPollEvents();
        followGameScreen(currentMenu.load() == INGAME_MENU);
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Shutdown
//-----------------------------------------------------------------------------

// A process that ends through exit() instead of the frame loop (the X server going away makes the
// window system call exit) must still stop and join the workers: a joinable std::thread destroyed
// at exit would abort the process instead of letting it end with its status.
void stopWorkersAtExit() {
    zVenRun.store(false);
    auto self = std::this_thread::get_id();
    if (usage_id.joinable() && usage_id.get_id() != self) usage_id.join();
    if (network_id.joinable() && network_id.get_id() != self) network_id.join();
    if (usage_id.joinable()) usage_id.detach();
    if (network_id.joinable()) network_id.detach();
}

void shutdown() {
    if (!saveSettings(settings, SETTINGS_PATH))
        std::printf("> Settings could not be saved to %s\n", SETTINGS_PATH);
    Connection.store(OFFLINE_NET);
    zVenRun.store(false);
    flushStreamOutput();
    if (usage_id.joinable()) usage_id.join();
    if (network_id.joinable()) network_id.join();
    zVenAudioShutdown();
#if defined(__SANITIZE_ADDRESS__)
    // Sanitizer builds check for leaks here, while the GL driver is still loaded: once
    // glfwTerminate unloads it, its own lifetime allocations can no longer be named and matched
    // against the suppressions. The check at exit is then skipped.
    __lsan_do_leak_check();
#endif
    glfwTerminate();
}

}  // namespace

int runClient() {
    installStopSignals();
    std::printf("\n\u2013\u2013\u2013\u2013 zVenClient-%d.%c \u2013\u2013\u2013\u2013\n\n", ZVEN_VERSION, ZVEN_BRANCH);
    // The images decode on worker threads while the window and GL start.
    startInterfaceImageDecoding();
    if (!openWindow()) return 1;

    prepareGpuResources();

    std::printf("> Loading Audio Device\n");
    zVenAudioInit();

    libMain();

    makeKeybindNames();

    prepareTexturesAndUniforms();

    installWorldRenderers();

    // World state, own entity and client record to their empty state.
    resetLogicData();

    network_id = std::thread(thread_network);
    usage_id = std::thread(thread_usage);
    std::atexit(stopWorkersAtExit);
    currentMenu.store(START_MENU);

    // Failure (the directories exist, say) is ignored: a missing directory shows up later as a
    // settings or identity file that cannot be written.
    mkdir("player", 0700);
    mkdir("player/identity", 0700);

    loadSettingsAtStart();

    LoopState loop;
    artifactMenu = {BUILDER, 0};
    zTime = 0.0f;
    std::printf("> Graphical Environment running\n");
    std::fflush(stdout);
    runFrameLoop(loop);
    shutdown();
    return 0;
}

}  // namespace zven
