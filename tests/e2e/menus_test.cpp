// End to end through the menus: the real client under Xvfb, driven with xdotool. Click
// "Settings", toggle "Vsync On" to "Vsync Off", open "Controls", rebind north to F, Escape back
// twice, open "How to Play" and leave it, then "Quit"; the saved settings hold VSYNC 0 and binding
// 70. Screenshots of the
// start and settings screens go to the test's working directory (the build tree). The test runs
// the client on an X server of its own, so input and screenshots reach only this client's window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/client_process.h"
#include "support/x_session.h"

using namespace zven::e2e;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr int SIDE = 715;  // the client's window, a square viewport over all of it

// Pixel of a screen point (-1..1, y up) in the 715 x 715 window.
int pixelX(double sx) { return static_cast<int>((sx + 1.0) / 2.0 * SIDE); }
int pixelY(double sy) { return static_cast<int>((1.0 - sy) / 2.0 * SIDE); }

// Frames run as fast as the software renderer allows; under the sanitizers one can take a while,
// so every action is held long enough for several frames to see it.
void settle() { std::this_thread::sleep_for(1500ms); }

// A press and a release that arrive in different event polls: a click whose two halves land in
// one poll is cleared before any screen sees it.
void clickAt(const std::string& id, double sx, double sy) {
    runCommand("xdotool mousemove --window " + id + " " + std::to_string(pixelX(sx)) + " " +
               std::to_string(pixelY(sy)) + " sleep 0.3 mousedown 1 sleep 0.6 mouseup 1");
    settle();
}

void pressKey(const std::string& id, const std::string& key) {
    runCommand("xdotool windowfocus --sync " + id + " keydown " + key + " sleep 0.6 keyup " + key);
    settle();
}

// Screenshot of the window into `path`; returns the standard deviation of its grey levels (0 for
// a uniform picture, i.e. nothing drawn).
double screenshot(const std::string& id, const fs::path& path) {
    runCommand("import -window " + id + " " + path.string() + " 2>/dev/null");
    std::string deviation = runCommand("convert " + path.string() + " -colorspace Gray -format '%[fx:standard_deviation]' info: 2>/dev/null");
    return deviation.empty() ? 0.0 : std::strtod(deviation.c_str(), nullptr);
}

std::vector<unsigned char> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(Menus, SettingsAndControlsClickThroughIsSaved) {
    PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb could not be started";
    std::string dir = makeTempDir("menus");
    ClientProcess client(ZVEN_CLIENT_PATH, dir);
    ASSERT_TRUE(client.waitForOutput("> Graphical Environment running\n", 60s)) << client.output();
    std::string id = findWindow(client.pid(), "zVen-111.S", 20s);
    ASSERT_FALSE(id.empty()) << "no window titled zVen-111.S";
    settle();  // the start screen's fade and slide take one second

    const fs::path shots = fs::current_path();
    EXPECT_GT(screenshot(id, shots / "e2e_start_screen.png"), 0.0) << "start screen is blank";

    clickAt(id, 0.0, 0.05);  // "Settings" (y 0 to 0.1)
    EXPECT_GT(screenshot(id, shots / "e2e_settings_screen.png"), 0.0) << "settings screen is blank";
    clickAt(id, 0.0, 0.05);  // "Vsync On" sits where "Settings" was: now "Vsync Off"
    clickAt(id, 0.0, 0.2);   // "Controls" (y 0.15 to 0.25)
    clickAt(id, 0.85, 0.925);  // the north binding's key box
    pressKey(id, "f");
    pressKey(id, "Escape");  // back to the settings
    pressKey(id, "Escape");  // back to the start screen

    // "How to Play" shows every control with the keys bound now (north is F by now); Escape
    // returns to the start screen.
    clickAt(id, 0.0, -0.25);
    const fs::path helpShot = shots / "e2e_help_screen.png";
    EXPECT_GT(screenshot(id, helpShot), 0.0) << "help screen is blank";
    pressKey(id, "Escape");
    const fs::path backShot = shots / "e2e_start_again.png";
    screenshot(id, backShot);
    const std::string differs = runCommand("compare -metric AE " + helpShot.string() + " " + backShot.string() +
                                           " null: 2>&1");
    EXPECT_GT(std::strtol(differs.c_str(), nullptr, 10), 1000) << "Escape did not leave the help page";

    // "Quit" ends the client as closing the window does: status 0, settings saved.
    clickAt(id, 0.0, -0.4);
    EXPECT_EQ(client.waitExit(30s), 0) << client.output();

    std::vector<unsigned char> saved = readFile(fs::path(dir) / "player" / "settings.dat");
    ASSERT_EQ(saved.size(), 664u);
    EXPECT_EQ(saved[640], 0) << "VSYNC";
    EXPECT_EQ(saved[641], 1) << "CSYNC untouched";
    EXPECT_EQ(saved[656], 70) << "north binding";
    EXPECT_EQ(saved[657], 'A') << "west binding untouched";
    fs::remove_all(dir);
}
