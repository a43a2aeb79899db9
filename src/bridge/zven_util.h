// Small helpers shared by every subsystem.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zven {

// valIQ limited to [valMin, valMax].
std::int32_t clampInt(std::int32_t valMin, std::int32_t valIQ, std::int32_t valMax) noexcept;

// The smaller of two sizes.
std::size_t sizeMin(std::size_t valA, std::size_t valB) noexcept;

// Sets [begin, begin + bytes) to zero, writing only the aligned 4096-byte blocks that hold a
// non-zero byte.
// Large static tables are zero-initialised storage whose pages the system maps only when they are
// first written; clearing such a table that was never written this way reads it (the system's
// shared zero page, nothing resident) instead of making every page resident.
void clearNonZero(void* begin, std::size_t bytes) noexcept;

// Replaces every control byte (below 0x20, and 0x7F) of the first `size` bytes of `text` by '?'.
// Texts from outside (a stream line, a settings file) are drawn glyph by glyph, and a control byte
// would move the text renderer's pen: a newline draws over the lines above or the buttons.
void showControlBytes(char* text, std::size_t size) noexcept;

// Sleeps the whole span: a signal arriving meanwhile does not cut the wait short (the sleep goes
// on for what remains). For the worker threads' periodic waits.
void sleepMicroseconds(long microseconds) noexcept;

// Reports, in red on standard output, a case that should never happen; the number names the
// check. Returns and lets the caller carry on.
void nonsense(int lineIQ);

// Development aid: reports, in green, that a line was reached.
void debug(int lineIQ);

// Terminal colour sequences used by the two reports above.
inline constexpr const char* TERM_RED = "\033[0;31m";
inline constexpr const char* TERM_GREEN = "\033[0;32m";
inline constexpr const char* TERM_LIGHT_GREY = "\033[0;37m";

}  // namespace zven
