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
#include <vector>

#include "support/client_process.h"
#include "support/window_input.h"
#include "support/x_session.h"

using namespace zven::e2e;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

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
    settle(id);

    const fs::path shots = fs::current_path();
    EXPECT_GT(greyDeviation(screenshot(id, shots / "e2e_start_screen.png")), 0.0) << "start screen is blank";

    clickAt(id, 0.0, 0.05);  // "Settings" (y 0 to 0.1)
    EXPECT_GT(greyDeviation(screenshot(id, shots / "e2e_settings_screen.png")), 0.0) << "settings screen is blank";
    clickAt(id, 0.0, 0.05);  // "Vsync On" sits where "Settings" was: now "Vsync Off"
    clickAt(id, 0.0, 0.2);   // "Controls" (y 0.15 to 0.25)
    clickAt(id, 0.85, 0.925);  // the north binding's key box
    pressKey(id, "f");
    pressKey(id, "Escape");  // back to the settings
    pressKey(id, "Escape");  // back to the start screen

    // "How to Play" shows every control with the keys bound now (north is F by now); Escape
    // returns to the start screen.
    clickAt(id, 0.0, -0.25);
    const Image help = screenshot(id, shots / "e2e_help_screen.png");
    EXPECT_GT(greyDeviation(help), 0.0) << "help screen is blank";
    pressKey(id, "Escape");
    const Image back = screenshot(id, shots / "e2e_start_again.png");
    EXPECT_GT(changedPixels(help, back, -1.0, -1.0, 1.0, 1.0), 1000) << "Escape did not leave the help page";

    // "Quit" ends the client as closing the window does: status 0, settings saved.
    clickToClose(id, 0.0, -0.4);
    EXPECT_EQ(client.waitExit(60s), 0) << client.output();

    std::vector<unsigned char> saved = readFile(fs::path(dir) / "player" / "settings.dat");
    ASSERT_EQ(saved.size(), 664u);
    EXPECT_EQ(saved[640], 0) << "VSYNC";
    EXPECT_EQ(saved[641], 1) << "CSYNC untouched";
    EXPECT_EQ(saved[656], 70) << "north binding";
    EXPECT_EQ(saved[657], 'A') << "west binding untouched";
    fs::remove_all(dir);
}
