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
// zEnergy counter is in the bar below, the hearts and status panels on the right (a line of 59
// glyphs ends at x 0.68, left of the panels at 0.75), the effects and the artifact button at the
// top. Each line has a dark strip behind it, so it reads over grass by day and over black by
// night. A line is fully shown for its first six seconds and fades out over the last two.
inline constexpr float RECENT_LINE_X = -0.975f;
inline constexpr float RECENT_LINE_BOTTOM_Y = -0.865f;  // the newest line's baseline
inline constexpr float RECENT_LINE_STEP = 0.045f;       // each older line this much higher
inline constexpr float RECENT_LINE_SIZE = 0.028f;       // glyph side
inline constexpr std::int64_t RECENT_LINE_FADE_US = 2'000'000;

// Height and opacity of line `index` (0 the oldest) of `count` shown lines, `ageUs` old.
struct recent_line_place_t {
    float y;
    float alpha;
};
recent_line_place_t recentLinePlace(std::size_t index, std::size_t count, std::int64_t ageUs) noexcept;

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
