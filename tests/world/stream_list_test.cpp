// Stream lines as they are kept: control bytes shown as '?', the length bound, the list bound,
// and the newest lines that are still young enough to be shown over the game view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world/stream_list.h"

namespace zven {
namespace {

std::vector<std::string> keptLines() {
    std::vector<std::string> lines;
    forEachVisibleStreamLine(0, [&](const char* text, float) { lines.emplace_back(text); });
    return lines;
}

TEST(AppendStreamLine, ControlBytesAreShownAsQuestionMarks) {
    const struct { std::string in; std::size_t maxSZ; std::string kept; } cases[] = {
        {"plain words", 60, "plain words"},
        {"two\nlines", 60, "two?lines"},
        {std::string("bell\x07 tab\t del\x7f esc\x1b[31m"), 60, "bell? tab? del? esc?[31m"},
        {"caf\xc3\xa9", 60, "caf\xc3\xa9"},  // bytes from 0x80 up stay
        {std::string(60, 'x'), 59, std::string(59, 'x')},
    };
    for (const auto& c : cases) {
        flushStreamOutput();
        appendStreamLine(c.in.c_str(), c.maxSZ);
        const auto lines = keptLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.kept);
    }
    flushStreamOutput();
}

TEST(AppendStreamLine, KeepsTheNewestThousand) {
    flushStreamOutput();
    for (int i = 0; i < 1005; ++i) appendStreamLine(std::to_string(i).c_str(), 60);
    EXPECT_EQ(streamLineCount(), MAX_STREAM_LINES);
    const auto lines = keptLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "1004");
    flushStreamOutput();
}

// Lines arrive at given times (seconds); at `now` the newest five younger than eight seconds are
// shown, oldest first, with their ages.
TEST(RecentStreamLines, TheNewestFiveYoungerThanEightSeconds) {
    struct Case {
        const char* what;
        std::vector<double> arrivals;  // seconds, in order of arrival; line i is named "line i"
        double now;
        std::vector<std::string> shown;
        std::vector<double> ages;
    };
    const Case cases[] = {
        {"none kept", {}, 10.0, {}, {}},
        {"one fresh line", {9.0}, 10.0, {"line 0"}, {1.0}},
        {"one line just under eight seconds", {2.0}, 9.999, {"line 0"}, {7.999}},
        {"one line of exactly eight seconds", {2.0}, 10.0, {}, {}},
        {"old lines before fresh ones", {0.0, 1.0, 9.0, 9.5}, 10.0, {"line 2", "line 3"}, {1.0, 0.5}},
        {"seven fresh lines: the newest five",
         {9.0, 9.1, 9.2, 9.3, 9.4, 9.5, 9.6},
         10.0,
         {"line 2", "line 3", "line 4", "line 5", "line 6"},
         {0.8, 0.7, 0.6, 0.5, 0.4}},
        {"a line dated after now counts as just arrived", {10.5}, 10.0, {"line 0"}, {0.0}},
    };
    for (const Case& c : cases) {
        flushStreamOutput();
        for (std::size_t i = 0; i < c.arrivals.size(); ++i)
            appendStreamLine(("line " + std::to_string(i)).c_str(), 60,
                             static_cast<std::int64_t>(c.arrivals[i] * 1e6 + 1e9));
        recent_stream_line_t out[RECENT_STREAM_LINES];
        const std::size_t n = recentStreamLines(static_cast<std::int64_t>(c.now * 1e6 + 1e9), out);
        ASSERT_EQ(n, c.shown.size()) << c.what;
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(out[i].text, c.shown[i]) << c.what;
            EXPECT_NEAR(static_cast<double>(out[i].ageUs), c.ages[i] * 1e6, 1.0) << c.what;
        }
    }
    // A flushed list shows nothing at once.
    appendStreamLine("fresh", 60, 1'000'000'000);
    flushStreamOutput();
    recent_stream_line_t out[RECENT_STREAM_LINES];
    EXPECT_EQ(recentStreamLines(1'000'000'001, out), 0u);
}

}  // namespace
}  // namespace zven
