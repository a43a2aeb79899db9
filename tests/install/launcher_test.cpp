// The launcher `zven` against stand-ins: the real launcher binary is copied into a prefix of the
// test's own, beside shell scripts in the places of zven-server and the client, so each rule
// (folder, settings, server arguments, start failure, stop requests, a second launch, a server
// that ends early) is checked in a second, without X, GL or sockets.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zven::e2e::ChildProcess;

namespace {

// Stand-in for zven-server: records its arguments, then as FAKE_SERVER says: "fail" exits at once
// with a reason, "crash" ends right after its start line, "slow" starts after half a second;
// anything but "fail" and "crash" runs until SIGTERM (bounded to 30 s) and records the stop.
const char* const FAKE_SERVER = R"(#!/bin/sh
echo "$*" >> "$FAKE_DIR/server.args"
if [ "$FAKE_SERVER" = fail ]; then echo "cannot start: the address is in use"; exit 1; fi
trap 'echo stopped >> "$FAKE_DIR/server.events"; exit 0' TERM
if [ "$FAKE_SERVER" = slow ]; then sleep 0.5; fi
echo "[zven-server] start: a stand-in"
if [ "$FAKE_SERVER" = crash ]; then exit 3; fi
i=0
while [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done
)";

// Stand-in for the client: records its folder, then runs until SIGTERM (recorded) or until the
// file client.quit appears, and exits with FAKE_CLIENT_STATUS.
// The trap is set before the folder is recorded, and the record appears whole (a rename): the
// tests read it and signal as soon as it is there.
const char* const FAKE_CLIENT = R"(#!/bin/sh
trap 'echo TERM >> "$FAKE_DIR/client.events"; exit 0' TERM
pwd > "$FAKE_DIR/client.cwd.new" && mv "$FAKE_DIR/client.cwd.new" "$FAKE_DIR/client.cwd"
i=0
while [ $i -lt 600 ] && [ ! -e "$FAKE_DIR/client.quit" ]; do sleep 0.05; i=$((i+1)); done
exit "${FAKE_CLIENT_STATUS:-0}"
)";

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeExecutable(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
    fs::permissions(path, fs::perms::owner_all);
}

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

class Launcher : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        prefix_ = dir_.path() / "prefix";
        fake_ = dir_.path() / "fake";
        data_ = dir_.path() / "data";
        fs::create_directories(prefix_ / "bin");
        fs::create_directories(fake_);
        fs::copy_file(ZVEN_LAUNCHER_PATH, prefix_ / "bin" / "zven");
        writeExecutable(prefix_ / "bin" / "zven-server", FAKE_SERVER);
        writeExecutable(prefix_ / "bin" / ZVEN_CLIENT_FROM_BINDIR / "zVenClient", FAKE_CLIENT);
    }

    fs::path folder() const { return data_ / "zven"; }

    // The launcher with this environment (HOME and XDG_DATA_HOME point into the test's folder
    // unless `environment` says otherwise; "-NAME" removes NAME) and `args`.
    // `shell`, when given, is a bash command line that runs the launcher as "$0".
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& environment = {},
                                        const std::vector<std::string>& args = {}, const std::string& shell = "") {
        std::map<std::string, std::optional<std::string>> variables{{"HOME", (dir_.path() / "home").string()},
                                                                    {"XDG_DATA_HOME", data_.string()},
                                                                    {"FAKE_DIR", fake_.string()}};
        for (const std::string& e : environment) {
            if (e[0] == '-') {
                variables[e.substr(1)] = std::nullopt;
            } else {
                variables[e.substr(0, e.find('='))] = e.substr(e.find('=') + 1);
            }
        }
        std::vector<std::string> argv{"/usr/bin/env"};
        for (const auto& [name, value] : variables)
            if (!value) argv.insert(argv.end(), {"-u", name});
        for (const auto& [name, value] : variables)
            if (value) argv.push_back(name + "=" + *value);
        if (!shell.empty()) argv.insert(argv.end(), {"/bin/bash", "-c", shell});
        argv.push_back((prefix_ / "bin" / "zven").string());
        argv.insert(argv.end(), args.begin(), args.end());
        return std::make_unique<ChildProcess>(argv, dir_.path().string());
    }

    void quitClient() { std::ofstream(fake_ / "client.quit") << "now"; }
    std::string fake(const std::string& name) const { return readText(fake_ / name); }

    zven::test::TempDir dir_;
    fs::path prefix_, fake_, data_;
};

TEST_F(Launcher, PlaysAGameAndStopsTheServerAfterTheClient) {
    auto launcher = start({"FAKE_CLIENT_STATUS=3"});
    ASSERT_TRUE(waitUntil([&] { return fs::exists(fake_ / "client.cwd"); })) << launcher->output();
    // The client runs in the folder, the server is up and not yet told to stop.
    EXPECT_EQ(fake("client.cwd"), folder().string() + "\n");
    EXPECT_EQ(fake("server.events"), "");
    quitClient();
    // The launcher ends with the client's status, after the server has stopped.
    EXPECT_EQ(launcher->waitExit(20s), 3) << launcher->output();
    EXPECT_EQ(fake("server.events"), "stopped\n");

    // Loopback only (::1 when this machine's loopback has it), world and registry in the folder.
    const std::string args = fake("server.args");
    EXPECT_EQ(args.rfind("--bind 127.0.0.1 ", 0), 0u) << args;
    EXPECT_EQ(args.find("--bind 0"), std::string::npos) << args;
    const std::string tail = "--world " + (folder() / "world").string() + " --identities " +
                             (folder() / "player" / "identity").string() + "\n";
    ASSERT_GE(args.size(), tail.size());
    EXPECT_EQ(args.substr(args.size() - tail.size()), tail);

    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_TRUE(fs::is_directory(folder() / "player" / "identity"));
    EXPECT_NE(readText(folder() / "server.log").find("[zven-server] start: a stand-in"), std::string::npos);
    EXPECT_NE(launcher->output().find("local server started"), std::string::npos) << launcher->output();
    // A first settings file: the client's defaults with the local server in the first slot.
    const std::string settings = readText(folder() / "player" / "settings.dat");
    ASSERT_EQ(settings.size(), 664u);
    EXPECT_EQ(settings.substr(16, 10), std::string("localhost\0", 10));
    EXPECT_EQ(settings.substr(656, 7), "WASD PC");
}

// The first slot names the local server by a name that reaches it on this system: "localhost"
// only when the client, resolving it, would pick an address the server listens on. Each row runs
// the launcher with a hosts file of its own (files only, no DNS) in mount and network namespaces
// of its own, so this needs root.
TEST_F(Launcher, FirstSlotNamesTheLocalServerByANameThatReachesIt) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a hosts file of its own";
    {
        ChildProcess probe({"/usr/bin/env", "unshare", "-m", "-n", "--", "true"}, dir_.path().string());
        if (probe.waitExit(20s) != 0) GTEST_SKIP() << "no mount and network namespaces here: " << probe.output();
    }
    const bool canRaiseLoopback = system("command -v ip > /dev/null 2>&1") == 0;
    const fs::path nsswitch = dir_.path() / "nsswitch.conf";
    std::ofstream(nsswitch) << "hosts: files\n";
    struct row {
        const char* hosts;
        bool loopbackUp;  // with it up the loopback carries 127.0.0.1 and ::1, and the server binds both
        const char* slot;
    };
    const row rows[] = {
        {"", false, "127.0.0.1"},                                     // no entry at all
        {"127.0.0.1 localhost\n", false, "localhost"},
        {"127.0.0.2 localhost\n", false, "127.0.0.1"},                // the server binds 127.0.0.1 only
        {"192.0.2.7 localhost\n", false, "127.0.0.1"},                // not this machine
        {"::1 localhost\n127.0.0.1 localhost\n", false, "127.0.0.1"},  // the client would pick ::1, not bound
        {"::1 localhost\n127.0.0.1 localhost\n", true, "localhost"},
    };
    int index = 0;
    for (const row& r : rows) {
        std::string trace = std::string("hosts: ") + r.hosts + (r.loopbackUp ? "loopback up" : "loopback down");
        std::replace(trace.begin(), trace.end(), '\n', ';');
        SCOPED_TRACE(trace);
        if (r.loopbackUp && !canRaiseLoopback) {
            std::cout << "no ip command to raise the loopback: row skipped\n";
            continue;
        }
        fs::remove_all(data_);
        fs::remove(fake_ / "client.cwd");
        fs::remove(fake_ / "client.quit");
        const fs::path hosts = dir_.path() / ("hosts" + std::to_string(index++));
        std::ofstream(hosts) << r.hosts;
        const std::string shell =
            "exec unshare -m -n -- /bin/sh -c 'mount --bind \"$1\" /etc/hosts && mount --bind \"$2\" /etc/nsswitch.conf"
            " && { [ \"$3\" != up ] || ip link set lo up; } && exec \"$0\"' \"$0\" '" +
            hosts.string() + "' '" + nsswitch.string() + "' " + (r.loopbackUp ? "up" : "down");
        auto launcher = start({}, {}, shell);
        ASSERT_TRUE(waitUntil([&] { return fs::exists(fake_ / "client.cwd"); })) << launcher->output();
        const std::string settings = readText(folder() / "player" / "settings.dat");
        quitClient();
        EXPECT_EQ(launcher->waitExit(20s), 0) << launcher->output();
        ASSERT_EQ(settings.size(), 664u);
        EXPECT_EQ(settings.substr(16, std::strlen(r.slot) + 1), std::string(r.slot, std::strlen(r.slot) + 1));
    }
}

TEST_F(Launcher, ServerThatCannotStartEndsTheLaunchWithItsReason) {
    auto launcher = start({"FAKE_SERVER=fail"});
    EXPECT_EQ(launcher->waitExit(20s), 1) << launcher->output();
    const std::string out = launcher->output();
    EXPECT_NE(out.find("the local server did not start"), std::string::npos) << out;
    EXPECT_NE(out.find("cannot start: the address is in use"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(fake_ / "client.cwd")) << "the client was started without a server";
}

TEST_F(Launcher, StopRequestsEndTheClientThenTheServer) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        for (const char* file : {"client.cwd", "client.events", "server.events"}) fs::remove(fake_ / file);
        auto launcher = start();
        ASSERT_TRUE(waitUntil([&] { return fs::exists(fake_ / "client.cwd"); })) << launcher->output();
        launcher->signal(sig);
        EXPECT_EQ(launcher->waitExit(20s), 0) << launcher->output();
        EXPECT_EQ(fake("client.events"), "TERM\n");
        EXPECT_EQ(fake("server.events"), "stopped\n");
    }
}

TEST_F(Launcher, SecondLaunchSaysSoAndStartsNoServer) {
    auto first = start();
    ASSERT_TRUE(waitUntil([&] { return fs::exists(fake_ / "client.cwd"); })) << first->output();
    auto second = start();
    EXPECT_EQ(second->waitExit(20s), 1) << second->output();
    EXPECT_NE(second->output().find("zVen is already running with the files in " + folder().string()),
              std::string::npos)
        << second->output();
    quitClient();
    EXPECT_EQ(first->waitExit(20s), 0) << first->output();
    // One server start in all; the lock is free again once the first game has ended.
    EXPECT_EQ(fake("server.args").find('\n'), fake("server.args").size() - 1);
    fs::remove(fake_ / "client.quit");
    fs::remove(fake_ / "client.cwd");
    auto third = start();
    ASSERT_TRUE(waitUntil([&] { return fs::exists(fake_ / "client.cwd"); })) << third->output();
    quitClient();
    EXPECT_EQ(third->waitExit(20s), 0) << third->output();
}

TEST_F(Launcher, ServerEndingDuringTheGameIsReportedAndTheGameGoesOn) {
    auto launcher = start({"FAKE_SERVER=crash"});
    ASSERT_TRUE(waitUntil([&] { return fs::exists(fake_ / "client.cwd"); })) << launcher->output();
    ASSERT_TRUE(launcher->waitForOutput("the local server ended while the game runs (status 3)", 20s))
        << launcher->output();
    EXPECT_TRUE(launcher->running());
    quitClient();
    EXPECT_EQ(launcher->waitExit(20s), 0) << launcher->output();
}

TEST_F(Launcher, OutputToAClosedPipeDoesNotEndTheGame) {
    // The reader of the launcher's output is gone before the launcher reports the started server.
    auto shell = start({"FAKE_SERVER=slow"}, {}, R"("$0" | true; echo "${PIPESTATUS[0]}" > "$FAKE_DIR/launcher.status")");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(fake_ / "client.cwd"); })) << shell->output();
    quitClient();
    EXPECT_EQ(shell->waitExit(20s), 0) << shell->output();
    EXPECT_EQ(fake("launcher.status"), "0\n");
    EXPECT_EQ(fake("server.events"), "stopped\n");
}

TEST_F(Launcher, ExistingFolderIsMadePrivateAndKeepsItsFiles) {
    fs::create_directories(folder() / "player");
    fs::permissions(folder(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    const std::string settings(664, 'x');
    std::ofstream(folder() / "player" / "settings.dat", std::ios::binary) << settings;
    // A log past its limit is moved aside before the server writes a new one.
    const std::string oldLog(1100 * 1024, 'l');
    std::ofstream(folder() / "server.log", std::ios::binary) << oldLog;

    auto launcher = start();
    ASSERT_TRUE(waitUntil([&] { return fs::exists(fake_ / "client.cwd"); })) << launcher->output();
    quitClient();
    EXPECT_EQ(launcher->waitExit(20s), 0) << launcher->output();
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(readText(folder() / "player" / "settings.dat"), settings);
    EXPECT_EQ(readText(folder() / "server.log.1"), oldLog);
    EXPECT_EQ(readText(folder() / "server.log").rfind("[zven-server] start:", 0), 0u);
}

TEST_F(Launcher, FolderThatCannotBeUsedIsRefusedBeforeAnythingStarts) {
    // A file where the folder should be.
    fs::create_directories(data_);
    std::ofstream(folder()) << "not a folder";
    auto launcher = start();
    EXPECT_EQ(launcher->waitExit(20s), 1) << launcher->output();
    EXPECT_NE(launcher->output().find(folder().string() + " is not a folder"), std::string::npos)
        << launcher->output();
    EXPECT_FALSE(fs::exists(fake_ / "server.args"));
}

TEST_F(Launcher, HelpNamesTheFolderTheEnvironmentGives) {
    const std::string home = (dir_.path() / "home").string();
    const struct passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    struct row {
        std::vector<std::string> environment;
        std::string folder;
    };
    const std::vector<row> rows = {
        {{"XDG_DATA_HOME=/srv/games/data/"}, "/srv/games/data/zven"},
        {{"XDG_DATA_HOME=relative/data"}, home + "/.local/share/zven"},  // relative: ignored
        {{"XDG_DATA_HOME="}, home + "/.local/share/zven"},
        {{"-XDG_DATA_HOME"}, home + "/.local/share/zven"},
        {{"-XDG_DATA_HOME", "-HOME"}, std::string(user->pw_dir) + "/.local/share/zven"},
        {{"-XDG_DATA_HOME", "HOME=nowhere"}, std::string(user->pw_dir) + "/.local/share/zven"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.folder);
        auto launcher = start(r.environment, {"--help"});
        EXPECT_EQ(launcher->waitExit(20s), 0) << launcher->output();
        EXPECT_NE(launcher->output().find("Your files are in " + r.folder + "\n"), std::string::npos)
            << launcher->output();
    }
    // Asking for help makes nothing.
    EXPECT_FALSE(fs::exists(data_));
    EXPECT_FALSE(fs::exists(dir_.path() / "home"));

    auto wrong = start({}, {"--world"});
    EXPECT_EQ(wrong->waitExit(20s), 2);
    EXPECT_NE(wrong->output().find("unknown argument '--world'"), std::string::npos) << wrong->output();
}

}  // namespace
