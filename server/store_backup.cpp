// Backups and restores of the world store; see store_backup.h.
#include "store_backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "world_store.h"

namespace fs = std::filesystem;

namespace zven::server {

namespace {

// The token after each prefix stays the same while one exchange file moves from request to pending
// to done by rename, so each stage is the same single directory entry under a new name.
constexpr const char* REQUEST_PREFIX = "save-request-";
constexpr const char* PENDING_PREFIX = "save-pending-";
constexpr const char* DONE_PREFIX = "save-done-";
// Pending and done files whose last write is older than this are removed by takeSaveRequests.
// Request files are never aged out; they are claimed by renaming them instead.
constexpr auto EXCHANGE_LIFETIME = std::chrono::minutes(1);

// Reads errno when it is called, so it has to run straight after the failing call, before anything
// else can change errno.
std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// Compares device and inode, so a hard link or a different spelling of the same path counts as the
// same file. It is false when either stat fails, which is the usual case when `b` does not exist
// yet.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Opens the path only to fsync it. With O_DIRECTORY it flushes a directory, which makes a rename
// inside that directory durable. It is false if the open or the fsync fails; the result of close
// is not looked at.
bool fsyncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A bare name such as "backup.sqlite" has an empty parent, so "." is returned to give mkstemp and
// fsync a real directory.
std::string directoryOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// An empty file of our own (mode 0600) beside `target`, for a copy that is renamed over it.
bool makeTemporary(const std::string& target, std::string& temp, std::string& error) {
    // For "/w/world.sqlite" the pattern is "/w/.world.sqlite.tmp-XXXXXX". Because the file sits in
    // the same directory, the final rename stays on one filesystem. mkstemp rewrites the six X in
    // place, which is why a mutable string's data() is passed.
    std::string pattern =
        (fs::path(directoryOf(target)) / ("." + fs::path(target).filename().string() + ".tmp-XXXXXX")).string();
    const int fd = mkstemp(pattern.data());  // creates it with mode 0600
    if (fd < 0) {
        error = systemError("cannot create a temporary file beside " + target);
        return false;
    }
    ::close(fd);
    // Only the name is kept; SQLite opens the file again by name later.
    temp = pattern;
    return true;
}

// The temporary copy and whatever SQLite made beside it.
void removeTemporary(const std::string& temp) {
    // An empty name means no temporary file was made, and the suffixed names would otherwise be
    // unlinked relative to the working directory.
    if (temp.empty()) return;
    // Results are ignored because most of these names normally do not exist.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) ::unlink((temp + suffix).c_str());
}

// Closes the handle on every return path of copyDatabase, including early failures where it is
// still null; closing null is a harmless no-op in SQLite.
struct connection {
    sqlite3* db = nullptr;
    ~connection() { sqlite3_close_v2(db); }
};

// Rows and SQLite's error message are discarded; callers read sqlite3_errmsg themselves when they
// need the reason.
bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Copies the database at `source` into the existing empty file `temp` from one read snapshot, in
// steps, and leaves the copy in rollback-journal mode, so it is one file that needs nothing beside it.
bool copyDatabase(const std::string& source, const std::string& temp, const std::atomic<bool>* cancel,
                  std::string& error) {
    connection from, to;
    if (sqlite3_open_v2(source.c_str(), &from.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        error = "cannot open " + source + ": " + (from.db != nullptr ? sqlite3_errmsg(from.db) : "out of memory");
        return false;
    }
    // A lock held by another connection is retried for up to 2 seconds before a read fails as
    // busy.
    sqlite3_busy_timeout(from.db, 2000);
    // The read transaction fixes the snapshot: every step copies from it, so commits made meanwhile
    // neither restart the copy nor mix into it.
    if (!exec(from.db, "BEGIN") || !exec(from.db, "SELECT count(*) FROM sqlite_master")) {
        error = "cannot read " + source + ": " + sqlite3_errmsg(from.db);
        return false;
    }
    // No CREATE flag is given, so the file must already exist, which makeTemporary ensures. A
    // vanished temp file makes the open fail instead of creating a new one.
    if (sqlite3_open_v2(temp.c_str(), &to.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        error = "cannot open " + temp + ": " + (to.db != nullptr ? sqlite3_errmsg(to.db) : "out of memory");
        return false;
    }
    sqlite3_backup* backup = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (backup == nullptr) {
        error = std::string("cannot start the copy: ") + sqlite3_errmsg(to.db);
        return false;
    }
    int rc = SQLITE_OK;
    // SQLITE_OK means pages remain. BUSY and LOCKED are treated as transient and retried after the
    // pause. Any other code leaves the loop and is reported after finish. With 4096-byte pages,
    // one step of 256 pages copies 1 MiB.
    for (;;) {
        rc = sqlite3_backup_step(backup, BACKUP_STEP_PAGES);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
        // Cancellation is seen only between steps. The temporary file is left for the caller to
        // remove.
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            sqlite3_backup_finish(backup);
            error = "abandoned";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Finish runs on every path out of the loop to free the backup object. Its own code is checked
    // too, because it can report an error that the last step did not.
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE || finished != SQLITE_OK) {
        // The step's code is reported if the loop stopped early; otherwise finish's code is
        // reported.
        error = std::string("the copy failed: ") + sqlite3_errstr(rc != SQLITE_DONE ? rc : finished);
        return false;
    }
    // Ends the read snapshot. The result is ignored because the copy is already complete.
    exec(from.db, "COMMIT");
    // The copied header says WAL; a backup is one file, so it goes back to a rollback journal.
    if (!exec(to.db, "PRAGMA journal_mode=DELETE")) {
        error = std::string("cannot finish the copy: ") + sqlite3_errmsg(to.db);
        return false;
    }
    return true;
}

std::string utcStamp(std::chrono::system_clock::time_point when, bool withMillis) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    // gmtime_r gives UTC whatever the local time zone is, so stamps from any zone sort the same
    // way.
    gmtime_r(&seconds, &utc);
    char text[32];
    // The format is fixed width: eight digits, a dash, six digits.
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    std::string stamp = text;
    if (withMillis) {
        const auto millis =
            std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
        char part[8];
        std::snprintf(part, sizeof part, "-%03d", static_cast<int>(millis));
        stamp += part;
    }
    return stamp;
}

// Positions holding '0' in the shape accept any digit; every other character must match exactly.
// Temporary ".world…tmp-" files and "world.sqlite.replaced-…" names therefore never match, and
// pruning never removes them.
bool isBackupName(const std::string& name) {
    // world-YYYYmmdd-HHMMSS-mmm.sqlite
    static const std::string shape = "world-00000000-000000-000.sqlite";
    if (name.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == '0' ? (name[i] < '0' || name[i] > '9') : name[i] != shape[i]) return false;
    return true;
}

// Only lowercase letters, digits and '-' are allowed, up to 48 characters. A token taken from a
// file name therefore cannot hold '/' or '.', and a prefix plus token stays a plain name inside
// the world directory. Tokens made by requestSave (pid, '-', digits) pass.
bool validToken(const std::string& token) {
    return !token.empty() && token.size() <= 48 && std::all_of(token.begin(), token.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-';
    });
}

}  // namespace

std::string storePath(const std::string& worldDir) { return (fs::path(worldDir) / "world.sqlite").string(); }

bool backupStore(const std::string& source, const std::string& out, const std::atomic<bool>* cancel,
                 store_summary& summary, std::string& error) {
    struct stat info {};
    // A missing path or a directory fails before any temporary file is made.
    if (stat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "no world store at " + source;
        return false;
    }
    // This runs before anything is written. A not-yet-existing `out` is never the same file.
    if (sameFile(source, out)) {
        error = out + " is the world's own store";
        return false;
    }
    std::string temp;
    if (!makeTemporary(out, temp, error)) return false;
    std::string why;
    // Failures are collected in `why` so that `error` is written only when the whole backup fails.
    // Each step runs only if the ones before it succeeded, so the rename is reached only for a
    // copy that is flushed and verified.
    bool ok = copyDatabase(source, temp, cancel, why);
    if (ok && !fsyncPath(temp, O_RDONLY)) {
        why = systemError("cannot flush the copy");
        ok = false;
    }
    // Reopens the flushed temporary file read-only and fills `summary` from the copy as it is on
    // disk.
    if (ok && !checkStoreFile(temp, summary, why)) {
        why = "the copy does not verify: " + why;
        ok = false;
    }
    // rename replaces an existing `out` in one step, so readers see either the old file or the new
    // one.
    if (ok && ::rename(temp.c_str(), out.c_str()) != 0) {
        why = systemError("cannot rename the copy to " + out);
        ok = false;
    }
    if (!ok) {
        removeTemporary(temp);
        error = why;
        return false;
    }
    removeTemporary(temp);  // a journal SQLite may have left behind; the copy itself has its new name
    // Makes the rename itself durable. The result is ignored because the backup is already in
    // place.
    fsyncPath(directoryOf(out), O_RDONLY | O_DIRECTORY);
    return true;
}

std::string backupFileName(std::chrono::system_clock::time_point when) {
    return "world-" + utcStamp(when, true) + ".sqlite";
}

std::vector<std::string> pruneBackups(const std::string& dir, int keep, std::string& error) {
    std::vector<std::string> names, removed;
    std::error_code ec;
    // Iteration stops at the first error, which is then reported with nothing removed.
    for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (isBackupName(name) && it->is_regular_file(ec)) names.push_back(name);
    }
    if (ec) {
        error = "cannot list " + dir + ": " + ec.message();
        return removed;
    }
    // Fixed-width, zero-padded UTC stamps make lexical order equal time order, so names[0] is the
    // oldest.
    std::sort(names.begin(), names.end());
    // A negative `keep` counts as 0 and removes all matching files. For example, 7 backups with
    // keep 5 give excess 2, which removes the two oldest.
    const std::size_t excess = names.size() > static_cast<std::size_t>(std::max(keep, 0))
                                   ? names.size() - static_cast<std::size_t>(std::max(keep, 0))
                                   : 0;
    for (std::size_t i = 0; i < excess; ++i) {
        // A failed removal does not stop the loop, and `error` holds the last failure. A false
        // result with no error code means the file was already gone.
        if (fs::remove(fs::path(dir) / names[i], ec)) removed.push_back(names[i]);
        else if (ec) error = "cannot remove " + names[i] + ": " + ec.message();
    }
    return removed;
}

bool restoreStore(const std::string& file, const std::string& worldDir, restore_report& report, std::string& error) {
    // Reset so that keptAside is empty on every early failure.
    report = restore_report{};
    std::string why;
    store_summary incoming;
    // The source is checked before the world directory is touched at all.
    if (!checkStoreFile(file, incoming, why)) {
        error = file + " does not verify (" + why + "); nothing was changed";
        return false;
    }
    std::error_code ec;
    // Creating the directory lets a restore start a world that does not exist yet.
    fs::create_directories(worldDir, ec);
    if (ec) {
        error = "cannot create " + worldDir + ": " + ec.message();
        return false;
    }
    const int lock = lockWorldDirectory(worldDir, why);
    if (lock < 0) {
        error = "a server is running on " + worldDir + " (it holds world.lock): stop it first; nothing was changed";
        return false;
    }
    // Closes the lock descriptor on every return below, so the world stays locked until the
    // replacement has finished or been undone.
    struct unlock {
        int fd;
        ~unlock() { ::close(fd); }
    } held{lock};

    const std::string live = storePath(worldDir);
    // Checked under the lock, so the live store cannot change identity between this check and the
    // renames.
    if (sameFile(file, live)) {
        error = file + " is the world's own store; nothing was changed";
        return false;
    }
    std::string temp;
    // The temporary file sits beside the live store, so the final rename stays in one directory.
    if (!makeTemporary(live, temp, error)) return false;
    // With a null cancel flag a restore cannot be abandoned mid-copy. The copy is checked again
    // after fsync, and report.summary comes from this on-disk copy.
    if (!copyDatabase(file, temp, nullptr, why) || !fsyncPath(temp, O_RDONLY) ||
        !checkStoreFile(temp, report.summary, why)) {
        removeTemporary(temp);
        error = "cannot copy " + file + ": " + why + "; nothing was changed";
        return false;
    }
    // The replaced store keeps its write-ahead log beside it (a server killed hard leaves committed
    // transactions there), so it opens as it was; the shared-memory index is rebuilt from the log
    // and is dropped. A log left beside the new store would be replayed into it.
    struct stat info {};
    if (lstat(live.c_str(), &info) == 0) {
        // The name is the store name plus ".replaced-" and a second-resolution stamp. If that name
        // is taken, "-1", "-2" and so on up to "-999" are tried.
        std::string aside = live + ".replaced-" + utcStamp(std::chrono::system_clock::now(), false);
        for (int n = 1; lstat(aside.c_str(), &info) == 0 && n < 1000; ++n)
            aside = live + ".replaced-" + utcStamp(std::chrono::system_clock::now(), false) + "-" + std::to_string(n);
        // If this fails, nothing has moved yet.
        if (::rename(live.c_str(), aside.c_str()) != 0) {
            error = systemError("cannot move " + live + " aside") + "; nothing was changed";
            removeTemporary(temp);
            return false;
        }
        // The log follows the store it belongs to. If moving it fails, the store is renamed back
        // so that the two stay paired.
        if (lstat((live + "-wal").c_str(), &info) == 0 &&
            ::rename((live + "-wal").c_str(), (aside + "-wal").c_str()) != 0) {
            error = systemError("cannot move " + live + "-wal aside");
            ::rename(aside.c_str(), live.c_str());
            removeTemporary(temp);
            return false;
        }
        ::unlink((live + "-shm").c_str());
        report.keptAside = aside;
    }
    if (::rename(temp.c_str(), live.c_str()) != 0) {
        error = systemError("cannot move the copy into place");
        // The moves are undone in reverse, store and then log; their results are ignored.
        if (!report.keptAside.empty()) {
            ::rename(report.keptAside.c_str(), live.c_str());
            ::rename((report.keptAside + "-wal").c_str(), (live + "-wal").c_str());
            report.keptAside.clear();
        }
        removeTemporary(temp);
        return false;
    }
    // After the rename only SQLite's side files can remain under the temporary name.
    removeTemporary(temp);
    // Flushes the directory so that the renames survive a crash.
    fsyncPath(worldDir, O_RDONLY | O_DIRECTORY);
    return true;
}

bool worldInUse(const std::string& worldDir) {
    const std::string lockPath = (fs::path(worldDir) / "world.lock").string();
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // This is also false when the open fails for other reasons, such as permissions.
    if (fd < 0) return false;  // no lock file: no server has run here
    // A shared lock coexists with other shared locks, so it fails only while someone holds the
    // file exclusively. A lock that is granted here is dropped by the close.
    const bool free = flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);
    return !free;
}

save_request_e requestSave(const std::string& worldDir, std::chrono::milliseconds timeout) {
    // The token is the pid, a dash and steady-clock ticks, for example "4711-123456789", which
    // passes validToken on the server side.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string token = std::to_string(getpid()) + "-" + std::to_string(stamp);
    const fs::path dir(worldDir);
    const std::string request = (dir / (REQUEST_PREFIX + token)).string();
    const std::string pending = (dir / (PENDING_PREFIX + token)).string();
    const std::string done = (dir / (DONE_PREFIX + token)).string();
    // O_EXCL makes a name collision fail instead of reusing an existing file.
    const int fd = ::open(request.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return SAVE_NOT_ASKED;
    ::close(fd);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    struct stat info {};
    // Polls every 10 ms for the done name only; the pending stage is not observed.
    while (std::chrono::steady_clock::now() < deadline) {
        if (lstat(done.c_str(), &info) == 0) {
            ::unlink(done.c_str());
            return SAVE_CONFIRMED;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Whichever of the three names the file carries now is removed. A file the server renames
    // after this point is aged out later by takeSaveRequests.
    for (const std::string& path : {request, pending, done}) ::unlink(path.c_str());
    return SAVE_NO_ANSWER;
}

std::vector<std::string> takeSaveRequests(const std::string& worldDir) {
    std::vector<std::string> tokens;
    const fs::path dir(worldDir);
    // Taken once from the filesystem clock, so ages compare against last_write_time on the same
    // clock.
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("save-", 0) != 0) continue;
        if (name.rfind(REQUEST_PREFIX, 0) == 0) {
            const std::string token = name.substr(std::strlen(REQUEST_PREFIX));
            // Request files with unusable tokens are left as they are.
            if (!validToken(token)) continue;
            // rename claims the request. A second caller's rename of the same name fails, so each
            // token is returned once. rename keeps the file's write time, so its age counts from
            // when the asker created the request.
            if (::rename(it->path().c_str(), (dir / (PENDING_PREFIX + token)).c_str()) == 0) tokens.push_back(token);
            continue;
        }
        // An asker that gave up or died leaves its files behind.
        std::error_code timeError;
        // A pending file written 90 s ago exceeds the 60 s lifetime and is removed. Removal errors
        // are ignored.
        const auto written = it->last_write_time(timeError);
        if (!timeError && now - written > EXCHANGE_LIFETIME &&
            (name.rfind(PENDING_PREFIX, 0) == 0 || name.rfind(DONE_PREFIX, 0) == 0))
            fs::remove(it->path(), timeError);
    }
    return tokens;
}

void confirmSaveRequest(const std::string& worldDir, const std::string& token) {
    // Validation keeps the built paths inside the world directory.
    if (!validToken(token)) return;
    const fs::path dir(worldDir);
    ::rename((dir / (PENDING_PREFIX + token)).c_str(), (dir / (DONE_PREFIX + token)).c_str());
}

}  // namespace zven::server
