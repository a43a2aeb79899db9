// Hosting through the real zven-server executable: its backup, verify and restore commands, the
// console on standard input (commands read, the end of input survived), and backups taken by the
// backup command while bots mine and place on a server that ticks in real time. Loopback addresses
// 127.0.92.x and 127.0.93.x.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "game_fixture.h"
#include "rules.h"
#include "store_backup.h"
#include "store_check.h"
#include "support/child_process.h"

namespace {

using namespace servertest;
using namespace zven::server;
namespace fs = std::filesystem;
using zven::e2e::ChildProcess;
using ms = std::chrono::milliseconds;

// Runs zven-server with `args` to its end (bounded) and returns its exit status and output.
std::pair<int, std::string> runCommand(const std::string& workDir, const std::vector<std::string>& args) {
    // The executable comes first, then the subcommand and its options, run in workDir.
    std::vector<std::string> all = {ZVEN_SERVER_PATH};
    all.insert(all.end(), args.begin(), args.end());
    ChildProcess child(all, workDir);
    int status = child.waitExit(std::chrono::seconds(60));
    // A status of -1 is treated as still running after 60 s: the child is killed so the test
    // cannot hang, and the status after the kill is returned.
    if (status == -1) {
        child.signal(SIGKILL);
        status = child.waitExit(std::chrono::seconds(5));
    }
    return {status, child.output()};
}

// The store gets a seed in its meta and one player, alice; a failed ASSERT here ends only this
// helper, not the calling test.
void makeWorld(const std::string& dir, std::int32_t seed) {
    WorldStore store;
    std::string error;
    ASSERT_TRUE(store.open(dir, error)) << error;
    ASSERT_TRUE(store.writeMeta("seed", seed));
    ASSERT_TRUE(store.writePlayer(playerAtSpawn("alice")));
}

TEST(HostingProcess, BackupVerifyAndRestoreCommands) {
    zven::test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    makeWorld(dir.file("world"), 4242);
    makeWorld(dir.file("other"), 17);
    // 5000 'Z' bytes: a file that cannot pass as a store.
    std::ofstream(dir.file("damaged.sqlite")) << std::string(5000, 'Z');
    // "into" exists as a folder, so a backup there gets a name made by the server.
    fs::create_directories(dir.file("into"));
    // Every command runs with "run" as its working folder.
    const std::string run = dir.file("run");

    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    // Status 0 means done, 1 a failure, 2 a usage error. The order matters: b.sqlite from the
    // first case is verified and restored later, "other" must survive the refused restore of the
    // damaged file, and "fresh" has no store before its restore.
    const Case cases[] = {
        {"backup to a file",
         {"backup", dir.file("b.sqlite"), "--world", dir.file("world")},
         0,
         "seed 4242, 0 fields, 1 players"},
        {"backup into a folder", {"backup", dir.file("into"), "--world", dir.file("world")}, 0, "into/world-"},
        {"backup of no world", {"backup", dir.file("c.sqlite"), "--world", dir.file("none")}, 1, "no world store"},
        {"verify a backup", {"verify", dir.file("b.sqlite")}, 0, "b.sqlite: ok, seed 4242, 0 fields, 1 players"},
        {"verify a damaged file", {"verify", dir.file("damaged.sqlite")}, 1, "damaged.sqlite: NOT OK: "},
        {"verify nothing", {"verify", dir.file("nothing.sqlite")}, 1, "NOT OK: no such file"},
        {"restore a damaged file",
         {"restore", dir.file("damaged.sqlite"), "--world", dir.file("other")},
         1,
         "does not verify"},
        {"restore",
         {"restore", dir.file("b.sqlite"), "--world", dir.file("other")},
         0,
         "the replaced store is kept as"},
        {"restore into a fresh folder",
         {"restore", dir.file("b.sqlite"), "--world", dir.file("fresh")},
         0,
         "the world had no store before"},
        {"verify takes no options", {"verify", dir.file("b.sqlite"), "--world", "w"}, 2, "verify takes no options"},
        {"backup needs a file", {"backup"}, 2, "backup needs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [status, output] = runCommand(run, c.args);
        EXPECT_EQ(status, c.status) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }
    // One backup landed in the folder; the restored worlds hold the backed-up one.
    std::size_t inFolder = 0;
    // Only the "backup into a folder" case writes there, so it must hold exactly one file.
    for (const auto& entry : fs::directory_iterator(dir.file("into"))) inFolder += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(inFolder, 1u);
    store_summary summary;
    std::string error;
    // "other" was made with seed 17, so reading 4242 in both shows the backup replaced it, and
    // that a store was made where none had been.
    for (const char* world : {"other", "fresh"}) {
        ASSERT_TRUE(checkStoreFile(storePath(dir.file(world)), summary, error)) << world << ": " << error;
        EXPECT_EQ(summary.seed, 4242) << world;
    }
}

// The real server with its console on a pipe.
std::vector<std::string> serverArgs(const zven::test::TempDir& dir, const std::string& address) {
    // The world and identities folders lie inside the temp folder, with a fixed seed.
    return {ZVEN_SERVER_PATH,       "--bind", address, "--world", dir.file("world"), "--identities",
            dir.file("identities"), "--seed", "4242"};
}

TEST(HostingProcess, TheConsoleReadsCommandsAndTheServerOutlivesTheEndOfItsInput) {
    zven::test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::filesystem::create_directories(dir.file("identities"));
    registerKey(dir.file("identities"), "alice.zid", keyOf(1));
    // Output and errors are captured, and standard input is a pipe so console lines can be written
    // to it.
    ChildProcess server(serverArgs(dir, "127.0.92.1"), dir.file("run"), ChildProcess::OUTPUT_AND_ERRORS,
                        ChildProcess::INPUT_PIPE);
    // Bots are aimed at the server only once it has logged its start.
    ASSERT_TRUE(server.waitForOutput("start:", std::chrono::seconds(30))) << server.output();
    BotClient alice("127.0.93.1");
    ASSERT_TRUE(alice.setServer("127.0.92.1", 38652));
    ASSERT_EQ(alice.login("alice", keyOf(1).data()), zven::bot::LOGIN_OK) << server.output();

    // With and without the slash, stray spaces and a line far too long.
    ASSERT_TRUE(server.writeInput("/who\n  time 7  \n/kick nobody\n" + std::string(5000, 'x') + "\n/save\n"));
    // The long line is reported as one unknown command, its name shown cut short.
    const char* expected[] = {
        "console: /who: 1 online: alice (-1, -1)",
        "admin \"console\": hour set to 7",
        "console: /time: it is hour 7 now",
        "console: /kick: nobody is not online",
        "console: /xxxxxxxxxxxxxxxxxxxx: unknown command, /help lists them",
        "console: /save: saved",
    };
    for (const char* line : expected) EXPECT_TRUE(server.waitForOutput(line, std::chrono::seconds(10))) << line;
    // Setting the hour from the console reaches logged-in players as an SM_HOUR of 7.
    EXPECT_TRUE(alice.waitFor(SM_HOUR, 5000, [](const server_message_t& m) { return m.hour == 7; }).has_value());
    // Had the rest of the long line been read as further lines, more than one unknown command
    // would be logged.
    EXPECT_EQ(server.count("unknown command"), 1u) << "the rest of the long line is dropped";

    // Closing the pipe is end of input for the console; the server logs it and must keep serving.
    server.closeInput();
    ASSERT_TRUE(server.waitForOutput("console: end of input", std::chrono::seconds(10))) << server.output();
    // Still serving: a stream line goes round, and a new login works.
    alice.clearSeen();
    ASSERT_TRUE(alice.send(writeStreamLine("after the console")));
    EXPECT_TRUE(alice.waitFor(SM_STREAM, 5000, [](const server_message_t& m) {
        return std::string(m.stream) == "alice: after the console";
    }));
    BotClient again("127.0.93.2");
    ASSERT_TRUE(again.setServer("127.0.92.1", 38652));
    EXPECT_EQ(again.login("alice", keyOf(1).data()), zven::bot::LOGIN_OK);
    // On SIGTERM the server must exit with 0 and save the world on the way out.
    server.signal(SIGTERM);
    EXPECT_EQ(server.waitExit(std::chrono::seconds(30)), 0) << server.output();
    EXPECT_NE(server.output().find("stop: world saved"), std::string::npos);
}

TEST(HostingProcess, AServerWithNoInputRunsOn) {
    zven::test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::filesystem::create_directories(dir.file("identities"));
    registerKey(dir.file("identities"), "alice.zid", keyOf(1));
    // With standard input at /dev/null the console ends at once, so that line is awaited in place
    // of the start line.
    ChildProcess server(serverArgs(dir, "127.0.92.2"), dir.file("run"));  // standard input: /dev/null
    ASSERT_TRUE(server.waitForOutput("console: end of input", std::chrono::seconds(30))) << server.output();
    BotClient alice("127.0.93.3");
    ASSERT_TRUE(alice.setServer("127.0.92.2", 38652));
    EXPECT_EQ(alice.login("alice", keyOf(1).data()), zven::bot::LOGIN_OK) << server.output();
    server.signal(SIGTERM);
    EXPECT_EQ(server.waitExit(std::chrono::seconds(30)), 0) << server.output();
}

//-----------------------------------------------------------------------------
// Backups under load
//-----------------------------------------------------------------------------

struct tile_key {
    // World coordinates in tiles; the defaulted comparison orders keys for the map below.
    zint_t layer;
    std::int64_t x, y;
    auto operator<=>(const tile_key&) const = default;
};

// A bot with its own patch of ground: a builder places walls on the free tiles around it, a miner
// mines the bushes on them; one use at a time, the next one when the server has shown the last.
struct Worker {
    // targets are offsets from the worker's tile, next the index of the one being worked, busy is
    // set while a use waits for its block change to be shown, and readyAt is the earliest time of
    // the next use.
    std::unique_ptr<BotClient> bot;
    std::string name;
    bool builder = false;
    std::int64_t x = 0, y = 0;  // the tile it stands on
    std::vector<std::pair<int, int>> targets;
    std::size_t next = 0;
    bool busy = false;
    std::chrono::steady_clock::time_point readyAt;
};

// Bots edit tiles at a steady pace while backups run as separate processes on the live world; each
// backup must hold every edit a bot was shown before it began.
TEST(HostingLoad, BackupsWhileBotsMineAndPlaceHoldEveryAcknowledgedEdit) {
    constexpr int BUILDERS = 4, MINERS = 4, BACKUPS = 3;
    Harness h("127.0.92.10");
    h.options().durationScale = 0.05;  // a bush takes a quarter of a second, a wall one tick
    zven::test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    for (int i = 0; i < BUILDERS + MINERS; ++i)
        registerKey(h.identities(), "w" + std::to_string(i) + ".zid", keyOf(10 + i));
    h.make();
    // No creatures spawn to get in the way of the bots.
    h.server().creatures().setSpawning(false);
    const usage_st* wall = usageOf(BUILDER, SHALLAND_WALL_ARTIFACT, PRIMARY_USAGE);
    const usage_st* swinger = usageOf(BUILDER, OLD_SWINGER, PRIMARY_USAGE);
    ASSERT_NE(wall, nullptr);
    ASSERT_NE(swinger, nullptr);
    // Both tools must reach every target, with 0.6 to spare; above 1.5 at least the eight
    // neighbours (about 1.414 away) are in reach.
    const float reach = std::min(wall->range, swinger->range) - 0.6f;
    ASSERT_GT(reach, 1.5f);

    std::vector<Worker> workers(BUILDERS + MINERS);
    paint(h, OVERWORLD, SPAWN_WORLD_X, SPAWN_WORLD_Y, 32, SHALLAND_FLATGRASS, NO_WALL);
    for (int i = 0; i < BUILDERS + MINERS; ++i) {
        Worker& w = workers[i];
        w.name = "w" + std::to_string(i);
        w.builder = i < BUILDERS;
        // Side by side in one field, 8 tiles apart, so every bot sees every edit.
        w.x = SPAWN_WORLD_X - 28 + 8 * i;
        w.y = SPAWN_WORLD_Y;
        // Targets are the tiles within 3 in each direction, the worker's own excepted, that lie
        // within reach; a miner's targets get a bush on layer 1, a builder's stay free.
        for (int dx = -3; dx <= 3; ++dx)
            for (int dy = -3; dy <= 3; ++dy)
                if ((dx != 0 || dy != 0) && std::hypot(dx, dy) <= reach) {
                    w.targets.emplace_back(dx, dy);
                    if (!w.builder) h.server().world().setBlock(OVERWORLD, w.x + dx, w.y + dy, 1, SHALLAND_BUSH);
                }
        // Each record is written to the store before its bot logs in: standing in the middle of
        // its tile, as a builder, holding walls or the swinger.
        auto record = playerAtSpawn(w.name.c_str());
        record.fldX = fieldOf(w.x);
        record.fldY = fieldOf(w.y);
        record.posX = static_cast<float>(tileOf(w.x)) + 0.5f;
        record.posY = static_cast<float>(tileOf(w.y)) + 0.5f;
        record.role = BUILDER;
        record.artifact = w.builder ? SHALLAND_WALL_ARTIFACT : OLD_SWINGER;
        record.zEnergy = 1000000;
        ASSERT_TRUE(h.server().store().writePlayer(record));
        w.bot = std::make_unique<BotClient>("127.0.93." + std::to_string(10 + i));
        h.aim(*w.bot);
        ASSERT_EQ(h.login(*w.bot, w.name.c_str(), keyOf(10 + i)), zven::bot::LOGIN_OK);
    }
    // A world that has been played a while: 100 more edited fields (6.5 MB) far away, so each
    // backup has something to copy while the tick goes on.
    {
        // Grass everywhere and a wall on each tile where (x + y) % 7 == 0, encoded once and
        // written to a 10 by 10 block of fields from (50, 50), in one transaction.
        auto far = std::make_unique<field_t>();
        for (int x = 0; x < FIELD_SIZE; ++x)
            for (int y = 0; y < FIELD_SIZE; ++y) {
                far->block[x][y][0] = SHALLAND_FLATGRASS;
                far->block[x][y][1] = (x + y) % 7 == 0 ? SHALLAND_WALL : NO_WALL;
            }
        const std::vector<unsigned char> blob = WorldStore::encodeField(*far);
        ASSERT_TRUE(h.server().store().begin());
        for (int i = 0; i < 100; ++i) ASSERT_TRUE(h.server().store().writeFieldBlob(OVERWORLD, 50 + i % 10, 50 + i / 10, blob));
        ASSERT_TRUE(h.server().store().commit());
    }
    // The store is saved in full before the load begins.
    ASSERT_TRUE(h.server().saveNow());

    // Every block change a bot was shown, in order, with the time it arrived.
    using clock = std::chrono::steady_clock;
    // Per tile, the block values shown in order with their arrival times.
    std::map<tile_key, std::vector<std::pair<clock::time_point, zint_t>>> shown;
    std::size_t edits = 0;
    // Drains every bot without waiting; the same change reported by several bots is kept once, as
    // only a value different from the last is appended.
    auto handleBots = [&] {
        const auto now = clock::now();
        for (Worker& w : workers) {
            while (auto in = w.bot->next(0)) {
                if (in->kind != IN_MESSAGE || in->message.type != SM_BLOCK) continue;
                const block_l& b = in->message.block;
                // Field times FIELD_SIZE plus the position in the field gives the tile's world
                // coordinate.
                const tile_key key{b.layer, static_cast<std::int64_t>(b.fldX) * FIELD_SIZE + b.posX,
                                   static_cast<std::int64_t>(b.fldY) * FIELD_SIZE + b.posY};
                auto& history = shown[key];
                if (history.empty() || history.back().second != b.block) {
                    history.emplace_back(now, b.block);
                    ++edits;
                }
                // The change on the worker's current target ends its use.
                if (w.busy && w.next < w.targets.size() && key.x == w.x + w.targets[w.next].first &&
                    key.y == w.y + w.targets[w.next].second) {
                    // Let go at once, or the held tool starts on the tile's floor.
                    w.bot->send(writeUsage(usage_t{NO_USAGE, 0, 0}));
                    w.busy = false;
                    ++w.next;
                    w.readyAt = now + ms(150);  // paced, so the edits last through every backup
                }
            }
            // An idle worker past readyAt starts on its next target; with none left it lets go and
            // waits an hour, well past the 120 s deadline.
            if (!w.busy && now >= w.readyAt) {
                if (w.next < w.targets.size()) {
                    w.bot->send(writeUsage(usage_t{PRIMARY_USAGE, static_cast<float>(w.targets[w.next].first),
                                                   static_cast<float>(w.targets[w.next].second)}));
                    w.busy = true;
                } else {
                    w.bot->send(writeUsage(usage_t{NO_USAGE, 0, 0}));
                    w.readyAt = now + std::chrono::hours(1);
                }
            }
        }
    };

    // status stays -1 until the backup process has exited.
    struct Backup {
        std::string file;
        clock::time_point started, finished;
        std::int32_t longestTickUs = 0;
        int ticks = 0;
        int status = -1;
        std::string output;
    };
    std::vector<Backup> backups;
    std::unique_ptr<ChildProcess> running;
    std::int32_t longestOutsideUs = 0;
    auto nextTick = clock::now();
    // The first backup waits a second so the bots are already at work.
    auto nextBackup = clock::now() + ms(1000);
    const auto deadline = clock::now() + std::chrono::seconds(120);
    // Runs until all backups are done and none is running, or the deadline passes.
    while (clock::now() < deadline && (backups.size() < BACKUPS || running)) {
        // Ticks keep to TICK_PERIOD; each tick's time counts toward the running backup or toward
        // the time outside backups.
        if (clock::now() >= nextTick) {
            h.server().tick();
            const std::int32_t took = h.server().lastTickMicros();
            if (running) {
                backups.back().longestTickUs = std::max(backups.back().longestTickUs, took);
                ++backups.back().ticks;
            } else {
                longestOutsideUs = std::max(longestOutsideUs, took);
            }
            nextTick += TICK_PERIOD;
            // More than five periods behind, the schedule restarts from now instead of ticking in
            // a burst to catch up.
            if (clock::now() - nextTick > 5 * TICK_PERIOD) nextTick = clock::now() + TICK_PERIOD;  // fell behind
        }
        h.pump(1);
        handleBots();
        // When the backup process has exited, its end, status and output are kept and the next one
        // waits 300 ms.
        if (running && !running->running()) {
            backups.back().finished = clock::now();
            backups.back().status = running->waitExit(ms(1000));
            backups.back().output = running->output();
            running.reset();
            nextBackup = clock::now() + ms(300);
        }
        if (!running && backups.size() < BACKUPS && clock::now() >= nextBackup) {
            Backup b;
            b.file = dir.file("backup" + std::to_string(backups.size()) + ".sqlite");
            b.started = clock::now();
            backups.push_back(b);
            // The backup is the real executable working on the world folder the ticking server
            // uses.
            running = std::make_unique<ChildProcess>(
                std::vector<std::string>{ZVEN_SERVER_PATH, "backup", b.file, "--world", h.options().worldDir},
                dir.file("run"));
        }
    }
    // All three backups must have started before the deadline.
    ASSERT_EQ(backups.size(), static_cast<std::size_t>(BACKUPS));
    std::size_t unfinished = 0;
    // Targets not yet worked, printed as a measure of how far the load got.
    for (const Worker& w : workers) unfinished += w.targets.size() - w.next;
    std::printf("backups under load: %zu edits shown, %zu still to do; longest tick %d us outside the backups\n", edits,
                unfinished, longestOutsideUs);

    for (std::size_t i = 0; i < backups.size(); ++i) {
        const Backup& b = backups[i];
        SCOPED_TRACE("backup " + std::to_string(i));
        std::printf("backup %zu: %d ticks while it ran, the longest %d us (budget %lld us)\n", i, b.ticks,
                    b.longestTickUs, static_cast<long long>(TICK_PERIOD.count()));
        RecordProperty("longest_tick_us_during_backup_" + std::to_string(i), b.longestTickUs);
        ASSERT_EQ(b.status, 0) << b.output;
        // Each backup must report that it saved everything first.
        EXPECT_NE(b.output.find("saved everything first"), std::string::npos) << b.output;
        const auto [verifyStatus, verified] = runCommand(dir.file("run"), {"verify", b.file});
        EXPECT_EQ(verifyStatus, 0) << verified;
        const std::string world = dir.file("restored" + std::to_string(i));
        const auto [restoreStatus, restored] = runCommand(dir.file("run"), {"restore", b.file, "--world", world});
        ASSERT_EQ(restoreStatus, 0) << restored;

        // Every edit shown before the backup began is in it: the tile holds what was shown last before
        // that moment (or something shown after it, when the tile changed again meanwhile).
        WorldStore store;
        std::string error;
        ASSERT_TRUE(store.open(world, error)) << error;
        auto field = std::make_unique<field_t>();
        // All workers stand in the spawn field, so every edit checked is in this one field.
        ASSERT_EQ(store.readField(OVERWORLD, fieldOf(SPAWN_WORLD_X), fieldOf(SPAWN_WORLD_Y), *field), store_read_e::FOUND);
        std::size_t checked = 0, missing = 0;
        // Allowed values are the last one shown before the backup began and every one after: a
        // tile shown bush, then empty, then wall, with the backup begun between empty and wall,
        // may hold empty or wall.
        for (const auto& [key, history] : shown) {
            auto after =
                std::find_if(history.begin(), history.end(), [&](const auto& s) { return s.first >= b.started; });
            // A tile whose first change came after the start is not checked.
            if (after == history.begin()) continue;  // nothing shown before the backup began
            std::set<zint_t> allowed;
            for (auto it = std::prev(after); it != history.end(); ++it) allowed.insert(it->second);
            // The field is indexed by tile x, tile y, then layer.
            const zint_t stored = field->block[tileOf(key.x)][tileOf(key.y)][key.layer];
            EXPECT_TRUE(allowed.count(stored)) << "tile (" << key.x << ", " << key.y << ") layer " << key.layer
                                               << " holds " << stored << ", shown " << std::prev(after)->second;
            ++checked;
            missing += allowed.count(stored) == 0 ? 1 : 0;
        }
        EXPECT_GT(checked, 0u);
        std::printf("backup %zu: %zu edits shown before it began, %zu of them missing\n", i, checked, missing);
    }
    // Edits went on while each backup ran, or the test shows nothing.
    for (std::size_t i = 0; i < backups.size(); ++i) {
        std::size_t during = 0;
        for (const auto& [key, history] : shown)
            for (const auto& s : history) during += s.first >= backups[i].started && s.first <= backups[i].finished;
        EXPECT_GT(during, 0u) << "edits while backup " << i << " ran";
    }
}

}  // namespace
