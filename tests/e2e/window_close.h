// Asks an X window to close the way a window manager does (a WM_DELETE_WINDOW client message);
// Xvfb runs no window manager. Kept apart from the tests because Xlib's macros clash with
// GoogleTest's names.
#pragma once

#include <string>

namespace zven::e2e {

// `windowId` as xdotool prints it (decimal). False when the display or the event fails.
bool requestWindowClose(const std::string& windowId);

}  // namespace zven::e2e
