// Frame pacing of a window the player is not looking at.
//
// A focused window draws as fast as the swap interval lets it. An iconified or unfocused window
// draws at most IDLE_FRAMES_PER_SECOND frames: the frame loop sleeps the rest of each frame's
// share. This keeps a background client (and a headless test with several clients, where the
// X server ignores the swap interval) from burning whole cores on frames nobody sees.
#pragma once

namespace zven {

inline constexpr double IDLE_FRAMES_PER_SECOND = 30.0;
inline constexpr double IDLE_FRAME_SECONDS = 1.0 / IDLE_FRAMES_PER_SECOND;

// Seconds the frame loop sleeps after a frame that began at `frameStart` and has reached `now`
// (both in seconds on one monotonic clock). Zero for a focused, visible window and for a frame
// that already took its whole idle share; never more than one idle frame, so a clock that steps
// backwards cannot stall the loop.
double idleSleepSeconds(bool focused, bool iconified, double frameStart, double now) noexcept;

}  // namespace zven
