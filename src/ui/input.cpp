#include "ui/input.h"

#include <glad/gl.h>
// glad before GLFW: it provides the GL declarations.
#include <GLFW/glfw3.h>

#include "ui/app.h"

namespace zven {

// The framebuffer size decides the centred square viewport that every screen draws into, so that
// screen units run from -1 to 1 over the largest square whatever the window's aspect.
void callback_window(GLFWwindow*, int width, int height) {
    windowSquare = width < height ? width : height;
    if (width < height) {
        glViewport(0, height / 2 - windowSquare / 2, windowSquare, windowSquare);
    } else {
        glViewport(width / 2 - windowSquare / 2, 0, windowSquare, windowSquare);
    }
    windowWidth = width;
    windowHeight = height;
}

// A key press is remembered in Keyboard until a screen consumes it (Escape is 256); a release or a
// repeat clears it.
void callback_keyboard(GLFWwindow*, int key, int, int action, int) {
    Keyboard = action == GLFW_PRESS ? key : 0;
}

// The mouse, cursor, typing and scroll callbacks are registered so the window system delivers
// these events from the first frame; the screens that act on them have not been built yet.
void callback_mouse(GLFWwindow*, int, int, int) {}
void callback_cursor(GLFWwindow*, double, double) {}
void callback_typing(GLFWwindow*, unsigned int) {}
void callback_scroll(GLFWwindow*, double, double) {}

}  // namespace zven
