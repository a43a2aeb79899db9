// A key let go while a menu is open must not leave the player walking: the real zVenClient under
// its own Xvfb against the real zven-server on 127.0.80.1, with a headless bot standing beside the
// player, who sees the player's entity as the server sends it.
//
// The player holds "d" (east) and walks; Escape opens the settings while the key is still down;
// the key is let go there. From then on the server must have the player standing: the bot's last
// view of the player no longer changes. Back in the game with no key down, it stays so.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/identity_name.h"
#include "e2e/play_support.h"
#include "e2e/world_seed.h"
#include "support/bot_client.h"
#include "support/client_process.h"
#include "support/window_input.h"
#include "support/x_session.h"

using namespace zven::e2e;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using steady = std::chrono::steady_clock;

// The player's entity as the bot last received it.
struct Seen {
    double worldX = 0;
    float dirX = 0;
    steady::time_point at{};
    int updates = 0;
};

// Reads the bot's datagrams on a thread of its own and keeps the last update of one entity.
class Watch {
public:
    Watch(zven::bot::BotClient& bot, std::string name) : bot_(bot), name_(std::move(name)) {
        thread_ = std::thread([this] { run(); });
    }
    ~Watch() {
        stop_.store(true);
        thread_.join();
    }
    Seen last() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    // Waits (bounded) until `accept` holds for the last update.
    template <typename Accept>
    bool waitUntil(Accept accept, std::chrono::milliseconds timeout) const {
        const auto end = steady::now() + timeout;
        while (steady::now() < end) {
            if (accept(last())) return true;
            std::this_thread::sleep_for(20ms);
        }
        return accept(last());
    }

private:
    void run() {
        while (!stop_.load()) {
            std::optional<zven::incoming_t> in = bot_.next(100);
            if (!in || in->kind != zven::IN_MESSAGE || in->message.type != zven::SM_ENTITY) continue;
            const zven::truncated_entity_pk& e = in->message.entity;
            if (name_ != e.name) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.worldX = 128.0 * e.fldX + e.posX;
            seen_.dirX = e.dirX;
            seen_.at = steady::now();
            ++seen_.updates;
        }
    }

    zven::bot::BotClient& bot_;
    std::string name_;
    mutable std::mutex mutex_;
    Seen seen_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::vector<std::uint8_t> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Lets the client draw for at least `span`, however slowly it draws: what the server does with
// the player meanwhile can be watched without a fixed sleep standing in for the client's frames.
void drawFor(const std::string& window, std::chrono::milliseconds span) {
    const auto end = steady::now() + span;
    while (steady::now() < end) settle(window);
}

}  // namespace

TEST(HeldInput, AKeyLetGoInAMenuStopsThePlayer) {
    const std::string address = "127.0.80.1";
    const int seed = 8080;
    PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb could not be started";
    const fs::path run = makeTempDir("held_input");
    const fs::path registry = run / "server" / "identities";
    fs::create_directories(registry);
    // The walker stands in a cleared corridor with 16 free tiles to the east; the watcher four
    // tiles west of it, so the walker stays in the watcher's window all along.
    std::string error;
    ASSERT_TRUE(seedWorld(run / "server" / "world", seed, {{"Walker", -4, -64}, {"Watcher", -8, -64}}, {}, error))
        << error;
    writeSettings(run / "client", address, "Walker");
    const std::string file = zven::identityFileName("Walker", address, true);
    writeIdentity(run / "client" / "player" / "identity" / file);
    fs::copy_file(run / "client" / "player" / "identity" / file, registry / file);
    writeIdentity(registry / "Watcher.zid");
    const std::vector<std::uint8_t> watcherKey = fileBytes(registry / "Watcher.zid");
    ASSERT_EQ(watcherKey.size(), 16u);

    GameServer server(address, run / "server", registry, seed);
    ASSERT_TRUE(server.start()) << server.log();

    zven::bot::BotClient bot("127.0.80.2");
    ASSERT_TRUE(bot.ok() && bot.setServer(address, 38652));
    ASSERT_EQ(bot.login("Watcher", watcherKey.data()), zven::bot::LOGIN_OK) << server.log();
    Watch watch(bot, "Walker");

    ClientProcess client(ZVEN_CLIENT_PATH, (run / "client").string());
    ASSERT_TRUE(client.waitForOutput("> Graphical Environment running\n", 60s)) << client.output();
    const std::string window = findWindow(client.pid(), "zVen-111.S", 20s);
    ASSERT_FALSE(window.empty());
    settle(window);
    connectWithFirstSlot(window);
    ASSERT_TRUE(server.waitFor("join \"Walker\"", 20s)) << client.output() << server.log();
    ASSERT_TRUE(server.waitFor("message 5 from \"Walker\"", 30s, 9)) << server.log();
    ASSERT_TRUE(watch.waitUntil([](const Seen& s) { return s.updates > 0; }, 10s)) << "the bot never saw the walker";

    // Walk east until the server has the walker moving.
    runCommand("xdotool windowfocus --sync " + window + " keydown d");
    settle(window);
    EXPECT_TRUE(watch.waitUntil([](const Seen& s) { return s.dirX > 0.5f; }, 30s)) << "the walker does not walk";
    const double walkStart = watch.last().worldX;
    EXPECT_TRUE(watch.waitUntil([&](const Seen& s) { return s.worldX > walkStart + 1.0; }, 30s))
        << "the server does not move the walker";

    // Escape while "d" is down: the settings open; a few frames of them with "d" still down, then
    // "d" is let go there.
    pressKey(window, "Escape");
    EXPECT_TRUE(server.waitFor("message 14 from \"Walker\"", 30s)) << "the settings did not open";
    settle(window);
    runCommand("xdotool keyup d");
    settle(window);

    // The walker comes to a stand, and the server's position as the bot sees it stays where it is
    // while the client draws on for the next seconds.
    EXPECT_TRUE(watch.waitUntil([](const Seen& s) { return s.dirX == 0.0f; }, 30s))
        << "the server still has the walker walking";
    const Seen stopped = watch.last();
    drawFor(window, 3s);
    EXPECT_NEAR(watch.last().worldX, stopped.worldX, 0.01) << "the walker walked on with no key down";
    RecordProperty("walked_tiles_before_stop", std::to_string(stopped.worldX - walkStart));

    // Back in the game with nothing held: nothing is sent as held, the walker still stands.
    pressKey(window, "Escape");
    drawFor(window, 2s);
    EXPECT_NEAR(watch.last().worldX, stopped.worldX, 0.01) << "the walker walks after the game came back";
    EXPECT_EQ(watch.last().dirX, 0.0f);

    ASSERT_TRUE(requestWindowClose(window));
    EXPECT_EQ(client.waitExit(60s), 0) << client.output();
    EXPECT_EQ(server.stop(), 0) << server.log();
    fs::remove_all(run);
}
