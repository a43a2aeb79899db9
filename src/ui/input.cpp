// Window-system callbacks: the square viewport, cursor mapping, one-shot clicks, the last key,
// editing of and typing into the focused prompt, scroll, and the in-game keys and buttons that
// become messages to the server.
//
// Depends on: GLFW (callback signatures, glViewport through glad), ui/app.h (menu and connection
// state), ui/settings.h (key bindings), net/session_state.h and net/wire_writer.h (sending).
// Text is 8-bit: a typed code point above 255 is ignored.
#include "ui/input.h"

#include <glad/gl.h>
// glad before GLFW: it provides the GL declarations.
#include <GLFW/glfw3.h>

#include <cstring>
#include <mutex>

#include "bridge/shared_state.h"
#include "net/session_state.h"
#include "net/wire_writer.h"
#include "ui/app.h"
#include "ui/settings.h"

namespace zven {

std::atomic<double> cursorX{0.0}, cursorY{0.0};
std::atomic<double> syncedCursorX{0.0}, syncedCursorY{0.0};
bool LeftClick = false, RightClick = false;
char* currentPM = nullptr;
std::size_t cursorPM = 0;
std::size_t lengthPM = 0;
std::uint16_t currentSlider = NO_SLIDER;
std::uint8_t* currentKeybind = nullptr;
std::int32_t streamScroll = 0;
const translate_t* keybindName[MAX_KEYBIND] = {};

void clearFocus() noexcept {
    currentPM = nullptr;
    cursorPM = 0;
}

viewport_t squareViewport(int width, int height) noexcept {
    int side = width < height ? width : height;
    if (width < height) return {0, height / 2 - side / 2, side};
    return {width / 2 - side / 2, 0, side};
}

void storeWindowSize(int width, int height) noexcept {
    windowSquare = squareViewport(width, height).side;
    windowWidth = width;
    windowHeight = height;
}

usage_t cursorUsage(std::int32_t usage) noexcept {
    return {usage, static_cast<float>(32.0 * cursorX.load()), static_cast<float>(32.0 * cursorY.load())};
}

// The framebuffer size decides the centred square viewport that every screen draws into, so that
// screen units run from -1 to 1 over the largest square whatever the window's aspect.
void callback_window(GLFWwindow*, int width, int height) {
    viewport_t view = squareViewport(width, height);
    glViewport(view.x, view.y, view.side, view.side);
    storeWindowSize(width, height);
}

// Window pixels (from the top-left corner) to screen units of the square viewport.
void callback_cursor(GLFWwindow*, double posX, double posY) {
    const double W = windowWidth, H = windowHeight, S = windowSquare;
    cursorX.store(2.0 * ((posX - (W - S) / 2.0) / S - 0.5));
    cursorY.store(1.0 - 2.0 * (posY - (H - S) / 2.0) / S);
}

namespace {
// Per button (left, right): pressed during the current event poll, and a tap waiting for the end
// of the next frame.
bool pressedInPoll[2] = {false, false};
bool tapPending[2] = {false, false};
}  // namespace

void beginEventPoll() noexcept { pressedInPoll[0] = pressedInPoll[1] = false; }

void finishTapClicks() noexcept {
    if (tapPending[BUTTON_LEFT]) {
        LeftClick = false;
        currentSlider = NO_SLIDER;
    }
    if (tapPending[BUTTON_RIGHT]) RightClick = false;
    tapPending[BUTTON_LEFT] = tapPending[BUTTON_RIGHT] = false;
}

void callback_mouse(GLFWwindow*, int button, int action, int) {
    const bool known = button == BUTTON_LEFT || button == BUTTON_RIGHT;
    const bool tap = known && action == KEY_RELEASE && pressedInPoll[button];
    LeftClick = button == BUTTON_LEFT && (action == KEY_PRESS || tap);
    RightClick = button == BUTTON_RIGHT && (action == KEY_PRESS || tap);
    if (known && action == KEY_PRESS) {
        pressedInPoll[button] = true;
        tapPending[button] = false;
    }
    if (tap) tapPending[button] = true;

    if (currentMenu.load() == INGAME_MENU) {
        std::int32_t usage;
        {
            std::lock_guard<std::mutex> lock(worldMutex);
            std::uint8_t& held = entitySelf->sub.Player.currentUsage;
            if (action == KEY_RELEASE) {
                held = NO_USAGE;
            } else if (action == KEY_PRESS) {
                if (button == BUTTON_LEFT) held = PRIMARY_USAGE;
                else if (button == BUTTON_RIGHT) held = SECONDARY_USAGE;
            }
            usage = held;
        }
        sendToServer(writeUsage(cursorUsage(usage)));
    } else if (action == KEY_RELEASE && known) {
        // A button pressed in the game and released over a menu (the artifact button and Escape
        // open one while the button is down) would leave the usage held: the usage thread would
        // keep repeating it to the server while the player browses. Its release ends it as in game.
        bool released = false;
        {
            std::lock_guard<std::mutex> lock(worldMutex);
            std::uint8_t& held = entitySelf->sub.Player.currentUsage;
            if (held == PRIMARY_USAGE || held == SECONDARY_USAGE) {
                held = NO_USAGE;
                released = true;
            }
        }
        if (released && Connection.load() == CONNECTED_NET) sendToServer(writeUsage(cursorUsage(NO_USAGE)));
    }

    if (button == BUTTON_LEFT && action == KEY_RELEASE) currentSlider = NO_SLIDER;
}

namespace {

// Caret movement and deletion in the focused text. The caret never leaves the field (its last
// byte is the terminating zero's place) and no edit reads or moves a byte past it, even when the
// text has lost its terminating zero.
void editFocusedText(int key) {
    char* text = currentPM;
    std::size_t& i = cursorPM;
    if (lengthPM == 0) return;
    if (i >= lengthPM) i = lengthPM - 1;
    switch (key) {
        case KEY_LEFT:
            if (i > 0) --i;
            break;
        case KEY_BACKSPACE:
            if (i > 0) {
                --i;
                const std::size_t tail = strnlen(text + i + 1, lengthPM - i - 1);
                std::memmove(text + i, text + i + 1, tail);
                text[i + tail] = '\0';
            }
            break;
        case KEY_RIGHT:
            if (i + 1 < lengthPM && text[i] != '\0' && i != MAX_CARET) ++i;
            break;
        default:
            break;
    }
}

// One movement binding: a press sets the tendency and sends the direction, a release sends the
// stop and clears the tendency only if it still points this way (the opposite key may have taken
// over meanwhile).
void moveKey(int action, std::int8_t entity_t::*axis, std::int8_t sign, std::int32_t go, std::int32_t stop) {
    if (action == KEY_PRESS) {
        {
            std::lock_guard<std::mutex> lock(worldMutex);
            entitySelf->*axis = sign;
        }
        sendToServer(writeMove(go));
    } else if (action == KEY_RELEASE) {
        sendToServer(writeMove(stop));
        std::lock_guard<std::mutex> lock(worldMutex);
        if (entitySelf->*axis == sign) entitySelf->*axis = 0;
    }
}

// In-game bindings, each tested on its own so that two actions bound to one key both fire.
void ingameKey(int key, int action) {
    const std::uint8_t* bind = settings.keybind;
    if (key == bind[MOVE_NORTH]) moveKey(action, &entity_t::tendY, +1, NORTH, NORTH_STOP);
    if (key == bind[MOVE_EAST]) moveKey(action, &entity_t::tendX, +1, EAST, EAST_STOP);
    if (key == bind[MOVE_SOUTH]) moveKey(action, &entity_t::tendY, -1, SOUTH, SOUTH_STOP);
    if (key == bind[MOVE_WEST]) moveKey(action, &entity_t::tendX, -1, WEST, WEST_STOP);
    if (key == bind[INTERACT] && action == KEY_PRESS) sendToServer(writeUsage(cursorUsage(BLOCK_USAGE)));
    if (key == bind[RETURN_TO_PORT] && action == KEY_PRESS) sendToServer(writeReturnToPort());
}

}  // namespace

void callback_keyboard(GLFWwindow*, int key, int, int action, int) {
    if (currentPM != nullptr && action == KEY_PRESS) {
        editFocusedText(key);
    } else if (currentMenu.load() == INGAME_MENU) {
        ingameKey(key, action);
    }

    if (key == settings.keybind[OPEN_STREAM] && action == KEY_PRESS) {
        std::int32_t menu = currentMenu.load();
        if (menu == START_MENU || menu == INGAME_MENU) {
            streamScroll = 0;
            currentMenu.store(STREAM_MENU);
            if (Connection.load() == CONNECTED_NET) sendToServer(writeMenuOpened());
        }
    }

    Keyboard = action == KEY_PRESS ? key : 0;
}

// Inserts the character at the caret while the text has room (its byte at lengthPM - 2 is still
// the terminating zero or beyond it); a full text ignores the character. Every text of the client
// is 8-bit: a code point above 255 is rejected rather than cut to its low byte, which would store
// an unrelated character or, for multiples of 256, a zero that silently cuts the text short.
void callback_typing(GLFWwindow*, unsigned int codepoint) {
    if (codepoint == 0 || codepoint > 0xFFu) return;
    if (currentPM == nullptr || lengthPM < 2) return;
    char* text = currentPM;
    if (text[lengthPM - 2] != '\0') return;
    std::size_t i = cursorPM;
    if (text[i] != '\0') std::memmove(text + i + 1, text + i, std::strlen(text + i) + 1);
    text[i] = static_cast<char>(codepoint & 0xFFu);
    cursorPM = i + 1;
}

// One step per wheel event whatever its size; never below 0.
void callback_scroll(GLFWwindow*, double, double offsetY) {
    if (offsetY == 0.0) return;
    streamScroll += offsetY > 0.0 ? 1 : -1;
    if (streamScroll < 0) streamScroll = 0;
}

}  // namespace zven
