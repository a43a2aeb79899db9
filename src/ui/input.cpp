#include "ui/input.h"

#include <GLFW/glfw3.h>

#include "ui/app.h"

namespace zven {

// The framebuffer size decides the centred square viewport that every screen draws into.
void callback_window(GLFWwindow*, int width, int height) {
    windowWidth = width;
    windowHeight = height;
    windowSquare = width < height ? width : height;
}

// Key presses are remembered in Keyboard until a screen consumes them (Escape is 256).
void callback_keyboard(GLFWwindow*, int key, int, int action, int) {
    if (action == GLFW_PRESS) Keyboard = key;
}

// The mouse, cursor, typing and scroll callbacks are registered so the window system delivers
// these events from the first frame; the screens that act on them have not been built yet.
void callback_mouse(GLFWwindow*, int, int, int) {}
void callback_cursor(GLFWwindow*, double, double) {}
void callback_typing(GLFWwindow*, unsigned int) {}
void callback_scroll(GLFWwindow*, double, double) {}

}  // namespace zven
