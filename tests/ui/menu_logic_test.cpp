// The screens' small decisions, without GL: slider value, hover edges, caret place and blink,
// the effect-refresh caption, key labels, the branch line, binding capture, the connect request
// and the Escape that returns to the game or the start screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "net/session_state.h"
#include "ui/app.h"
#include "ui/input.h"
#include "ui/menu_screens.h"
#include "ui/settings.h"
#include "ui/widgets.h"

using namespace zven;

namespace {

TEST(Widgets, HoverIsStrictOnAllFourEdges) {
    struct Case {
        double x, y;
        bool inside;
    };
    // The box (-0.4, 0) .. (0.4, 0.1) in floats; a cursor exactly on an edge (the float value
    // widened to double) is outside.
    const double left = -0.4f, right = 0.4f, top = 0.1f;
    const Case cases[] = {
        {0.0, 0.05, true},     {left, 0.05, false},  {right, 0.05, false},
        {0.0, 0.0, false},     {0.0, top, false},    {-0.3999, 0.0001, true},
        {0.41, 0.05, false},   {0.0, -0.01, false},
        // The float bound 0.1f lies a little above 0.1, so the double 0.1 is still inside.
        {0.0, 0.1, true},
    };
    for (const Case& c : cases) {
        cursorX.store(c.x);
        cursorY.store(c.y);
        EXPECT_EQ(hoverCheck(-0.4f, 0.0f, 0.4f, 0.1f), c.inside) << c.x << "," << c.y;
    }
}

TEST(Widgets, SliderValueFollowsTheCursorHeight) {
    struct Case {
        double y;
        float value;
    };
    const Case cases[] = {{0.3, 0.6998f}, {0.8, 1.0f}, {-0.9, 0.0f}, {0.0, 0.5f},
                          {0.75, 0.9995f}, {-0.75, 0.0005f}, {0.7501, 1.0f}};
    for (const Case& c : cases) EXPECT_NEAR(sliderValue(c.y), c.value, 1e-6) << c.y;
}

TEST(Widgets, CaretSitsJustLeftOfItsGlyphAndBlinks) {
    EXPECT_NEAR(caretX(0.3f, 0.1f, 3), 0.3f + 0.025f + 0.12f, 1e-6);
    EXPECT_NEAR(caretX(-0.92f, 0.08f, 0), -0.92f + 0.02f, 1e-6);
    EXPECT_EQ(caretAlpha(0.25f), 1.0f);  // sine positive
    EXPECT_EQ(caretAlpha(0.75f), 0.0f);  // sine negative
    EXPECT_EQ(caretAlpha(0.0f), 0.0f);
}

TEST(Screens, EffectRefreshCaption) {
    struct Case {
        float seconds;
        const char* text;
    };
    const Case cases[] = {{0.0f, "No Delay"}, {0.35f, "0.3 seconds"}, {1.0f, "1.0 seconds"},
                          {0.2f, "0.2 seconds"}, {0.0001f, "0.0 seconds"}};
    for (const Case& c : cases) {
        char text[32];
        effectRefreshText(c.seconds, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.seconds;
    }
}

TEST(Screens, KeyLabelsAndBranch) {
    char label[3];
    keyLabel(32, label);
    EXPECT_STREQ(label, "SP");
    keyLabel(70, label);
    EXPECT_STREQ(label, "F");
    keyLabel('W', label);
    EXPECT_STREQ(label, "W");
    EXPECT_STREQ(branchText('S'), "Branch: Stable");
    EXPECT_STREQ(branchText('T'), "Branch: Testing");
    EXPECT_STREQ(branchText('x'), "Branch: Unknown");
}

// The help page names the keys bound now, and every control that has no binding.
TEST(Screens, HelpNamesTheCurrentKeysAndEveryControl) {
    settingsDefaults(settings);
    help_row_t rows[HELP_ROWS];
    auto all = [&] {
        std::string text;
        const int n = helpRows(rows);
        for (int i = 0; i < n; ++i) {
            text += rows[i].key;
            text += "|";
            text += rows[i].heading ? rows[i].heading : rows[i].text;
            text += "\n";
        }
        return text;
    };
    const std::string defaults = all();
    for (const char* needed : {"W A S D|Walk", "Space|Use a lamp", "P|Return to your port", "C|Open the stream",
                               "Escape|Menu", "Left|Use the wielded artifact", "Right|The artifact's second use",
                               "Top-left box|Open the artifact menu", "Right click|What it does",
                               "W S / A D|Other role", "Enter|Send the line", "|Mouse", "|Artifact menu"})
        EXPECT_NE(defaults.find(needed), std::string::npos) << needed << " missing from\n" << defaults;

    settings.keybind[MOVE_NORTH] = 'I';
    settings.keybind[INTERACT] = 'E';
    settings.keybind[OPEN_STREAM] = 'T';
    settings.keybind[RETURN_TO_PORT] = 200;  // a code without a printable name
    const std::string rebound = all();
    for (const char* needed : {"I A S D|Walk", "E|Use a lamp", "T|Open the stream", "key 200|Return to your port"})
        EXPECT_NE(rebound.find(needed), std::string::npos) << needed << " missing from\n" << rebound;

    char name[12];
    keyName(KEY_SPACE, name, sizeof name);
    EXPECT_STREQ(name, "Space");
    keyName('7', name, sizeof name);
    EXPECT_STREQ(name, "7");
    settingsDefaults(settings);
}

TEST(Screens, FailureTextIsCutIntoLines) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"one line", {"one line"}},
        {"failure\nhint one\nhint two", {"failure", "hint one", "hint two"}},
        {"", {""}},
        {"a\n", {"a", ""}},
        {"1\n2\n3\n4\n5", {"1", "2", "3", "4\n5"}},  // the last line keeps the rest
    };
    for (const Case& c : cases) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s", c.text);
        char* lines[FAILURE_SHOWN_LINES];
        const int n = splitFailureText(buffer, lines);
        ASSERT_EQ(n, static_cast<int>(c.lines.size())) << c.text;
        for (int i = 0; i < n; ++i) EXPECT_EQ(lines[i], c.lines[i]) << c.text;
    }
    // The lines run down from below the buttons (Quit ends at -0.45) to above the credits (-0.8).
    EXPECT_LT(failureLineY(0) + 0.05f, -0.45f);
    EXPECT_GT(failureLineY(FAILURE_SHOWN_LINES - 1) - 0.015f, -0.8f);
}

TEST(Screens, KeyBindingNamesInSettingsOrder) {
    makeKeybindNames();
    const char* names[] = {"Move North", "Move West", "Move South", "Move East",
                           "Block Interaction", "Return to Port", "Open Stream"};
    for (int k = 0; k < MAX_KEYBIND; ++k) {
        ASSERT_NE(keybindName[k], nullptr);
        EXPECT_STREQ(keybindName[k]->text, names[k]);
    }
}

TEST(Screens, BindingCaptureTakesAnyKeyButEscape) {
    settingsDefaults(settings);
    currentKeybind = &settings.keybind[MOVE_NORTH];
    Keyboard = KEY_ESCAPE;
    EXPECT_FALSE(captureBinding(MOVE_NORTH));
    EXPECT_EQ(settings.keybind[MOVE_NORTH], 'W');
    EXPECT_EQ(Keyboard, KEY_ESCAPE);  // left for the menu's own Escape
    Keyboard = 0;
    EXPECT_FALSE(captureBinding(MOVE_NORTH));
    Keyboard = 70;
    EXPECT_FALSE(captureBinding(MOVE_WEST));  // another row is not selected
    EXPECT_TRUE(captureBinding(MOVE_NORTH));
    EXPECT_EQ(settings.keybind[MOVE_NORTH], 70);
    EXPECT_EQ(Keyboard, 0);
    EXPECT_EQ(currentKeybind, &settings.keybind[MOVE_NORTH]);  // stays selected
    Keyboard = 340;  // a key code above 255 keeps its low byte
    EXPECT_TRUE(captureBinding(MOVE_NORTH));
    EXPECT_EQ(settings.keybind[MOVE_NORTH], 340 & 0xFF);
    currentKeybind = nullptr;
    settingsDefaults(settings);
}

TEST(Screens, ConnectRequestCopiesTheSlotTerminated) {
    settingsDefaults(settings);
    std::memset(settings.server[3], 'x', sizeof settings.server[3]);  // no terminating zero
    std::strcpy(settings.server[4], "localhost");
    std::memset(serverCT, 'q', sizeof serverCT);
    char focused[8] = {};
    currentPM = focused;
    cursorPM = 2;
    ConnectButton.store(false);

    connectWithSlot(4);
    EXPECT_STREQ(serverCT, "localhost");
    for (std::size_t i = std::strlen("localhost"); i < sizeof serverCT; ++i) EXPECT_EQ(serverCT[i], '\0');
    EXPECT_TRUE(ConnectButton.exchange(false));
    EXPECT_EQ(currentPM, nullptr);
    EXPECT_EQ(cursorPM, 0u);

    connectWithSlot(3);  // a slot without its zero: 38 bytes copied, the target still terminated
    EXPECT_EQ(std::string(serverCT, sizeof serverCT), std::string(38, 'x') + '\0');
    ConnectButton.store(false);
    connectWithSlot(16);  // no such slot
    EXPECT_FALSE(ConnectButton.load());
    settingsDefaults(settings);
}

TEST(Screens, EscapeReturnsToTheGameOnlyWhileConnected) {
    for (int connection : {OFFLINE_NET, WAITING_NET, CONNECTED_NET}) {
        Connection.store(connection);
        currentMenu.store(SETTINGS_MENU);
        Keyboard = KEY_ESCAPE;
        char text[4] = {};
        currentPM = text;
        float startAN = 0.7f;
        leaveToGameOrStart(startAN);
        EXPECT_EQ(currentMenu.load(), connection == CONNECTED_NET ? INGAME_MENU : START_MENU);
        EXPECT_EQ(Keyboard, 0);
        EXPECT_EQ(currentPM, nullptr);
        EXPECT_EQ(startAN, 0.0f);
    }
    Connection.store(OFFLINE_NET);
    currentMenu.store(START_MENU);
}

struct EscapeCase {
    std::int32_t key;
    std::int32_t next;
    bool withFade;  // the screen passes startAN
    bool leaves;
};

// One Escape handling for every screen: only Escape leaves; it consumes the key, clears the focus
// and resets the fade only when the screen hands it over.
TEST(Screens, LeaveOnEscapeOnlyForEscape) {
    const EscapeCase cases[] = {
        {KEY_ESCAPE, START_MENU, true, true},    {KEY_ESCAPE, SETTINGS_MENU, false, true},
        {KEY_ESCAPE, INGAME_MENU, false, true},  {'A', START_MENU, true, false},
        {0, SETTINGS_MENU, false, false},        {KEY_ENTER, START_MENU, true, false},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " to " << c.next);
        currentMenu.store(CONTROLS_MENU);
        Keyboard = c.key;
        char text[4] = {};
        currentPM = text;
        float startAN = 0.7f;
        EXPECT_EQ(leaveOnEscape(c.next, c.withFade ? &startAN : nullptr), c.leaves);
        EXPECT_EQ(currentMenu.load(), c.leaves ? c.next : CONTROLS_MENU);
        EXPECT_EQ(Keyboard, c.leaves ? 0 : c.key);
        EXPECT_EQ(currentPM, c.leaves ? nullptr : text);
        EXPECT_EQ(startAN, c.leaves && c.withFade ? 0.0f : 0.7f);
    }
    clearFocus();
    Keyboard = 0;
    currentMenu.store(START_MENU);
}

}  // namespace
