#include "support/window_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <thread>

#include "support/client_process.h"
#include "support/x_session.h"

namespace zven::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// After the client has handled the input, one frame acts on it (a widget takes the click, a screen
// takes the key and may switch to another) and the next draws the outcome.
constexpr int FRAMES_TO_SHOW = 2;
// Between two looks at a condition that is not the window's own (a server log, a store).
constexpr auto CONDITION_POLL = 100ms;

// Waits until the client has handled the input sent so far and drawn `frames` frames after that.
void handled(const std::string& window, int frames) {
    if (!waitForClient(window, frames, FRAME_LIMIT))
        ADD_FAILURE() << "the client of window " << window << " did not take its input and draw " << frames
                      << " frames in " << FRAME_LIMIT.count() << " s";
}

void xdotool(const std::string& arguments) { runCommand("xdotool " + arguments); }

void moveTo(const std::string& window, double sx, double sy) {
    xdotool("mousemove --window " + window + " " + std::to_string(pixelX(sx)) + " " + std::to_string(pixelY(sy)));
    handled(window, 0);
}

// A press handled by the client before its release is sent: the two arrive in different event
// polls, and the frame between them sees the button or key down.
void press(const std::string& window, const std::string& what) {
    xdotool(what);
    handled(window, 1);
}

// Calls `done` until it holds or `timeout` passes, letting the window draw between calls.
bool pollUntil(const std::string& window, const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(CONDITION_POLL);
        handled(window, 1);
    }
    return true;
}

}  // namespace

int pixelX(double sx) { return static_cast<int>((sx + 1.0) / 2.0 * WINDOW_SIDE); }
int pixelY(double sy) { return static_cast<int>((1.0 - sy) / 2.0 * WINDOW_SIDE); }

void settle(const std::string& window) { handled(window, FRAMES_TO_SHOW); }

void clickAt(const std::string& window, double sx, double sy) {
    moveTo(window, sx, sy);
    press(window, "mousedown 1");
    xdotool("mouseup 1");
    settle(window);
}

void clickToClose(const std::string& window, double sx, double sy) {
    moveTo(window, sx, sy);
    xdotool("mousedown 1");
    // The window may close on the press already; a closed window ends the wait, and is no failure.
    waitForClient(window, 1, FRAME_LIMIT);
    xdotool("mouseup 1");
}

void tapAt(const std::string& window, double sx, double sy) {
    moveTo(window, sx, sy);
    xdotool("click 1");
    settle(window);
}

void pressKey(const std::string& window, const std::string& key) {
    press(window, "windowfocus --sync " + window + " keydown " + key);
    xdotool("keyup " + key);
    settle(window);
}

bool holdKeyUntil(const std::string& window, const std::string& key, const std::function<bool()>& done,
                  std::chrono::milliseconds timeout) {
    press(window, "windowfocus --sync " + window + " keydown " + key);
    const bool held = pollUntil(window, done, timeout);
    xdotool("keyup " + key);
    settle(window);
    return held;
}

bool holdButtonUntil(const std::string& window, double sx, double sy, const std::function<bool()>& done,
                     std::chrono::milliseconds timeout) {
    moveTo(window, sx, sy);
    press(window, "mousedown 1");
    const bool held = pollUntil(window, done, timeout);
    xdotool("mouseup 1");
    settle(window);
    return held;
}

void typeText(const std::string& window, const std::string& text) {
    xdotool("windowfocus --sync " + window + " type --delay 120 '" + text + "'");
    settle(window);
}

namespace {

// Binary PPM (P6, maxval 255) as ImageMagick writes it.
Image readPpm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    in >> magic >> w >> h >> maxval;
    in.get();
    Image image;
    if (!in || magic != "P6" || maxval != 255 || w <= 0 || h <= 0 || w > 8192 || h > 8192) return image;
    image.rgb.resize(static_cast<std::size_t>(w) * h * 3);
    in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
    if (!in) return Image{};
    image.width = w, image.height = h;
    return image;
}

}  // namespace

Image screenshot(const std::string& window, const fs::path& png) {
    runCommand("import -window " + window + " " + png.string() + " 2>/dev/null");
    fs::path ppm = png;
    ppm.replace_extension(".ppm");
    runCommand("convert " + png.string() + " -depth 8 " + ppm.string() + " 2>/dev/null");
    Image image = readPpm(ppm);
    fs::remove(ppm);
    return image;
}

Image screenshotArea(const std::string& window, double x0, double y0, double x1, double y1, const fs::path& scratch) {
    const int x = pixelX(x0), y = pixelY(y1);
    const int w = pixelX(x1) - x, h = pixelY(y0) - y;
    runCommand("import -window " + window + " -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
               std::to_string(x) + "+" + std::to_string(y) + " -depth 8 ppm:" + scratch.string() + " 2>/dev/null");
    Image image = readPpm(scratch);
    fs::remove(scratch);
    return image;
}

Image screenshotWhen(const std::string& window, const fs::path& png, const std::function<bool(const Image&)>& wanted,
                     std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        settle(window);
        Image shot = screenshot(window, png);
        if (wanted(shot) || std::chrono::steady_clock::now() >= deadline) return shot;
    }
}

double greyDeviation(const Image& image) {
    if (image.empty()) return 0.0;
    double sum = 0, sum2 = 0;
    const std::size_t n = static_cast<std::size_t>(image.width) * image.height;
    for (std::size_t i = 0; i < n; ++i) {
        const double g =
            (0.299 * image.rgb[3 * i] + 0.587 * image.rgb[3 * i + 1] + 0.114 * image.rgb[3 * i + 2]) / 255.0;
        sum += g, sum2 += g * g;
    }
    const double mean = sum / static_cast<double>(n);
    return std::sqrt(std::max(0.0, sum2 / static_cast<double>(n) - mean * mean));
}

int changedPixels(const Image& a, const Image& b, double x0, double y0, double x1, double y1, int threshold) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (int y = std::max(0, pixelY(y1)); y < pixelY(y0) && y < a.height; ++y)
        for (int x = std::max(0, pixelX(x0)); x < pixelX(x1) && x < a.width; ++x)
            for (int c = 0; c < 3; ++c)
                if (std::abs(a.at(x, y)[c] - b.at(x, y)[c]) > threshold) {
                    ++n;
                    break;
                }
    return n;
}

std::string blankCells(const Image& shot) {
    std::string blank;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) {
            const double x0 = -0.8 + 0.2 * column, y0 = -0.8 + 0.2 * row;
            double sum = 0, sum2 = 0;
            int n = 0;
            countPixels(shot, x0, y0, x0 + 0.2, y0 + 0.2, [&](const std::uint8_t* p) {
                const double g = (p[0] + p[1] + p[2]) / 765.0;
                sum += g, sum2 += g * g, ++n;
                return false;
            });
            const double mean = n ? sum / n : 0.0,
                         deviation = n ? std::sqrt(std::max(0.0, sum2 / n - mean * mean)) : 0.0;
            // A night view is dark too, but not this dark (mean 0.05 and more, with detail).
            if (n == 0 || (deviation < 0.01 && mean < 0.02)) {
                char cell[32];
                std::snprintf(cell, sizeof cell, " (%.1f, %.1f)", x0, y0);
                blank += cell;
            }
        }
    return blank;
}

}  // namespace zven::e2e
