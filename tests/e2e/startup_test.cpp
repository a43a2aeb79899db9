// End to end: the real client starts, shows its window, and stops cleanly on SIGTERM.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/client_process.h"

using namespace zven::e2e;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector, which the
// size assertions below then report instead of crashing.
std::vector<unsigned char> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Keeps the permission bits together with the setuid, setgid and sticky bits (mask 07777); a
// failed stat gives 0, so a missing directory fails the 0700 comparison rather than the test
// erroring.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

}  // namespace

// Waits for the last progress line before reading the output, so the banner and every earlier line
// are already captured when they are checked.
TEST(Startup, BannerWindowAndCleanStopOnSigterm) {
    std::string dir = makeTempDir("startup");
    ClientProcess client(ZVEN_CLIENT_PATH, dir);
    ASSERT_TRUE(client.waitForOutput("> Graphical Environment running\n", 60s)) << client.output();

    // The banner: a blank line, four EN DASHes around the name, another blank line.
    const std::string banner =
        "\n\xE2\x80\x93\xE2\x80\x93\xE2\x80\x93\xE2\x80\x93 zVenClient-111.S "
        "\xE2\x80\x93\xE2\x80\x93\xE2\x80\x93\xE2\x80\x93\n\n";
    std::string out = client.output();
    // Comparing from offset 0 requires the output to begin with the banner exactly, with nothing
    // printed before it.
    ASSERT_EQ(out.compare(0, banner.size(), banner), 0) << out;

    // Progress lines appear in start-up order.
    std::size_t at = banner.size();
    // Each search starts where the previous line was found, which enforces the order: if ">
    // Compiling Shaders\n" came before "> Preparing Menu Grid\n", the search for it would start
    // past it and fail.
    for (const char* line : {"> Initialising GLFW\n", "> Preparing Index Data\n", "> Preparing Field Mesh\n",
                             "> Preparing Menu Grid\n", "> Compiling Shaders\n", " - Main Vertex Shader\n",
                             " - Main Fragment Shader\n", " - Field Vertex Shader\n", " - Field Fragment Shader\n",
                             " - Particle Vertex Shader\n", " - Particle Fragment Shader\n", "> Creating Buffers\n",
                             "> Loading Audio Device\n", "> Loading Features\n", "> Loading Textures\n",
                             "> Graphical Environment running\n"}) {
        std::size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << out;
        at = found;
    }

    std::string id = findWindow(client.pid(), "zVen-111.S", 20s);
    ASSERT_FALSE(id.empty()) << "no window titled zVen-111.S";
    std::string geometry = runCommand("xdotool getwindowgeometry " + id);
    // xdotool prints the size as WIDTHxHEIGHT, so a square 715-pixel window is expected.
    EXPECT_NE(geometry.find("Geometry: 715x715"), std::string::npos) << geometry;
    // Every shader compiled and linked.
    EXPECT_EQ(out.find("failed"), std::string::npos) << out;
    // The window icon is the 64 x 64 z image.
    std::string icon = runCommand("xprop -id " + id + " _NET_WM_ICON | head -c 200");
    // The head limit keeps the pixel data out of the message; the size text comes near the start
    // of xprop's output.
    EXPECT_NE(icon.find("64 x 64"), std::string::npos) << icon;

    // The signal goes only after the window is found, so the stop comes from a fully started
    // client.
    client.signal(SIGTERM);
    EXPECT_EQ(client.waitExit(20s), 0) << client.output();

    EXPECT_EQ(modeOf(fs::path(dir) / "player"), 0700u);
    EXPECT_EQ(modeOf(fs::path(dir) / "player" / "identity"), 0700u);
    std::vector<unsigned char> settingsFile = readFile(fs::path(dir) / "player" / "settings.dat");
    // 664 bytes in all: the first 640 must all be zero on a first start, and the remaining 24 must
    // equal the expected record exactly (640 + 24 = 664).
    ASSERT_EQ(settingsFile.size(), 664u);
    const std::vector<unsigned char> tail = {0x01, 0x01, 0x01, 0x00, 0xCD, 0xCC, 0x4C, 0x3E,
                                             0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F,
                                             0x57, 0x41, 0x53, 0x44, 0x20, 0x50, 0x43, 0x01};
    EXPECT_EQ(std::vector<unsigned char>(settingsFile.begin() + 640, settingsFile.end()), tail);
    for (std::size_t i = 0; i < 640; ++i) ASSERT_EQ(settingsFile[i], 0) << "byte " << i;
    fs::remove_all(dir);
}

// Only the exit status and the presence of the settings file are checked here; their content is
// covered by the SIGTERM test.
TEST(Startup, SigintAlsoStopsCleanly) {
    std::string dir = makeTempDir("sigint");
    ClientProcess client(ZVEN_CLIENT_PATH, dir);
    ASSERT_TRUE(client.waitForOutput("> Graphical Environment running\n", 60s)) << client.output();
    client.signal(SIGINT);
    EXPECT_EQ(client.waitExit(20s), 0) << client.output();
    EXPECT_TRUE(fs::exists(fs::path(dir) / "player" / "settings.dat"));
    fs::remove_all(dir);
}
