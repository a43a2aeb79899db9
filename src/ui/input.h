// Window-system callbacks: framebuffer size, keys, mouse buttons, cursor, typed characters, scroll.
// They run on the main thread inside the event poll at the end of each frame.
#pragma once

struct GLFWwindow;

namespace zven {

void callback_window(GLFWwindow* win, int width, int height);
void callback_keyboard(GLFWwindow* win, int key, int scancode, int action, int mods);
void callback_mouse(GLFWwindow* win, int button, int action, int mods);
void callback_cursor(GLFWwindow* win, double posX, double posY);
void callback_typing(GLFWwindow* win, unsigned int codepoint);
void callback_scroll(GLFWwindow* win, double offsetX, double offsetY);

}  // namespace zven
