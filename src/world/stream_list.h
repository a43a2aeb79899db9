// The stream: lines the server sends (message 21) kept for the stream panel, and where each kept
// line sits on the panel. The line being typed is ui/stream_input.h.
//
// The list keeps the newest MAX_STREAM_LINES lines; appending to a full list drops the oldest, so
// a flooding server cannot exhaust memory. The network thread appends, the main thread draws and
// flushes; every access goes through streamMutex inside this module. The panel walks only the
// lines it shows, in a plain loop, however long the list is.
//
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zven {

inline constexpr std::size_t MAX_STREAM_LINES = 1000;

// Panel geometry: the newest line at STREAM_BOTTOM_Y when not scrolled, each older line
// STREAM_LINE_STEP higher; a line is drawn only when -1 < y < 1.
inline constexpr float STREAM_BOTTOM_Y = -0.9f;
inline constexpr float STREAM_LINE_STEP = 0.05f;

// Appends one received line: the bytes of `text` up to its terminating zero or `maxSZ` bytes,
// whichever comes first, with every byte below 0x20 and 0x7F replaced by '?'. Null appends
// nothing. The line arrived at `atUs` (steadyMicros); a negative value means now. Any thread.
void appendStreamLine(const char* text, std::size_t maxSZ, std::int64_t atUs = -1);

// The newest lines are also shown over the game view for a while: at most RECENT_STREAM_LINES of
// them, each until it is RECENT_STREAM_US old.
inline constexpr std::size_t RECENT_STREAM_LINES = 5;
inline constexpr std::int64_t RECENT_STREAM_US = 8'000'000;

struct recent_stream_line_t {
    char text[64];       // the line, cut to 63 bytes (a received line has at most 59)
    std::int64_t ageUs;  // how long ago it arrived, 0 or more
};

// Copies the newest kept lines younger than RECENT_STREAM_US at `nowUs` into `out`, oldest first,
// at most RECENT_STREAM_LINES; returns how many. A line dated after `nowUs` counts as just arrived.
std::size_t recentStreamLines(std::int64_t nowUs, recent_stream_line_t (&out)[RECENT_STREAM_LINES]);

// Releases every kept line. Any thread (the panel's ".flush", shutdown).
void flushStreamOutput();

// Number of kept lines. Any thread.
std::size_t streamLineCount();

// Height of the line `fromNewest` places above the newest (0 = newest) at scroll offset `scroll`,
// and whether it is on the panel (-1 < y < 1, decided on whole line steps so no rounding of the
// float sum can let a line at exactly +-1 through).
float streamLineY(std::size_t fromNewest, std::int32_t scroll) noexcept;
bool streamLineVisible(std::size_t fromNewest, std::int32_t scroll) noexcept;

// Calls `draw(text, y)` for every kept line that is on the panel at scroll offset `scroll`, oldest
// first, while holding the list's lock (draw must not touch the stream list). Returns the height
// at which a line older than all kept lines would go. Only visible lines are visited.
float forEachVisibleStreamLine(std::int32_t scroll, const std::function<void(const char*, float)>& draw);

}  // namespace zven
