// The installed game: `cmake --install` of this build tree into a staging prefix, then what a
// player gets from it. The files are where desktops, man and the launcher look for them; the
// staged launcher, with its per-user folder in a temporary XDG_DATA_HOME, shows the start screen,
// runs its server on loopback only, plays on the local world, refuses a second launch and stops
// the server (which saves) when the window closes.
//
// The launcher's server binds 127.0.0.1 and ::1, port 38652, so the game runs in a network
// namespace of its own when the test may make one (as root), where no other test can meet it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include "bridge/identity_name.h"
#include "bridge/zven_types.h"
#include "e2e/play_support.h"
#include "support/client_process.h"
#include "support/temp_dir.h"
#include "support/window_input.h"
#include "support/x_session.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zven::e2e;

namespace {

const std::vector<int> ICON_SIZES = {16, 22, 24, 32, 48, 64, 128, 256};

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Width, height and colour type from a PNG's header; zeros when it is not a PNG.
struct png_header {
    unsigned width = 0, height = 0, colourType = 0;
};
png_header readPngHeader(const fs::path& path) {
    const std::string bytes = readText(path);
    if (bytes.size() < 26 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {};
    auto be32 = [&](std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20), static_cast<unsigned char>(bytes[25])};
}

// The value of `key` in a desktop entry, "" when missing.
std::string desktopValue(const std::string& entry, const std::string& key) {
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

// Every long option ("--name") a text names.
std::set<std::string> longOptions(const std::string& text) {
    std::set<std::string> options;
    for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
        std::size_t end = at + 2;
        while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '-')) ++end;
        if (end > at + 2 && text[at + 2] != '-') options.insert(text.substr(at, end - at));
    }
    return options;
}

// Troff's escaped hyphens ("\-") as plain ones.
std::string plainHyphens(std::string text) {
    for (std::size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at)) text.erase(at, 1);
    return text;
}

bool commandExists(const std::string& name) { return !runCommand("command -v " + name + " 2>/dev/null").empty(); }

// A network namespace of our own with its loopback up; false when this user may not make one.
bool ownNetworkNamespace() {
    if (unshare(CLONE_NEWNET) != 0) return false;
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = s >= 0 && ioctl(s, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    up = up && ioctl(s, SIOCSIFFLAGS, &request) == 0;
    if (s >= 0) close(s);
    return up;
}

// The children of `pid` running `name` (as /proc shows the command).
std::vector<pid_t> childrenNamed(pid_t pid, const std::string& name) {
    std::vector<pid_t> found;
    std::istringstream children(readText("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
    for (pid_t child; children >> child;) {
        std::string comm = readText("/proc/" + std::to_string(child) + "/comm");
        if (!comm.empty() && comm.back() == '\n') comm.pop_back();
        if (comm == name) found.push_back(child);
    }
    return found;
}

// The local addresses ("127.0.0.1:38652", "[::1]:38652") of the UDP sockets process `pid` holds.
std::vector<std::string> udpAddressesOf(pid_t pid) {
    std::set<std::string> inodes;
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (const auto& fd : fs::directory_iterator(fds, error)) {
        const std::string target = fs::read_symlink(fd.path(), error).string();
        if (target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
    }
    std::vector<std::string> addresses;
    for (const char* table : {"udp", "udp6"}) {
        std::istringstream lines(readText("/proc/" + std::to_string(pid) + "/net/" + table));
        std::string line;
        std::getline(lines, line);  // header
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            if (!inodes.count(inode)) continue;
            const std::string hex = local.substr(0, local.find(':'));
            const unsigned port = static_cast<unsigned>(std::stoul(local.substr(local.find(':') + 1), nullptr, 16));
            // /proc prints each 32-bit word of the address in host order.
            unsigned char bytes[16] = {};
            for (std::size_t word = 0; word < hex.size() / 8; ++word) {
                const std::uint32_t value = static_cast<std::uint32_t>(std::stoul(hex.substr(word * 8, 8), nullptr, 16));
                std::memcpy(bytes + word * 4, &value, 4);
            }
            char text[INET6_ADDRSTRLEN] = {};
            const bool v6 = hex.size() == 32;
            inet_ntop(v6 ? AF_INET6 : AF_INET, bytes, text, sizeof text);
            addresses.push_back(v6 ? "[" + std::string(text) + "]:" + std::to_string(port)
                                   : std::string(text) + ":" + std::to_string(port));
        }
    }
    return addresses;
}

// The build tree installed into a fresh staging prefix, once per test program.
class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.ok());
        stage_ = tmp_.path() / "stage";
        ChildProcess install({ZVEN_CMAKE_COMMAND, "--install", ZVEN_BUILD_DIR, "--prefix", stage_.string()},
                             tmp_.path().string());
        ASSERT_EQ(install.waitExit(300s), 0) << install.output();
        bin_ = stage_ / ZVEN_INSTALL_BINDIR;
    }

    zven::test::TempDir tmp_;
    fs::path stage_, bin_;
};

TEST_F(Installed, FilesAreWhereDesktopsAndTheLauncherLook) {
    const fs::path data = stage_ / ZVEN_INSTALL_DATADIR;
    std::set<fs::path> expected = {
        bin_ / "zven",
        bin_ / "zven-server",
        bin_ / "zven-world",
        stage_ / ZVEN_INSTALL_LIBEXECDIR / "zven" / "zVenClient",
        data / "applications" / "zven.desktop",
        stage_ / ZVEN_INSTALL_MANDIR / "man6" / "zven.6.gz",
        stage_ / ZVEN_INSTALL_MANDIR / "man6" / "zven-server.6.gz",
        stage_ / ZVEN_INSTALL_MANDIR / "man6" / "zven-world.6.gz",
    };
    for (int size : ICON_SIZES) {
        const std::string square = std::to_string(size) + "x" + std::to_string(size);
        expected.insert(data / "icons" / "hicolor" / square / "apps" / "zven.png");
    }
    std::set<fs::path> installed;
    for (const auto& entry : fs::recursive_directory_iterator(stage_))
        if (!entry.is_directory()) installed.insert(entry.path());
    EXPECT_EQ(installed, expected);

    // Programs are executable; nothing else is.
    const std::set<fs::path> programs = {bin_ / "zven", bin_ / "zven-server", bin_ / "zven-world",
                                         stage_ / ZVEN_INSTALL_LIBEXECDIR / "zven" / "zVenClient"};
    for (const fs::path& file : installed) {
        const bool executable = (modeOf(file) & 0111) != 0;
        EXPECT_EQ(executable, programs.count(file) == 1) << file;
    }

    // The menu entry: valid, runs the staged launcher, names the icon and the game window's class
    // (the client's title, "zVen-111.S"), so a dock shows the window under the entry's icon.
    const fs::path desktop = data / "applications" / "zven.desktop";
    const std::string entry = readText(desktop);
    EXPECT_EQ(desktopValue(entry, "Exec"), (bin_ / "zven").string());
    EXPECT_EQ(desktopValue(entry, "Icon"), "zven");
    EXPECT_EQ(desktopValue(entry, "StartupWMClass"),
              "zVen-" + std::to_string(zven::ZVEN_VERSION) + "." + std::string(1, zven::ZVEN_BRANCH));
    EXPECT_NE(desktopValue(entry, "Categories").find("Game;"), std::string::npos) << entry;
    if (commandExists("desktop-file-validate")) {
        ChildProcess validate({"/bin/sh", "-c", "exec desktop-file-validate " + quoted(desktop)}, tmp_.path().string());
        EXPECT_EQ(validate.waitExit(60s), 0) << validate.output();
        EXPECT_EQ(validate.output(), "");
    } else {
        std::cout << "desktop-file-validate is not installed (package desktop-file-utils): entry not validated\n";
    }

    for (int size : ICON_SIZES) {
        const std::string square = std::to_string(size) + "x" + std::to_string(size);
        const png_header png = readPngHeader(data / "icons" / "hicolor" / square / "apps" / "zven.png");
        EXPECT_EQ(png.width, static_cast<unsigned>(size)) << square;
        EXPECT_EQ(png.height, static_cast<unsigned>(size)) << square;
        EXPECT_EQ(png.colourType, 6u) << square << ": not RGBA";
    }

    // The manual pages: well-formed, and each names every option its program's help lists.
    const fs::path helpHome = tmp_.path() / "help";
    struct page {
        std::string name;
        std::string help;
    };
    const std::vector<page> pages = {
        {"zven", runCommand("XDG_DATA_HOME=" + quoted(helpHome) + " " + quoted(bin_ / "zven") + " --help")},
        {"zven-server", runCommand(quoted(bin_ / "zven-server") + " --help")},
        {"zven-world", ""},
    };
    for (const page& p : pages) {
        SCOPED_TRACE(p.name);
        const fs::path file = stage_ / ZVEN_INSTALL_MANDIR / "man6" / (p.name + ".6.gz");
        std::string text = runCommand("gzip -dc " + quoted(file));
        ASSERT_EQ(text.rfind(".TH ", 0), 0u) << text.substr(0, 200);
        if (commandExists("groff")) {
            EXPECT_EQ(runCommand("gzip -dc " + quoted(file) + " | groff -man -Tutf8 -ww -z 2>&1"), "");
        }
        text = plainHyphens(text);
        const std::set<std::string> options = longOptions(p.help);
        if (!p.help.empty()) {
            EXPECT_FALSE(options.empty()) << p.help;
        }
        for (const std::string& option : options)
            EXPECT_NE(text.find(option), std::string::npos)
                << option << " (from " << p.name << " --help) is missing from packaging/" << p.name << ".6";
    }
    EXPECT_FALSE(fs::exists(helpHome)) << "--help made the folder";
}

TEST_F(Installed, LauncherPlaysOnALocalWorldAndStopsTheServerWithTheGame) {
    if (!ownNetworkNamespace())
        std::cout << "no network namespace of our own (not root): the game shares this machine's loopback\n";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb could not be started";
    const fs::path xdg = tmp_.path() / "xdg";
    const fs::path folder = xdg / "zven";
    const std::vector<std::string> environment = {"/usr/bin/env", "XDG_DATA_HOME=" + xdg.string(),
                                                  "HOME=" + (tmp_.path() / "home").string()};
    std::vector<std::string> command = environment;
    command.push_back((bin_ / "zven").string());

    ChildProcess launcher(command, tmp_.path().string());
    auto serverLog = [&] { return readText(folder / "server.log"); };
    ASSERT_TRUE(launcher.waitForOutput("> Graphical Environment running\n", 120s)) << launcher.output() << serverLog();
    const std::vector<pid_t> clients = childrenNamed(launcher.pid(), "zVenClient");
    const std::vector<pid_t> servers = childrenNamed(launcher.pid(), "zven-server");
    ASSERT_EQ(clients.size(), 1u);
    ASSERT_EQ(servers.size(), 1u);
    const std::string window = findWindow(clients[0], "zVen-111.S", 30s);
    ASSERT_FALSE(window.empty()) << "no game window";

    // The start screen, with the orange letters of the logo in their place (they slide in from the
    // top while the screen fades in, so a fast machine's first frames show them higher up).
    auto logoPixels = [](const Image& shot) {
        return countPixels(shot, -0.5, 0.3, 0.5, 0.7, [](const std::uint8_t* p) {
            return p[0] > 230 && p[0] - p[2] > 120 && p[1] > 100 && p[1] < 210;
        });
    };
    const Image start = screenshotWhen(
        window, fs::current_path() / "install_start_screen.png",
        [&](const Image& shot) { return logoPixels(shot) > 2000; }, 60s);
    ASSERT_FALSE(start.empty());
    EXPECT_GT(logoPixels(start), 2000) << "no logo on the start screen (install_start_screen.png)";

    // Loopback only: every socket of the server is on 127.0.0.1 or ::1, port 38652.
    const std::vector<std::string> addresses = udpAddressesOf(servers[0]);
    ASSERT_FALSE(addresses.empty());
    for (const std::string& address : addresses)
        EXPECT_TRUE(address == "127.0.0.1:38652" || address == "[::1]:38652") << address;

    // The per-user folder: private, with the client's player/ and the server's world.
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_TRUE(fs::is_regular_file(folder / "player" / "settings.dat"));
    EXPECT_TRUE(fs::is_directory(folder / "player" / "identity"));
    EXPECT_TRUE(fs::is_regular_file(folder / "world" / "world.sqlite"));
    EXPECT_NE(serverLog().find("listening on 127.0.0.1:38652"), std::string::npos) << serverLog();

    // A second launch says so and starts nothing.
    ChildProcess second(command, tmp_.path().string());
    EXPECT_EQ(second.waitExit(30s), 1) << second.output();
    EXPECT_NE(second.output().find("already running"), std::string::npos) << second.output();
    EXPECT_EQ(childrenNamed(launcher.pid(), "zven-server"), servers);

    // Into the local world through the first slot, which says "localhost": the identity the client
    // makes is in the server's registry at once.
    connectWithFirstSlot(window);
    ASSERT_TRUE(launcher.waitForOutput("> Connection Succeeded", 60s)) << launcher.output() << serverLog();
    EXPECT_TRUE(fs::exists(folder / "player" / "identity" / zven::identityFileName("Default111", "localhost", true)));
    const Image game = screenshotWhen(
        window, fs::current_path() / "install_in_game.png", [](const Image& shot) { return blankCells(shot).empty(); },
        120s);
    EXPECT_GT(greyDeviation(game), 0.02) << "the game view looks blank (install_in_game.png)";

    // Closing the window ends the game; the launcher then stops the server, which saves.
    ASSERT_TRUE(requestWindowClose(window));
    EXPECT_EQ(launcher.waitExit(90s), 0) << launcher.output() << serverLog();
    const std::string log = serverLog();
    EXPECT_NE(log.find("join \"Default111\""), std::string::npos) << log;
    EXPECT_NE(log.find("leave \"Default111\""), std::string::npos) << log;
    EXPECT_NE(log.find("stop: world saved"), std::string::npos) << log;
    EXPECT_NE(kill(servers[0], 0), 0) << "the server still runs";
}

}  // namespace
