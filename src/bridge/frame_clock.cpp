/*
 * Defines the frame clock's two time samples and running total, and works out each frame's
 * duration from the microsecond fields of the samples alone.
 */
#include "bridge/frame_clock.h"

#include "bridge/shared_state.h"

namespace zven {

timeval zFrameStart{};
timeval zFrameEnd{};
float zTime = 0.0f;

float frameFactor(timeval start, timeval end) noexcept {
    long endMicros = end.tv_usec;
    // For example, with start at 900000 and end at 200000, end becomes 1200000, so the difference
    // is 300000 and the result is 0.3 seconds.
    if (start.tv_usec > endMicros) endMicros += 1000000;
    float difference = static_cast<float>(endMicros - start.tv_usec);
    return static_cast<float>(0.000001 * difference);
}

void tickFrameClock() noexcept {
    gettimeofday(&zFrameEnd, nullptr);
    zFactor = frameFactor(zFrameStart, zFrameEnd);
    if (zFrameStart.tv_usec > zFrameEnd.tv_usec) zFrameEnd.tv_usec += 1000000;
    gettimeofday(&zFrameStart, nullptr);
    zTime += zFactor;
}

}  // namespace zven
