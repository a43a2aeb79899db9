// Hosting a world with the server in the test's own thread: the admin commands from admins and
// from players (what the caller gets and what everybody else sees), /kick, /ban and a ban undone by
// register, /backup and scheduled backups, a failed backup that leaves the game running, and a
// save asked for by another program. Loopback addresses 127.0.90.x (servers) and 127.0.91.x (bots).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <map>
#include <thread>

#include "game_fixture.h"
#include "store_backup.h"
#include "store_check.h"

namespace {

using namespace servertest;
using namespace zven::server;
namespace fs = std::filesystem;

// What a bot received of interest here: stream lines, hours and a goodbye, in order.
struct Heard {
    std::vector<std::string> lines;
    std::vector<int> hours;
    bool closed = false;
};

struct Player {
    const char* name;
    int key;
    bool admin;
    zint_t zone;
};

// Six players logged in to one server; alice, ann, carl and dora are in the admins file (with the
// blank lines and stray spaces a hand-edited file has), carl stands in the cavern.
class Hosted {
public:
    static constexpr Player PLAYERS[] = {{"alice", 1, true, OVERWORLD}, {"ann", 2, true, OVERWORLD},
                                         {"bob", 3, false, OVERWORLD},  {"ben", 4, false, OVERWORLD},
                                         {"carl", 5, true, CAVERN},     {"dora", 6, true, OVERWORLD}};
    static constexpr int COUNT = 6;

    explicit Hosted(int index) : h("127.0.90." + std::to_string(index)) {
        std::ofstream(admins.file("admins")) << "alice\n  ann \r\n\ncarl\ndora\n";
        h.options().adminsFile = admins.file("admins");
    }

    void start() {
        for (const Player& p : PLAYERS) registerKey(h.identities(), std::string(p.name) + ".zid", keyOf(p.key));
        h.make();
        // Nothing around to hurt anyone: no creatures, open ground in both zones.
        h.server().creatures().setSpawning(false);
        paint(h, OVERWORLD, SPAWN_WORLD_X, SPAWN_WORLD_Y, 3, SHALLAND_FLATGRASS, NO_WALL);
        paint(h, CAVERN, SPAWN_WORLD_X, SPAWN_WORLD_Y, 3, SHALLAND_FLATGRASS, NO_WALL);
        for (int i = 0; i < COUNT; ++i) {
            auto record = playerAtSpawn(PLAYERS[i].name);
            record.zone = static_cast<std::uint8_t>(PLAYERS[i].zone);
            ASSERT_TRUE(h.server().store().writePlayer(record));
            bots.push_back(std::make_unique<BotClient>("127.0.91." + std::to_string(10 * index() + i + 1)));
            h.aim(*bots.back());
            ASSERT_EQ(h.login(*bots.back(), PLAYERS[i].name, keyOf(PLAYERS[i].key)), zven::bot::LOGIN_OK);
        }
        heardByAll();  // the joins
    }

    int index() const { return std::stoi(h.address().substr(h.address().rfind('.') + 1)); }
    BotClient& bot(const std::string& name) { return *bots[slotOf(name)]; }
    static int slotOf(const std::string& name) {
        for (int i = 0; i < COUNT; ++i)
            if (name == PLAYERS[i].name) return i;
        return -1;
    }

    // Ticks the server in real time until `enough` says the bots have heard what they should (then
    // a few ticks more, to catch anything extra) or 5 s have passed; returns what each bot heard.
    std::vector<Heard> settle(const std::function<bool(const std::vector<Heard>&)>& enough = nullptr) {
        std::vector<Heard> heard(bots.size());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int extra = enough ? 10 : 25;
        while (std::chrono::steady_clock::now() < deadline && extra > 0) {
            h.pump(4);
            h.server().tick();
            for (std::size_t i = 0; i < bots.size(); ++i)
                while (auto in = bots[i]->next(0)) {
                    if (in->kind != IN_MESSAGE) continue;
                    const server_message_t& m = in->message;
                    if (m.type == SM_STREAM) heard[i].lines.emplace_back(m.stream);
                    if (m.type == SM_HOUR) heard[i].hours.push_back(m.hour);
                    if (m.type == SM_CLOSE) heard[i].closed = true;
                }
            if (!enough || enough(heard)) --extra;
        }
        return heard;
    }
    std::vector<Heard> heardByAll() { return settle(); }

    zven::test::TempDir admins;
    Harness h;
    std::vector<std::unique_ptr<BotClient>> bots;
};

TEST(HostingCommands, TheTableFromAdminsAndPlayers) {
    Hosted hosted(1);
    ASSERT_NO_FATAL_FAILURE(hosted.start());
    struct Row {
        const char* sender;
        const char* text;
        std::vector<std::string> callerGets;
        std::vector<std::string> othersGet;
        int hour = -1;  // everyone gets this hour (message 11)
    };
    // Each sender sends at most three lines: the stream allows bursts of three.
    const Row rows[] = {
        {"bob", "/help", {"/help: /help, /who"}, {}},
        {"alice", "/help", {"/help: /help, /who, /kick NAME, /ban NAME, /time HOUR,", "/save, /backup"}, {}},
        {"bob",
         "/who",
         {"/who: 6 online: alice (-1, -1), ann (-1, -1), ben (-1, -1),",
          "bob (-1, -1), carl (cavern -1, -1), dora (-1, -1)"},
         {}},
        {"bob", "/kick carl", {"/kick: not allowed"}, {}},
        {"ben", "/ban carl", {"/ban: not allowed"}, {}},
        {"ben", "/FROB now", {"/frob: unknown command, /help lists them"}, {}},
        {"alice", "/kick zed", {"/kick: zed is not online"}, {}},
        {"alice", "/time 24", {"/time: HOUR is a whole number from 0 to 23"}, {}},
        {"carl", "/time -3", {"/time: HOUR is a whole number from 0 to 23"}, {}},
        {"ann", "/time", {"/time: usage: /time HOUR"}, {}},
        {"ann", "/who now", {"/who: usage: /who"}, {}},
        {"ann", "/time 20", {"/time: it is hour 20 now"}, {}, 20},
        {"carl", "/save", {"/save: saved"}, {}},
        {"ben", "hello all", {"ben: hello all"}, {"ben: hello all"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.sender) + " " + row.text);
        const int sender = Hosted::slotOf(row.sender);
        ASSERT_TRUE(hosted.bots[sender]->send(writeStreamLine(row.text)));
        const auto heard = hosted.settle(
            [&](const std::vector<Heard>& so) { return so[sender].lines.size() >= row.callerGets.size(); });
        for (int i = 0; i < Hosted::COUNT; ++i) {
            SCOPED_TRACE(Hosted::PLAYERS[i].name);
            EXPECT_EQ(heard[i].lines, i == sender ? row.callerGets : row.othersGet);
            EXPECT_EQ(heard[i].hours, row.hour < 0 ? std::vector<int>{} : std::vector<int>{row.hour});
            EXPECT_FALSE(heard[i].closed);
        }
    }
    EXPECT_EQ(hosted.h.server().hour(), 20);
    EXPECT_EQ(hosted.h.server().onlinePlayers().size(), 6u) << "nobody was removed by a refused command";
}

TEST(HostingCommands, KickAndBanThenRegisterBringsTheBannedPlayerBack) {
    Hosted hosted(2);
    ASSERT_NO_FATAL_FAILURE(hosted.start());
    // bob also has a key for another server string; both go.
    registerKey(hosted.h.identities(), "bob.example.org.zid", keyOf(33));

    struct Step {
        const char* sender;
        const char* text;
        const char* target;
        std::vector<std::string> callerGets, targetGets, othersGet;
    };
    const Step steps[] = {
        {"carl",
         "/kick ben",
         "ben",
         {"ben was kicked by carl", "ben left", "/kick: ben kicked"},
         {"ben was kicked by carl"},
         {"ben was kicked by carl", "ben left"}},
        {"dora",
         "/ban bob",
         "bob",
         {"bob was banned by dora", "bob left", "/ban: bob banned, 2 key file(s) moved"},
         {"bob was banned by dora"},
         {"bob was banned by dora", "bob left"}},
    };
    std::vector<std::string> gone;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        const int sender = Hosted::slotOf(step.sender), target = Hosted::slotOf(step.target);
        ASSERT_TRUE(hosted.bots[sender]->send(writeStreamLine(step.text)));
        const auto heard = hosted.settle([&](const std::vector<Heard>& so) {
            return so[sender].lines.size() >= step.callerGets.size() && so[target].closed;
        });
        gone.push_back(step.target);
        for (int i = 0; i < Hosted::COUNT; ++i) {
            const std::string name = Hosted::PLAYERS[i].name;
            SCOPED_TRACE(name);
            if (i == target) {
                EXPECT_EQ(heard[i].lines, step.targetGets);
                EXPECT_TRUE(heard[i].closed) << "message 1";
            } else if (std::find(gone.begin(), gone.end(), name) == gone.end()) {
                EXPECT_EQ(heard[i].lines, i == sender ? step.callerGets : step.othersGet);
                EXPECT_FALSE(heard[i].closed);
            }
        }
        EXPECT_EQ(hosted.h.server().findSession(step.target), nullptr);
    }

    // ben may come back at once; bob is not let in any more: his keys are in banned/ beside the registry.
    const fs::path banned = fs::path(hosted.h.identities()).parent_path() / "banned";
    EXPECT_TRUE(fs::exists(banned / "bob.zid"));
    EXPECT_TRUE(fs::exists(banned / "bob.example.org.zid"));
    EXPECT_TRUE(registeredKeys(hosted.h.identities(), "bob").empty());
    BotClient benAgain("127.0.91.40"), bobAgain("127.0.91.41");
    hosted.h.aim(benAgain);
    hosted.h.aim(bobAgain);
    EXPECT_EQ(hosted.h.login(benAgain, "ben", keyOf(4)), zven::bot::LOGIN_OK);
    EXPECT_EQ(hosted.h.login(bobAgain, "bob", keyOf(3)), zven::bot::LOGIN_NO_CHALLENGE);

    std::string error;
    ASSERT_TRUE(registerIdentity(hosted.h.identities(), "bob", (banned / "bob.zid").string(), error)) << error;
    EXPECT_EQ(hosted.h.login(bobAgain, "bob", keyOf(3)), zven::bot::LOGIN_OK);
    hosted.settle();  // the joins

    // A ban of a name nobody has registered changes nothing.
    ASSERT_TRUE(hosted.bot("dora").send(writeStreamLine("/ban zed")));
    const auto heard =
        hosted.settle([](const std::vector<Heard>& so) { return !so[Hosted::slotOf("dora")].lines.empty(); });
    EXPECT_EQ(heard[Hosted::slotOf("dora")].lines, std::vector<std::string>{"/ban: nobody called zed is registered"});
}

TEST(HostingBackups, BackupOnRequestHoldsTheLatestEdit) {
    Hosted hosted(3);
    ASSERT_NO_FATAL_FAILURE(hosted.start());
    const int dora = Hosted::slotOf("dora");
    // An edit made just before, not saved yet: the backup saves first and holds it.
    hosted.h.server().world().setBlock(OVERWORLD, 5, 5, 1, SHALLAND_WALL);
    ASSERT_TRUE(hosted.bots[dora]->send(writeStreamLine("/backup")));
    const auto heard = hosted.settle([&](const std::vector<Heard>& so) { return !so[dora].lines.empty(); });
    ASSERT_EQ(heard[dora].lines.size(), 1u);
    const std::string prefix = "/backup: done, ";
    ASSERT_EQ(heard[dora].lines[0].rfind(prefix, 0), 0u) << heard[dora].lines[0];
    for (int i = 0; i < Hosted::COUNT; ++i)
        if (i != dora) {
            EXPECT_TRUE(heard[i].lines.empty()) << Hosted::PLAYERS[i].name;
        }
    const std::string file =
        (fs::path(hosted.h.server().hosting().backupDir()) / heard[dora].lines[0].substr(prefix.size())).string();
    EXPECT_EQ(fs::path(file).parent_path(), fs::path(hosted.h.options().worldDir) / "backups");
    store_summary summary;
    std::string error;
    ASSERT_TRUE(checkStoreFile(file, summary, error)) << error;
    EXPECT_EQ(summary.players, 6u);
    EXPECT_EQ(summary.seed, 1234);
    restore_report report;
    ASSERT_TRUE(restoreStore(file, hosted.admins.file("restored"), report, error)) << error;
    WorldStore copy;
    ASSERT_TRUE(copy.open(hosted.admins.file("restored"), error)) << error;
    auto field = std::make_unique<field_t>();
    ASSERT_EQ(copy.readField(OVERWORLD, 0, 0, *field), store_read_e::FOUND);
    EXPECT_EQ(field->block[5][5][1], SHALLAND_WALL);
    EXPECT_EQ(hosted.h.server().hosting().backupsMade(), 1u);
}

TEST(HostingBackups, AFailedBackupIsAnsweredAndTheGameGoesOn) {
    Hosted hosted(4);
    // The backup folder cannot be made: a file stands in its way.
    std::ofstream(hosted.admins.file("blocked")) << "x";
    hosted.h.options().backupDir = hosted.admins.file("blocked/backups");
    ASSERT_NO_FATAL_FAILURE(hosted.start());
    const int dora = Hosted::slotOf("dora"), bob = Hosted::slotOf("bob");
    ASSERT_TRUE(hosted.bots[dora]->send(writeStreamLine("/backup")));
    auto heard = hosted.settle([&](const std::vector<Heard>& so) { return !so[dora].lines.empty(); });
    EXPECT_EQ(heard[dora].lines, std::vector<std::string>{"/backup: failed, see the server log"});
    EXPECT_EQ(hosted.h.server().hosting().backupsFailed(), 1u);
    EXPECT_FALSE(hosted.h.server().hosting().backupBusy());

    ASSERT_TRUE(hosted.bots[bob]->send(writeStreamLine("still here")));
    heard = hosted.settle([&](const std::vector<Heard>& so) { return !so[dora].lines.empty(); });
    EXPECT_EQ(heard[dora].lines, std::vector<std::string>{"bob: still here"});
    EXPECT_EQ(hosted.h.server().onlinePlayers().size(), 6u);
}

// Ticks a server in real time until `done` or `seconds` have passed.
void runUntil(Harness& h, const std::function<bool()>& done, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        h.pump(5);
        h.server().tick();
    }
}

TEST(HostingBackups, ScheduledBackupsKeepTheNewest) {
    Harness h("127.0.90.5");
    h.options().backupEverySeconds = 1;
    h.options().backupKeep = 2;
    h.make();
    runUntil(
        h, [&] { return h.server().hosting().backupsMade() >= 4; }, 30);
    EXPECT_GE(h.server().hosting().backupsMade(), 4u);
    EXPECT_EQ(h.server().hosting().backupsFailed(), 0u);
    const std::string dir = h.server().hosting().backupDir();
    h.server().shutdown();  // the worker has pruned after every backup it finished
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(dir)) kept.push_back(entry.path().string());
    ASSERT_EQ(kept.size(), 2u);
    for (const std::string& file : kept) {
        store_summary summary;
        std::string error;
        EXPECT_TRUE(checkStoreFile(file, summary, error)) << file << ": " << error;
    }
}

TEST(HostingSaveRequests, AnotherProgramsRequestIsConfirmedOnceSaved) {
    Harness h("127.0.90.6");
    h.make();
    const std::string world = h.options().worldDir;
    h.server().world().setBlock(OVERWORLD, 7, 7, 1, SHALLAND_WALL);  // unsaved until asked
    std::atomic<int> answer{-1};
    std::thread asker([&] { answer = requestSave(world, std::chrono::seconds(10)); });
    runUntil(
        h, [&] { return answer.load() >= 0; }, 15);
    asker.join();
    EXPECT_EQ(answer.load(), SAVE_CONFIRMED);
    store_summary summary;
    std::string error;
    ASSERT_TRUE(checkStoreFile(storePath(world), summary, error)) << error;
    EXPECT_EQ(summary.fields, 1u) << "the edit is on disk";
    auto leftovers = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(world))
            if (entry.path().filename().string().rfind("save-", 0) == 0) names.push_back(entry.path().string());
        return names;
    };
    EXPECT_TRUE(leftovers().empty());

    // Nobody answers when no server runs; the asker cleans up after itself.
    h.server().shutdown();
    EXPECT_EQ(requestSave(world, std::chrono::milliseconds(300)), SAVE_NO_ANSWER);
    EXPECT_TRUE(leftovers().empty());
}

}  // namespace
