// The frame clock: zFactor (duration of the last frame) and zTime (seconds since the loop began).
// Kept at the bottom layer because the screens, the renderers and the world step all read it; the
// main thread alone ticks it and reads it.
//
// Only the microsecond parts of the two samples take part, so zFactor always lies in [0, 1): a
// frame of 1.3 s counts as 0.3 s. Every animation of the client reads these values, and the
// server-side timers the client mirrors were tuned against exactly this arithmetic.
#pragma once

#include <sys/time.h>

namespace zven {

extern timeval zFrameStart;
extern timeval zFrameEnd;
extern float zTime;

// zFactor for a frame from `start` to `end`: the microsecond difference (wrapped by one second
// when the end's microseconds are smaller), converted to single precision, times 0.000001.
float frameFactor(timeval start, timeval end) noexcept;

// One tick of the frame clock: samples the wall clock into zFrameEnd, sets zFactor, samples again
// into zFrameStart and adds zFactor to zTime.
void tickFrameClock() noexcept;

}  // namespace zven
