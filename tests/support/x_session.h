// X display helpers for end-to-end tests that drive the client with input events: a private Xvfb
// server, so that clicks and screenshots cannot land on another test's window when CTest runs
// tests in parallel on one shared display, a polite close request for a window, and a wait for the
// client to take its input and draw, so a test waits for the client instead of for a fixed time.
//
// Kept apart from the tests because Xlib's macros clash with GoogleTest's names.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace zven::e2e {

// Starts its own Xvfb (a free display number chosen by the server, 1024 x 768 x 24) and points
// DISPLAY at it for this process and everything it starts; the destructor stops the server and
// restores DISPLAY. ok() is false when Xvfb could not be started.
//
// The server has no key repeat: the tests hold a key until the client has drawn frames with it
// down, which on a loaded machine can take longer than the repeat delay, and the screens see only
// the last key event of an event poll: a repeat in the same poll would take the place of the press.
class PrivateDisplay {
public:
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool ok() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// Asks an X window to close the way a window manager does (a WM_DELETE_WINDOW client message);
// Xvfb runs no window manager. `windowId` as xdotool prints it (decimal). False when the display
// or the event fails.
bool requestWindowClose(const std::string& windowId);

// Waits until the client that owns the window `windowId` (on the display DISPLAY names) has
// handled every event sent to the window so far and then presented `frames` frames. The first
// part is a _NET_WM_PING, which the window system library answers from the client's event poll,
// after the events queued before it; the frames are counted with the DAMAGE extension, each
// buffer swap drawing into the window. Frames that follow each other quickly may count as one, so
// at least `frames` frames were drawn when this returns true. False on time-out or when the window
// or the display is gone.
bool waitForClient(const std::string& windowId, int frames, std::chrono::milliseconds timeout);

}  // namespace zven::e2e
