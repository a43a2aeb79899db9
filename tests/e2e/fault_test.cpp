// The real client through faults, each test its own loopback address (127.0.40.10-29, port 38652):
//
//   ServerKilled  the real server killed with SIGKILL while a client plays: "Server not
//                 responding" shows, Leave returns to the start screen, a restarted server takes
//                 the client back, and an edit the server had committed before the kill is kept.
//   LossyLink     a UDP relay between client and real server drops a tenth of the datagrams each
//                 way and delays some: the client still fills its whole window and walks on.
//   HostilePeer   a fake server completes the handshake and then sends random, truncated and
//                 out-of-range datagrams for ten seconds: the client keeps drawing and exits
//                 cleanly when its window is closed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <thread>

#include "bridge/identity_name.h"
#include "bridge/zven_types.h"
#include "e2e/play_support.h"
#include "e2e/world_seed.h"
#include "support/client_process.h"
#include "support/scripted_peer.h"
#include "support/x_session.h"

using namespace zven::e2e;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const char* const CLIENT_READY = "> Graphical Environment running\n";
const char* const CLIENT_TITLE = "zVen-111.S";
constexpr double TILE = 1.0 / 32.0;

std::string messageLine(int type, const std::string& name) {
    return "message " + std::to_string(type) + " from \"" + name + "\"";
}

// The notice is drawn in (1, 0.35, 0.35) centred at y 0.6, 0.05 high.
int noticePixels(const Image& shot) {
    return countPixels(shot, -0.6, 0.57, 0.6, 0.68,
                       [](const std::uint8_t* p) { return p[0] > 200 && p[1] > 60 && p[1] < 130 && p[2] > 60 && p[2] < 130; });
}

// From the start screen: connects, waits until the window's nine fields were asked for and the
// whole view is drawn.
::testing::AssertionResult joinAndLoad(const std::string& window, GameServer& server, const std::string& name) {
    if (!connectToServer(window, server)) return ::testing::AssertionFailure() << "no handshake\n" << server.log();
    if (!server.waitFor("join \"" + name + "\"", 60s))
        return ::testing::AssertionFailure() << "no join\n" << server.log();
    if (!server.waitFor(messageLine(5, name), 60s, 9))
        return ::testing::AssertionFailure() << "the window was not asked for\n" << server.log();
    const std::string blank = blankCells(screenshotWhen(
        window, fs::current_path() / "e2e_fault_loading.png",
        [](const Image& shot) { return blankCells(shot).empty(); }, 120s));
    if (!blank.empty()) return ::testing::AssertionFailure() << "parts of the view still blank:" << blank;
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(Faults, ServerKilledWhilePlaying) {
    const std::string address = "127.0.40.10";
    const std::string name = "Survivor";
    const int seed = 99;
    const std::int64_t x = -20, y = -64, wallX = x - 2;
    const fs::path run = makeTempDir("fault_kill");
    writeSettings(run, address, name);
    writeIdentity(run / "player" / "identity" / zven::identityFileName(name, address, true));
    std::string error;
    ASSERT_TRUE(seedWorld(run / "server" / "world", seed, {{name, x, y}}, {{wallX, y, zven::LIMESTONE_WALL}}, error))
        << error;
    ASSERT_EQ(storedWall(run / "server" / "world", wallX, y), zven::LIMESTONE_WALL);
    GameServer server(address, run / "server", run / "player" / "identity", seed);
    ASSERT_TRUE(server.start()) << server.log();
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    ClientProcess client(ZVEN_CLIENT_PATH, run.string());
    ASSERT_TRUE(client.waitForOutput(CLIENT_READY, 60s)) << client.output();
    const std::string id = findWindow(client.pid(), CLIENT_TITLE, 20s);
    ASSERT_FALSE(id.empty());
    settle(id);
    ASSERT_TRUE(joinAndLoad(id, server, name));

    // An edit: the player holds its tool on the wall two tiles west until the server has committed
    // the mined field to its store.
    const fs::path world = run / "server" / "world";
    EXPECT_TRUE(holdButtonUntil(
        id, -2.0 * TILE, 0.0, [&] { return storedWallWhileRunning(world, wallX, y, run / "copy") == zven::NO_WALL; },
        60s))
        << "the mined wall was not stored";
    EXPECT_GT(server.count(messageLine(10, name)), 0u) << server.log();
    const Image playing = screenshot(id, fs::current_path() / "e2e_fault_playing.png");
    EXPECT_LT(noticePixels(playing), 20) << "the notice shows while the server answers";

    server.kill9();
    // The notice waits for ten silent seconds.
    const Image silent = screenshotWhen(
        id, fs::current_path() / "e2e_fault_silent.png", [](const Image& shot) { return noticePixels(shot) > 100; },
        60s);
    EXPECT_GT(noticePixels(silent), 100) << "no \"Server not responding\" after the kill";

    // Leave: back on the start screen, from where Play and the slot connect again.
    leaveThroughSettings(id);
    ASSERT_TRUE(server.start()) << server.log();
    ASSERT_TRUE(joinAndLoad(id, server, name));
    const Image back = screenshot(id, fs::current_path() / "e2e_fault_back.png");
    EXPECT_LT(noticePixels(back), 20) << "the notice stays after the server came back";
    EXPECT_GT(greyDeviation(back), 0.02);

    ASSERT_TRUE(requestWindowClose(id));
    EXPECT_EQ(client.waitExit(60s), 0) << client.output();
    EXPECT_EQ(server.stop(), 0) << server.log();
    // The restarted server loaded what the killed one had committed, and saved it again on stop:
    // a wall lost to the kill would be back in the store now.
    EXPECT_EQ(storedWall(world, wallX, y), zven::NO_WALL) << "the mined wall came back";
    fs::remove_all(run);
}

namespace {

// A UDP relay on loopback: the client talks to `front`:38652, the relay forwards from a port of
// its own to the server and back. Each datagram is dropped with probability `loss` and one in
// five of the rest is held back 30 to 120 ms (so some overtake others). One thread; every wait is
// bounded and the thread ends when the relay is destroyed.
class LossyRelay {
public:
    LossyRelay(const std::string& front, const std::string& server, double loss, std::uint32_t seed)
        : loss_(loss), random_(seed) {
        front_ = bindUdp(front, 38652);
        back_ = bindUdp(front, 0);
        server_ = address(server, 38652);
        if (front_ >= 0 && back_ >= 0) thread_ = std::thread([this] { run(); });
    }
    ~LossyRelay() {
        running_.store(false);
        if (thread_.joinable()) thread_.join();
        if (front_ >= 0) close(front_);
        if (back_ >= 0) close(back_);
    }
    bool ok() const { return front_ >= 0 && back_ >= 0; }
    std::size_t dropped() const { return dropped_.load(); }
    std::size_t forwarded() const { return forwarded_.load(); }

private:
    struct Held {
        std::chrono::steady_clock::time_point due;
        bool toServer;
        std::vector<std::uint8_t> bytes;
    };

    static sockaddr_in address(const std::string& ip, std::uint16_t port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
        return a;
    }
    static int bindUdp(const std::string& ip, std::uint16_t port) {
        const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (s < 0) return -1;
        const sockaddr_in a = address(ip, port);
        if (bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
            close(s);
            return -1;
        }
        return s;
    }

    void deliver(bool toServer, const std::vector<std::uint8_t>& bytes) {
        if (toServer) {
            sendto(back_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&server_), sizeof server_);
        } else if (knowsClient_) {
            sendto(front_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&client_), sizeof client_);
        }
        forwarded_.fetch_add(1);
    }

    void pass(bool toServer, std::vector<std::uint8_t> bytes) {
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        if (chance(random_) < loss_) {
            dropped_.fetch_add(1);
            return;
        }
        if (chance(random_) < 0.2) {
            std::uniform_int_distribution<int> delay(30, 120);
            held_.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(delay(random_)), toServer,
                             std::move(bytes)});
            return;
        }
        deliver(toServer, bytes);
    }

    void run() {
        std::vector<std::uint8_t> buffer(4096);
        while (running_.load()) {
            pollfd fds[2] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}};
            poll(fds, 2, 5);
            if (fds[0].revents & POLLIN) {
                sockaddr_in from{};
                socklen_t fromSZ = sizeof from;
                const ssize_t n = recvfrom(front_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromSZ);
                if (n >= 0) {
                    client_ = from;
                    knowsClient_ = true;
                    pass(true, {buffer.begin(), buffer.begin() + n});
                }
            }
            if (fds[1].revents & POLLIN) {
                const ssize_t n = recv(back_, buffer.data(), buffer.size(), 0);
                if (n >= 0) pass(false, {buffer.begin(), buffer.begin() + n});
            }
            const auto now = std::chrono::steady_clock::now();
            for (auto it = held_.begin(); it != held_.end();) {
                if (it->due <= now) {
                    deliver(it->toServer, it->bytes);
                    it = held_.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }

    int front_ = -1, back_ = -1;
    sockaddr_in server_{}, client_{};
    bool knowsClient_ = false;  // relay thread only
    double loss_;
    std::mt19937 random_;       // relay thread only
    std::deque<Held> held_;     // relay thread only
    std::atomic<bool> running_{true};
    std::atomic<std::size_t> dropped_{0}, forwarded_{0};
    std::thread thread_;
};

}  // namespace

TEST(Faults, LossyLinkStillFillsTheWindow) {
    const std::string front = "127.0.40.11", address = "127.0.40.12";
    const std::string name = "Roamer";
    const int seed = 31337;
    // The player stands one tile from the corner of four fields, so its view shows all four.
    const std::int64_t x = 1, y = 1;
    const fs::path run = makeTempDir("fault_lossy");
    writeSettings(run, front, name);
    const std::string file = zven::identityFileName(name, front, true);
    writeIdentity(run / "player" / "identity" / file);
    std::string error;
    ASSERT_TRUE(seedWorld(run / "server" / "world", seed, {{name, x, y}}, {}, error)) << error;
    GameServer server(address, run / "server", run / "player" / "identity", seed);
    ASSERT_TRUE(server.start()) << server.log();
    LossyRelay relay(front, address, 0.10, 20261215u);
    ASSERT_TRUE(relay.ok());
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    ClientProcess client(ZVEN_CLIENT_PATH, run.string());
    ASSERT_TRUE(client.waitForOutput(CLIENT_READY, 60s)) << client.output();
    const std::string id = findWindow(client.pid(), CLIENT_TITLE, 20s);
    ASSERT_FALSE(id.empty());
    settle(id);

    // A lost handshake datagram fails the attempt; a player tries again, so does the test (3 times).
    const std::string joinLine = "join \"" + name + "\"";
    bool joined = false;
    for (int attempt = 0; attempt < 3 && !joined; ++attempt) {
        if (attempt > 0) pressKey(id, "Escape");  // from the server list back to the start screen
        const std::size_t failedBefore = client.count("> Connection Failed");
        connectWithFirstSlot(id);
        // Until the server takes the player or the client gives the attempt up.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!(joined = server.count(joinLine) > 0) && client.count("> Connection Failed") == failedBefore &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(100ms);
        if (!joined) {
            ASSERT_GT(client.count("> Connection Failed"), failedBefore) << client.output() << server.log();
        }
    }
    ASSERT_TRUE(joined) << client.output() << server.log();
    // A field missing from the view leaves its part blank. Lost answers are asked for again, so
    // the window fills, later than on a clean line.
    const auto joinedAt = std::chrono::steady_clock::now();
    const Image filled = screenshotWhen(
        id, fs::current_path() / "e2e_fault_lossy.png", [](const Image& shot) { return blankCells(shot).empty(); },
        120s);
    ASSERT_FALSE(filled.empty()) << "no screenshot";
    EXPECT_EQ(blankCells(filled), "") << "parts of the view still blank after 120 s";
    RecordProperty("window_filled_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                            std::chrono::steady_clock::now() - joinedAt).count()));
    EXPECT_GT(relay.dropped(), 0u);

    // It plays on: walking east over the lossy link moves the stored player (a moving player is
    // stored once a second). A lost press leaves the player standing; a player presses again, so
    // does the test (3 times).
    const fs::path world = run / "server" / "world";
    auto walked = [&](const StoredPlayer& p) {
        return p.found && p.fldX * 128.0 + p.posX > static_cast<double>(x) + 0.5 + 1.0;
    };
    bool walking = false;
    for (int attempt = 0; attempt < 3 && !walking; ++attempt)
        walking = holdKeyUntil(
            id, "d", [&] { return walked(readStoredPlayer(world, name)); }, 20s);
    EXPECT_TRUE(walking) << "holding east did not move the player";
    leaveThroughSettings(id);
    // The goodbye is one datagram and this link drops one in ten: it may never arrive. The server's
    // stop saves every session either way, so the walk is checked in the store, not by the leave.
    (void)server.waitFor("leave \"" + name + "\"", 5s);
    EXPECT_EQ(server.stop(), 0) << server.log();
    const StoredPlayer moved = readStoredPlayer(world, name);
    ASSERT_TRUE(moved.found);
    EXPECT_GT(moved.fldX * 128.0 + moved.posX, static_cast<double>(x) + 0.5 + 1.0) << "the player did not walk";

    ASSERT_TRUE(requestWindowClose(id));
    EXPECT_EQ(client.waitExit(60s), 0) << client.output();
    fs::remove_all(run);
}

TEST(Faults, HostilePeerCannotStopTheClient) {
    const std::string address = "127.0.40.20";
    zven::test::ScriptedPeer peer(address);
    ASSERT_TRUE(peer.ok());
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    const fs::path run = makeTempDir("fault_hostile");
    writeSettings(run, address, "Target");
    ClientProcess client(ZVEN_CLIENT_PATH, run.string());
    ASSERT_TRUE(client.waitForOutput(CLIENT_READY, 60s)) << client.output();
    const std::string id = findWindow(client.pid(), CLIENT_TITLE, 20s);
    ASSERT_FALSE(id.empty());
    settle(id);
    connectWithFirstSlot(id);
    zven::test::HandshakeScript script;
    script.own.health = 5;
    const std::string identity = (run / "player" / "identity" / zven::identityFileName("Target", address, true)).string();
    ASSERT_TRUE(peer.serveHandshake(script, identity, 20s)) << client.output();
    ASSERT_TRUE(client.waitForOutput("> Connection Succeeded", 30s)) << client.output();
    peer.sendGeneric(17, {7, 0, 0, 0});
    peer.serveFields([&](const zven::test::FieldRequest&) { peer.sendGeneric(18); },
                     [&] { return peer.requests().size() >= 9; }, 60s);
    settle(id);

    // Garbage in four kinds, a datagram every 2 ms at most, for ten seconds and at least 3000
    // datagrams, however slowly this process runs (two minutes at most).
    std::mt19937 random(424242u);
    auto bytes = [&](std::size_t n) {
        zven::test::Bytes b(n);
        for (auto& v : b) v = static_cast<std::uint8_t>(random());
        return b;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::size_t sent = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + 10s, limit = start + 120s;
    Image during;
    bool drawingDuring = false;
    while ((std::chrono::steady_clock::now() < end || sent < 3000) && std::chrono::steady_clock::now() < limit) {
        switch (random() % 4) {
            case 0: peer.sendRaw(bytes(random() % 1600)); break;                    // noise of any length
            case 1: {                                                                // a real message cut short
                zven::test::Bytes b = bytes(128);
                peer.sendRaw(zven::test::Bytes(b.begin(), b.begin() + static_cast<long>(random() % 128)));
                break;
            }
            case 2: peer.sendGeneric(static_cast<std::uint8_t>(random()), bytes(111)); break;  // any type, any data
            default: {                                                               // entities out of range
                zven::test::OwnEntity e;
                e.slot = static_cast<std::int16_t>(random());
                e.zone = static_cast<std::uint8_t>(random());
                e.fldX = static_cast<std::int32_t>(random());
                e.fldY = std::numeric_limits<std::int32_t>::min();
                e.posX = (random() & 1) ? nan : 1e30f;
                e.posY = -1e30f;
                e.health = static_cast<std::uint16_t>(random());
                e.currentUsage = static_cast<std::uint8_t>(random());
                peer.sendEntity((random() & 1) ? 4 : 6, e, static_cast<std::uint16_t>(random()));
            }
        }
        ++sent;
        if (sent == 2000) {
            drawingDuring = waitForClient(id, 1, FRAME_LIMIT);
            during = screenshot(id, fs::current_path() / "e2e_fault_hostile.png");
        }
        peer.next(2ms);  // swallow what the client says back
    }
    EXPECT_GT(sent, 1000u);
    EXPECT_FALSE(during.empty()) << "no frame could be taken while the garbage came";
    EXPECT_TRUE(drawingDuring) << "the client stopped taking input and drawing under the garbage";
    ASSERT_EQ(client.waitExit(0ms), -1) << "the client ended under the garbage\n" << client.output();
    EXPECT_TRUE(waitForClient(id, 2, FRAME_LIMIT)) << "the client does not draw after the garbage";
    const Image after = screenshot(id, fs::current_path() / "e2e_fault_hostile_after.png");
    ASSERT_FALSE(after.empty());
    EXPECT_FALSE(findWindow(client.pid(), CLIENT_TITLE, 5s).empty()) << "the window is gone";

    ASSERT_TRUE(requestWindowClose(id));
    EXPECT_EQ(client.waitExit(60s), 0) << client.output();
    fs::remove_all(run);
}
