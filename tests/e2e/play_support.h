// Shared steps of the end-to-end games against the real zven-server: the client driven through
// xdotool on its own Xvfb, the server as a child process on a loopback address of the test's
// range (port 38652, the port the client always uses), and screenshots read back as pixels.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace zven::e2e {

// The client's window is a square of this many pixels; screen coordinates run -1..1.
inline constexpr int WINDOW_SIDE = 715;

int pixelX(double sx);
int pixelY(double sy);

void settle();
// Press and release in separate event polls, then a pause for the screen to change.
void clickAt(const std::string& window, double sx, double sy);
void pressKey(const std::string& window, const std::string& key);
// Holds `key` down for `seconds`.
void holdKey(const std::string& window, const std::string& key, double seconds);
void typeText(const std::string& window, const std::string& text);

// From the start screen: "Play", then the first server slot's connect button.
void connectWithFirstSlot(const std::string& window);
// From the game view: Escape to the settings, then "Leave".
void leaveThroughSettings(const std::string& window);

// A screenshot as 8-bit RGB.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    bool empty() const { return width == 0 || height == 0; }
    const std::uint8_t* at(int x, int y) const { return &rgb[3 * (static_cast<std::size_t>(y) * width + x)]; }
};

// Saves the window's contents as `png` and reads them back (empty on failure).
Image screenshot(const std::string& window, const std::filesystem::path& png);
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

// A settings file as a newcomer's first start leaves it (defaults, no name so the client takes
// its default name) with `server` in the first slot, or with `name` when not empty.
void writeSettings(const std::filesystem::path& runDir, const std::string& server, const std::string& name = "");

// zven-server on `address`:38652 with its world in `dir`/world and its registry pointed at the
// client's identity folder `identities`; --verbose, so every message leaves a line, and use times
// scaled to a twentieth.
class GameServer {
public:
    GameServer(std::string address, std::filesystem::path dir, std::filesystem::path identities, int seed);
    // Starts (or starts again) and waits for the start line; false when it did not come.
    bool start();
    // SIGTERM and the exit status (0 when it saved).
    int stop();
    // SIGKILL: no goodbye, no save of the last second.
    void kill9();
    ChildProcess* process() { return process_.get(); }
    // Output of every run so far, the current one last.
    std::string log() const;
    std::size_t count(const std::string& text) const;
    bool waitFor(const std::string& text, std::chrono::milliseconds timeout, std::size_t times = 1);
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::string address_;
    std::filesystem::path dir_, identities_;
    int seed_;
    std::string earlier_;
    std::unique_ptr<ChildProcess> process_;
};

// One stored player row of the server's store, read with the sqlite3 tool.
struct StoredPlayer {
    bool found = false;
    int zone = 0, fldX = 0, fldY = 0;
    double posX = 0, posY = 0;
};
StoredPlayer readStoredPlayer(const std::filesystem::path& worldDir, const std::string& name);

}  // namespace zven::e2e
