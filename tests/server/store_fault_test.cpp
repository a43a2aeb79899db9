// A store the server cannot trust, against the real executable: what it prints, its exit status,
// and that nothing it was told before is ever overwritten or started over.
//   - at start: an emptied file, a damaged field or player page, a lost seed, a journal without
//     its database, a folder it cannot write, a world in use: one line, status 1, the file as it was;
//   - in play: a field or player row that cannot be read is refused, never generated or started anew;
//   - saves that keep failing (a full filesystem of the test's own where it can mount one, else a
//     write lock held by another connection): the players are told, changes stop, the stop says
//     what is lost and exits 1; once there is room again nothing acknowledged before is lost.
// Loopback addresses 127.0.85.1–99.
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>

#include "server_process.h"

namespace {

using namespace servertest::process;

constexpr std::uint64_t ALICE_ZENERGY = 360;

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAt(const std::string& path, std::size_t offset, const std::string& bytes) {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(offset));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Lines of `text` holding `what`.
std::size_t lines(const std::string& text, const std::string& what) {
    std::size_t count = 0, from = 0;
    while (from < text.size()) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        count += text.substr(from, end - from).find(what) != std::string::npos ? 1 : 0;
        from = end + 1;
    }
    return count;
}

// One statement on the store, as a hand edit would do it.
bool execute(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The prepared world of server_process.h, with two more walls in reach (north and south of the
// spawn) and alice stored at the spawn with some progress.
void prepareStore(const test::TempDir& dir) {
    prepareWorld(dir);
    WorldStore store;
    std::string error;
    ASSERT_TRUE(store.open(dir.file("world"), error)) << error;
    World world(&store);
    ASSERT_TRUE(world.start(4242));
    world.setBlock(OVERWORLD, SPAWN_WORLD_X, SPAWN_WORLD_Y + 2, 1, SHALLAND_WALL);
    world.setBlock(OVERWORLD, SPAWN_WORLD_X, SPAWN_WORLD_Y - 2, 1, SHALLAND_WALL);
    stored_player alice;
    alice.name = "alice";
    alice.fldX = alice.fldY = -1;
    alice.posX = alice.posY = 64.5f;
    alice.zEnergy = ALICE_ZENERGY;
    alice.health = 5;
    alice.status.priv.zEnergyMax = ALICE_ZENERGY;
    alice.status.priv.portFldX = alice.status.priv.portFldY = -1;
    alice.status.priv.portPosX = alice.status.priv.portPosY = 64;
    ASSERT_TRUE(store.begin());
    ASSERT_TRUE(world.saveDirty());
    ASSERT_TRUE(store.writePlayer(alice));
    ASSERT_TRUE(store.commit());
    store.close();
    // The field's first version is still in the file's free pages; without them every page of
    // the field is found once, where it is in use.
    ASSERT_TRUE(execute(dir.file("world/world.sqlite"), "VACUUM"));
}

// Where to damage the prepared store: a page in the middle of the spawn field's chain of overflow
// pages (its pointer to the next one), and the page of the players table (its page type).
struct damage_plan {
    std::size_t fieldAt = 0, playerAt = 0;
    std::string fieldWas, playerWas;
};

damage_plan planDamage(const std::string& path) {
    damage_plan plan;
    sqlite3* db = nullptr;
    // Read and write, though it only reads: as the last connection to close it takes its journal
    // files away again, so the folder holds what the server left.
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const auto one = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            value.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                         static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        sqlite3_finalize(st);
        return value;
    };
    const std::size_t pageSize = std::stoul(one("PRAGMA page_size"));
    const std::size_t playersRoot = std::stoul(one("SELECT rootpage FROM sqlite_master WHERE name = 'players'"));
    const std::string blob = one("SELECT blocks FROM fields WHERE zone = 0 AND fldX = -1 AND fldY = -1");
    sqlite3_close(db);
    const std::string file = fileBytes(path);
    EXPECT_EQ(blob.size(), FIELD_BLOB_SZ);
    // A piece of the blob in the middle of the chain that the file holds once: its page is one of
    // the field's overflow pages.
    for (std::size_t from = 16000; from < 48000 && plan.fieldAt == 0; from += 64) {
        const std::string piece = blob.substr(from, 64);
        const std::size_t found = file.find(piece);
        if (found != std::string::npos && file.find(piece, found + 1) == std::string::npos)
            plan.fieldAt = found / pageSize * pageSize;
    }
    EXPECT_NE(plan.fieldAt, 0u) << "no overflow page of the field found";
    plan.playerAt = (playersRoot - 1) * pageSize;
    plan.fieldWas = file.substr(plan.fieldAt, 4);
    plan.playerWas = file.substr(plan.playerAt, 1);
    return plan;
}

enum damage_e { FIELD_PAGE, PLAYER_PAGE };

void damage(const std::string& path, const damage_plan& plan, damage_e what) {
    if (what == FIELD_PAGE)
        writeAt(path, plan.fieldAt, std::string(4, '\xff'));  // next overflow page far beyond the file
    else
        writeAt(path, plan.playerAt, std::string(1, '\xff'));  // no page type SQLite knows
}

void repair(const std::string& path, const damage_plan& plan, damage_e what) {
    if (what == FIELD_PAGE)
        writeAt(path, plan.fieldAt, plan.fieldWas);
    else
        writeAt(path, plan.playerAt, plan.playerWas);
}

std::vector<std::string> serverArgs(const test::TempDir& dir, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"--bind", "127.0.85.1", "--world", dir.file("world"), "--identities",
                                     dir.file("identities"), "--seed", "4242"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// A process of uid 0 writes into any folder; without its capabilities it meets the folder's mode
// like anybody else.
std::vector<std::string> withoutRootPowers() {
    if (geteuid() != 0) return {};
    return {"/usr/bin/setpriv", "--inh-caps=-all", "--ambient-caps=-all", "--bounding-set=-all", "--"};
}

TEST(StoreFaults, TheServerRefusesAStoreItCannotTrust) {
    struct Case {
        const char* what;
        std::function<void(const test::TempDir&, const damage_plan&)> breakIt;
        std::vector<std::string> extra;
        std::vector<const char*> says;
    };
    const std::string db = "world/world.sqlite";
    const Case cases[] = {
        {"emptied to 0 bytes", [&](const test::TempDir& d, const damage_plan&) { ::truncate(d.file(db).c_str(), 0); },
         {}, {"is empty", "Restore a backup", "--new-world"}},
        {"a damaged field page", [&](const test::TempDir& d, const damage_plan& p) { damage(d.file(db), p, FIELD_PAGE); },
         {}, {"is damaged", "restore a backup", "left as it is"}},
        {"a damaged player page",
         [&](const test::TempDir& d, const damage_plan& p) { damage(d.file(db), p, PLAYER_PAGE); },
         {}, {"is damaged", "restore a backup"}},
        {"the seed lost",
         [&](const test::TempDir& d, const damage_plan&) {
             ASSERT_TRUE(execute(d.file(db), "DELETE FROM meta WHERE key = 'seed'"));
         },
         {}, {"holds no world seed (1 edited fields, 1 players)", "--new-world", "--seed N"}},
        {"a journal without its database",
         [&](const test::TempDir& d, const damage_plan&) {
             std::filesystem::rename(d.file(db), d.file("elsewhere.sqlite"));
             std::ofstream(d.file(db + "-wal"), std::ios::binary) << std::string(4096, 'j');
         },
         {}, {"is missing but its journal", "restore a backup"}},
        {"a folder that cannot be written",
         [&](const test::TempDir& d, const damage_plan&) { ::chmod(d.file("world").c_str(), 0500); }, {},
         {"Permission denied"}},
        {"a world with a seed and --new-world", [](const test::TempDir&, const damage_plan&) {}, {"--new-world"},
         {"already holds a world (seed 4242)", "move"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        ASSERT_TRUE(dir.ok());
        prepareStore(dir);
        const damage_plan plan = planDamage(dir.file(db));
        c.breakIt(dir, plan);
        const bool hadFile = std::filesystem::exists(dir.file(db));
        const std::string before = fileBytes(dir.file(db));
        const bool readOnly = std::string(c.what).find("cannot be written") != std::string::npos;
        auto [status, output] = runServer(dir, serverArgs(dir, c.extra), readOnly ? withoutRootPowers() : std::vector<std::string>{});
        ::chmod(dir.file("world").c_str(), 0700);
        EXPECT_EQ(status, 1) << output;
        for (const char* text : c.says) EXPECT_NE(output.find(text), std::string::npos) << text << "\n" << output;
        EXPECT_EQ(output.find("] start:"), std::string::npos) << output;
        EXPECT_EQ(output.find("in use"), std::string::npos) << output;
        EXPECT_EQ(lines(output, "[zven-server]"), 1u) << "one line:\n" << output;
        EXPECT_EQ(lines(output, "cannot start: "), 1u) << output;
        EXPECT_EQ(std::filesystem::exists(dir.file(db)), hadFile);
        EXPECT_TRUE(fileBytes(dir.file(db)) == before) << "the store was changed";
    }
}

TEST(StoreFaults, AWorldInUseIsNamedSoAndNothingElse) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    prepareStore(dir);
    WorldStore holder;  // the store as another server holds it
    std::string error;
    ASSERT_TRUE(holder.open(dir.file("world"), error)) << error;
    auto [status, output] = runServer(dir, serverArgs(dir));
    EXPECT_EQ(status, 1);
    EXPECT_NE(output.find("is in use by another zven-server"), std::string::npos) << output;
}

TEST(StoreFaults, ANewWorldOnlyWhenTheOperatorAsksForOne) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    prepareStore(dir);
    ASSERT_EQ(::truncate(dir.file("world/world.sqlite").c_str(), 0), 0);
    {
        ServerProcess server(dir, "127.0.85.2", {"--new-world"});
        ASSERT_TRUE(server.start()) << server.logText();
        EXPECT_NE(server.logText().find("start: seed 4242 (a new world)"), std::string::npos) << server.logText();
        EXPECT_EQ(server.stop(SIGTERM), 0) << server.logText();
    }
    ServerProcess again(dir, "127.0.85.2");
    ASSERT_TRUE(again.start()) << again.logText();
    EXPECT_NE(again.logText().find("start: seed 4242, world"), std::string::npos) << again.logText();
    EXPECT_EQ(again.stop(SIGTERM), 0) << again.logText();

    // A store that never held anything (a first start that could not write its seed) has nothing
    // to lose: it starts as a new world without being asked.
    test::TempDir unplayed;
    ASSERT_TRUE(unplayed.ok());
    {
        WorldStore store;
        std::string error;
        ASSERT_TRUE(store.open(unplayed.file("world"), error)) << error;
    }
    ServerProcess first(unplayed, "127.0.85.2");
    ASSERT_TRUE(first.start()) << first.logText();
    EXPECT_NE(first.logText().find("(a new world)"), std::string::npos) << first.logText();
    EXPECT_EQ(first.stop(SIGTERM), 0) << first.logText();
}

TEST(StoreFaults, TheWorldFolderAndItsFilesAreTheServersAlone) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::filesystem::create_directories(dir.file("identities"));
    const auto key = aliceKey();
    ASSERT_TRUE(writeFileAtomically(dir.file("identities/alice.zid"), key.data(), key.size(), 0600));
    // Whatever the umask says.
    ServerProcess server(dir, "127.0.85.3", {}, {"/bin/sh", "-c", "umask 000; exec \"$0\" \"$@\""});
    ASSERT_TRUE(server.start()) << server.logText();
    BotClient bot("127.0.85.50");
    ASSERT_TRUE(bot.setServer("127.0.85.3", 38652));
    ASSERT_EQ(bot.login("alice", key.data()), bot::LOGIN_OK) << server.logText();
    ASSERT_TRUE(server.waitForLog("join", std::chrono::seconds(5)));
    const struct {
        const char* name;
        unsigned mode;
    } files[] = {{"world", 0700},
                 {"world/world.sqlite", 0600},
                 {"world/world.sqlite-wal", 0600},
                 {"world/world.sqlite-shm", 0600},
                 {"world/world.lock", 0600}};
    for (const auto& f : files) {
        struct stat st {};
        ASSERT_EQ(::stat(dir.file(f.name).c_str(), &st), 0) << f.name;
        EXPECT_EQ(st.st_mode & 07777, f.mode) << f.name;
    }
    EXPECT_EQ(server.stop(SIGTERM), 0);
}

// In play: the damage comes after the start (past the start-up check), before anyone reads the row.
TEST(StoreFaults, ARowThatCannotBeReadIsNeverStartedOver) {
    const struct {
        damage_e what;
        const char* logged;
    } cases[] = {
        {FIELD_PAGE, "cannot read the stored field (overworld, -1, -1)"},
        {PLAYER_PAGE, "the stored player cannot be read"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        ++index;
        test::TempDir dir;
        ASSERT_TRUE(dir.ok());
        prepareStore(dir);
        const std::string db = dir.file("world/world.sqlite");
        const damage_plan plan = planDamage(db);
        std::vector<unsigned char> fieldBefore;
        {
            WorldStore store;
            std::string error;
            ASSERT_TRUE(store.open(dir.file("world"), error)) << error;
            auto f = std::make_unique<field_t>();
            ASSERT_EQ(store.readField(OVERWORLD, -1, -1, *f), store_read_e::FOUND);
            fieldBefore = WorldStore::encodeField(*f);
        }
        const std::string address = "127.0.85." + std::to_string(10 + index);
        ServerProcess server(dir, address);
        ASSERT_TRUE(server.start()) << server.logText();
        damage(db, plan, c.what);
        // The server read every page at its start-up check and may serve them from its cache until
        // the store changes: the clock is saved every second.
        const auto walSize = [&] {
            std::error_code ec;
            const auto size = std::filesystem::file_size(db + "-wal", ec);
            return ec ? 0 : size;
        };
        const auto damagedAt = walSize();
        for (int wait = 0; wait < 100 && walSize() <= damagedAt; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_GT(walSize(), damagedAt) << "no save since the damage";
        BotClient bot("127.0.85." + std::to_string(20 + index));
        ASSERT_TRUE(bot.setServer(address, 38652));
        const bot::login_e login = bot.login("alice", aliceKey().data(), 2000);
        if (c.what == PLAYER_PAGE) {
            EXPECT_EQ(login, bot::LOGIN_NO_REPLY) << "alice is not started over with nothing";
        } else {
            ASSERT_EQ(login, bot::LOGIN_OK) << server.logText();
            EXPECT_EQ(bot.self().zEnergy, ALICE_ZENERGY);
            auto blocks = std::make_unique<FieldBlocks>();
            EXPECT_EQ(bot.fetchField(segment_t{OVERWORLD, -1, -1, 0}, blocks->b, 2000), 19)
                << "the field is neither generated (18) nor sent";
            EXPECT_FALSE(mine(bot, 2.0f, 0.0f, 1500)) << "nothing is set in a field that cannot be read";
        }
        EXPECT_TRUE(server.waitForLog(c.logged, std::chrono::seconds(5))) << server.logText();
        EXPECT_EQ(server.stop(SIGTERM), 1) << server.logText();
        EXPECT_NE(server.logText().find("the store is damaged"), std::string::npos) << server.logText();

        repair(db, plan, c.what);
        WorldStore store;
        std::string error;
        ASSERT_TRUE(store.open(dir.file("world"), error, OPEN_WORLD)) << error;
        auto f = std::make_unique<field_t>();
        ASSERT_EQ(store.readField(OVERWORLD, -1, -1, *f), store_read_e::FOUND);
        EXPECT_TRUE(WorldStore::encodeField(*f) == fieldBefore) << "the stored field was written over";
        stored_player alice;
        ASSERT_EQ(store.readPlayer("alice", alice), store_read_e::FOUND);
        EXPECT_EQ(alice.zEnergy, ALICE_ZENERGY);
        EXPECT_EQ(alice.posX, 64.5f);
    }
}

// Saving is made to fail from outside: the test's own small filesystem filled up (where the test
// may mount one: as root, in a mount namespace of its own), else the store's write lock held by
// another connection, which fails every save the same way.
class SaveTrouble {
public:
    // Moves the prepared world folder onto the small filesystem when it can make one.
    explicit SaveTrouble(const test::TempDir& dir) : dir_(dir) {
        static const bool ownMounts = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        const std::string world = dir.file("world");
        if (!ownMounts) return;
        std::filesystem::rename(world, dir.file("prepared"));
        std::filesystem::create_directory(world);
        if (mount("zven-test", world.c_str(), "tmpfs", 0, "size=4m,mode=0700") != 0) {
            std::filesystem::remove(world);
            std::filesystem::rename(dir.file("prepared"), world);
            return;
        }
        mounted_ = true;
        for (const auto& entry : std::filesystem::directory_iterator(dir.file("prepared")))
            std::filesystem::copy(entry.path(), world + "/" + entry.path().filename().string());
    }
    ~SaveTrouble() {
        free();
        if (mounted_) umount2(dir_.file("world").c_str(), MNT_DETACH);
    }
    const char* how() const { return mounted_ ? "a full filesystem" : "a write lock held elsewhere"; }

    void fill() {
        if (!mounted_) {
            busy_ = std::make_unique<BusyLock>(dir_.file("world/world.sqlite"));
            return;
        }
        std::ofstream filler(dir_.file("world/filler"), std::ios::binary);
        const std::string chunk(64 * 1024, 'f');
        for (int i = 0; i < 1024 && filler.write(chunk.data(), static_cast<std::streamsize>(chunk.size())); ++i) {
        }
        filler.close();
    }
    void free() {
        busy_.reset();
        std::error_code ignored;
        std::filesystem::remove(dir_.file("world/filler"), ignored);
    }

private:
    struct BusyLock {
        explicit BusyLock(const std::string& path) {
            if (sqlite3_open(path.c_str(), &db) == SQLITE_OK)
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        }
        ~BusyLock() {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        sqlite3* db = nullptr;
    };
    const test::TempDir& dir_;
    bool mounted_ = false;
    std::unique_ptr<BusyLock> busy_;
};

// The wall at a spawn-relative tile as the store holds it (read beside the running server).
std::optional<zint_t> storedWall(const std::string& db, int dx, int dy) {
    sqlite3* handle = nullptr;
    std::optional<zint_t> wall;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(handle, "SELECT blocks FROM fields WHERE zone = 0 AND fldX = -1 AND fldY = -1", -1, &st,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW && sqlite3_column_bytes(st, 0) == static_cast<int>(FIELD_BLOB_SZ)) {
            const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(st, 0));
            const std::size_t at = ((static_cast<std::size_t>(64 + dx) * FIELD_SIZE + (64 + dy)) * 2 + 1) * 2;
            wall = static_cast<zint_t>(b[at] | (b[at + 1] << 8));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(handle);
    return wall;
}

bool storeShows(const std::string& db, int dx, int dy, zint_t wall) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (std::chrono::steady_clock::now() < deadline) {
        if (storedWall(db, dx, dy) == wall) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

bool streamLine(BotClient& bot, const char* line, int timeoutMs) {
    return bot.waitFor(SM_STREAM, timeoutMs, [&](const server_message_t& m) { return std::string(m.stream) == line; })
        .has_value();
}

TEST(StoreFaults, SavesThatKeepFailingAreToldRefusedAndReportedAtTheStop) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    prepareStore(dir);
    SaveTrouble trouble(dir);
    SCOPED_TRACE(trouble.how());
    const std::string db = dir.file("world/world.sqlite");
    ServerProcess server(dir, "127.0.85.4");
    ASSERT_TRUE(server.start()) << server.logText();
    {
        BotClient bot("127.0.85.51");
        ASSERT_TRUE(bot.setServer("127.0.85.4", 38652));
        ASSERT_EQ(bot.login("alice", aliceKey().data()), bot::LOGIN_OK) << server.logText();
        ASSERT_TRUE(mine(bot, 2.0f));
        ASSERT_TRUE(storeShows(db, 2, 0, NO_WALL)) << server.logText();

        trouble.fill();
        ASSERT_TRUE(mine(bot, -2.0f));  // acknowledged, but it cannot be saved
        EXPECT_TRUE(streamLine(bot, SAVES_FAILING_LINE, 8000)) << server.logText();
        EXPECT_TRUE(streamLine(bot, EDITS_REFUSED_LINE, 15000)) << server.logText();
        EXPECT_FALSE(mine(bot, 0.0f, 2.0f, 1500)) << "a change while nothing can be saved";

        trouble.free();
        EXPECT_TRUE(streamLine(bot, EDITS_BACK_LINE, 8000)) << server.logText();
        ASSERT_TRUE(mine(bot, 0.0f, 2.0f));
        EXPECT_TRUE(storeShows(db, -2, 0, NO_WALL)) << "what was acknowledged while saves failed is saved now";
        EXPECT_TRUE(storeShows(db, 0, 2, NO_WALL));

        trouble.fill();
        ASSERT_TRUE(mine(bot, 0.0f, -2.0f));  // acknowledged, and the stop cannot save it
    }
    EXPECT_EQ(server.stop(SIGTERM), 1) << server.logText();
    EXPECT_NE(server.logText().find("SAVE FAILED"), std::string::npos) << server.logText();
    EXPECT_NE(server.logText().find("saving has failed for"), std::string::npos) << server.logText();

    trouble.free();
    ASSERT_TRUE(server.start()) << server.logText();
    BotClient bot("127.0.85.52");
    ASSERT_TRUE(bot.setServer("127.0.85.4", 38652));
    ASSERT_EQ(bot.login("alice", aliceKey().data()), bot::LOGIN_OK) << server.logText();
    auto blocks = std::make_unique<FieldBlocks>();
    ASSERT_EQ(bot.fetchField(segment_t{OVERWORLD, -1, -1, 0}, blocks->b), 0);
    const struct {
        int dx, dy;
        zint_t wall;
    } tiles[] = {{2, 0, NO_WALL}, {-2, 0, NO_WALL}, {0, 2, NO_WALL}, {0, -2, SHALLAND_WALL}};
    for (const auto& t : tiles) EXPECT_EQ(blocks->b[64 + t.dx][64 + t.dy][1], t.wall) << t.dx << ", " << t.dy;
    EXPECT_EQ(blocks->b[70][70][0], SHALLAND_FLATGRASS) << "the prepared floor, never generated over";
    EXPECT_EQ(server.stop(SIGTERM), 0) << server.logText();
}

}  // namespace
