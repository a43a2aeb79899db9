// Two small overlays of the game view: the block-inspection frame that marks and labels the tile
// under the cursor (usage progress while a usage runs, otherwise the tile's value, a portal's or
// lootbox's hover text, a dish's nourishing value), and the wielded-artifact button at the top
// left that opens the artifact menu. Also the artifact icon both overlays and the artifact
// screens draw.
//
// Decisions are separate functions without GL (checked as tables); the draw functions read a
// frame_view_t copy. Main thread only.
//
// Depends on: bridge catalogues, render (sprites, text), audio (select sound), ui/widgets.h,
// ui/input.h, ui/artifact_menu.h, net/session_state.h (message 14).
#pragma once

#include <cstddef>
#include <cstdint>

#include "bridge/artifact_catalogue.h"
#include "bridge/zven_types.h"
#include "ui/frame_view.h"

namespace zven {

// The tile of the field window under the screen point (inX, inY) for a player at (posX, posY):
// tile (outX, outY) of local field (lclX, lclY). One field of overflow is handled on each side;
// false (outputs unspecified) when the point lies beyond the window, which a dead-reckoned
// position near a field edge can produce.
bool screenToBlock(double inX, double inY, float posX, float posY, std::int32_t& outX, std::int32_t& outY,
                   std::int32_t& lclX, std::int32_t& lclY) noexcept;

// Lower-left corner of the inspection frame on one axis: the tile grid as it moves with the
// player, snapped so that the frame (corner .. corner + 1/32) contains the cursor coordinate c.
float selectionCorner(float c, float pos) noexcept;

// The inspection label.
struct inspection_label_t {
    char text[32];
    color_t colour;
    float x, y;
    std::int32_t align;  // text_e
    bool bar;            // usage progress bar 1/32 wide from the frame's bottom edge
    float barHeight;
};

// The label for the own entity `self` over the tile (floor, wall) (null tile: nothing there), at
// frame corner (selectX, selectY) and time zTime.
inspection_label_t inspectionLabel(const entity_t& self, const zint_t* tile, float time, float selectX,
                                   float selectY) noexcept;

// Where an artifact's icon comes from: its own texture, or the atlas cell of the block it places.
struct artifact_icon_t {
    std::uint32_t texture;
    float u, v, size;
};
artifact_icon_t artifactIcon(const artifact_st& a) noexcept;

// The artifact the entity wields, or null for a role or identifier outside the table.
const artifact_st* wieldedArtifact(const entity_t& self) noexcept;

// Draws the inspection frame and its label for the view's cursor and tile.
void renderBlockSelection(const frame_view_t& view);

// Draws the wielded-artifact button; a click on it plays the select sound, shows the own role in
// the artifact menu, opens it and sends message 14. True when it was clicked.
bool renderSelectedArtifact(const entity_t& self);

}  // namespace zven
