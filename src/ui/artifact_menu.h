// The artifact menu (a grid of one role's artifacts, 20 x 18 to a page, browsed by role with W/S
// and by page with A/D; a left click chooses an artifact, message 8, a right click opens its info)
// and the artifact info screen (name, description filled in, zEnergy needed, unlock criteria, a
// large icon).
//
// Decisions are separate functions without GL, checked as tables. Main thread only.
//
// Depends on: bridge catalogues and text table, render (sprites, text), audio (select sound),
// ui/widgets.h, ui/input.h, ui/inspection.h (icons), net/session_state.h (message 8).
#pragma once

#include <cstddef>
#include <cstdint>

#include "bridge/artifact_catalogue.h"
#include "bridge/zven_types.h"
#include "ui/frame_view.h"

namespace zven {

inline constexpr std::int32_t ARTIFACTS_PER_PAGE = 360;  // 20 columns x 18 rows

// The role shown (0..5) and the page (0-based). Starts as role 2, page 0; opening the menu from
// the HUD shows the player's role and keeps the page.
struct artifact_menu_t {
    std::int32_t role;
    std::int32_t page;
};
extern artifact_menu_t artifactMenu;

// The artifact index under the cursor for `page` (meaningful inside the grid only).
std::int32_t screenToArtifact(double cx, double cy, std::int32_t page) noexcept;

// The number of the last page of a role with maxArtifact artifacts (0-based).
std::int32_t lastArtifactPage(std::int32_t maxArtifact) noexcept;

// The fixed keys of the menu: W/S role with wrapping (page back to 0), A/D page with wrapping,
// Escape back to the game. Consumes the key it acts on; true when it acted.
bool artifactMenuKey(artifact_menu_t& menu, std::int32_t& keyboard, std::int32_t& nextMenu) noexcept;

// What a click on the grid does: choose (left) or open the info screen (right), only on an
// existing artifact under a hovered grid.
enum grid_click_e : std::int32_t { GRID_NOTHING = 0, GRID_CHOOSE = 1, GRID_INFO = 2 };
grid_click_e artifactGridClick(std::int32_t h, std::int32_t maxArtifact, bool hovered, bool left, bool right) noexcept;

// Title colour: grey while a role change cools down and another role than the player's is shown,
// else the role's colour with alpha 1.
color_t artifactTitleColour(std::int32_t shownRole, std::int32_t playerRole, float roleTM) noexcept;

// "Page: %d/%d".
void artifactPageText(std::int32_t page, std::int32_t maxArtifact, char* out, std::size_t outSZ) noexcept;

// Lower-left corner of the hover box: the 0.1 cell under the cursor.
void artifactHoverCell(double cx, double cy, float& x, float& y) noexcept;

// Whether the player cannot choose artifact a of role r yet: the unlock rule the server applies to
// a choice (isArtifactUnlocked: zEnergyMax, the role-change cooldown, the criteria counters), fed
// with the view's copy of the player. The menu greys such an artifact and draws a lock on it; the
// info screen says what is missing.
bool artifactLocked(std::int32_t r, std::int32_t a, const frame_view_t& view) noexcept;

// One right-aligned line of the info screen (zEnergy and criteria).
struct info_line_t {
    char text[96];
    color_t colour;
    float y;
};
// The zEnergy line (when the artifact needs zEnergy) and one line per criterion it names; returns
// how many were written. Criterion counters are read from criteria[MAX_CRITERION].
std::int32_t artifactInfoLines(const artifact_st& a, std::uint64_t zEnergyMax, const std::uint32_t* criteria,
                               info_line_t (&out)[5]) noexcept;

// One frame of each screen. `selected` is the frame loop's index under the cursor.
void drawArtifactMenu(std::int32_t& selected, const frame_view_t& view);
void drawArtifactInfo(std::int32_t selected, const frame_view_t& view);

}  // namespace zven
