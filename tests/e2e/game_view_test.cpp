// End to end into the game: the real client under its own Xvfb connects to a scripted server on
// 127.0.30.20, receives a seed and generates its fields, and shows the game view. Escape opens
// the settings and sends message 14; the wielded-artifact button opens the artifact menu (14); a
// click on an artifact sends 8 with the role and index; a tap-speed click (press and release at
// once) is still one click; stream lines show over the game view by day and by night; a server
// silent for 10 s is reported on the game view until it is heard again. Screenshots are written
// to the test's working directory (the build tree): e2e_game_view.png, e2e_artifact_menu.png,
// e2e_stream_overlay_day.png, e2e_stream_overlay_night.png, e2e_server_silent.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bridge/identity_name.h"
#include "support/client_process.h"
#include "support/scripted_peer.h"
#include "support/window_input.h"
#include "support/x_session.h"

using namespace zven::e2e;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* SERVER = "127.0.30.20";

// A screen band (x0, y0) .. (x1, y1) in -1..1 units.
struct Band {
    double x0, y0, x1, y1;
};

// The notice's colour: clearly red; grass, water and the HUD have almost none.
bool red(const std::uint8_t* p) { return p[0] > 204 && p[1] < 128 && p[2] < 128; }

int reddish(const Image& shot, const Band& b) { return countPixels(shot, b.x0, b.y0, b.x1, b.y1, red); }

// Red pixels of the band as the window shows it now (one quick cropped shot, so the notice's time
// can be told to a few tenths of a second); -1 when the shot failed.
long reddishNow(const std::string& id, const Band& b, const fs::path& scratch) {
    const Image shot = screenshotArea(id, b.x0, b.y0, b.x1, b.y1, scratch);
    if (shot.empty()) return -1;
    long n = 0;
    for (std::size_t i = 0; i + 2 < shot.rgb.size(); i += 3)
        if (red(&shot.rgb[i])) ++n;
    return n;
}

// Pixels of the band that are near white (the recent stream lines' text).
int whitish(const Image& shot, const Band& b) {
    return countPixels(shot, b.x0, b.y0, b.x1, b.y1,
                       [](const std::uint8_t* p) { return p[0] > 216 && p[1] > 216 && p[2] > 216; });
}

// The 60 bytes of a stream line (message 21).
std::vector<std::uint8_t> streamLine(const std::string& text) {
    std::vector<std::uint8_t> bytes(60, 0);
    std::memcpy(bytes.data(), text.data(), std::min<std::size_t>(text.size(), 59));
    return bytes;
}

// A settings file with the defaults, the name "e2e" and the scripted server in slot 0.
void writeSettings(const fs::path& dir) {
    std::vector<unsigned char> image(664, 0);
    std::memcpy(&image[0], "e2e", 3);
    std::memcpy(&image[16], SERVER, std::strlen(SERVER));
    image[640] = 1, image[641] = 1, image[642] = 1, image[643] = 0;
    const float values[3] = {0.2f, 1.0f, 1.0f};
    std::memcpy(&image[644], values, sizeof values);
    std::memcpy(&image[656], "WASD PC", 7);
    image[663] = 1;
    fs::create_directories(dir / "player" / "identity");
    std::ofstream out(dir / "player" / "settings.dat", std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

}  // namespace

TEST(GameView, ConnectPlayAndUseTheArtifactMenu) {
    zven::test::ScriptedPeer peer(SERVER);
    ASSERT_TRUE(peer.ok()) << "cannot bind " << SERVER;
    PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb could not be started";
    const std::string dir = makeTempDir("gameview");
    writeSettings(dir);
    // The identity is made beforehand, so the peer knows the key before the client speaks.
    const std::uint8_t key[16] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};
    {
        std::ofstream id(fs::path(dir) / "player" / "identity" / zven::identityFileName("e2e", SERVER, true),
                         std::ios::binary);
        id.write(reinterpret_cast<const char*>(key), sizeof key);
    }
    peer.setKey(key);

    ClientProcess client(ZVEN_CLIENT_PATH, dir);
    ASSERT_TRUE(client.waitForOutput("> Graphical Environment running\n", 60s)) << client.output();
    const std::string id = findWindow(client.pid(), "zVen-111.S", 20s);
    ASSERT_FALSE(id.empty());
    settle(id);

    zven::test::HandshakeScript script;
    script.own.health = 5;
    // The client gives each handshake step 5 s. On a machine loaded far beyond its cores a step can
    // miss that, and the client returns to the start screen; the connection is then tried once more.
    bool connected = false;
    for (int attempt = 0; attempt < 2 && !connected; ++attempt) {
        clickAt(id, 0.0, 0.2);     // "Play"
        clickAt(id, -0.76, 0.74);  // slot 0's connect button
        ASSERT_TRUE(peer.serveHandshake(script, "", 20s)) << client.output();
        connected = client.waitForOutput("> Connection Succeeded", 30s);
        if (!connected) {
            ASSERT_NE(client.output().find("> Connection Failed: Timed Out"), std::string::npos) << client.output();
        }
    }
    ASSERT_TRUE(connected) << client.output();

    peer.sendGeneric(17, {0x39, 0x30, 0, 0});  // seed 12345
    const bool fieldsDone = peer.serveFields([&](const zven::test::FieldRequest&) { peer.sendGeneric(18); },
                                             [&] { return peer.requests().size() >= 9; }, 90s);
    EXPECT_TRUE(fieldsDone) << "field requests answered: " << peer.requests().size();
    // A status with some boost and arrows, so the HUD shows them.
    std::vector<std::uint8_t> status(48, 0);
    const float boost = 2.5f;
    std::memcpy(&status[4], &boost, 4);
    status[8] = 200;  // zEnergyMax
    status[37] = 12;  // arrows
    peer.sendGeneric(23, status);
    peer.sendGeneric(11, {12});  // noon, so the world is lit

    // Once the whole view is drawn (generated, lit, on screen).
    const fs::path shots = fs::current_path();
    const Image view = screenshotWhen(
        id, shots / "e2e_game_view.png", [](const Image& shot) { return blankCells(shot).empty(); }, 120s);
    EXPECT_EQ(blankCells(view), "") << "parts of the game view still blank";
    EXPECT_GT(greyDeviation(view), 0.02) << "game view looks blank";

    // The server's answers show over the game view, by day and by night: a refused choice's line
    // and a chat line appear in the lower-left corner, white on a dark strip.
    const Band recent{-0.98, -0.89, 0.7, -0.6};
    EXPECT_LT(whitish(view, recent), 20) << "lines before any was sent";
    peer.sendGeneric(21, streamLine("Locked: 0/20 Bronze Mined"));
    peer.sendGeneric(21, streamLine("bob: the cave is north of the lake"));
    const auto linesShown = [&](const Image& shot) { return whitish(shot, recent) > 300; };
    const Image day = screenshotWhen(id, shots / "e2e_stream_overlay_day.png", linesShown, 30s);
    EXPECT_GT(whitish(day, recent), 300) << "no stream lines over the day view";
    peer.sendGeneric(11, {0});  // midnight
    peer.sendGeneric(21, streamLine("Locked: role change in 0:42"));
    const Image night = screenshotWhen(id, shots / "e2e_stream_overlay_night.png", linesShown, 30s);
    EXPECT_GT(whitish(night, recent), 300) << "no stream lines over the night view";
    peer.sendGeneric(11, {12});

    // Escape opens the settings and tells the server a menu opened; Escape returns silently.
    pressKey(id, "Escape");
    auto menuOpened = peer.waitFor(14, 10s);
    EXPECT_TRUE(menuOpened.has_value()) << "Escape in game sends 14";
    pressKey(id, "Escape");

    // The wielded-artifact button opens the artifact menu of the own role (Warrior, role 0).
    clickAt(id, -0.925, 0.825);
    EXPECT_TRUE(peer.waitFor(14, 10s).has_value()) << "the artifact button sends 14";
    EXPECT_GT(greyDeviation(screenshot(id, shots / "e2e_artifact_menu.png")), 0.02);

    // A click on the fourth artifact of the first row chooses it.
    clickAt(id, -0.65, 0.85);
    auto chosen = peer.waitFor(8, 10s);
    ASSERT_TRUE(chosen.has_value()) << "a click in the grid sends 8";
    EXPECT_EQ(chosen->i32(0), 0);
    EXPECT_EQ(chosen->i32(4), 3);

    // The same at tap speed: press and release in one poll still count as one click.
    tapAt(id, -0.45, 0.85);
    auto tapped = peer.waitFor(8, 10s);
    ASSERT_TRUE(tapped.has_value()) << "a tap in the grid sends 8";
    EXPECT_EQ(tapped->i32(4), 5);

    pressKey(id, "Escape");  // back to the game

    // A server that stops answering: after 10 s without a datagram the game view says so, and the
    // notice goes as soon as datagrams arrive again. Cropped screenshots follow each other until
    // it shows; the last one without it and the first one with it are printed, seconds after the
    // last datagram.
    const fs::path quietShot = shots / "e2e_server_silent.png";
    const Band notice{-0.6, 0.6, 0.6, 0.66};
    peer.sendGeneric(11, {12});
    const auto lastDatagram = std::chrono::steady_clock::now();
    const fs::path probe = shots / "e2e_notice_probe.ppm";
    // The clicks above took long enough for the notice to show already: first it must go, as the
    // datagram just sent is heard.
    bool heardAgain = false;
    while (!heardAgain && std::chrono::steady_clock::now() - lastDatagram < 20s)
        heardAgain = reddishNow(id, notice, probe) < 100;
    ASSERT_TRUE(heardAgain) << "the notice stays although the server was heard";
    // A shot that shows the notice was taken at the latest when it returned, so the time after it
    // bounds the notice's time from above however slowly shots are taken on a busy machine.
    const auto since = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - lastDatagram).count();
    };
    double shownAfter = -1.0, lastUnshown = 0.0;
    while (since() < 40.0) {
        const long red = reddishNow(id, notice, probe);
        const double after = since();
        if (red > 300) {
            shownAfter = after;
            break;
        }
        lastUnshown = after;
    }
    screenshot(id, quietShot);
    if (shownAfter > 0.0) {
        EXPECT_GE(shownAfter, 9.9) << "the notice came before ten silent seconds";
    }
    EXPECT_GT(shownAfter, 0.0) << "\"Server not responding\" is not shown";
    RecordProperty("silence_notice_after_seconds", std::to_string(shownAfter));
    std::printf("\"Server not responding\": not shown %.2f s after the last datagram, shown %.2f s after it\n",
                lastUnshown, shownAfter);
    peer.sendGeneric(11, {12});
    const Image heard = screenshotWhen(
        id, shots / "e2e_server_heard.png", [&](const Image& shot) { return reddish(shot, notice) < 100; }, 30s);
    EXPECT_LT(reddish(heard, notice), 100) << "the notice goes when the server is heard again";

    ASSERT_TRUE(requestWindowClose(id));
    EXPECT_EQ(client.waitExit(60s), 0) << client.output();
    EXPECT_TRUE(peer.waitFor(1, 5s).has_value()) << "the client says goodbye";
    fs::remove_all(dir);
}
