// The frame clock uses only the microsecond parts of its two samples.
#include <gtest/gtest.h>

#include "bridge/frame_clock.h"

using namespace zven;

TEST(FrameClock, FactorTable) {
    struct Case { timeval start, end; float expected; };
    const Case cases[] = {
        {{10, 999900}, {11, 100}, 0.0002f},      // crosses a second boundary
        {{10, 500000}, {11, 750000}, 0.25f},     // 1.25 s counts as 0.25 s
        {{10, 250000}, {10, 250000}, 0.0f},      // zero-length frame
        {{0, 0}, {1700000000, 16667}, 0.016667f},  // first frame measures from zero
        {{5, 1}, {5, 0}, 0.999999f},             // wraps to just under one second
        {{5, 0}, {9, 0}, 0.0f},                  // whole seconds vanish
    };
    for (const Case& c : cases)
        EXPECT_EQ(frameFactor(c.start, c.end), c.expected)
            << c.start.tv_sec << "." << c.start.tv_usec << " -> " << c.end.tv_sec << "." << c.end.tv_usec;
}
