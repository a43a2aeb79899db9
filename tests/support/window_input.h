// Drives the real client's window as a player would and reads back what it shows, for the
// end-to-end tests: clicks, keys and typing through xdotool, screenshots as pixels.
//
// Every step waits for the client, never for a fixed time: a press is released only after the
// client has handled it and drawn a frame with it down, and a step ends once the client has
// handled the step's input and drawn frames after it (waitForClient). So the steps hold however
// slowly the client draws on a loaded machine or under a sanitizer. A client that does not take
// its input and draw within FRAME_LIMIT fails the test. xdotool and the screenshots act on the
// display DISPLAY names.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zven::e2e {

// The client's window is a square of this many pixels; screen coordinates run -1..1, y up.
inline constexpr int WINDOW_SIDE = 715;

int pixelX(double sx);
int pixelY(double sy);

// Longest wait for the client to draw a frame before the test fails: a first game frame under
// ThreadSanitizer on a loaded machine takes many seconds.
inline constexpr std::chrono::seconds FRAME_LIMIT{120};

// Waits until the client has handled all input sent so far and drawn its outcome.
void settle(const std::string& window);
// Moves there, presses and releases the left button (press and release in different event polls,
// a frame between them), then settles.
void clickAt(const std::string& window, double sx, double sy);
// As clickAt, for a click that ends the client (on its press or its release): a window that closes
// is no failure, and nothing is awaited after the release.
void clickToClose(const std::string& window, double sx, double sy);
// Press and release sent back to back, as a touchpad tap: both arrive in one event poll.
void tapAt(const std::string& window, double sx, double sy);
// Presses `key` (an xdotool key name), holds it until the client has handled it and drawn a frame
// with it down, releases it and settles.
void pressKey(const std::string& window, const std::string& key);
// Holds `key` down until `done()` holds or `timeout` passes, then releases it and settles; whether
// `done()` held. `done` is asked about ten times a second at most.
bool holdKeyUntil(const std::string& window, const std::string& key, const std::function<bool()>& done,
                  std::chrono::milliseconds timeout);
// Holds the left button down at (sx, sy) until `done()` holds or `timeout` passes, as holdKeyUntil.
bool holdButtonUntil(const std::string& window, double sx, double sy, const std::function<bool()>& done,
                     std::chrono::milliseconds timeout);
// Types `text` (no single quotes) into the focused text box and settles.
void typeText(const std::string& window, const std::string& text);

// A screenshot as 8-bit RGB.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    bool empty() const { return width == 0 || height == 0; }
    const std::uint8_t* at(int x, int y) const { return &rgb[3 * (static_cast<std::size_t>(y) * width + x)]; }
};

// Saves the window's contents as `png` and reads them back (empty on failure).
Image screenshot(const std::string& window, const std::filesystem::path& png);
// The rectangle (screen coordinates, lower-left x0/y0) of the window as it is now, read straight to
// pixels by one `import` without settling first: a fraction of a second, for telling when the window
// changes. `scratch` is a file the shot passes through (removed afterwards).
Image screenshotArea(const std::string& window, double x0, double y0, double x1, double y1,
                     const std::filesystem::path& scratch);
// Settles and takes screenshots until `wanted(shot)` holds or `timeout` passes; the last shot
// either way (the caller asserts on it).
Image screenshotWhen(const std::string& window, const std::filesystem::path& png,
                     const std::function<bool(const Image&)>& wanted, std::chrono::milliseconds timeout);
// Standard deviation of the grey levels (0..1): near zero for a blank or one-colour frame.
double greyDeviation(const Image& image);
// Pixels within the rectangle (screen coordinates, lower-left x0/y0) for which `test` holds.
template <typename Test>
int countPixels(const Image& image, double x0, double y0, double x1, double y1, Test test) {
    int n = 0;
    for (int y = pixelY(y1); y < pixelY(y0) && y < image.height; ++y)
        for (int x = pixelX(x0); x < pixelX(x1) && x < image.width; ++x)
            if (y >= 0 && x >= 0 && test(image.at(x, y))) ++n;
    return n;
}
// Pixels of the rectangle that differ between two shots by more than `threshold` in a channel.
int changedPixels(const Image& a, const Image& b, double x0, double y0, double x1, double y1, int threshold = 40);

// Cells of the game view (0.2 screen units square over the middle 1.6 x 1.6, clear of the bars
// along the top and bottom edges and of the corner widgets) that are blank: black without detail,
// as where a field has not arrived or not been lit and drawn yet. Listed as " (x, y)" of their
// lower-left corners; empty when the whole view is drawn.
std::string blankCells(const Image& shot);

}  // namespace zven::e2e
