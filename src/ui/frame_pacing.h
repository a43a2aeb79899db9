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

// Frames per second over periods of at least `period` seconds, for the frame-rate line the client
// prints when the environment variable ZVEN_FRAME_REPORT is set (the benchmark reads it; the
// debug overlay's figure is the last frame's alone). Main thread.
class frame_rate_meter {
public:
    explicit frame_rate_meter(double period) noexcept : period_(period) {}
    // Counts the frame that ended at `now`. Returns the frame rate of the period this frame
    // completes, or a negative value while the period runs. The first call only starts a period;
    // a clock that steps back, or an unusable sample, starts a new one.
    double count(double now) noexcept;

private:
    double period_;
    double start_ = 0.0;
    long frames_ = -1;  // -1: no period started
};

}  // namespace zven
