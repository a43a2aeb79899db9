// The screens outside the game view: start screen, server list, settings, key bindings, about
// page and connecting notice, and the stream panel. Each draw function is one frame of its menu
// state: it draws its controls with the widgets and acts on what they report and on Keyboard.
// The small decisions of the screens are separate functions so they can be checked without GL.
//
// Depends on: ui/widgets.h, render/gpu_resources.h, render/text_renderer.h, the text table,
// ui/settings.h, ui/input.h, ui/stream_input.h, net/session_state.h. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zven {

// How long the start screen shows the last connection failure, and where: its lines (the failure,
// then a hint) from FAILURE_FIRST_Y down, below the buttons and above the credits.
inline constexpr std::int64_t FAILURE_SHOWN_US = 15'000'000;  // long enough to read a hint
inline constexpr int FAILURE_SHOWN_LINES = 4;
inline constexpr float FAILURE_FIRST_Y = -0.6f;

// Cuts the recorded failure text at its newlines (in place) into at most FAILURE_SHOWN_LINES
// lines; returns how many. The last line keeps any further newlines.
int splitFailureText(char* text, char* (&lines)[FAILURE_SHOWN_LINES]) noexcept;
// The baseline of the failure's line `index` on the start screen.
float failureLineY(int index) noexcept;

// Frames of the screens.
void drawStartMenu(float& startAN);
void drawServerMenu(float& startAN);
void drawSettingsMenu(float& startAN);
void drawControlsMenu();
void drawAboutMenu(float& startAN);
void drawConnectingMenu();
void drawStreamMenu();
void drawHelpMenu();

// The help page: every control with the keys bound now, the mouse, the artifact menu's keys, and
// what play is about. Opened with "How to Play" from the start screen and from the settings (the
// game's Escape menu); Escape goes back to the screen it was opened from.
inline constexpr const char* HOW_TO_PLAY = "How to Play";
void openHelp(std::int32_t from);

// One row of the help page: the key or button on the left, what it does on the right; a row
// without a key is a heading (key null) or a line of text (key empty).
struct help_row_t {
    char key[24];
    const char* heading;  // a section title, or null
    const char* text;     // what the key does, or a line of text
};
inline constexpr int HELP_ROWS = 24;
// Fills the rows with the current bindings; returns how many.
int helpRows(help_row_t (&out)[HELP_ROWS]);

// The name of a bound key for the help page: "Space" for the space bar, the character for a
// printable one, "key N" for any other code.
void keyName(std::uint8_t code, char* out, std::size_t outSZ);

// "Quit" on the start screen: asks the window to close, which ends the client as closing it does.
inline constexpr const char* QUIT_TEXT = "Quit";

// Draws the stream lines that are on the panel; returns the height at which a line older than all
// kept lines would go.
float zri_RenderStream();

// "No Delay" for exactly 0, else the seconds with one decimal ("%.1f seconds").
void effectRefreshText(float seconds, char* out, std::size_t outSZ);

// The label of a bound key: "SP" for the space bar, else the one character of that code.
void keyLabel(std::uint8_t code, char out[3]);

// "Branch: Stable" / "Branch: Testing" / "Branch: Unknown".
const char* branchText(char branch);

// The connect request of server slot `slot` (0..15): an empty settings name becomes the default
// name, then the slot's address, the name and DERIVATIVE go into the request (requestConnect), the
// particles are reset, the block atlases start decoding (startFieldImageDecoding) and focus is
// cleared. Nothing happens while a connection is not offline.
void connectWithSlot(int slot);

// The controls menu's capture: while row k's binding is selected, a key other than Escape
// becomes its binding (low 8 bits) and Keyboard is consumed. True when a key was stored.
bool captureBinding(int k);

// The game while connected, else the start screen: where Escape from the settings and the stream
// panel leads.
std::int32_t gameOrStart();

// Leaves a screen for `next`: Keyboard consumed, focus cleared and, when `startAN` is given, it is
// reset so that the start screen's fade and slide play again.
void leaveScreen(std::int32_t next, float* startAN);

// Escape handling of every menu screen: when Escape is the pending key, leaves for `next` as
// leaveScreen does and returns true; otherwise changes nothing.
bool leaveOnEscape(std::int32_t next, float* startAN);

// Escape from a screen that returns to the start screen or to the game: leaveScreen(gameOrStart(),
// &startAN).
void leaveToGameOrStart(float& startAN);

}  // namespace zven
