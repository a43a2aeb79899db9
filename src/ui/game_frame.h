// The game view (INGAME_MENU) and the frame-loop side of the artifact screens: the consistent copy
// of the world each frame draws from, the order of the passes (field, particles, entities,
// inspection, HUD), Escape to the settings, and the notice shown when the server has gone silent.
//
// Main thread only. The world is read under worldMutex once per frame into a frame_view_t.
//
// Depends on: ui/hud.h, ui/inspection.h, ui/artifact_menu.h, render, net/session_state.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/frame_view.h"
#include "world/stream_list.h"

namespace zven {

// Frame-loop state of the game screens, kept across frames.
struct game_loop_state {
    float effectSeqTM = 0.0f;    // seconds since the last effect-order update
    std::int32_t selectedArtifact = 0;  // artifact index under the cursor in the artifact menu
};

// Copies the own entity, status, criteria, applying effects and the tile under (inspectX,
// inspectY) under worldMutex; with updateOrder the HUD's effect order is updated first.
void takeFrameView(frame_view_t& view, double inspectX, double inspectY, bool updateOrder);

// How long the server may be silent while connected before the game view says so.
inline constexpr std::int64_t SERVER_SILENCE_US = 10'000'000;
inline constexpr const char* SERVER_SILENT_TEXT = "Server not responding";

// True while connected and no datagram has arrived for SERVER_SILENCE_US or longer since the last
// recorded one (lastUs 0: none recorded, nothing known).
bool serverSilent(std::int32_t connection, std::int64_t nowUs, std::int64_t lastUs) noexcept;

// The newest stream lines over the game view (world/stream_list.h: at most five, each for eight
// seconds), so a player sees the server's answers, chat, joins and deaths without opening the
// panel. They sit in the lower-left corner above the bottom bar, where no HUD element is: the
// zEnergy counter is in the bar below, the hearts and status panels on the right, the effects and
// the artifact button at the top. They take at most RECENT_ROWS rows of RECENT_ROW_GLYPHS glyphs
// (a row ends at x 0.72, left of the status panels at 0.75): a longer line goes on in the row
// below, and when the rows are full the older lines give way. The glyphs are as large as the
// stream panel's, so they stay whole down to a 500-pixel window. Each row has a dark strip
// behind it, so it reads over grass by day and over black by night. A line is fully shown for its
// first six seconds and fades out over the last two.
inline constexpr float RECENT_LINE_X = -0.975f;
inline constexpr float RECENT_LINE_BOTTOM_Y = -0.865f;  // the bottom row's baseline
inline constexpr float RECENT_LINE_STEP = 0.05f;        // each row above this much higher
inline constexpr float RECENT_LINE_SIZE = 0.032f;       // glyph side
inline constexpr std::size_t RECENT_ROWS = 5;
inline constexpr std::size_t RECENT_ROW_GLYPHS = 53;
inline constexpr std::int64_t RECENT_LINE_FADE_US = 2'000'000;

// One row of the recent lines: its text, baseline and opacity.
struct recent_row_t {
    char text[RECENT_ROW_GLYPHS + 1];
    float y;
    float alpha;
};

// Opacity of a line `ageUs` old: 1 for six seconds, then down to 0 at eight.
float recentLineAlpha(std::int64_t ageUs) noexcept;

// Lays the recent lines (oldest first, as recentStreamLines gives them) out in rows, newest at the
// bottom: a line longer than RECENT_ROW_GLYPHS breaks after its last space within that many glyphs
// (or at that many, when it has none there) and goes on in the next row. Only whole lines are
// shown; when the next older line does not fit into the rows left, it and all older ones are left
// out. Returns the number of rows, listed top to bottom.
std::size_t recentStreamRows(const recent_stream_line_t* lines, std::size_t count,
                             recent_row_t (&rows)[RECENT_ROWS]) noexcept;

// Draws the recent stream lines as they are at `nowUs` (Main program, unit quad bound).
void drawRecentStreamLines(std::int64_t nowUs);

// Whether the inspection frame is drawn: the live cursor within 0.25 of the centre on both axes
// (strictly), or a usage in progress.
bool inspectionShown(double cursorX, double cursorY, std::uint8_t currentUsage) noexcept;

// One frame of INGAME_MENU, ARTIFACT_MENU or ARTIFACT_INFO.
void drawIngameMenu(game_loop_state& loop);
void drawArtifactMenuScreen(game_loop_state& loop);
void drawArtifactInfoScreen(game_loop_state& loop);

}  // namespace zven
