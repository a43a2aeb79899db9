// The game view (INGAME_MENU) and the frame-loop side of the artifact screens: the consistent copy
// of the world each frame draws from, the order of the passes (field, particles, entities,
// inspection, HUD), Escape to the settings, and the notice shown when the server has gone silent.
//
// Main thread only. The world is read under worldMutex once per frame into a frame_view_t.
//
// Depends on: ui/hud.h, ui/inspection.h, ui/artifact_menu.h, render, net/session_state.h.
#pragma once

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

// True while connected and no datagram has arrived for more than SERVER_SILENCE_US since the last
// recorded one (lastUs 0: none recorded, nothing known).
bool serverSilent(std::int32_t connection, std::int64_t nowUs, std::int64_t lastUs) noexcept;

// Whether the inspection frame is drawn: the live cursor within 0.25 of the centre on both axes
// (strictly), or a usage in progress.
bool inspectionShown(double cursorX, double cursorY, std::uint8_t currentUsage) noexcept;

// One frame of INGAME_MENU, ARTIFACT_MENU or ARTIFACT_INFO.
void drawIngameMenu(game_loop_state& loop);
void drawArtifactMenuScreen(game_loop_state& loop);
void drawArtifactInfoScreen(game_loop_state& loop);

}  // namespace zven
