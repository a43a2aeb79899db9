// The kept stream lines, newest last, bounded; see stream_list.h.
#include "world/stream_list.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <string>


namespace zven {

namespace {

std::mutex streamMutex;
std::deque<std::string> streamOutput;  // oldest first; guarded by streamMutex

// Lines stand at whole steps p = fromNewest - scroll above the bottom slot; y = -0.9 + 0.05 p is
// inside (-1, 1) exactly for p from -1 to 37.
constexpr std::int64_t LOWEST_STEP = -1;
constexpr std::int64_t HIGHEST_STEP = 37;

std::int64_t stepOf(std::size_t fromNewest, std::int32_t scroll) noexcept {
    return static_cast<std::int64_t>(fromNewest) - scroll;
}

}  // namespace

void appendStreamLine(const char* text, std::size_t maxSZ) {
    if (text == nullptr) return;
    std::string line(text, strnlen(text, maxSZ));
    // Control bytes would move the text renderer's pen (a newline drawing over the lines above, a
    // forged-looking line); they are shown as '?'.
    for (char& byte : line) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x20 || code == 0x7F) byte = '?';
    }
    std::lock_guard<std::mutex> lock(streamMutex);
    if (streamOutput.size() >= MAX_STREAM_LINES) streamOutput.pop_front();
    streamOutput.push_back(std::move(line));
}

void flushStreamOutput() {
    std::deque<std::string> released;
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
        const std::string& line = streamOutput[count - 1 - static_cast<std::size_t>(fromNewest)];
        draw(line.c_str(), streamLineY(static_cast<std::size_t>(fromNewest), scroll));
    }
    return streamLineY(count, scroll);
}

}  // namespace zven
