// The debug overlay (VERBOSE_DEBUG): frame rate and time, draw calls, the own position, the server
// address family, the server tick time and the 3 x 3 fetch flags and field coordinates of the
// window. Drawn in every menu state after the screen. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zven {

// What the overlay shows, copied once (the world parts under worldMutex).
struct debug_inputs_t {
    float frameTime;
    std::int32_t drawCalls;
    std::int32_t zone, fldX, fldY;
    float posX, posY;
    std::int32_t addressFamily;
    std::int32_t musp;
    bool sendTK[3][3];           // [lclX][lclY]
    std::int32_t localFldX[3][3], localFldY[3][3];
};

struct debug_line_t {
    char text[128];
    float y;
};
inline constexpr int DEBUG_LINES = 9;

// The nine texts and their heights, top to bottom. The grids are printed as the map shows them:
// the first line is lclY = 2, then 1, then 0; in each line lclX = 0, 1, 2.
// The texts follow each other without a gap and without overlapping (a text of n lines takes n
// line steps of 1.4 glyphs), from DEBUG_TOP_Y down, so the first line's glyphs stay below the
// wielded-artifact button (which ends at y 0.775) and the last text ends above the recent stream
// lines in the lower-left corner.
inline constexpr float DEBUG_GLYPH = 0.04f;
inline constexpr float DEBUG_LINE_STEP = 1.4f * DEBUG_GLYPH;
inline constexpr float DEBUG_TOP_Y = 0.72f;
void debugOverlayLines(const debug_inputs_t& in, debug_line_t (&out)[DEBUG_LINES]) noexcept;

// "Address Family -> …" for AF_UNSPEC, AF_INET, AF_INET6, else "Not supported".
const char* addressFamilyText(std::int32_t family) noexcept;

// Copies the inputs (taking worldMutex for the world parts), draws the lines left-aligned at
// x = -0.975 with size DEBUG_GLYPH in white, and resets the draw-call counter.
void drawDebugOverlay();

}  // namespace zven
