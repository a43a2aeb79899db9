// The tick-time histogram behind the server's minute and stop log lines.
#include <gtest/gtest.h>

#include <vector>

#include "tick_stats.h"

namespace {

using zven::server::TickStats;

// Each case fills a fresh histogram and checks count, median, 99th percentile and maximum;
// quantiles come back at the lower edge of a sample's step while max stays exact, so 1234 reads as
// 1230.
TEST(TickStats, MedianP99AndMaximum) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> samples;
        std::int32_t median, p99, max;
    };
    std::vector<std::int32_t> hundred;  // 10, 20, ..., 1000 µs
    for (int i = 1; i <= 100; ++i) hundred.push_back(i * 10);
    // Median and p99 both fall among the 99 quick ticks, so only the maximum shows the 35000 µs
    // tick.
    std::vector<std::int32_t> oneSlow(99, 500);  // 99 quick ticks and one that saved for 35 ms
    oneSlow.push_back(35000);
    // With the hundred evenly spread samples the median is the 50th value (500) and p99 the 99th
    // (990).
    const Case cases[] = {
        {"none", {}, 0, 0, 0},
        {"one, rounded down to its step", {1234}, 1230, 1230, 1234},
        {"evenly spread", hundred, 500, 990, 1000},
        {"one slow tick of a hundred", oneSlow, 500, 500, 35000},
        {"beyond the last step", {200000, 150}, 150, 200000, 200000},
        {"negative counts as zero", {-5, -5, -5}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TickStats stats;
        for (std::int32_t v : c.samples) stats.add(v);
        EXPECT_EQ(stats.count(), c.samples.size()) << c.what;
        EXPECT_EQ(stats.quantile(0.5), c.median) << c.what;
        EXPECT_EQ(stats.quantile(0.99), c.p99) << c.what;
        EXPECT_EQ(stats.max(), c.max) << c.what;
        // After clear the histogram answers like the "none" case.
        stats.clear();
        EXPECT_EQ(stats.count(), 0u);
        EXPECT_EQ(stats.quantile(0.5), 0) << c.what;
    }
}

}  // namespace
