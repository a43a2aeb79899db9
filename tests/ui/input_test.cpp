// The input callbacks: square viewport and cursor mapping, prompt editing and typing limits,
// scroll, the last key and key taps, and everything the keys and buttons send in game, received by
// a real UDP peer on loopback and decrypted by the test; held input across menus and focus with
// frames driven as the frame loop drives them (events fed in order, one poll at a time).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/shared_state.h"
#include "net/session_state.h"
#include "ui/app.h"
#include "ui/input.h"
#include "support/loopback_server.h"
#include "ui/settings.h"

using namespace zven;
using uitest::Received;

namespace {

// Every test starts offline on the start screen with default settings, an empty own entity and
// no focus.
class InputTest : public testing::Test {
protected:
    void SetUp() override {
        settingsDefaults(settings);
        currentMenu.store(START_MENU);
        Connection.store(OFFLINE_NET);
        {
            std::lock_guard<std::mutex> lock(worldMutex);
            entityDF = {};
            entitySelf = &entityDF;
        }
        clearFocus();
        lengthPM = 0;
        streamScroll = 0;
        Keyboard = 0;
        LeftClick = RightClick = false;
        currentSlider = NO_SLIDER;
        cursorX.store(0.0);
        cursorY.store(0.0);
        forgetHeldInput();
        beginEventPoll();
        finishTapClicks();
        callback_focus(nullptr, 1);  // focused, and the game screen not shown
    }

    static void key(int code, int action) { callback_keyboard(nullptr, code, 0, action, 0); }
    static void tap(int code) { key(code, KEY_PRESS); }

    static std::int8_t tendX() {
        std::lock_guard<std::mutex> lock(worldMutex);
        return entitySelf->tendX;
    }
    static std::int8_t tendY() {
        std::lock_guard<std::mutex> lock(worldMutex);
        return entitySelf->tendY;
    }
    static int held() {
        std::lock_guard<std::mutex> lock(worldMutex);
        return entitySelf->sub.Player.currentUsage;
    }

    // Types and directions of move messages, in order; fails on any other message.
    static std::vector<std::int32_t> moves(const std::vector<Received>& got) {
        std::vector<std::int32_t> out;
        for (const Received& m : got) {
            EXPECT_EQ(m.type, 2) << "unexpected message type";
            out.push_back(m.i32(0));
        }
        return out;
    }
};

struct ViewportCase {
    int width, height;
    int x, y, side;
};

TEST(Viewport, CentredSquareForWideTallAndOddWindows) {
    const ViewportCase cases[] = {
        {1000, 600, 200, 0, 600},
        {600, 1000, 0, 200, 600},
        {715, 715, 0, 0, 715},
        {1001, 600, 200, 0, 600},  // integer halves: 500 - 300
        {600, 1001, 0, 200, 600},
        {1, 1000, 0, 500, 1},
    };
    for (const ViewportCase& c : cases) {
        viewport_t v = squareViewport(c.width, c.height);
        EXPECT_EQ(v.x, c.x) << c.width << "x" << c.height;
        EXPECT_EQ(v.y, c.y) << c.width << "x" << c.height;
        EXPECT_EQ(v.side, c.side) << c.width << "x" << c.height;
    }
}

struct CursorCase {
    int width, height;
    double pixelX, pixelY;
    double x, y;
};

TEST(Cursor, PixelsToScreenUnitsOverTheSquare) {
    const CursorCase cases[] = {
        {1000, 600, 200, 0, -1.0, 1.0},     // wide window: viewport's top-left corner
        {1000, 600, 800, 600, 1.0, -1.0},   // bottom-right corner
        {1000, 600, 500, 300, 0.0, 0.0},    // centre
        {1000, 600, 0, 300, -5.0 / 3.0, 0.0},  // left of the viewport: beyond -1
        {600, 1000, 300, 200, 0.0, 1.0},    // tall window: top centre
        {600, 1000, 300, 800, 0.0, -1.0},   // bottom centre
        {600, 1000, 0, 1000, -1.0, -5.0 / 3.0},
        {715, 715, 715, 0, 1.0, 1.0},
    };
    for (const CursorCase& c : cases) {
        storeWindowSize(c.width, c.height);
        callback_cursor(nullptr, c.pixelX, c.pixelY);
        EXPECT_NEAR(cursorX.load(), c.x, 1e-12) << c.width << "x" << c.height << " at " << c.pixelX << "," << c.pixelY;
        EXPECT_NEAR(cursorY.load(), c.y, 1e-12) << c.width << "x" << c.height << " at " << c.pixelX << "," << c.pixelY;
    }
    storeWindowSize(INITIAL_WINDOW_SIDE, INITIAL_WINDOW_SIDE);
}

TEST_F(InputTest, KeyboardHoldsTheLastPressOnly) {
    tap('Q');
    EXPECT_EQ(Keyboard, 'Q');
    key('Q', KEY_REPEAT);
    EXPECT_EQ(Keyboard, 0);
    tap(KEY_ESCAPE);
    beginEventPoll();  // the release in a later poll than the press
    key(KEY_ESCAPE, KEY_RELEASE);
    EXPECT_EQ(Keyboard, 0);
}

// A key pressed and released within one poll is seen by the next frame's screen, once.
TEST_F(InputTest, AKeyTappedWithinOnePollCountsOnceInTheNextFrame) {
    beginEventPoll();
    tap(KEY_ESCAPE);
    key(KEY_ESCAPE, KEY_RELEASE);
    EXPECT_EQ(Keyboard, KEY_ESCAPE);
    finishTapClicks();  // the frame's screen did not act on it: gone after that frame
    EXPECT_EQ(Keyboard, 0);

    beginEventPoll();
    tap('Q');
    key('Q', KEY_RELEASE);
    Keyboard = 0;  // a screen took it
    finishTapClicks();
    beginEventPoll();
    tap('R');      // and the next poll brings a held key: it stays until released
    finishTapClicks();
    EXPECT_EQ(Keyboard, 'R');
}

struct EditCase {
    const char* text;
    std::size_t caret;
    int key;
    const char* textAfter;
    std::size_t caretAfter;
};

TEST_F(InputTest, EditingTheFocusedText) {
    const EditCase cases[] = {
        {"abcd", 0, KEY_BACKSPACE, "abcd", 0},
        {"abcd", 2, KEY_BACKSPACE, "acd", 1},
        {"abcd", 4, KEY_BACKSPACE, "abc", 3},
        {"a", 1, KEY_BACKSPACE, "", 0},
        {"abcd", 1, KEY_LEFT, "abcd", 0},
        {"abcd", 0, KEY_LEFT, "abcd", 0},
        {"abcd", 3, KEY_RIGHT, "abcd", 4},
        {"abcd", 4, KEY_RIGHT, "abcd", 4},  // at the terminating zero
        {"", 0, KEY_RIGHT, "", 0},
        {"abcd", 2, 'X', "abcd", 2},        // letters arrive through the typing callback
    };
    for (const EditCase& c : cases) {
        char buffer[16] = {};
        std::strcpy(buffer, c.text);
        currentPM = buffer;
        lengthPM = sizeof buffer;
        cursorPM = c.caret;
        tap(c.key);
        EXPECT_STREQ(buffer, c.textAfter) << c.text << " caret " << c.caret << " key " << c.key;
        EXPECT_EQ(cursorPM, c.caretAfter) << c.text << " caret " << c.caret << " key " << c.key;
    }
}

TEST_F(InputTest, RightArrowStopsAtIndex127) {
    char buffer[200];
    std::memset(buffer, 'a', 150);
    buffer[150] = '\0';
    currentPM = buffer;
    lengthPM = sizeof buffer;
    cursorPM = 126;
    tap(KEY_RIGHT);
    EXPECT_EQ(cursorPM, 127u);
    tap(KEY_RIGHT);
    EXPECT_EQ(cursorPM, 127u);
}

// A 16-byte field that has lost its terminating zero (a damaged settings file once did this): the
// caret stays inside the field and no edit touches a byte past it. The field is its own heap block,
// so the sanitizer build also reports any read past it.
struct UnterminatedEditCase {
    std::size_t caret;
    int key;
    int presses;
    std::size_t caretAfter;
    std::string textAfter;  // the field's bytes up to its first zero
};

TEST_F(InputTest, EditingAnUnterminatedFieldStaysInsideIt) {
    const std::string full(16, 'n');
    const UnterminatedEditCase cases[] = {
        {14, KEY_RIGHT, 1, 15, full},
        {15, KEY_RIGHT, 3, 15, full},
        {40, KEY_RIGHT, 1, 15, full},  // a caret already outside is brought back first
        {15, KEY_BACKSPACE, 1, 14, std::string(15, 'n')},
        {40, KEY_BACKSPACE, 2, 13, std::string(14, 'n')},
        {3, KEY_BACKSPACE, 1, 2, std::string(15, 'n')},
        {15, KEY_LEFT, 2, 13, full},
    };
    for (const UnterminatedEditCase& c : cases) {
        std::unique_ptr<char[]> field(new char[16]);
        std::memset(field.get(), 'n', 16);
        currentPM = field.get();
        lengthPM = 16;
        cursorPM = c.caret;
        for (int i = 0; i < c.presses; ++i) tap(c.key);
        EXPECT_EQ(cursorPM, c.caretAfter) << "caret " << c.caret << " key " << c.key;
        EXPECT_EQ(std::string(field.get(), strnlen(field.get(), 16)), c.textAfter)
            << "caret " << c.caret << " key " << c.key;
    }
    clearFocus();
}

struct TypeCase {
    std::string text;
    std::size_t bufferSZ;
    std::size_t caret;
    unsigned codepoint;
    std::string textAfter;
    std::size_t caretAfter;
};

TEST_F(InputTest, TypingIntoTheFocusedText) {
    const std::string name15(15, 'n'), server38(38, 's'), server37(37, 's');
    const TypeCase cases[] = {
        {"abcd", 16, 1, 'X', "aXbcd", 2},
        {"abcd", 16, 0, 'X', "Xabcd", 1},
        {"abcd", 16, 4, 'X', "abcdX", 5},
        {"", 16, 0, 'X', "X", 1},
        {name15, 16, 15, 'X', name15, 15},                 // 15-character name is full
        {name15, 16, 3, 'X', name15, 3},
        {server38, 39, 38, 'X', server38, 38},             // 38-character server is full
        {server37, 39, 37, 'X', server37 + "X", 38},
        {"ab", 16, 1, 0xE9, std::string("a\xE9") + "b", 2},  // Latin-1 fits in 8 bits
        {"ab", 16, 1, 0x141, "ab", 1},                     // beyond 8 bits: rejected
        {"ab", 16, 1, 0x100, "ab", 1},                     // would be a zero byte: rejected
    };
    for (const TypeCase& c : cases) {
        std::vector<char> buffer(c.bufferSZ + 4, '\x7f');  // guard bytes past the buffer
        std::fill(buffer.begin(), buffer.begin() + static_cast<long>(c.bufferSZ), '\0');
        std::memcpy(buffer.data(), c.text.data(), c.text.size());
        currentPM = buffer.data();
        lengthPM = c.bufferSZ;
        cursorPM = c.caret;
        callback_typing(nullptr, c.codepoint);
        EXPECT_EQ(std::string(buffer.data()), c.textAfter) << c.text << " + " << c.codepoint;
        EXPECT_EQ(cursorPM, c.caretAfter) << c.text << " + " << c.codepoint;
        for (std::size_t i = c.bufferSZ; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '\x7f') << "overrun";
    }
}

TEST_F(InputTest, TypingWithoutFocusChangesNothing) {
    char buffer[16] = "abc";
    lengthPM = sizeof buffer;
    callback_typing(nullptr, 'X');
    EXPECT_STREQ(buffer, "abc");
}

TEST_F(InputTest, ScrollMovesOneLinePerEventAndNeverBelowZero) {
    struct Step {
        double offset;
        std::int32_t after;
    };
    const Step steps[] = {{+3.0, 1}, {+0.25, 2}, {0.0, 2}, {-7.0, 1}, {-1.0, 0}, {-1.0, 0}};
    for (const Step& s : steps) {
        callback_scroll(nullptr, 0.0, s.offset);
        EXPECT_EQ(streamScroll, s.after) << "offset " << s.offset;
    }
}

TEST_F(InputTest, LeftReleaseEndsTheSliderDragInAnyMenu) {
    currentMenu.store(SETTINGS_MENU);
    currentSlider = EFFECT_SLIDER;
    beginEventPoll();  // each button event in a poll of its own: no taps here
    callback_mouse(nullptr, BUTTON_LEFT, KEY_PRESS, 0);
    EXPECT_TRUE(LeftClick);
    EXPECT_FALSE(RightClick);
    EXPECT_EQ(currentSlider, EFFECT_SLIDER);
    beginEventPoll();
    callback_mouse(nullptr, BUTTON_RIGHT, KEY_PRESS, 0);
    EXPECT_FALSE(LeftClick);  // cleared by the next button event of any kind
    EXPECT_TRUE(RightClick);
    beginEventPoll();
    callback_mouse(nullptr, BUTTON_RIGHT, KEY_RELEASE, 0);
    EXPECT_EQ(currentSlider, EFFECT_SLIDER);
    EXPECT_FALSE(RightClick);
    beginEventPoll();
    callback_mouse(nullptr, BUTTON_LEFT, KEY_RELEASE, 0);
    EXPECT_EQ(currentSlider, NO_SLIDER);
}

//-----------------------------------------------------------------------------
// What goes to the server
//-----------------------------------------------------------------------------

TEST_F(InputTest, HoldingNorthAndEastThenReleasingNorth) {
    uitest::LoopbackServer server;
    currentMenu.store(INGAME_MENU);
    tap('W');
    tap('D');
    EXPECT_EQ(moves(server.drain()), (std::vector<std::int32_t>{NORTH, EAST}));
    EXPECT_EQ(tendY(), 1);
    EXPECT_EQ(tendX(), 1);
    key('W', KEY_RELEASE);
    EXPECT_EQ(moves(server.drain()), (std::vector<std::int32_t>{NORTH_STOP}));
    EXPECT_EQ(tendY(), 0);
    EXPECT_EQ(tendX(), 1);
}

TEST_F(InputTest, OppositeKeyTakesOverTheTendency) {
    uitest::LoopbackServer server;
    currentMenu.store(INGAME_MENU);
    tap('D');
    tap('A');
    EXPECT_EQ(tendX(), -1);
    key('D', KEY_RELEASE);
    EXPECT_EQ(tendX(), -1);  // D's release does not stop the westward intent
    key('S', KEY_REPEAT);    // repeats send nothing
    EXPECT_EQ(moves(server.drain()), (std::vector<std::int32_t>{EAST, WEST, EAST_STOP}));
    key('A', KEY_RELEASE);
    EXPECT_EQ(tendX(), 0);
    EXPECT_EQ(moves(server.drain()), (std::vector<std::int32_t>{WEST_STOP}));
}

TEST_F(InputTest, TwoActionsBoundToOneKeyBothFire) {
    uitest::LoopbackServer server;
    currentMenu.store(INGAME_MENU);
    settings.keybind[MOVE_NORTH] = 'D';
    tap('D');
    EXPECT_EQ(moves(server.drain()), (std::vector<std::int32_t>{NORTH, EAST}));
    EXPECT_EQ(tendY(), 1);
    EXPECT_EQ(tendX(), 1);
}

TEST_F(InputTest, InteractAndPortKeys) {
    uitest::LoopbackServer server;
    currentMenu.store(INGAME_MENU);
    cursorX.store(0.5);
    cursorY.store(-0.25);
    tap(KEY_SPACE);
    tap('P');
    key(KEY_SPACE, KEY_RELEASE);
    key('P', KEY_RELEASE);
    std::vector<Received> got = server.drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, 10);
    EXPECT_EQ(got[0].i32(0), BLOCK_USAGE);
    EXPECT_FLOAT_EQ(got[0].f32(4), 16.0f);
    EXPECT_FLOAT_EQ(got[0].f32(8), -8.0f);
    EXPECT_EQ(got[1].type, 16);
    EXPECT_EQ(held(), NO_USAGE);  // a block use is never held
}

TEST_F(InputTest, NothingIsSentOutsideTheGameOrWhileEditing) {
    uitest::LoopbackServer server;
    currentMenu.store(SETTINGS_MENU);
    tap('W');
    tap(KEY_SPACE);
    callback_mouse(nullptr, BUTTON_LEFT, KEY_PRESS, 0);
    callback_mouse(nullptr, BUTTON_LEFT, KEY_RELEASE, 0);
    EXPECT_TRUE(server.drain().empty());

    // In game, a focused prompt takes key presses for editing only.
    currentMenu.store(INGAME_MENU);
    char buffer[16] = "ab";
    currentPM = buffer;
    lengthPM = sizeof buffer;
    tap('W');
    EXPECT_TRUE(server.drain().empty());
    EXPECT_EQ(tendY(), 0);
}

TEST_F(InputTest, MouseButtonsInGameSendTheUsageOnPressAndRelease) {
    uitest::LoopbackServer server;
    currentMenu.store(INGAME_MENU);
    storeWindowSize(1000, 600);
    callback_cursor(nullptr, 800, 300);  // right edge of the viewport
    callback_mouse(nullptr, BUTTON_LEFT, KEY_PRESS, 0);
    EXPECT_EQ(held(), PRIMARY_USAGE);
    callback_mouse(nullptr, BUTTON_RIGHT, KEY_PRESS, 0);
    EXPECT_EQ(held(), SECONDARY_USAGE);
    callback_mouse(nullptr, 2, KEY_PRESS, 0);  // middle button: usage unchanged, still sent
    EXPECT_EQ(held(), SECONDARY_USAGE);
    callback_mouse(nullptr, BUTTON_LEFT, KEY_RELEASE, 0);
    EXPECT_EQ(held(), NO_USAGE);
    std::vector<Received> got = server.drain();
    ASSERT_EQ(got.size(), 4u);
    const std::int32_t usages[] = {PRIMARY_USAGE, SECONDARY_USAGE, SECONDARY_USAGE, NO_USAGE};
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].type, 10);
        EXPECT_EQ(got[i].i32(0), usages[i]);
        EXPECT_FLOAT_EQ(got[i].f32(4), 32.0f);
        EXPECT_FLOAT_EQ(got[i].f32(8), 0.0f);
    }
    storeWindowSize(INITIAL_WINDOW_SIDE, INITIAL_WINDOW_SIDE);
}

TEST_F(InputTest, OpenStreamKeyFromStartScreenAndGame) {
    uitest::LoopbackServer server;
    streamScroll = 4;
    tap('C');  // start screen, offline: opens, sends nothing
    EXPECT_EQ(currentMenu.load(), STREAM_MENU);
    EXPECT_EQ(streamScroll, 0);
    EXPECT_EQ(Keyboard, 'C');
    EXPECT_TRUE(server.drain().empty());

    currentMenu.store(INGAME_MENU);
    Connection.store(CONNECTED_NET);
    tap('C');
    EXPECT_EQ(currentMenu.load(), STREAM_MENU);
    std::vector<Received> got = server.drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, 14);
}

TEST_F(InputTest, OpenStreamKeyWhileTypingInAServerSlotOnlyTypes) {
    uitest::LoopbackServer server;
    currentMenu.store(SERVER_MENU);
    char slot[39] = {};
    currentPM = slot;
    lengthPM = sizeof slot;
    tap('C');
    callback_typing(nullptr, 'c');
    EXPECT_EQ(currentMenu.load(), SERVER_MENU);
    EXPECT_EQ(Keyboard, 'C');
    EXPECT_STREQ(slot, "c");
    EXPECT_TRUE(server.drain().empty());
}

//-----------------------------------------------------------------------------
// Held input across menus and focus: frames driven as the frame loop drives them
//-----------------------------------------------------------------------------

// What the test's "window system" holds down, for the probe the input reads on return.
bool downKeys[512] = {};
bool downButtons[8] = {};
bool probeKey(int key) { return key >= 0 && key < 512 && downKeys[key]; }
bool probeButton(int button) { return button >= 0 && button < 8 && downButtons[button]; }

// One thing that happens in a frame. Events of one frame arrive in one event poll.
enum step_e { KEY, BUTTON, FOCUS, SCREEN, KEY_LET_GO, BUTTON_LET_GO, DISCONNECT };
struct Step {
    step_e kind;
    int code;    // key, button, focused (0/1), or the menu a screen switches to
    int action;  // KEY_PRESS or KEY_RELEASE
};
using Frame = std::vector<Step>;

// A message as the test compares it: type and its first 32-bit value (direction or usage), or 0.
struct Sent {
    int type;
    std::int32_t value;
    bool operator==(const Sent& o) const { return type == o.type && value == o.value; }
};
std::ostream& operator<<(std::ostream& out, const Sent& m) { return out << "{" << m.type << ", " << m.value << "}"; }

class HeldInputTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        std::fill(std::begin(downKeys), std::end(downKeys), false);
        std::fill(std::begin(downButtons), std::end(downButtons), false);
        setInputProbe({probeKey, probeButton});
        Connection.store(CONNECTED_NET);
        currentMenu.store(INGAME_MENU);
        followGameScreen(true);
    }
    void TearDown() override { setInputProbe({nullptr, nullptr}); }

    // One frame of the loop: the screen may switch the menu, taps end, the input follows the
    // screen; then the poll with the frame's events, and the input follows again.
    static void runFrame(const Frame& frame) {
        for (const Step& s : frame)
            if (s.kind == SCREEN) currentMenu.store(s.code);
        finishTapClicks();
        followGameScreen(currentMenu.load() == INGAME_MENU);
        beginEventPoll();
        for (const Step& s : frame) {
            switch (s.kind) {
                case KEY:
                    downKeys[s.code] = s.action == KEY_PRESS;
                    callback_keyboard(nullptr, s.code, 0, s.action, 0);
                    break;
                case BUTTON:
                    downButtons[s.code] = s.action == KEY_PRESS;
                    callback_mouse(nullptr, s.code, s.action, 0);
                    break;
                case FOCUS: callback_focus(nullptr, s.code); break;
                // Let go while the window has no focus: no event reaches it.
                case KEY_LET_GO: downKeys[s.code] = false; break;
                case BUTTON_LET_GO: downButtons[s.code] = false; break;
                case DISCONNECT:
                    Connection.store(OFFLINE_NET);
                    currentMenu.store(START_MENU);
                    break;
                case SCREEN: break;
            }
        }
        followGameScreen(currentMenu.load() == INGAME_MENU);
    }

    static std::vector<Sent> sent(const std::vector<Received>& got) {
        std::vector<Sent> out;
        for (const Received& m : got) out.push_back({m.type, m.data.size() >= 4 && (m.type == 2 || m.type == 10) ? m.i32(0) : 0});
        return out;
    }
};

Step press(int code) { return {KEY, code, KEY_PRESS}; }
Step release(int code) { return {KEY, code, KEY_RELEASE}; }
Step buttonDown(int b) { return {BUTTON, b, KEY_PRESS}; }
Step buttonUp(int b) { return {BUTTON, b, KEY_RELEASE}; }
Step screen(int menu) { return {SCREEN, menu, 0}; }
Step focus(int focused) { return {FOCUS, focused, 0}; }

struct HeldCase {
    const char* what;
    std::vector<Frame> frames;
    std::vector<Sent> expected;
};

TEST_F(HeldInputTest, HeldInputEndsWithTheGameScreenAndWhatIsDownComesBack) {
    const Sent north{2, NORTH}, northStop{2, NORTH_STOP}, east{2, EAST}, eastStop{2, EAST_STOP};
    const Sent primary{10, PRIMARY_USAGE}, secondary{10, SECONDARY_USAGE}, none{10, NO_USAGE}, opened{14, 0};
    const HeldCase cases[] = {
        {"W held, settings open, W let go there, back",
         {{press('W')}, {screen(SETTINGS_MENU)}, {release('W')}, {screen(INGAME_MENU)}, {}},
         {north, northStop}},
        {"W held, artifact menu, let go, back",
         {{press('W')}, {screen(ARTIFACT_MENU)}, {release('W')}, {screen(INGAME_MENU)}, {}},
         {north, northStop}},
        {"W held, stream panel opened with C in the same poll as the release",
         {{press('W')}, {press('C'), release('W'), release('C')}, {screen(INGAME_MENU)}, {}},
         {north, opened, northStop}},
        {"W still held when the game returns: sent again, then its release",
         {{press('W')}, {screen(SETTINGS_MENU)}, {screen(INGAME_MENU)}, {release('W')}},
         {north, northStop, north, northStop}},
        {"W and D held, menu, both let go, back",
         {{press('W'), press('D')}, {screen(SETTINGS_MENU)}, {release('W')}, {release('D')}, {screen(INGAME_MENU)}},
         {north, east, northStop, eastStop}},
        {"W pressed in a menu and held into the game",
         {{screen(SETTINGS_MENU)}, {press('W')}, {screen(INGAME_MENU)}, {release('W')}},
         {north, northStop}},
        {"left button held over a menu, let go there, back",
         {{buttonDown(BUTTON_LEFT)}, {screen(ARTIFACT_MENU)}, {buttonUp(BUTTON_LEFT)}, {screen(INGAME_MENU)}},
         {primary, none}},
        {"right button still down when the game returns",
         {{buttonDown(BUTTON_RIGHT)}, {screen(SETTINGS_MENU)}, {screen(INGAME_MENU)}, {buttonUp(BUTTON_RIGHT)}},
         {secondary, none, secondary, none}},
        {"left button pressed on a menu (the connect click) and let go in the game: no use",
         {{screen(SERVER_MENU)}, {buttonDown(BUTTON_LEFT)}, {screen(INGAME_MENU)}, {buttonUp(BUTTON_LEFT)}},
         {}},
        {"held in game, let go and pressed again on the menu, held into the game: no use",
         {{buttonDown(BUTTON_LEFT)}, {screen(SETTINGS_MENU)}, {buttonUp(BUTTON_LEFT)}, {buttonDown(BUTTON_LEFT)},
          {screen(INGAME_MENU)}, {buttonUp(BUTTON_LEFT)}},
         {primary, none}},
        {"focus lost in game: GLFW then releases the key itself",
         {{press('W')}, {focus(0), release('W')}, {focus(1)}},
         {north, northStop}},
        {"focus lost, the key let go while unfocused, focus back",
         {{press('D'), buttonDown(BUTTON_LEFT)}, {focus(0)}, {{KEY_LET_GO, 'D', 0}, {BUTTON_LET_GO, BUTTON_LEFT, 0}}, {focus(1)}},
         {east, primary, eastStop, none}},
        {"focus lost and back with the key still down",
         {{press('D')}, {focus(0)}, {focus(1)}, {release('D')}},
         {east, eastStop, east, eastStop}},
        {"focus back while a menu is open: nothing until the game returns",
         {{press('D')}, {focus(0)}, {screen(SETTINGS_MENU)}, {focus(1)}, {screen(INGAME_MENU)}, {release('D')}},
         {east, eastStop, east, eastStop}},
        {"the connection ends while W is held: nothing after it",
         {{press('W')}, {{DISCONNECT, 0, 0}}, {release('W')}},
         {north}},
    };
    for (const HeldCase& c : cases) {
        SetUp();
        uitest::LoopbackServer server;
        for (const Frame& frame : c.frames) runFrame(frame);
        EXPECT_EQ(sent(server.drain()), c.expected) << c.what;
        for (std::int32_t d = NORTH; d <= WEST; ++d) EXPECT_FALSE(movementHeld(d)) << c.what << " direction " << d;
        EXPECT_EQ(heldUsage.load(), NO_USAGE) << c.what;
        EXPECT_EQ(tendX(), 0) << c.what;
        EXPECT_EQ(tendY(), 0) << c.what;
    }
}

// Every in-game key pressed and released within one poll does what one press does, once.
TEST_F(HeldInputTest, TapsOfEveryInGameKeyCountOnce) {
    struct TapCase {
        int key;
        std::vector<Sent> expected;
        std::int32_t menuAfter;
    };
    const TapCase cases[] = {
        {'W', {{2, NORTH}, {2, NORTH_STOP}}, INGAME_MENU},
        {'A', {{2, WEST}, {2, WEST_STOP}}, INGAME_MENU},
        {'S', {{2, SOUTH}, {2, SOUTH_STOP}}, INGAME_MENU},
        {'D', {{2, EAST}, {2, EAST_STOP}}, INGAME_MENU},
        {KEY_SPACE, {{10, BLOCK_USAGE}}, INGAME_MENU},
        {'P', {{16, 0}}, INGAME_MENU},
        {'C', {{14, 0}}, STREAM_MENU},
        {KEY_ESCAPE, {}, INGAME_MENU},  // read by the game screen from Keyboard, below
    };
    for (const TapCase& c : cases) {
        SetUp();
        uitest::LoopbackServer server;
        runFrame({press(c.key), release(c.key)});
        EXPECT_EQ(currentMenu.load(), c.menuAfter) << c.key;
        // The next frame's screen sees the key once; the frame after it sees nothing.
        EXPECT_EQ(Keyboard, c.key) << c.key;
        runFrame({});
        EXPECT_EQ(Keyboard, 0) << c.key;
        EXPECT_EQ(sent(server.drain()), c.expected) << c.key;
    }

    // A mouse tap in game: the usage starts and ends, and the click is seen for one frame.
    SetUp();
    uitest::LoopbackServer server;
    runFrame({buttonDown(BUTTON_LEFT), buttonUp(BUTTON_LEFT)});
    EXPECT_TRUE(LeftClick);
    runFrame({});
    EXPECT_FALSE(LeftClick);
    EXPECT_EQ(sent(server.drain()), (std::vector<Sent>{{10, PRIMARY_USAGE}, {10, NO_USAGE}}));
}

}  // namespace
