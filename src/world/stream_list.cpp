// The kept stream lines, newest last, bounded; see stream_list.h.
#include "world/stream_list.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "bridge/shared_state.h"
#include "bridge/zven_util.h"

namespace zven {

namespace {

struct stream_line_t {
    std::string text;
    std::int64_t atUs;  // steadyMicros when it arrived
};

std::mutex streamMutex;
std::deque<stream_line_t> streamOutput;  // oldest first; guarded by streamMutex

// Lines stand at whole steps p = fromNewest - scroll above the bottom slot; y = -0.9 + 0.05 p is
// inside (-1, 1) exactly for p from -1 to 37.
constexpr std::int64_t LOWEST_STEP = -1;
constexpr std::int64_t HIGHEST_STEP = 37;

std::int64_t stepOf(std::size_t fromNewest, std::int32_t scroll) noexcept {
    return static_cast<std::int64_t>(fromNewest) - scroll;
}

}  // namespace

void appendStreamLine(const char* text, std::size_t maxSZ, std::int64_t atUs) {
    if (text == nullptr) return;
    if (atUs < 0) atUs = steadyMicros();
    std::string line(text, strnlen(text, maxSZ));
    // Control bytes would move the text renderer's pen (a newline drawing over the lines above, a
    // forged-looking line); they are shown as '?'.
    showControlBytes(line.data(), line.size());
    std::lock_guard<std::mutex> lock(streamMutex);
    if (streamOutput.size() >= MAX_STREAM_LINES) streamOutput.pop_front();
    streamOutput.push_back({std::move(line), atUs});
}

void flushStreamOutput() {
    std::deque<stream_line_t> released;
    {
        std::lock_guard<std::mutex> lock(streamMutex);
        released.swap(streamOutput);
    }
}

std::size_t streamLineCount() {
    std::lock_guard<std::mutex> lock(streamMutex);
    return streamOutput.size();
}

float streamLineY(std::size_t fromNewest, std::int32_t scroll) noexcept {
    return STREAM_BOTTOM_Y + STREAM_LINE_STEP * static_cast<float>(stepOf(fromNewest, scroll));
}

bool streamLineVisible(std::size_t fromNewest, std::int32_t scroll) noexcept {
    std::int64_t step = stepOf(fromNewest, scroll);
    return step >= LOWEST_STEP && step <= HIGHEST_STEP;
}

float forEachVisibleStreamLine(std::int32_t scroll, const std::function<void(const char*, float)>& draw) {
    std::lock_guard<std::mutex> lock(streamMutex);
    const std::size_t count = streamOutput.size();
    if (count == 0) return streamLineY(0, scroll);
    // Visible lines counted from the newest: fromNewest in [scroll - 1, scroll + 37] within the list.
    std::int64_t low = static_cast<std::int64_t>(scroll) + LOWEST_STEP;
    std::int64_t high = static_cast<std::int64_t>(scroll) + HIGHEST_STEP;
    if (low < 0) low = 0;
    if (high > static_cast<std::int64_t>(count) - 1) high = static_cast<std::int64_t>(count) - 1;
    for (std::int64_t fromNewest = high; fromNewest >= low; --fromNewest) {
        const std::string& line = streamOutput[count - 1 - static_cast<std::size_t>(fromNewest)].text;
        draw(line.c_str(), streamLineY(static_cast<std::size_t>(fromNewest), scroll));
    }
    return streamLineY(count, scroll);
}

std::size_t recentStreamLines(std::int64_t nowUs, recent_stream_line_t (&out)[RECENT_STREAM_LINES]) {
    std::lock_guard<std::mutex> lock(streamMutex);
    // The newest lines that are young enough, counted back from the newest; a line older than the
    // limit ends the walk, since the lines before it arrived earlier still.
    std::size_t n = 0;
    for (auto it = streamOutput.rbegin(); it != streamOutput.rend() && n < RECENT_STREAM_LINES; ++it, ++n) {
        const std::int64_t age = nowUs > it->atUs ? nowUs - it->atUs : 0;
        if (age >= RECENT_STREAM_US) break;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const stream_line_t& line = streamOutput[streamOutput.size() - n + i];
        const std::size_t length = std::min(line.text.size(), sizeof out[i].text - 1);
        std::memcpy(out[i].text, line.text.data(), length);
        out[i].text[length] = '\0';
        out[i].ageUs = nowUs > line.atUs ? nowUs - line.atUs : 0;
    }
    return n;
}

}  // namespace zven
