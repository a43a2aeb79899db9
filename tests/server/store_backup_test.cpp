// Checks, backups and restores of the world store without a server: what a check accepts and
// refuses, a backup taken while another connection commits holds exactly one committed state,
// a failed backup leaves nothing behind, old backups are pruned by age, and a restore refuses a
// locked world and a damaged file and keeps the replaced store, with its write-ahead log, aside.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "store_backup.h"
#include "store_check.h"
#include "support/temp_dir.h"
#include "world_store.h"

namespace {

using namespace zven;
using namespace zven::server;
namespace fs = std::filesystem;

// Every blob is exactly FIELD_BLOB_SZ bytes, the size the check expects, and the fill byte tells
// fields apart: fieldBlob(2) is all bytes of value 2.
std::vector<unsigned char> fieldBlob(unsigned char fill) { return std::vector<unsigned char>(FIELD_BLOB_SZ, fill); }

// The single player row that makeWorld writes; the check case "a player without criteria" later
// clears a column of this row in a copy.
stored_player somePlayer() {
    stored_player p;
    p.name = "alice";
    p.fldX = 2;
    p.health = 5;
    return p;
}

// A world with a seed, `fields` edited fields (field i filled with byte i), a player and a timer.
void makeWorld(const std::string& dir, std::int32_t seed, int fields) {
    // An ASSERT failing here returns only from this helper, so the calling test goes on and its
    // own expectations fail afterwards.
    WorldStore store;
    std::string error;
    ASSERT_TRUE(store.open(dir, error)) << error;
    // All rows go in one transaction, so the store on disk gains them together at commit.
    ASSERT_TRUE(store.begin());
    ASSERT_TRUE(store.writeMeta("seed", seed));
    // Fields sit at (i, 0) in OVERWORLD, so with fields = 3 the rows have fldX 0, 1 and 2, which
    // are the rows the "wrong size" (fldX = 1) and "third zone" (fldX = 2) cases spoil.
    for (int i = 0; i < fields; ++i)
        ASSERT_TRUE(store.writeFieldBlob(OVERWORLD, i, 0, fieldBlob(static_cast<unsigned char>(i))));
    ASSERT_TRUE(store.writePlayer(somePlayer()));
    // One timer row, whose layer column the "timer on a third layer" case overwrites.
    ASSERT_TRUE(store.writeTimers({stored_timer{OVERWORLD, 1, 2, 1, 7, 900}}));
    ASSERT_TRUE(store.commit());
}

// sqlite3_open creates a missing file, which is how the "another program's database" case gets a
// new database with only a notes table; the connection is closed whether or not the statement
// succeeded.
void execSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
}

// Gives -1 when the file cannot be opened read-only, the statement fails or no row comes back, so
// a missing 'clock' row reads as -1 and never matches a field count.
std::int64_t queryNumber(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    std::int64_t value = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            value = sqlite3_column_int64(st, 0);
        // sqlite3_finalize accepts a null statement, so this runs even when prepare failed.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

// Creates or truncates; size 0 yields an empty file, which the check refuses for lacking the meta
// table.
void writeBytes(const std::string& path, std::size_t size, char fill) {
    std::ofstream(path, std::ios::binary) << std::string(size, fill);
}

// Names in a folder, sorted.
std::vector<std::string> listing(const std::string& dir) {
    // Sorting makes listings comparable, since directory_iterator gives no fixed order.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The good store must pass with counts matching makeWorld(…, 77, 3), and summary.bytes must equal
// the file size on disk.
TEST(StoreCheck, AcceptsAWorldAndNamesWhatIsWrongWithAnythingElse) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    makeWorld(dir.file("good"), 77, 3);
    const std::string good = storePath(dir.file("good"));
    store_summary summary;
    std::string error;
    ASSERT_TRUE(checkStoreFile(good, summary, error)) << error;
    EXPECT_EQ(summary.seed, 77);
    EXPECT_EQ(summary.fields, 3u);
    EXPECT_EQ(summary.players, 1u);
    EXPECT_EQ(summary.timers, 1u);
    EXPECT_EQ(summary.bytes, fs::file_size(good));
    // rfind(prefix, 0) == 0 is a starts-with test, so the text may continue after the counts.
    EXPECT_EQ(summaryText(summary).rfind("seed 77, 3 fields, 1 players, 1 timers, ", 0), 0u) << summaryText(summary);

    // Each case spoils a copy of the good store (or makes something else) at `path`.
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> make;
        const char* mentions;  // in the error; empty: any error
    };
    // Each case gets its own path, so no case sees another's file; cases that need the good store
    // copy it instead of changing it.
    const Case cases[] = {
        {"missing", [](const std::string&) {}, "no such file"},
        {"a directory", [](const std::string& path) { fs::create_directory(path); }, "not a regular file"},
        {"random bytes", [](const std::string& path) { writeBytes(path, 8192, 'Z'); }, "database"},
        {"an empty file", [](const std::string& path) { writeBytes(path, 0, 0); }, "no table 'meta'"},
        {"cut in half",
         [&](const std::string& path) {
             fs::copy_file(good, path);
             // Halving the file keeps the header but drops later pages; the error text is not
             // pinned, because find("") returns 0 and so only the false result is checked.
             fs::resize_file(path, fs::file_size(path) / 2);
         },
         ""},
        {"a table page overwritten",  // page 2, a table's b-tree page (SQLite keeps no checksums of blobs)
         [&](const std::string& path) {
             fs::copy_file(good, path);
             std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
             // With 4096-byte pages, offset 4096 is the first byte of page 2; 64 bytes of 0x7f
             // overwrite the start of that page.
             f.seekp(4096);
             f << std::string(64, '\x7f');
         },
         ""},
        {"a field of the wrong size",
         [&](const std::string& path) {
             fs::copy_file(good, path);
             // zeroblob(10) stores 10 bytes where FIELD_BLOB_SZ are expected, only in the row with
             // fldX = 1.
             execSql(path, "UPDATE fields SET blocks = zeroblob(10) WHERE fldX = 1");
         },
         "fields: row"},
        {"a field in a third zone",
         [&](const std::string& path) {
             fs::copy_file(good, path);
             execSql(path, "UPDATE fields SET zone = 2 WHERE fldX = 2");
         },
         "fields: row"},
        {"no seed",
         [&](const std::string& path) {
             fs::copy_file(good, path);
             execSql(path, "DELETE FROM meta WHERE key = 'seed'");
         },
         "no seed"},
        {"a player without criteria",
         [&](const std::string& path) {
             fs::copy_file(good, path);
             execSql(path, "UPDATE players SET criteria = NULL");
         },
         "players: row 1"},
        {"a timer on a third layer",
         [&](const std::string& path) {
             fs::copy_file(good, path);
             execSql(path, "UPDATE timers SET layer = 2");
         },
         "timers: row 1"},
        {"another program's database", [](const std::string& path) { execSql(path, "CREATE TABLE notes(text TEXT)"); },
         "not a zVen world"},
    };
    // Pre-increment names the first path case1, then case2 and so on.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("case" + std::to_string(++index));
        c.make(path);
        EXPECT_FALSE(checkStoreFile(path, summary, error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

TEST(StoreBackup, HoldsOneCommittedStateWhileAnotherConnectionCommits) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    // Large enough for the copy to take several steps, so commits fall between them.
    makeWorld(dir.file("world"), 5, 40);
    // With 4096-byte pages this bound equals two backup steps' worth of bytes, so the store must
    // take more than two steps to copy.
    ASSERT_GT(fs::file_size(storePath(dir.file("world"))), 4u * 4096 * BACKUP_STEP_PAGES / 2);

    // The writer adds a field per transaction and counts them in meta "clock", so a copy that mixed
    // two states would hold a count that differs from its fields.
    std::atomic<bool> stop{false};
    std::atomic<int> commits{0};
    std::thread writer([&] {
        sqlite3* db = nullptr;
        if (sqlite3_open(storePath(dir.file("world")).c_str(), &db) == SQLITE_OK) {
            // The writer waits up to 2 s for locks held by the backup instead of failing at once
            // with SQLITE_BUSY.
            sqlite3_busy_timeout(db, 2000);
            // k starts at 40 because makeWorld wrote fldX 0 to 39; the transaction for k adds
            // field k and sets clock to k + 1, so after k = 40 there are 41 fields and clock is
            // 41. The bound of 4000 ends the writer even if stop never comes.
            for (int k = 40; !stop.load() && k < 4000; ++k) {
                char sql[256];
                std::snprintf(sql, sizeof sql,
                              "BEGIN; INSERT INTO fields VALUES(0, %d, 0, zeroblob(%zu)); "
                              "INSERT INTO meta VALUES('clock', %d) ON CONFLICT(key) DO UPDATE SET value = %d; COMMIT",
                              k, FIELD_BLOB_SZ, k + 1, k + 1);
                // Any failed transaction ends the writer, and setting stop afterwards releases the
                // wait loop below so the ASSERT reports it instead of spinning.
                if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) break;
                commits.fetch_add(1);
            }
        }
        sqlite3_close(db);
        stop = true;
    });
    while (commits.load() < 5 && !stop.load()) std::this_thread::yield();
    ASSERT_GE(commits.load(), 5) << "the writer commits";

    int overlapped = 0;
    // Up to 20 rounds, stopping once three copies overlapped a commit; fewer than three overlaps
    // in 20 rounds fails the final expectation.
    for (int round = 0; round < 20 && overlapped < 3; ++round) {
        const std::string out = dir.file("copy" + std::to_string(round) + ".sqlite");
        const int before = commits.load();
        store_summary summary;
        std::string error;
        // A null cancel flag makes the backup run to completion.
        ASSERT_TRUE(backupStore(storePath(dir.file("world")), out, nullptr, summary, error)) << error;
        // A copy counts as overlapped when the commit count grew while it ran, the only case in
        // which a mixed state could have been captured.
        if (commits.load() > before) ++overlapped;
        const std::int64_t clock = queryNumber(out, "SELECT value FROM meta WHERE key = 'clock'");
        // A copy taken just after the commit for k = 50 holds 51 fields and clock 51; a copy
        // mixing pages from two states would disagree here.
        EXPECT_EQ(static_cast<std::int64_t>(summary.fields), clock) << "one committed state";
        EXPECT_EQ(queryNumber(out, "SELECT count(*) FROM fields"), clock);
        EXPECT_EQ(summary.seed, 5);
        struct stat info {};
        ASSERT_EQ(stat(out.c_str(), &info), 0);
        // Permission bits must be exactly owner read and write.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // One file that needs nothing beside it: the header's format bytes say rollback journal (1),
        // not write-ahead log (2).
        std::ifstream file(out, std::ios::binary);
        char header[20] = {};
        file.read(header, sizeof header);
        EXPECT_EQ(header[18], 1);
        EXPECT_EQ(header[19], 1);
    }
    stop = true;
    writer.join();
    EXPECT_EQ(overlapped, 3) << "commits went on while the copies were taken";
    // The whole temporary folder is scanned, copies included, for any file with ".tmp-" in its
    // name.
    for (const std::string& name : listing(dir.path().string()))
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name << " left behind";
}

TEST(StoreBackup, AFailedBackupLeavesNothingBehind) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    makeWorld(dir.file("world"), 9, 40);
    const std::string source = storePath(dir.file("world"));
    // The flag starts raised, so the "abandoned" case is cancelled before any copying.
    std::atomic<bool> cancelled{true};
    struct Case {
        const char* what;
        std::string source, out;
        const std::atomic<bool>* cancel;
        const char* mentions;
    };
    // Each case fails for a different reason; "into a missing folder" must name the temporary
    // file, which is where that attempt fails.
    const Case cases[] = {
        {"no world", storePath(dir.file("nothing")), dir.file("a.sqlite"), nullptr, "no world store"},
        {"over its own store", source, source, nullptr, "own store"},
        {"into a missing folder", source, dir.file("missing/b.sqlite"), nullptr, "temporary"},
        {"abandoned", source, dir.file("c.sqlite"), &cancelled, "abandoned"},
    };
    // Taken after makeWorld, so each failure must leave exactly the folder as it was, with no
    // partial or temporary file added.
    const auto before = listing(dir.path().string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store_summary summary;
        std::string error;
        EXPECT_FALSE(backupStore(c.source, c.out, c.cancel, summary, error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(listing(dir.path().string()), before);
    }
    store_summary summary;
    std::string error;
    EXPECT_TRUE(checkStoreFile(source, summary, error)) << "the world is untouched: " << error;

    // An older backup under the same name is replaced whole.
    writeBytes(dir.file("d.sqlite"), 100, 'x');
    ASSERT_TRUE(backupStore(source, dir.file("d.sqlite"), nullptr, summary, error)) << error;
    EXPECT_TRUE(checkStoreFile(dir.file("d.sqlite"), summary, error)) << error;
    EXPECT_EQ(summary.fields, 40u);
}

// With keep = 2, the three oldest of five backups go, reported oldest first, and files that only
// resemble backup names stay.
TEST(StoreBackup, PruningRemovesTheOldestOfItsOwnFilesOnly) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const auto t = std::chrono::system_clock::from_time_t(1700000000);
    using std::chrono::days;
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    // Out of order on purpose: names sort by time.
    const std::vector<std::chrono::system_clock::time_point> times = {t + days(400), t, t + milliseconds(1),
                                                                      t + seconds(1), t + days(1)};
    for (const auto& when : times) writeBytes(dir.file(backupFileName(when)), 10, 'b');
    // Each name is close to the backup pattern without being one backupFileName makes (no stamp, a
    // short stamp, a plain name, an extra suffix), so none may be removed.
    for (const char* other : {"notes.txt", "world-2025.sqlite", "world.sqlite", "world-20231114-221320-000.sqlite.bak"})
        writeBytes(dir.file(other), 10, 'o');
    // The stamp carries milliseconds, so t and t + 1 ms get different names and both count as
    // separate backups.
    EXPECT_EQ(backupFileName(t), "world-20231114-221320-000.sqlite");

    std::string error;
    const auto removed = pruneBackups(dir.path().string(), 2, error);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(removed, (std::vector<std::string>{backupFileName(t), backupFileName(t + milliseconds(1)),
                                                 backupFileName(t + seconds(1))}));
    std::vector<std::string> left = {
        "notes.txt",    backupFileName(t + days(1)),           backupFileName(t + days(400)), "world-2025.sqlite",
        "world.sqlite", "world-20231114-221320-000.sqlite.bak"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(listing(dir.path().string()), left);
    // Two backups remain, so a second prune with the same limit removes nothing.
    EXPECT_TRUE(pruneBackups(dir.path().string(), 2, error).empty()) << "nothing beyond the newest two";
}

TEST(StoreRestore, RefusesALockedWorldAndADamagedFileAndKeepsTheReplacedStore) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    makeWorld(dir.file("old"), 111, 2);
    makeWorld(dir.file("source"), 222, 5);
    store_summary summary;
    std::string error;
    ASSERT_TRUE(backupStore(storePath(dir.file("source")), dir.file("backup.sqlite"), nullptr, summary, error))
        << error;
    writeBytes(dir.file("damaged.sqlite"), 8192, 'Z');
    const std::string world = dir.file("old");

    restore_report report;
    {
        // While this store is open the world's lock is held; leaving the block closes it.
        WorldStore running;  // holds the world's lock as a running server does
        ASSERT_TRUE(running.open(world, error)) << error;
        EXPECT_TRUE(worldInUse(world));
        EXPECT_FALSE(restoreStore(dir.file("backup.sqlite"), world, report, error));
        EXPECT_NE(error.find("a server is running"), std::string::npos) << error;
    }
    EXPECT_FALSE(worldInUse(world));
    // With the lock released, the refusals now come from the source: random bytes fail
    // verification, and a missing file fails with an unpinned message.
    EXPECT_FALSE(restoreStore(dir.file("damaged.sqlite"), world, report, error));
    EXPECT_NE(error.find("does not verify"), std::string::npos) << error;
    EXPECT_FALSE(restoreStore(dir.file("none.sqlite"), world, report, error));
    // After three refusals the folder still holds only its lock and store, and seed 111 shows the
    // old contents.
    EXPECT_EQ(listing(world), (std::vector<std::string>{"world.lock", "world.sqlite"})) << "nothing changed";
    EXPECT_EQ(queryNumber(storePath(world), "SELECT value FROM meta WHERE key = 'seed'"), 111);

    // On success the old store moves aside within the world folder under a
    // "world.sqlite.replaced-" name and remains readable with seed 111.
    ASSERT_TRUE(restoreStore(dir.file("backup.sqlite"), world, report, error)) << error;
    EXPECT_EQ(report.summary.seed, 222);
    EXPECT_EQ(report.summary.fields, 5u);
    ASSERT_FALSE(report.keptAside.empty());
    EXPECT_EQ(fs::path(report.keptAside).parent_path(), fs::path(world));
    EXPECT_EQ(fs::path(report.keptAside).filename().string().rfind("world.sqlite.replaced-", 0), 0u);
    EXPECT_EQ(queryNumber(report.keptAside, "SELECT value FROM meta WHERE key = 'seed'"), 111);
    EXPECT_EQ(queryNumber(storePath(world), "SELECT value FROM meta WHERE key = 'seed'"), 222);
    // The restored world opens as a server opens it, and a fresh folder gets one without anything aside.
    {
        WorldStore store;
        ASSERT_TRUE(store.open(world, error)) << error;
        std::int64_t seed = 0;
        EXPECT_EQ(store.readMeta("seed", seed), store_read_e::FOUND);
        EXPECT_EQ(seed, 222);
    }
    // The target folder does not exist yet; with no old store to replace, keptAside stays empty.
    ASSERT_TRUE(restoreStore(dir.file("backup.sqlite"), dir.file("fresh/world"), report, error)) << error;
    EXPECT_TRUE(report.keptAside.empty());
    EXPECT_TRUE(checkStoreFile(storePath(dir.file("fresh/world")), summary, error)) << error;
}

TEST(StoreRestore, TheReplacedStoreKeepsItsLogAndTheNewOneGetsNone) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    makeWorld(dir.file("source"), 3, 1);
    store_summary summary;
    std::string error;
    ASSERT_TRUE(backupStore(storePath(dir.file("source")), dir.file("backup.sqlite"), nullptr, summary, error));

    // A world as a server killed hard leaves it: the last commit only in the write-ahead log.
    const std::string world = dir.file("crashed");
    // The copies below are taken while `live` is still open after its commit, so the CAVERN field
    // sits in the -wal file as after a hard kill; the ASSERT checks the log is not empty.
    makeWorld(dir.file("live"), 4, 1);
    {
        WorldStore live;
        ASSERT_TRUE(live.open(dir.file("live"), error)) << error;
        ASSERT_TRUE(live.begin());
        ASSERT_TRUE(live.writeFieldBlob(CAVERN, 9, 9, fieldBlob(9)));
        ASSERT_TRUE(live.commit());
        fs::create_directories(world);
        fs::copy_file(storePath(dir.file("live")), storePath(world));
        fs::copy_file(storePath(dir.file("live")) + "-wal", storePath(world) + "-wal");
    }
    ASSERT_GT(fs::file_size(storePath(world) + "-wal"), 0u);

    restore_report report;
    ASSERT_TRUE(restoreStore(dir.file("backup.sqlite"), world, report, error)) << error;
    // The log travels with the replaced store: none remains beside the restored one, and a copy
    // sits beside the kept file.
    EXPECT_FALSE(fs::exists(storePath(world) + "-wal")) << "no log of the old store beside the new one";
    EXPECT_TRUE(fs::exists(report.keptAside + "-wal"));
    // The backup's source never had the crashed store's CAVERN field, counted here as zone 1, so
    // none appears after the restore.
    EXPECT_EQ(queryNumber(storePath(world), "SELECT count(*) FROM fields WHERE zone = 1"), 0);
    EXPECT_EQ(queryNumber(storePath(world), "SELECT value FROM meta WHERE key = 'seed'"), 3);
    // Opened with its log, the kept store holds its last commit.
    execSql(report.keptAside, "SELECT 1");
    EXPECT_EQ(queryNumber(report.keptAside, "SELECT count(*) FROM fields WHERE zone = 1"), 1);
}

}  // namespace
