// The head-up display of the game view: the top and bottom bars, the effect icons with their order
// and tooltip, the player's name, the boost bar, the hearts, the status panels (strays, arrows,
// port) and the zEnergy counter; and the two questions the HUD asks of the world, hasEffect and
// getPortDistance.
//
// The layout decisions are separate functions without GL so they can be checked as tables; drawHud
// draws them from a frame_view_t copy. Main thread only.
//
// Depends on: bridge catalogues, world/world_state.h (window for bound effects), render (sprites,
// text), ui/widgets.h (hover, status panels), ui/inspection.h (the wielded-artifact button).
#pragma once

#include <cstddef>
#include <cstdint>

#include "bridge/zven_types.h"
#include "ui/frame_view.h"

namespace zven {

// Whether effect effectSL (0..5) applies to `self`: not while an effect that dominates it applies;
// yes while its timer runs; and for a block-bound effect, yes when its block lies in the layer it
// is bound to within boundRange tiles (offsets -r .. r - 1 on each axis) in the field window.
// Tiles outside the window count as absent. An effect number outside 0..5 never applies.
bool hasEffectIn(const entity_t& self, const field_t (&window)[3][3], std::int32_t effectSL) noexcept;

// hasEffect for the own entity and the client's window. Caller holds worldMutex.
bool hasEffect(std::int32_t effectSL) noexcept;

// Whole tiles from the entity to the centre of the port tile of `privIQ` (at most 2^32 - 1).
std::uint32_t getPortDistance(const entity_t& entityIQ, const priv_player_t& privIQ) noexcept;

// The effect-order timer: adds dt and reports (and restarts) when it passed `refresh` seconds.
bool effectOrderDue(float& seqTM, float dt, float refresh) noexcept;

// One update of the icon order: ended effects leave their place, a newly applying effect takes the
// first empty place (or none when all six are taken); icons of lasting effects keep their places.
void updateEffectSequence(zint_t (&sequence)[MAX_EFFECT], const bool (&active)[MAX_EFFECT]) noexcept;

// Whole seconds as minutes and seconds: "%d:%d", or "%d:0%d" for seconds 0 to 9.
void clockText(float seconds, char* out, std::size_t outSZ) noexcept;

// Hearts: `health` of them, plus the one just lost while damageTM > 0. Heart k is 0.08 wide at
// x = 0.9 - 0.1 k, y = -0.992; the lost one (k = health) sinks by (1 - damageTM) heart heights.
// More than MAX_HEARTS_IN_ROW hearts would run off the row (past the zEnergy counter, then off the
// left edge): such a player gets one heart with the number beside it (heartNumber), and the lost
// heart sinks from that one heart's place.
inline constexpr std::uint16_t MAX_HEARTS_IN_ROW = 10;
std::int32_t heartCount(std::uint16_t health, float damageTM) noexcept;
void heartPosition(std::int32_t k, std::uint16_t health, float damageTM, float& x, float& y) noexcept;
// The number drawn left of the single heart ("%u" of health, right-aligned at x = 0.89), or false
// when the hearts are drawn one by one.
bool heartNumber(std::uint16_t health, char* out, std::size_t outSZ) noexcept;

// Width of the boost fill for a charge of boostTM seconds (the bar is 0.2 wide for 4 s).
float boostFillWidth(float boostTM) noexcept;

// The status panels on the right, lowest first from y = -0.89, 0.07 apart.
struct status_panel_t {
    char text[32];
    float y;
};
// Fills the shown panels (strays, arrows, port countdown or port distance) and returns how many.
std::int32_t statusPanels(const status_t& status, const entity_t& self, status_panel_t (&out)[3]) noexcept;

// Colour of the zEnergy counter: the role's colour (alpha 1) when zEnergy is at its maximum, else
// white.
color_t zEnergyCounterColour(const entity_t& self, const priv_player_t& priv) noexcept;

// Left edge of the n-th shown effect frame, and of its icon.
float effectFrameX(std::int32_t n) noexcept;
float effectIconX(std::int32_t n) noexcept;

// Steps 5 and 7 to 12 of the game view: bars, effect frames and icons in the view's order, tooltip
// or name and boost, hearts and the wielded-artifact button, status panels, zEnergy. The order
// itself is updated while the view is taken (game_frame.h).
void drawHud(const frame_view_t& view);

}  // namespace zven
