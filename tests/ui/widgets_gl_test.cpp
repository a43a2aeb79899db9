// Widgets and screens on a real 3.3 core context (hidden window, the client's GPU set-up): which
// widget takes a click, prompt focus and Enter, slider drag, the state every widget leaves
// behind, and the screens' transitions driven through the same input state the callbacks set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/session_state.h"
#include "support/gl_fixture.h"
#include "render/gpu_resources.h"
#include "ui/app.h"
#include "ui/input.h"
#include "ui/menu_screens.h"
#include "ui/settings.h"
#include "ui/stream_input.h"
#include "ui/widgets.h"

namespace zven {
namespace {

// Each test starts from the same shared state: default settings, no focus, no click, key, slider
// or keybind in progress, the start screen, offline, and no pending connect. Without this, one
// test's clicks and focus would leak into the next.
class WidgetTest : public testing::Test {
protected:
    // The main program, vertex array and buffer are bound before any widget draws. The reset order
    // matters: clearFocus runs before lengthPM is zeroed, so both prompt fields start empty.
    void SetUp() override {
        test::useTarget(64);
        glUseProgram(mainPS);
        glBindVertexArray(mainVA);
        glBindBuffer(GL_ARRAY_BUFFER, mainVB);
        settingsDefaults(settings);
        clearFocus();
        lengthPM = 0;
        LeftClick = RightClick = false;
        Keyboard = 0;
        currentSlider = NO_SLIDER;
        currentKeybind = nullptr;
        currentMenu.store(START_MENU);
        Connection.store(OFFLINE_NET);
        ConnectButton.store(false);
    }
    void TearDown() override {
        // Any GL error raised by the test's widget drawing fails that test here. The connection is
        // then put back offline and stream output is flushed.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        Connection.store(OFFLINE_NET);
        flushStreamOutput();
    }

    // Only moves the cursor. LeftClick is left as it is, so a click already taken by a widget
    // stays taken.
    static void pointAt(double x, double y) {
        cursorX.store(x);
        cursorY.store(y);
    }
    // Sets the one-shot click flag. A widget that takes the click clears it, which is how later
    // widgets in the same frame see no click.
    static void click(double x, double y) {
        pointAt(x, y);
        LeftClick = true;
    }

    // The widgets' contract: matrix uniform at the identity, unit quad showing the whole texture.
    static void expectSpriteReset() {
        float m[9];
        glGetUniformfv(mainPS, matrixUNI, m);
        // i % 4 == 0 picks indices 0, 4 and 8, the diagonal of the 3x3 matrix.
        for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(m[i], (i % 4 == 0) ? 1.0f : 0.0f) << "matrix " << i;
        const float unit[8] = {0, 0, 0, 1, 1, 1, 1, 0};
        // mainBF[8..15] must hold the corners (0,0), (0,1), (1,1), (1,0).
        for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(mainBF[8 + i], unit[i]) << "atlas " << i;
    }
};

TEST_F(WidgetTest, OneClickActivatesOnlyTheFirstButtonUnderTheCursor) {
    // x = 0 lies under both buttons. The first one drawn takes the click and clears LeftClick, so
    // the second, drawn later in the same frame, sees no click and returns false.
    click(0.0, 0.05);
    EXPECT_TRUE(zri_RenderButton(-0.4f, 0.0f, 0.1f, 8, "first"));
    EXPECT_FALSE(LeftClick);
    EXPECT_FALSE(zri_RenderButton(-0.2f, 0.0f, 0.1f, 4, "second"));
    expectSpriteReset();

    click(static_cast<double>(-0.4f), 0.05);  // exactly on the left edge: not hovered, click left alone
    EXPECT_FALSE(zri_RenderButton(-0.4f, 0.0f, 0.1f, 8, "edge"));
    EXPECT_TRUE(LeftClick);

    click(0.55, 0.55);  // a one-cell button
    EXPECT_TRUE(zri_RenderButton(0.5f, 0.5f, 0.1f, 1, "1"));
    // Hovering without a click returns false, because the previous call already consumed
    // LeftClick.
    pointAt(0.55, 0.55);
    EXPECT_FALSE(zri_RenderButton(0.5f, 0.5f, 0.1f, 1, "1"));  // hovered, no click
    expectSpriteReset();
}

TEST_F(WidgetTest, PromptFocusActionButtonAndEnter) {
    char text[16] = "abc";
    char other[16] = "xyz";
    // A click on the text box focuses with the caret at the start and reports nothing.
    cursorPM = 5;
    click(-0.5, 0.05);  // box from -0.7 + 0.1 = -0.6 onwards
    // cursorPM was set to 5 beforehand, so the expected 0 shows that the click moved the caret.
    // lengthPM takes the whole buffer size, 16, not the text length.
    EXPECT_FALSE(zri_RenderPrompt(-0.7f, 0.0f, 0.1f, 5, text, sizeof text));
    EXPECT_EQ(currentPM, text);
    EXPECT_EQ(cursorPM, 0u);
    EXPECT_EQ(lengthPM, sizeof text);
    EXPECT_FALSE(LeftClick);
    expectSpriteReset();

    // The other prompt's action button reports true and leaves the focus where it was.
    click(-0.65, 0.25);
    // x = -0.65 lies in the first cell, -0.7 to -0.6, left of the text box. That cell is the
    // action button, and a hit there returns true without moving focus.
    EXPECT_TRUE(zri_RenderPrompt(-0.7f, 0.2f, 0.1f, 5, other, sizeof other));
    EXPECT_EQ(currentPM, text);

    // Enter reaches only the focused prompt, once.
    pointAt(0.9, 0.9);
    // The cursor is away from both prompts, so only the key can trigger them.
    Keyboard = KEY_ENTER;
    // The unfocused prompt ignores Enter and leaves Keyboard set for the focused one.
    EXPECT_FALSE(zri_RenderPrompt(-0.7f, 0.2f, 0.1f, 5, other, sizeof other));
    EXPECT_EQ(Keyboard, KEY_ENTER);
    // The focused prompt reports Enter and clears Keyboard to 0. The third call therefore returns
    // false, so one press fires once.
    EXPECT_TRUE(zri_RenderPrompt(-0.7f, 0.0f, 0.1f, 5, text, sizeof text));
    EXPECT_EQ(Keyboard, 0);
    EXPECT_FALSE(zri_RenderPrompt(-0.7f, 0.0f, 0.1f, 5, text, sizeof text));
    expectSpriteReset();
}

TEST_F(WidgetTest, SliderDragFollowsTheCursorUntilReleased) {
    float value = 0.2f;
    pointAt(0.5, 0.0);  // away from the track: nothing happens
    zri_RenderSlider(EFFECT_SLIDER, -0.7f, &value, "Effect Refresh:", "0.2 seconds");
    EXPECT_EQ(value, 0.2f);
    EXPECT_EQ(currentSlider, NO_SLIDER);

    // A click at y = 0 on the track grabs the slider, takes the click and jumps the value to 0.5.
    click(-0.69, 0.0);
    zri_RenderSlider(EFFECT_SLIDER, -0.7f, &value, "Effect Refresh:", "");
    EXPECT_EQ(currentSlider, EFFECT_SLIDER);
    EXPECT_FALSE(LeftClick);
    EXPECT_NEAR(value, 0.5f, 1e-6);

    struct Step {
        double x, y;
        float value;
    };
    // Values clamp at the track's ends: y 0.8 gives 1 and y -0.9 gives 0. The last step puts the
    // cursor at x 0.6, far off the track, and still gets 0.6998, so a held slider follows only y.
    const Step drag[] = {{-0.69, 0.3, 0.6998f}, {-0.69, 0.8, 1.0f}, {-0.69, -0.9, 0.0f},
                         {0.6, 0.3, 0.6998f}};  // sideways off the track: the drag goes on
    for (const Step& s : drag) {
        pointAt(s.x, s.y);
        zri_RenderSlider(EFFECT_SLIDER, -0.7f, &value, "", "");
        EXPECT_NEAR(value, s.value, 1e-6) << s.x << "," << s.y;
    }
    // The release goes through the mouse callback, as the window would send it. After that, moving
    // to y -0.5 leaves the value at 0.6998.
    callback_mouse(nullptr, BUTTON_LEFT, KEY_RELEASE, 0);
    pointAt(-0.69, -0.5);
    zri_RenderSlider(EFFECT_SLIDER, -0.7f, &value, "", "");
    EXPECT_NEAR(value, 0.6998f, 1e-6);
    expectSpriteReset();
    // The status line must also leave the sprite state reset.
    zri_RenderStatus("status", 0.5f);
    expectSpriteReset();
}

TEST_F(WidgetTest, StartScreenButtonsLeadToTheirScreens) {
    struct Case {
        double y;
        std::int32_t menu;
    };
    // The start screen's buttons are rows 0.15 apart, from y 0.2 down to -0.25.
    const Case cases[] = {{0.2, SERVER_MENU}, {0.05, SETTINGS_MENU}, {-0.1, ABOUT_ZVEN}, {-0.25, HELP_MENU}};
    for (const Case& c : cases) {
        // Each case goes back to the start screen, because a hit leaves it.
        currentMenu.store(START_MENU);
        float startAN = 0.0f;
        click(0.0, c.y);
        drawStartMenu(startAN);
        EXPECT_EQ(currentMenu.load(), c.menu);
    }
}

// The help page opens from the start screen and from the settings (the game's Escape menu), and
// Escape goes back to where it was opened.
TEST_F(WidgetTest, HowToPlayFromTheStartScreenAndTheSettings) {
    struct Case {
        std::int32_t from;
        double y;  // the "How to Play" button
    };
    const Case cases[] = {{START_MENU, -0.25}, {SETTINGS_MENU, -0.55}};
    for (const Case& c : cases) {
        for (bool connected : {false, true}) {
            // The start screen is only tested offline. The settings screen is tested both offline
            // and connected.
            if (c.from == START_MENU && connected) continue;
            Connection.store(connected ? CONNECTED_NET : OFFLINE_NET);
            currentMenu.store(c.from);
            float startAN = 1.0f;
            click(0.0, c.y);
            if (c.from == START_MENU) drawStartMenu(startAN);
            else drawSettingsMenu(startAN);
            ASSERT_EQ(currentMenu.load(), HELP_MENU) << c.from;
            // The cursor moves away and the click was consumed, so the help screen gets no input
            // and must stay open.
            pointAt(0.9, 0.9);
            drawHelpMenu();
            EXPECT_EQ(currentMenu.load(), HELP_MENU) << "stays until Escape";
            // Escape returns to whichever screen opened the help page, and Keyboard is consumed.
            Keyboard = KEY_ESCAPE;
            drawHelpMenu();
            EXPECT_EQ(currentMenu.load(), c.from);
            EXPECT_EQ(Keyboard, 0);
        }
    }
    Connection.store(OFFLINE_NET);
}

TEST_F(WidgetTest, SettingsNamePromptOrLeaveServer) {
    float startAN = 1.0f;
    currentMenu.store(SETTINGS_MENU);
    click(0.0, 0.35);  // offline: the name prompt's text box
    drawSettingsMenu(startAN);
    EXPECT_EQ(currentPM, settings.name);
    EXPECT_EQ(lengthPM, sizeof settings.name);

    // Focus is cleared first, so the expected nullptr proves the connected screen focused nothing.
    clearFocus();
    Connection.store(CONNECTED_NET);
    click(0.0, 0.35);  // connected: "Leave Server" in its place
    drawSettingsMenu(startAN);
    EXPECT_EQ(currentPM, nullptr);
    EXPECT_EQ(currentMenu.load(), START_MENU);
    EXPECT_EQ(Connection.load(), OFFLINE_NET);
    // Leaving the server goes offline, returns to the start screen and zeroes startAN.
    EXPECT_EQ(startAN, 0.0f);
}

TEST_F(WidgetTest, SettingsTogglesAndEscape) {
    float startAN = 1.0f;
    currentMenu.store(SETTINGS_MENU);
    struct Case {
        double y;
        // A pointer to member lets one loop flip a different settings flag per row.
        bool settings_t::*flag;
    };
    const Case cases[] = {{0.05, &settings_t::VSYNC}, {-0.1, &settings_t::CSYNC},
                          {-0.25, &settings_t::DERIVATIVE}, {-0.4, &settings_t::VERBOSE_DEBUG}};
    for (const Case& c : cases) {
        // The test reads each flag's current value, so it expects a toggle whatever the defaults
        // are.
        const bool before = settings.*c.flag;
        click(0.0, c.y);
        drawSettingsMenu(startAN);
        EXPECT_EQ(settings.*c.flag, !before) << c.y;
    }
    click(0.0, 0.2);  // "Controls"
    // A dummy focused buffer shows that opening Controls drops prompt focus.
    char focused[4] = {};
    currentPM = focused;
    drawSettingsMenu(startAN);
    EXPECT_EQ(currentMenu.load(), CONTROLS_MENU);
    EXPECT_EQ(currentPM, nullptr);

    currentMenu.store(SETTINGS_MENU);
    // While connected, Escape on the settings screen goes to INGAME_MENU and consumes the key.
    Connection.store(CONNECTED_NET);
    pointAt(0.9, 0.9);
    Keyboard = KEY_ESCAPE;
    drawSettingsMenu(startAN);
    EXPECT_EQ(currentMenu.load(), INGAME_MENU);
    EXPECT_EQ(Keyboard, 0);
}

TEST_F(WidgetTest, ControlsRowCapturesAKeyAndEscapeKeepsTheBinding) {
    makeKeybindNames();
    currentMenu.store(CONTROLS_MENU);
    click(0.85, 0.925);  // north's key box
    drawControlsMenu();
    // A click on a row's key box makes that binding the one waiting for a key.
    EXPECT_EQ(currentKeybind, &settings.keybind[MOVE_NORTH]);

    pointAt(0.0, 0.0);
    // Escape leaves the screen for settings but does not write into the binding. North keeps 'W',
    // and the capture stays pending.
    Keyboard = KEY_ESCAPE;
    drawControlsMenu();
    EXPECT_EQ(settings.keybind[MOVE_NORTH], 'W');
    EXPECT_EQ(currentMenu.load(), SETTINGS_MENU);
    EXPECT_EQ(currentKeybind, &settings.keybind[MOVE_NORTH]);

    currentMenu.store(CONTROLS_MENU);
    // Back on Controls, the next key, 'F', is written into the pending binding and consumed. The
    // screen does not change.
    Keyboard = 'F';
    drawControlsMenu();
    EXPECT_EQ(settings.keybind[MOVE_NORTH], 'F');
    EXPECT_EQ(currentMenu.load(), CONTROLS_MENU);
    EXPECT_EQ(Keyboard, 0);
}

TEST_F(WidgetTest, EnterInAServerSlotConnectsLikeItsButton) {
    float startAN = 1.0f;
    currentMenu.store(SERVER_MENU);
    std::strcpy(settings.server[2], "example.org");
    // Slot 2 is focused by hand with its full buffer size, as a click on its text box would do.
    currentPM = settings.server[2];
    lengthPM = sizeof settings.server[2];
    pointAt(0.9, 0.9);
    Keyboard = KEY_ENTER;
    drawServerMenu(startAN);
    EXPECT_STREQ(serverCT, "example.org");
    // exchange(false) both checks the connect request and clears it for the next case.
    EXPECT_TRUE(ConnectButton.exchange(false));
    EXPECT_EQ(currentPM, nullptr);
    // Enter clears focus, copies the slot's text into serverCT and requests a connect, but stays
    // on the server screen.
    EXPECT_EQ(currentMenu.load(), SERVER_MENU);

    std::strcpy(settings.server[5], "other.net");
    click(-0.76, 0.25);  // slot 5's action button: y = 0.7 - 0.5 = 0.2
    drawServerMenu(startAN);
    EXPECT_STREQ(serverCT, "other.net");
    EXPECT_TRUE(ConnectButton.exchange(false));

    // The earlier click was consumed, so only Escape acts here. It goes to the start screen and
    // zeroes startAN.
    Keyboard = KEY_ESCAPE;
    drawServerMenu(startAN);
    EXPECT_EQ(currentMenu.load(), START_MENU);
    EXPECT_EQ(startAN, 0.0f);
}

TEST_F(WidgetTest, StreamPanelFlushKeepsTheFocusAndEscapeLeaves) {
    currentMenu.store(STREAM_MENU);
    appendStreamLine("one", 60);
    appendStreamLine("two", 60);
    currentPM = streamInput;
    lengthPM = sizeof streamInput;
    // A ".flush" command with the caret at its end (6).
    std::strcpy(streamInput, ".flush");
    cursorPM = 6;
    pointAt(0.0, 0.0);
    Keyboard = KEY_ENTER;
    // Enter runs the command: both stream lines are dropped and the input is emptied. Focus is
    // kept, with the caret back at 0.
    drawStreamMenu();
    EXPECT_EQ(streamLineCount(), 0u);
    EXPECT_STREQ(streamInput, "");
    EXPECT_EQ(currentPM, streamInput);
    EXPECT_EQ(cursorPM, 0u);

    // Escape leaves for the start screen and drops the input's focus.
    Keyboard = KEY_ESCAPE;
    drawStreamMenu();
    EXPECT_EQ(currentMenu.load(), START_MENU);
    EXPECT_EQ(currentPM, nullptr);
}

}  // namespace
}  // namespace zven
