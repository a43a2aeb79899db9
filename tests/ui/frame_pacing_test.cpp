// An iconified or unfocused window sleeps the rest of its idle frame; a focused one never sleeps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ui/frame_pacing.h"

using namespace zven;

TEST(FramePacing, SleepTable) {
    constexpr double idle = 1.0 / 30.0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { bool focused, iconified; double start, now, expected; const char* what; };
    const Case cases[] = {
        {true, false, 100.0, 100.001, 0.0, "focused and visible: bounded by the swap interval only"},
        {true, false, 100.0, 99.0, 0.0, "focused ignores a clock stepping back"},
        {false, false, 100.0, 100.0, idle, "unfocused, frame took no time: a whole idle frame"},
        {false, false, 100.0, 100.01, idle - 0.01, "unfocused: the rest of the idle frame"},
        {true, true, 100.0, 100.02, idle - 0.02, "iconified counts even with the focus"},
        {false, true, 100.0, 100.0 + idle, 0.0, "frame took exactly its share"},
        {false, false, 100.0, 100.5, 0.0, "slow frame: no sleep"},
        {false, false, 100.0, 99.0, idle, "clock stepped back: at most one idle frame"},
        {false, true, nan, 100.0, idle, "unusable sample: at most one idle frame"},
    };
    for (const Case& c : cases) {
        const double got = idleSleepSeconds(c.focused, c.iconified, c.start, c.now);
        EXPECT_NEAR(got, c.expected, 1e-12) << c.what;
        EXPECT_GE(got, 0.0) << c.what;
        EXPECT_LE(got, idle) << c.what;
    }
}

// Frames of any length between zero and two idle frames, paced, never start more often than 30 a
// second: the frame's own time plus the sleep is at least one idle frame.
TEST(FramePacing, PacedFramesNeverExceedIdleRate) {
    constexpr double idle = 1.0 / 30.0;
    for (int i = 0; i <= 200; ++i) {
        const double work = 2.0 * idle * i / 200.0;
        const double start = 5000.0 + i;
        const double sleep = idleSleepSeconds(false, false, start, start + work);
        EXPECT_GE(work + sleep, idle - 1e-9) << "work " << work;
        if (work < idle) {
            EXPECT_NEAR(work + sleep, idle, 1e-9) << "work " << work;
        }
    }
}

// The meter reports once per period, frames counted after the period's first frame, and starts
// over when the clock is unusable.
TEST(FrameRateMeter, ReportsEachCompletedPeriod) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Step { double now, expected; };
    struct Case { const char* what; std::vector<Step> steps; };
    const Case cases[] = {
        {"first frame only starts", {{10.0, -1.0}}},
        {"four frames in two seconds", {{10.0, -1.0}, {10.5, -1.0}, {11.0, -1.0}, {11.5, -1.0}, {12.0, 2.0}}},
        {"a long period is divided by its own length", {{0.0, -1.0}, {1.0, -1.0}, {4.0, 0.5}}},
        {"the next period starts at the reporting frame", {{0.0, -1.0}, {2.0, 0.5}, {3.0, -1.0}, {4.0, 1.0}}},
        {"clock stepping back starts over", {{5.0, -1.0}, {6.0, -1.0}, {1.0, -1.0}, {2.0, -1.0}, {3.0, 1.0}}},
        {"NaN starts nothing", {{nan, -1.0}, {7.0, -1.0}, {9.0, 0.5}}},
        {"frames at one instant never divide by zero", {{1.0, -1.0}, {1.0, -1.0}, {1.0, -1.0}}},
    };
    for (const Case& c : cases) {
        frame_rate_meter meter(2.0);
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_DOUBLE_EQ(meter.count(c.steps[i].now), c.steps[i].expected) << c.what << ", step " << i;
    }
}
