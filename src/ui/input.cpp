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
// of the next frame. For keys: the keys pressed during the current poll (a poll holds few events;
// the list only has to hold those of one poll) and the key whose tap Keyboard keeps for a frame.
bool pressedInPoll[2] = {false, false};
bool tapPending[2] = {false, false};
constexpr int POLL_KEYS = 16;
int keysInPoll[POLL_KEYS] = {};
int keysInPollCT = 0;
int tappedKey = 0;

bool keyPressedInPoll(int key) noexcept {
    for (int i = 0; i < keysInPollCT; ++i)
        if (keysInPoll[i] == key) return true;
    return false;
}

// The movement bindings in the order the keys are tested (north, east, south, west): the binding,
// the tendency it sets and the direction it sends; the stop is the direction + 4.
struct move_binding_t {
    std::int32_t bind;
    std::int8_t entity_t::*axis;
    std::int8_t sign;
    std::int32_t go;
};
constexpr move_binding_t MOVES[4] = {
    {MOVE_NORTH, &entity_t::tendY, +1, NORTH},
    {MOVE_EAST, &entity_t::tendX, +1, EAST},
    {MOVE_SOUTH, &entity_t::tendY, -1, SOUTH},
    {MOVE_WEST, &entity_t::tendX, -1, WEST},
};

// Directions sent without their stop yet, indexed like MOVES (which is direction_e order).
bool heldMove[4] = {false, false, false, false};
// Per button (left, right): down since a press in the game; and still to be resumed when the game
// comes back, because it was down in the game when the game screen went. A button pressed on a
// menu (the connect button, say) is a click on that menu, not a use, even if the game screen
// appears before it is let go.
bool buttonDownInGame[2] = {false, false};
bool resumeButton[2] = {false, false};
// Whether the game screen is shown with the focus, as last followed; and the window's focus.
bool gameShown = false;
bool windowFocused = true;

bool noKeyDown(int) { return false; }
input_probe_t probe{noKeyDown, noKeyDown};

void startMove(const move_binding_t& m) {
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        entitySelf->*m.axis = m.sign;
    }
    heldMove[m.go] = true;
    sendToServer(writeMove(m.go));
}

// Sends the stop of a held direction and clears the tendency only if it still points this way
// (the opposite key may have taken over meanwhile). A direction not held sends nothing: its stop
// went out when the game screen was left or the focus was lost.
void stopMove(const move_binding_t& m, bool send = true) {
    if (!heldMove[m.go]) return;
    heldMove[m.go] = false;
    if (send) sendToServer(writeMove(m.go + 4));
    std::lock_guard<std::mutex> lock(worldMutex);
    if (entitySelf->*m.axis == m.sign) entitySelf->*m.axis = 0;
}

// Sets the held usage (and the drawn one, so the overlay follows at once) and sends it.
void sendUsage(std::uint8_t usage, bool send = true) {
    heldUsage.store(usage);
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        entitySelf->sub.Player.currentUsage = usage;
    }
    if (send) sendToServer(writeUsage(cursorUsage(usage)));
}

// Ends everything held: each held direction's stop, and usage 0 for a held usage. Without a
// connection there is nobody to tell.
void releaseHeldInput() {
    const bool connected = Connection.load() == CONNECTED_NET;
    for (int b = 0; b < 2; ++b) {
        resumeButton[b] = buttonDownInGame[b];
        buttonDownInGame[b] = false;
    }
    for (const move_binding_t& m : MOVES) stopMove(m, connected);
    if (heldUsage.load() != NO_USAGE) sendUsage(NO_USAGE, connected);
}

// Sends what is really down: each movement binding's direction, then the usage of a button that
// was held in the game when it went and is still down. Key codes below the space bar are not keys
// GLFW knows.
void restoreHeldInput() {
    const bool resume[2] = {resumeButton[BUTTON_LEFT], resumeButton[BUTTON_RIGHT]};
    resumeButton[BUTTON_LEFT] = resumeButton[BUTTON_RIGHT] = false;
    if (Connection.load() != CONNECTED_NET) return;
    for (const move_binding_t& m : MOVES) {
        const int key = settings.keybind[m.bind];
        if (!heldMove[m.go] && key >= KEY_SPACE && probe.keyDown(key)) startMove(m);
    }
    for (int b : {BUTTON_LEFT, BUTTON_RIGHT}) {
        if (!resume[b] || !probe.buttonDown(b)) continue;
        buttonDownInGame[b] = true;
        if (heldUsage.load() == NO_USAGE) sendUsage(b == BUTTON_LEFT ? PRIMARY_USAGE : SECONDARY_USAGE);
    }
}

void followInput(bool shown) {
    if (shown == gameShown) return;
    gameShown = shown;
    if (shown) {
        restoreHeldInput();
    } else {
        releaseHeldInput();
    }
}

}  // namespace

std::atomic<std::uint8_t> heldUsage{NO_USAGE};

void setInputProbe(input_probe_t p) noexcept {
    probe.keyDown = p.keyDown != nullptr ? p.keyDown : noKeyDown;
    probe.buttonDown = p.buttonDown != nullptr ? p.buttonDown : noKeyDown;
}

void followGameScreen(bool shown) { followInput(shown && windowFocused); }

void forgetHeldInput() noexcept {
    for (bool& held : heldMove) held = false;
    for (int b = 0; b < 2; ++b) buttonDownInGame[b] = resumeButton[b] = false;
    heldUsage.store(NO_USAGE);
}

bool movementHeld(std::int32_t direction) noexcept {
    return direction >= NORTH && direction <= WEST && heldMove[direction];
}

void callback_focus(GLFWwindow*, int focused) {
    windowFocused = focused != 0;
    followGameScreen(currentMenu.load() == INGAME_MENU);
}

void beginEventPoll() noexcept {
    pressedInPoll[0] = pressedInPoll[1] = false;
    keysInPollCT = 0;
}

void finishTapClicks() noexcept {
    if (tapPending[BUTTON_LEFT]) {
        LeftClick = false;
        currentSlider = NO_SLIDER;
    }
    if (tapPending[BUTTON_RIGHT]) RightClick = false;
    tapPending[BUTTON_LEFT] = tapPending[BUTTON_RIGHT] = false;
    if (tappedKey != 0 && Keyboard == tappedKey) Keyboard = 0;
    tappedKey = 0;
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

    if (known && action == KEY_RELEASE) buttonDownInGame[button] = false;
    if (currentMenu.load() != INGAME_MENU && known) resumeButton[button] = false;  // a menu's click
    if (currentMenu.load() == INGAME_MENU) {
        if (known && action == KEY_PRESS) buttonDownInGame[button] = true;
        if (action == KEY_PRESS) {
            // Another button leaves the usage as it is, and says so to the server.
            std::uint8_t usage = heldUsage.load();
            if (button == BUTTON_LEFT) usage = PRIMARY_USAGE;
            else if (button == BUTTON_RIGHT) usage = SECONDARY_USAGE;
            sendUsage(usage);
        } else if (action == KEY_RELEASE && heldUsage.load() != NO_USAGE) {
            // Any release ends the usage; with none held there is nothing to end.
            sendUsage(NO_USAGE);
        }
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

// In-game bindings, each tested on its own so that two actions bound to one key both fire.
void ingameKey(int key, int action) {
    const std::uint8_t* bind = settings.keybind;
    for (const move_binding_t& m : MOVES) {
        if (key != bind[m.bind]) continue;
        if (action == KEY_PRESS) startMove(m);
        else if (action == KEY_RELEASE) stopMove(m);
    }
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

    if (action == KEY_PRESS) {
        Keyboard = key;
        if (keysInPollCT < POLL_KEYS) keysInPoll[keysInPollCT++] = key;
        if (tappedKey == key) tappedKey = 0;
    } else if (action == KEY_RELEASE && keyPressedInPoll(key)) {
        // Pressed and released within this poll: the tap stays for the next frame's screen.
        Keyboard = key;
        tappedKey = key;
    } else {
        Keyboard = 0;
    }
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
