// The non-game screens and the stream panel; see menu_screens.h.
//
// Index
//   [SECTION] Decisions (no GL)
//   [SECTION] Start screen, server list, connecting notice
//   [SECTION] Settings and key bindings
//   [SECTION] About page
//   [SECTION] Help page
//   [SECTION] Stream panel
#include "ui/menu_screens.h"

#include <glad/gl.h>
// glad before GLFW: it provides the GL declarations.
#include <GLFW/glfw3.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/sound_engine.h"
#include "bridge/shared_state.h"
#include "bridge/text_table.h"
#include "elements.h"
#include "net/session_state.h"
#include "render/gpu_resources.h"
#include "render/particles.h"
#include "render/text_renderer.h"
#include "ui/app.h"
#include "ui/input.h"
#include "ui/settings.h"
#include "ui/stream_input.h"
#include "ui/widgets.h"

namespace zven {

namespace {

// The start screen's notice and the about page's credits line.
constexpr const char* CREDITS_NOTICE =
    "zVen client, built from its own sources.\nLicence terms: see the project repository.";
constexpr const char* CREDITS_LINE = "Credits: the zVen project contributors";

constexpr std::size_t SERVER_SLOTS = 16;

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Decisions (no GL)
//-----------------------------------------------------------------------------

void effectRefreshText(float seconds, char* out, std::size_t outSZ) {
    if (seconds == 0.0f) {
        std::snprintf(out, outSZ, "No Delay");
    } else {
        std::snprintf(out, outSZ, "%.1f seconds", static_cast<double>(seconds));
    }
}

void keyLabel(std::uint8_t code, char out[3]) {
    if (code == KEY_SPACE) {
        out[0] = 'S', out[1] = 'P', out[2] = '\0';
    } else {
        out[0] = static_cast<char>(code), out[1] = '\0', out[2] = '\0';
    }
}

const char* branchText(char branch) {
    if (branch == 'T') return "Branch: Testing";
    if (branch == 'S') return "Branch: Stable";
    return "Branch: Unknown";
}

void connectWithSlot(int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= SERVER_SLOTS) return;
    // An empty name connects as the default name, and the settings keep it.
    if (settings.name[0] == '\0') std::snprintf(settings.name, sizeof settings.name, "Default%d", ZVEN_VERSION);
    // Refused while an attempt runs: the network thread may be reading the last request.
    if (!requestConnect(settings.server[slot], settings.name, settings.DERIVATIVE)) return;
    resetParticles();
    startFieldImageDecoding();  // ready for the first game frame, decoded during the handshake
    clearFailureLine();  // the new attempt's outcome replaces the old failure
    clearFocus();
}

bool captureBinding(int k) {
    if (k < 0 || k >= MAX_KEYBIND || currentKeybind != &settings.keybind[k]) return false;
    if (Keyboard == 0 || Keyboard == KEY_ESCAPE) return false;
    settings.keybind[k] = static_cast<std::uint8_t>(Keyboard & 0xFF);
    Keyboard = 0;
    return true;
}

void keyName(std::uint8_t code, char* out, std::size_t outSZ) {
    if (code == KEY_SPACE) std::snprintf(out, outSZ, "Space");
    else if (code > KEY_SPACE && code < 127) std::snprintf(out, outSZ, "%c", static_cast<char>(code));
    else std::snprintf(out, outSZ, "key %u", static_cast<unsigned>(code));
}

int helpRows(help_row_t (&out)[HELP_ROWS]) {
    int n = 0;
    auto heading = [&](const char* title) { out[n++] = {"", title, nullptr}; };
    auto row = [&](const char* key, const char* text) {
        help_row_t& r = out[n++];
        std::snprintf(r.key, sizeof r.key, "%s", key);
        r.heading = nullptr;
        r.text = text;
    };
    auto bound = [&](int k, const char* text) {
        char name[12];
        keyName(settings.keybind[k], name, sizeof name);
        row(name, text);
    };
    char walk[24], part[12];
    walk[0] = '\0';
    for (int k : {MOVE_NORTH, MOVE_WEST, MOVE_SOUTH, MOVE_EAST}) {
        keyName(settings.keybind[k], part, sizeof part);
        std::strncat(walk, part, sizeof walk - std::strlen(walk) - 1);
        if (k != MOVE_EAST) std::strncat(walk, " ", sizeof walk - std::strlen(walk) - 1);
    }

    heading("Keys");
    row(walk, "Walk north, west, south, east");
    bound(INTERACT, "Use a lamp, portstone or dish");
    bound(RETURN_TO_PORT, "Return to your port");
    bound(OPEN_STREAM, "Open the stream: chat and answers");
    row("Escape", "Menu with Leave Server; back");
    heading("Mouse");
    row("Left", "Use the wielded artifact; hold to mine");
    row("Right", "The artifact's second use");
    row("Top-left box", "Open the artifact menu");
    heading("Artifact menu");
    row("Left click", "Wield it, unless it shows a padlock");
    row("Right click", "What it does and what it needs");
    row("W S / A D", "Other role / other page");
    row("Escape", "Back to the game");
    heading("Stream");
    row("Enter", "Send the line; Escape closes it");
    heading("Playing");
    row("", "Mined blocks give zEnergy and count for criteria;");
    row("", "zEnergy and criteria unlock more artifacts.");
    row("", "Settings > Controls changes the keys.");
    return n;
}

std::int32_t gameOrStart() { return Connection.load() == CONNECTED_NET ? INGAME_MENU : START_MENU; }

void leaveScreen(std::int32_t next, float* startAN) {
    Keyboard = 0;
    clearFocus();
    if (startAN) *startAN = 0.0f;
    currentMenu.store(next);
}

bool leaveOnEscape(std::int32_t next, float* startAN) {
    if (Keyboard != KEY_ESCAPE) return false;
    leaveScreen(next, startAN);
    return true;
}

void leaveToGameOrStart(float& startAN) { leaveScreen(gameOrStart(), &startAN); }

//-----------------------------------------------------------------------------
// [SECTION] Start screen, server list, connecting notice
//-----------------------------------------------------------------------------

void drawStartMenu(float& startAN) {
    if (startAN < 1.0f) {
        startAN += zFactor;
        if (startAN > 1.0f) startAN = 1.0f;
    }
    // The background fades in from black and the logo slides down from above, both in a second.
    glBindTexture(GL_TEXTURE_2D, backgroundTX);
    setColor(startAN, startAN, startAN, 1.0f);
    drawQuad(-1.0f, -1.0f, 2.0f, 2.0f);
    setColor(1.0f, 1.0f, 1.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, logoTex);
    drawQuad(-0.375f, 1.375f - std::sin(1.57f * startAN), 0.75f, 0.75f);
    resetSprite();

    if (zri_RenderButton(-0.4f, 0.15f, 0.1f, 8, T_Play.text)) currentMenu.store(SERVER_MENU);
    if (zri_RenderButton(-0.4f, 0.0f, 0.1f, 8, T_Settings.text)) currentMenu.store(SETTINGS_MENU);
    if (zri_RenderButton(-0.4f, -0.15f, 0.1f, 8, T_About.text)) currentMenu.store(ABOUT_ZVEN);
    if (zri_RenderButton(-0.4f, -0.3f, 0.1f, 8, HOW_TO_PLAY)) openHelp(START_MENU);
    // Closing the window ends the client the orderly way: settings saved, goodbye sent.
    if (zri_RenderButton(-0.4f, -0.45f, 0.1f, 8, QUIT_TEXT) && window != nullptr) glfwSetWindowShouldClose(window, GLFW_TRUE);

    renderText(CREDITS_NOTICE, -0.98f, -0.9f, 0.04f, TEXT_LEFT);

    // A failed connection is otherwise only printed on standard output, which a player does not
    // see: its line stays on the start screen for a few seconds.
    char failure[FAILURE_LINE_SZ];
    if (recentFailureLine(failure, sizeof failure, steadyMicros(), FAILURE_SHOWN_US)) {
        // Each line centred on its own; the first (the failure) in red, a hint below it in white.
        char* lines[FAILURE_SHOWN_LINES];
        const int count = splitFailureText(failure, lines);
        // A dark strip behind them keeps them readable over the picture.
        glBindTexture(GL_TEXTURE_2D, blankTX);
        setColor(0.0f, 0.0f, 0.0f, 0.65f);
        const float bottom = failureLineY(count - 1) - 0.015f;
        drawQuad(-1.0f, bottom, 2.0f, failureLineY(0) + 0.05f - bottom);
        resetSprite();
        for (int i = 0; i < count; ++i) {
            if (i == 0) setColor(1.0f, 0.45f, 0.45f, 1.0f);
            else setColor(1.0f, 1.0f, 1.0f, 1.0f);
            renderText(lines[i], 0.0f, failureLineY(i), 0.035f, TEXT_CENTER);
        }
        setColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
}

int splitFailureText(char* text, char* (&lines)[FAILURE_SHOWN_LINES]) noexcept {
    int count = 0;
    char* start = text;
    while (count < FAILURE_SHOWN_LINES) {
        lines[count++] = start;
        if (count == FAILURE_SHOWN_LINES) break;  // the last line keeps the rest
        char* end = std::strchr(start, '\n');
        if (end == nullptr) break;
        *end = '\0';
        start = end + 1;
    }
    return count;
}

float failureLineY(int index) noexcept { return FAILURE_FIRST_Y - 0.049f * static_cast<float>(index); }

void drawServerMenu(float& startAN) {
    for (std::size_t i = 0; i < SERVER_SLOTS; ++i) {
        const float y = 0.7f - 0.1f * static_cast<float>(i);
        if (zri_RenderPrompt(-0.8f, y, 0.08f, 19, settings.server[i], sizeof settings.server[i]))
            connectWithSlot(static_cast<int>(i));
    }
    leaveOnEscape(START_MENU, &startAN);
}

void drawConnectingMenu() { renderText(T_Connecting.text, 0.0f, -0.03f, 0.05f, TEXT_CENTER); }

//-----------------------------------------------------------------------------
// [SECTION] Settings and key bindings
//-----------------------------------------------------------------------------

void drawSettingsMenu(float& startAN) {
    // Labels follow the values at the start of the frame: a toggled button shows its new label
    // from the next frame on.
    const bool vsync = settings.VSYNC, csync = settings.CSYNC;
    const bool derive = settings.DERIVATIVE, verbose = settings.VERBOSE_DEBUG;
    char refreshText[32];
    effectRefreshText(settings.EFFECT_REFRESH, refreshText, sizeof refreshText);

    if (Connection.load() == CONNECTED_NET) {
        if (zri_RenderButton(-0.4f, 0.3f, 0.1f, 8, T_Leave.text)) {
            startAN = 0.0f;
            currentMenu.store(START_MENU);
            Connection.store(OFFLINE_NET);
        }
    } else {
        zri_RenderPrompt(-0.4f, 0.3f, 0.1f, 7, settings.name, sizeof settings.name);
    }
    if (zri_RenderButton(-0.4f, 0.15f, 0.1f, 8, T_Controls.text)) {
        clearFocus();
        currentMenu.store(CONTROLS_MENU);
    }
    if (zri_RenderButton(-0.4f, 0.0f, 0.1f, 8, vsync ? T_VsyncOn.text : T_VsyncOff.text)) {
        glfwSwapInterval(vsync ? 0 : 1);
        settings.VSYNC = !vsync;
    }
    if (zri_RenderButton(-0.4f, -0.15f, 0.1f, 8, csync ? T_CsyncOn.text : T_CsyncOff.text))
        settings.CSYNC = !settings.CSYNC;
    if (zri_RenderButton(-0.4f, -0.3f, 0.1f, 8, derive ? T_Derive.text : T_Reuse.text))
        settings.DERIVATIVE = !settings.DERIVATIVE;
    if (zri_RenderButton(-0.4f, -0.45f, 0.1f, 8, verbose ? T_DebugOn.text : T_DebugOff.text))
        settings.VERBOSE_DEBUG = !settings.VERBOSE_DEBUG;

    if (zri_RenderButton(-0.4f, -0.6f, 0.1f, 8, HOW_TO_PLAY)) openHelp(SETTINGS_MENU);

    zri_RenderSlider(EFFECT_SLIDER, -0.7f, &settings.EFFECT_REFRESH, T_EffectRefresh.text, refreshText);

    leaveOnEscape(gameOrStart(), &startAN);
}

void drawControlsMenu() {
    for (int k = 0; k < MAX_KEYBIND; ++k) {
        const float y = 0.875f - 0.125f * static_cast<float>(k);
        bool lit = false;
        if (hoverCheck(0.75f, y, 0.95f, y + 0.1f)) {
            lit = true;
            if (LeftClick) {
                LeftClick = false;
                currentKeybind = &settings.keybind[k];
                playSound(&select_flac, 0.0f, 0.0f);
            }
        }
        if (currentKeybind == &settings.keybind[k]) {
            captureBinding(k);
            lit = true;
        }
        const float row = lit ? 0.25f : 0.0f;

        // The key box: left and right end of the interface atlas, 0.1 each, over x 0.75 to 0.95.
        glBindTexture(GL_TEXTURE_2D, interfaceTX);
        setAtlasArea(0.25f, row, 0.25f);
        drawQuad(0.75f, y, 0.1f, 0.1f);
        setAtlasArea(0.75f, row, 0.25f);
        drawQuad(0.85f, y, 0.1f, 0.1f);
        resetSprite();

        setColor(1.0f, 1.0f, 1.0f, 1.0f);
        renderText(keybindName[k] ? keybindName[k]->text : "", -0.95f, y + 0.03f, 0.04f, TEXT_LEFT);
        if (lit) setColor(HIGHLIGHT_R, HIGHLIGHT_G, HIGHLIGHT_B, 1.0f);
        char label[3];
        keyLabel(settings.keybind[k], label);
        renderText(label, 0.85f, y + 0.03f, 0.04f, TEXT_CENTER);
        setColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
    leaveOnEscape(SETTINGS_MENU, nullptr);
}

//-----------------------------------------------------------------------------
// [SECTION] About page
//-----------------------------------------------------------------------------

void drawAboutMenu(float& startAN) {
    char line[64];
    renderText("About zVen", 0.0f, 0.9f, 0.06f, TEXT_CENTER);
    renderText("Name: zVen", -0.95f, 0.8f, 0.04f, TEXT_LEFT);
    renderText("Description: A 2D sandbox game divided into\n6 gameplay roles.", -0.95f, 0.7f, 0.04f, TEXT_LEFT);
    renderText(CREDITS_LINE, -0.95f, 0.55f, 0.04f, TEXT_LEFT);
    renderText("About your Instance", 0.0f, -0.1f, 0.06f, TEXT_CENTER);
    std::snprintf(line, sizeof line, "Version: %d\n", ZVEN_VERSION);
    renderText(line, -0.95f, -0.2f, 0.04f, TEXT_LEFT);
    std::snprintf(line, sizeof line, "Native Entity Format: %d\n", ZVEN_ENT_FORMAT);
    renderText(line, -0.95f, -0.3f, 0.04f, TEXT_LEFT);
    renderText(branchText(ZVEN_BRANCH), -0.95f, -0.4f, 0.04f, TEXT_LEFT);
    // The compiler's date form, "Mmm dd yyyy" with the day padded by a space.
    std::snprintf(line, sizeof line, "Release date: %s\n", __DATE__);
    renderText(line, -0.95f, -0.5f, 0.04f, TEXT_LEFT);
    renderText("OS Target: Linux", -0.95f, -0.6f, 0.04f, TEXT_LEFT);

    leaveOnEscape(START_MENU, &startAN);
}

//-----------------------------------------------------------------------------
// [SECTION] Help page
//-----------------------------------------------------------------------------

namespace {
std::int32_t helpReturn = START_MENU;  // the screen the help page was opened from
}  // namespace

void openHelp(std::int32_t from) {
    helpReturn = from;
    clearFocus();
    currentMenu.store(HELP_MENU);
}

void drawHelpMenu() {
    renderText(HOW_TO_PLAY, 0.0f, 0.86f, 0.06f, TEXT_CENTER);
    help_row_t rows[HELP_ROWS];
    const int n = helpRows(rows);
    float y = 0.74f;
    for (int i = 0; i < n; ++i, y -= 0.07f) {
        const help_row_t& r = rows[i];
        if (r.heading != nullptr) {
            setColor(0.98f, 0.78f, 0.2f, 1.0f);
            renderText(r.heading, -0.95f, y, 0.04f, TEXT_LEFT);
        } else if (r.key[0] == '\0') {
            setColor(1.0f, 1.0f, 1.0f, 1.0f);
            renderText(r.text, -0.95f, y, 0.035f, TEXT_LEFT);
        } else {
            setColor(0.55f, 0.85f, 1.0f, 1.0f);
            renderText(r.key, -0.9f, y, 0.035f, TEXT_LEFT);
            setColor(1.0f, 1.0f, 1.0f, 1.0f);
            renderText(r.text, -0.4f, y, 0.035f, TEXT_LEFT);
        }
    }
    setColor(0.6f, 0.6f, 0.6f, 1.0f);
    renderText("Escape: back", 0.95f, -0.95f, 0.035f, TEXT_RIGHT);
    setColor(1.0f, 1.0f, 1.0f, 1.0f);
    leaveOnEscape(helpReturn, nullptr);
}

//-----------------------------------------------------------------------------
// [SECTION] Stream panel
//-----------------------------------------------------------------------------

float zri_RenderStream() {
    return forEachVisibleStreamLine(streamScroll, [](const char* text, float y) {
        renderText(text, -0.95f, y, 0.032f, TEXT_LEFT);
    });
}

void drawStreamMenu() {
    setColor(1.0f, 1.0f, 1.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, backgroundTX);
    drawQuad(-1.0f, -1.0f, 2.0f, 2.0f);
    resetSprite();

    zri_RenderStream();

    focusStreamInput();
    if (zri_RenderPrompt(-1.0f, -1.0f, 0.08f, 24, streamInput, sizeof streamInput)) submitStreamInput();

    // The panel has no fade of its own: the start screen's is not replayed.
    leaveOnEscape(gameOrStart(), nullptr);
}

}  // namespace zven
