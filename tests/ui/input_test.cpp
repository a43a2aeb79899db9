// The input callbacks: square viewport and cursor mapping, prompt editing and typing limits,
// scroll, the last key, and everything the keys and buttons send in game, received by a real UDP
// peer on loopback and decrypted by the test.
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
    key(KEY_ESCAPE, KEY_RELEASE);
    EXPECT_EQ(Keyboard, 0);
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

}  // namespace
