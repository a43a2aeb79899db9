// Window-system callbacks and the input state they keep: framebuffer size, keys, mouse buttons,
// cursor, typed characters, scroll.
//
// The callbacks run on the main thread inside the event poll at the end of each frame. They keep
// the state the screens and widgets read in the next frame (cursor, one-shot clicks, last key,
// focused text), edit the focused text prompt, and in game turn movement keys, mouse buttons and
// the two action keys into messages to the server (move 2, usage 10, menu opened 14, port 16).
//
// Guarding: the cursor doubles, their 100 ms copies and the held usage are atomics (the usage
// thread reads and writes them); the own entity's tendX, tendY and currentUsage are written under
// worldMutex. All other state here belongs to the main thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "bridge/zven_types.h"

struct GLFWwindow;

namespace zven {

// Window-system codes the client acts on.
inline constexpr int KEY_PRESS = 1, KEY_RELEASE = 0, KEY_REPEAT = 2;
inline constexpr int BUTTON_LEFT = 0, BUTTON_RIGHT = 1;
inline constexpr std::int32_t KEY_SPACE = 32, KEY_ESCAPE = 256, KEY_ENTER = 257, KEY_BACKSPACE = 259;
inline constexpr std::int32_t KEY_RIGHT = 262, KEY_LEFT = 263;

// The caret never moves past index 127 with the right arrow (no prompt holds more).
inline constexpr std::size_t MAX_CARET = 127;

enum slider_e : std::uint16_t { NO_SLIDER = 0, EFFECT_SLIDER = 1 };

// Cursor in screen units: -1..1 over the square viewport, x right, y up; beyond +-1 outside it.
extern std::atomic<double> cursorX, cursorY;
// The usage thread's 100 ms copies of the cursor.
extern std::atomic<double> syncedCursorX, syncedCursorY;

// One-shot clicks: set by a press, cleared by the next mouse-button event and by the widget that
// takes them.
extern bool LeftClick, RightClick;

// The focused text prompt: its buffer (null when none), caret byte index and buffer size in bytes
// (terminating zero included).
extern char* currentPM;
extern std::size_t cursorPM;
extern std::size_t lengthPM;

// The slider being dragged (slider_e).
extern std::uint16_t currentSlider;

// The key binding being captured in the controls menu, or null.
extern std::uint8_t* currentKeybind;

// Scroll offset of the stream panel in lines, never negative.
extern std::int32_t streamScroll;

// Display names of the seven bindable actions, in the order of the keybind setting.
extern const translate_t* keybindName[MAX_KEYBIND];

// Sets keybindName from the text table; called once at start-up after the catalogue.
void makeKeybindNames();

// Drops the prompt focus: no focused text, caret 0.
void clearFocus() noexcept;

// The centred square viewport of a framebuffer: side min(width, height), offset along the longer
// side by the integer half of the difference.
struct viewport_t {
    int x, y, side;
};
viewport_t squareViewport(int width, int height) noexcept;

// Stores a framebuffer size in windowWidth, windowHeight and windowSquare (no GL call); the window
// callback does this and sets the GL viewport.
void storeWindowSize(int width, int height) noexcept;

// The usage message for `usage` with the cursor's offset from the player in tiles (32 per edge).
usage_t cursorUsage(std::int32_t usage) noexcept;

// Taps. A press and its release that arrive in the same event poll (a touchpad tap, a fast click
// or key tap on a slow frame) would leave no click flag and no Keyboard code for any screen to
// see. Such a release keeps the click flag of its button set, or Keyboard at its key, so the tap
// counts once in the next frame; after that frame the flag or code is dropped (nothing is down
// any more) and a slider the tap grabbed is let go. The frame loop calls beginEventPoll right
// before it polls events and finishTapClicks after the screen of the frame has been drawn.
void beginEventPoll() noexcept;
void finishTapClicks() noexcept;

// Held game input. The callbacks send a movement direction or a mouse usage when it starts and its
// stop when it ends, but only while the game screen is shown. Whatever the player still holds
// when the game screen goes away (a menu opens, the connection ends, the window loses the focus)
// is ended there, since its release will arrive where nothing sends it: each held direction's stop
// and usage 0 go out once. When the game screen comes back (and the window has the focus), the
// movement keys that are really down are read from the window system and sent as presses, and so
// is a mouse button that was held in the game when it went and is still down (a button pressed on
// a menu, such as the connect click, is that menu's click and never becomes a use). A stop or
// usage 0 is sent only for what was held, so nothing is ever sent twice.

// The usage the player holds with a mouse button (usage_e), which the usage thread repeats every
// 100 ms. Only input changes it: the own entity's currentUsage is what the server last echoed and
// is only drawn, so a late echo of a released usage cannot start the repeat again.
extern std::atomic<std::uint8_t> heldUsage;

// Whether a key (window-system key code) or mouse button is down right now. The client installs
// one that asks GLFW; tests install their own. A null function means nothing is down.
struct input_probe_t {
    bool (*keyDown)(int key);
    bool (*buttonDown)(int button);
};
void setInputProbe(input_probe_t probe) noexcept;

// Tells the input whether the game screen is shown. On a change from shown to not shown (or to
// unfocused) the held input is ended; back to shown and focused, what is down is sent. The frame
// loop calls it after the screen is drawn and after the events are polled, so every change of
// the menu state, by any thread, is seen within the frame it happens in.
void followGameScreen(bool shown);

// Forgets every held direction and usage without sending (a new connection starts clean).
void forgetHeldInput() noexcept;

// Whether a movement direction (direction_e NORTH..WEST) is held as sent to the server.
bool movementHeld(std::int32_t direction) noexcept;

void callback_window(GLFWwindow* win, int width, int height);
void callback_keyboard(GLFWwindow* win, int key, int scancode, int action, int mods);
void callback_mouse(GLFWwindow* win, int button, int action, int mods);
void callback_cursor(GLFWwindow* win, double posX, double posY);
void callback_typing(GLFWwindow* win, unsigned int codepoint);
void callback_scroll(GLFWwindow* win, double offsetX, double offsetY);
// Focus lost: the held input ends as when the game screen goes; focus back in game: what is down
// is sent.
void callback_focus(GLFWwindow* win, int focused);

}  // namespace zven
