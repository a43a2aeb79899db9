/*
 * Builds a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW and sends it straight to the
 * window, with a display connection opened and closed on each call.
 */
#include "e2e/window_close.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace zven::e2e {

bool requestWindowClose(const std::string& windowId) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    // Parsed in base 10 because xdotool prints ids in decimal; text that is not a number gives
    // window 0.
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

}  // namespace zven::e2e
