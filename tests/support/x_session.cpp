#include "support/x_session.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace zven::e2e {

PrivateDisplay::PrivateDisplay() {
    if (const char* current = std::getenv("DISPLAY")) {
        previous_ = current;
        hadPrevious_ = true;
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ < 0) {
        close(fds[0]);
        close(fds[1]);
        return;
    }
    if (pid_ == 0) {
        close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        // A repeat delay of an hour: no test holds a key that long.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-ardelay",
               "3600000", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // Xvfb writes its display number and a newline once it accepts connections.
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) != 1) continue;
        char c;
        if (read(fds[0], &c, 1) != 1) break;
        if (c == '\n') {
            name_ = ":" + number;
            break;
        }
        number += c;
    }
    close(fds[0]);
    if (name_.empty()) return;
    setenv("DISPLAY", name_.c_str(), 1);
}

PrivateDisplay::~PrivateDisplay() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (hadPrevious_) setenv("DISPLAY", previous_.c_str(), 1);
    else unsetenv("DISPLAY");
}

bool requestWindowClose(const std::string& windowId) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(std::strtoul(windowId.c_str(), nullptr, 10));
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return sent != 0;
}

namespace {

// Xlib reports a request that failed (the window is gone) through a process-wide handler whose
// default ends the process; while a frame count runs, a failure is only noted.
bool xRequestFailed = false;
int noteXError(Display*, XErrorEvent*) {
    xRequestFailed = true;
    return 0;
}

}  // namespace

bool waitForClient(const std::string& windowId, int frames, std::chrono::milliseconds timeout) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    int eventBase = 0, errorBase = 0;
    if (!XDamageQueryExtension(display, &eventBase, &errorBase)) {
        XCloseDisplay(display);
        return false;
    }
    xRequestFailed = false;
    auto* const previous = XSetErrorHandler(noteXError);
    const Window window = static_cast<Window>(std::strtoul(windowId.c_str(), nullptr, 10));
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    // The answer goes to the root window, to the clients that watch its children.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSelectInput(display, window, StructureNotifyMask);  // a closed window ends the wait at once
    // One event each time the damaged area goes from empty to not empty; emptying it after every
    // event makes the next swap report again.
    const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    static long pings = 0;
    const long token = ++pings;
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = protocols;
    request.xclient.format = 32;
    request.xclient.data.l[0] = static_cast<long>(ping);
    request.xclient.data.l[1] = token;
    request.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display, window, False, NoEventMask, &request);
    XSync(display, False);

    // The X server sends this connection its events in the order it handled the requests behind
    // them, and handles a client's requests in the order they were sent: a swap reported after the
    // answer was drawn after the event poll that answered.
    bool answered = false;
    int seen = 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!xRequestFailed && !(answered && seen >= frames)) {
        while (XPending(display) > 0 && !(answered && seen >= frames)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == eventBase + XDamageNotify) {
                if (answered) ++seen;
                XDamageSubtract(display, damage, None, None);
            } else if (event.type == ClientMessage && event.xclient.message_type == protocols &&
                       event.xclient.data.l[0] == static_cast<long>(ping) && event.xclient.data.l[1] == token) {
                answered = true;
            } else if (event.type == DestroyNotify && event.xdestroywindow.window == window) {
                xRequestFailed = true;
            }
        }
        if (answered && seen >= frames) break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        XFlush(display);
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
    }
    if (!xRequestFailed) XDamageDestroy(display, damage);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return answered && seen >= frames;
}

}  // namespace zven::e2e
