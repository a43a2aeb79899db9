// The real zven-server as a child process, for the tests that stop it with signals or break its
// store: starting and stopping it, a prepared world (a painted spawn area with two walls in reach
// and alice's identity), mining from a bot, and running it to completion. Needs ZVEN_SERVER_PATH.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bridge/block_catalogue.h"
#include "bridge/file_io.h"
#include "server.h"
#include "support/bot_client.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "world.h"
#include "world_store.h"

namespace servertest::process {

using namespace zven;
using namespace zven::server;
using zven::bot::BotClient;

inline std::array<std::uint8_t, 16> aliceKey() {
    std::array<std::uint8_t, 16> k{};
    for (int i = 0; i < 16; ++i) k[i] = static_cast<std::uint8_t>(0xa0 + i);
    return k;
}

// The real executable as a child process; each start is a new process, its log the output of all
// of them.
class ServerProcess {
public:
    // `extra` comes after the usual arguments; `prefix` before the program (a wrapper that sets
    // up the process, such as a shell with another umask).
    ServerProcess(const test::TempDir& dir, const std::string& address, const std::vector<std::string>& extra = {},
                  const std::vector<std::string>& prefix = {})
        : workDir_(dir.file("run")) {
        args_ = prefix;
        for (const std::string& a : {std::string(ZVEN_SERVER_PATH), std::string("--bind"), address,
                                     std::string("--world"), dir.file("world"), std::string("--identities"),
                                     dir.file("identities"), std::string("--seed"), std::string("4242"),
                                     // Mining with the starting tool takes half a second instead of 10 s.
                                     std::string("--duration-scale"), std::string("0.05")})
            args_.push_back(a);
        args_.insert(args_.end(), extra.begin(), extra.end());
    }

    bool start() {
        if (child_) earlier_ += child_->output();
        child_ = std::make_unique<e2e::ChildProcess>(args_, workDir_);
        return child_->waitForOutput("start:", std::chrono::seconds(15));
    }

    // Sends `signal` and returns the exit status (128 + signal when killed, -1 when it has not
    // ended within 15 s).
    int stop(int signal) {
        child_->signal(signal);
        return child_->waitExit(std::chrono::seconds(15));
    }

    std::string logText() const { return earlier_ + (child_ ? child_->output() : ""); }
    // Waits until the running process has logged `text` (false after `timeout`).
    bool waitForLog(const std::string& text, std::chrono::milliseconds timeout) {
        return child_ && child_->waitForOutput(text, timeout);
    }

private:
    std::string workDir_;
    std::vector<std::string> args_;
    std::unique_ptr<e2e::ChildProcess> child_;
    std::string earlier_;
};

// Spawn area and two walls within reach, written into the store before the server first starts.
inline void prepareWorld(const test::TempDir& dir) {
    WorldStore store;
    std::string error;
    ASSERT_TRUE(store.open(dir.file("world"), error)) << error;
    ASSERT_TRUE(store.writeMeta("seed", 4242));
    World world(&store);
    ASSERT_TRUE(world.start(4242));
    for (std::int64_t x = SPAWN_WORLD_X - 6; x <= SPAWN_WORLD_X + 6; ++x)
        for (std::int64_t y = SPAWN_WORLD_Y - 6; y <= SPAWN_WORLD_Y + 6; ++y) {
            world.setBlock(OVERWORLD, x, y, 0, SHALLAND_FLATGRASS);
            world.setBlock(OVERWORLD, x, y, 1, NO_WALL);
        }
    world.setBlock(OVERWORLD, SPAWN_WORLD_X + 2, SPAWN_WORLD_Y, 1, SHALLAND_WALL);
    world.setBlock(OVERWORLD, SPAWN_WORLD_X - 2, SPAWN_WORLD_Y, 1, SHALLAND_WALL);
    ASSERT_TRUE(store.begin());
    ASSERT_TRUE(world.saveDirty());
    ASSERT_TRUE(store.commit());
    world.markSaved();
    std::filesystem::create_directories(dir.file("identities"));
    const auto key = aliceKey();
    ASSERT_TRUE(writeFileAtomically(dir.file("identities/alice.zid"), key.data(), key.size(), 0600));
}

struct FieldBlocks {
    zint_t b[FIELD_SIZE][FIELD_SIZE][2];
};

// Mines the wall at (relX, relY) from the bot; true when the block change came within `waitMs`.
inline bool mine(BotClient& bot, float relX, float relY = 0.0f, int waitMs = 3000) {
    bot.send(writeUsage(usage_t{PRIMARY_USAGE, relX, relY}));
    const bool mined = bot.waitFor(SM_BLOCK, waitMs).has_value();
    // Let go before the held tool takes the floor beneath as well.
    bot.send(writeUsage(usage_t{NO_USAGE, relX, relY}));
    return mined;
}

// Runs zven-server with `args` to completion (bounded) and returns its exit status and output.
// `prefix` goes before the program (a wrapper that changes what the process may do).
inline std::pair<int, std::string> runServer(const test::TempDir& dir, const std::vector<std::string>& args,
                                             const std::vector<std::string>& prefix = {}) {
    std::vector<std::string> all = prefix;
    all.push_back(ZVEN_SERVER_PATH);
    all.insert(all.end(), args.begin(), args.end());
    e2e::ChildProcess child(all, dir.file("command"));
    int status = child.waitExit(std::chrono::seconds(15));
    if (status == -1) {
        child.signal(SIGKILL);
        status = child.waitExit(std::chrono::seconds(5));
    }
    return {status, child.output()};
}

}  // namespace servertest::process
