// Stream lines as they are kept: control bytes shown as '?', the length bound, the list bound.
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

}  // namespace
}  // namespace zven
