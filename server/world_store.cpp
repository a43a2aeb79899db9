// World store on SQLite; see world_store.h for the schema and the durability argument.
#include "world_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "server_wire.h"

namespace zven::server {

namespace {

// Finalises a prepared statement when it goes out of scope.
struct statement {
    // May be null after a failed prepare; sqlite3_finalize accepts null, so every return path
    // below simply leaves scope.
    sqlite3_stmt* s;
    ~statement() { sqlite3_finalize(s); }
};

// Little-endian: 0x1234 is written as 0x34 then 0x12, the order readField decodes.
void putU16(unsigned char* out, std::uint16_t v) {
    out[0] = static_cast<unsigned char>(v);
    out[1] = static_cast<unsigned char>(v >> 8);
}
// Also little-endian, the byte order readPlayer decodes for criteria.
void putU32(unsigned char* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

WorldStore::~WorldStore() { close(); }

// Can be called again on a closed store; open calls it first and on every failure. The lock
// descriptor is closed after the connection, so the folder stays locked until the database is
// shut.
void WorldStore::close() {
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    path_.clear();
    if (lock_ >= 0) {
        ::close(lock_);  // releases the lock
        lock_ = -1;
    }
}

// problem_ holds a message this class composed about bad row contents and wins over SQLite's; the
// read methods clear it at their start.
std::string WorldStore::lastError() const {
    if (!problem_.empty()) return problem_;
    if (db_ == nullptr) return "store not open";
    std::string text = sqlite3_errmsg(db_);
    // The system's reason is recorded only for failures of the file itself, and kept until the next one.
    const int primary = sqlite3_errcode(db_) & 0xff;
    if (const int system = sqlite3_system_errno(db_); system != 0 && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR))
        text += std::string(" (") + std::strerror(system) + ")";
    return text;
}

// There is no callback and no message out: a failure's text is read afterwards from the connection
// by lastError.
bool WorldStore::exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Null on failure; -1 means the SQL is read up to its terminating zero.
sqlite3_stmt* WorldStore::prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) return nullptr;
    return s;
}

// Returns a descriptor holding an exclusive, non-blocking flock on world.lock, or -1 with error
// set; the lock lasts until that descriptor is closed. O_NOFOLLOW refuses a symbolic link at the
// lock path, and EWOULDBLOCK means another process holds the lock.
int lockWorldDirectory(const std::string& directory, std::string& error) {
    const std::string lockPath = (std::filesystem::path(directory) / "world.lock").string();
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = "cannot open " + lockPath + ": " + std::strerror(errno);
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? "the world in " + directory + " is in use by another zven-server"
                                     : "cannot lock " + lockPath + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool WorldStore::lockFolder(const std::string& directory, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(directory, ec)) {
        // The folder holds every player's progress: only the server's own user may look inside.
        const fs::path parent = fs::path(directory).parent_path();
        if (!parent.empty()) fs::create_directories(parent, ec);
        // EEXIST is accepted because the folder may appear between the exists test and mkdir.
        if (ec || (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)) {
            error = "cannot create the world folder " + directory + ": " + (ec ? ec.message() : std::strerror(errno));
            return false;
        }
    }
    // The lock is taken only after the folder exists, since world.lock lives inside it.
    lock_ = lockWorldDirectory(directory, error);
    return lock_ >= 0;
}

// Order: lock the folder, check it can be written, classify the file, test it opens for writing
// (creating it when absent), open it in SQLite, then run check, admit and openFile. Every failure
// closes, which releases the lock.
bool WorldStore::open(const std::string& directory, std::string& error, open_e mode) {
    close();
    if (!lockFolder(directory, error)) {
        close();
        return false;
    }
    // SQLite keeps its journal files beside the database and needs to create them: a folder it
    // cannot write fails later with a vaguer message.
    if (::access(directory.c_str(), W_OK | X_OK) != 0) {
        error = "cannot write in the world folder " + directory + ": " + std::strerror(errno) +
                " (the store keeps its journal files there)";
        close();
        return false;
    }
    path_ = (std::filesystem::path(directory) / "world.sqlite").string();
    // FOUND_NEW_FILE means no file, FOUND_EMPTY means zero bytes, and FOUND_WORLD means the file
    // has contents, which admit may still turn into FOUND_NO_SEED or FOUND_NEW_FILE.
    found_ = FOUND_NEW_FILE;
    struct stat st {};
    // lstat looks at a symbolic link itself; the O_NOFOLLOW open below then refuses it.
    if (::lstat(path_.c_str(), &st) == 0) {
        found_ = st.st_size == 0 ? FOUND_EMPTY : FOUND_WORLD;  // FOUND_WORLD until the seed is looked for
    } else if (errno != ENOENT) {
        error = "cannot open " + path_ + ": " + std::strerror(errno);
        close();
        return false;
    } else if (::lstat((path_ + "-wal").c_str(), &st) == 0 && st.st_size > 0) {
        // The database went missing but its journal did not: starting afresh would drop it.
        error = path_ + " is missing but its journal " + path_ + "-wal is there: restore a backup of " + directory +
                ", or move the folder away to start a new world";
        close();
        return false;
    }
    // Our own open says why a file cannot be written, before SQLite would quietly open it read-only.
    const int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (found_ == FOUND_NEW_FILE ? O_CREAT | O_EXCL : 0),
                          0600);
    // With O_CREAT | O_EXCL, a file that appeared since the lstat makes this fail instead of being
    // taken over; an existing file is only tested for write access.
    if (fd < 0) {
        error = std::string(found_ == FOUND_NEW_FILE ? "cannot create " : "cannot open ") + path_ + " for writing: " +
                std::strerror(errno);
        close();
        return false;
    }
    // open unlinks only a file this call created; an existing file, even an empty one, is left as
    // it is.
    const bool created = found_ == FOUND_NEW_FILE;
    if (created) fchmod(fd, 0600);  // exactly, whatever the umask
    ::close(fd);
    // There is no SQLITE_OPEN_CREATE: the file exists by now, so SQLite opens exactly the file
    // tested above.
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        error = "cannot open " + path_ + ": " + (db_ ? lastError() : std::string("out of memory"));
        const std::string made = created ? path_ : std::string();
        close();
        if (!made.empty()) ::unlink(made.c_str());
        return false;
    }
    // Waits up to 2000 ms for a lock held by another connection, such as one made by openBeside,
    // before failing with SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 2000);
    // check runs before admit so a damaged file is reported as damaged rather than as lacking a
    // seed. admit runs before openFile so a refused file gets no new table or journal setting.
    if (!check(directory, error) || !admit(mode, directory, error) || !openFile(error)) {
        // A file this open made and could not finish would be taken for an emptied store next time.
        const std::string made = created ? path_ : std::string();
        close();
        if (!made.empty()) ::unlink(made.c_str());
        return false;
    }
    return true;
}

// SQLite's quick_check over an existing file: the structure of every page, without the slower
// index comparison of integrity_check. A file it cannot even read as a database counts as damaged
// too; a failure to open the journal (a folder that cannot be written) does not.
bool WorldStore::check(const std::string& directory, std::string& error) {
    // Only a file with contents is checked; a new or empty one has no pages to test.
    if (found_ != FOUND_WORLD) return true;
    statement st{nullptr};
    // The argument 1 stops the check after its first problem, so the verdict is a single message.
    int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check(1)", -1, &st.s, nullptr);
    std::string verdict;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st.s);
        if (rc == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0));
            verdict = text != nullptr ? text : "";
            std::replace(verdict.begin(), verdict.end(), '\n', ' ');  // one line in the log
            if (verdict == "ok") return true;
        }
    }
    // No verdict and a code other than CORRUPT or NOTADB is a failure to read, such as a busy lock
    // or an I/O error, not damage. Example: a text file in place of the database fails to prepare
    // with NOTADB and is reported as damaged. A verdict other than ok is damage, reported with its
    // own text.
    const int primary = sqlite3_errcode(db_) & 0xff;
    if (verdict.empty() && primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB) {
        error = "cannot read " + path_ + ": " + lastError();
        return false;
    }
    error = path_ + " is damaged (" + (verdict.empty() ? lastError() : verdict) + "): restore a backup of " +
            directory + "; the damaged file is left as it is";
    return false;
}

// A failed prepare reads as no table.
bool WorldStore::hasTable(const char* name) {
    statement st{prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1")};
    if (st.s == nullptr) return false;
    sqlite3_bind_text(st.s, 1, name, -1, SQLITE_STATIC);
    return sqlite3_step(st.s) == SQLITE_ROW;
}

// Gives 0 both for a missing table and when the count cannot be read. The table name goes into the
// SQL text as it is; admit passes fields and players.
std::int64_t WorldStore::countRows(const char* table) {
    if (!hasTable(table)) return 0;
    statement st{prepare((std::string("SELECT count(*) FROM ") + table).c_str())};
    return st.s != nullptr && sqlite3_step(st.s) == SQLITE_ROW ? sqlite3_column_int64(st.s, 0) : 0;
}

// Decides, before any table is made, whether this open may go on with what the file holds.
bool WorldStore::admit(open_e mode, const std::string& directory, std::string& error) {
    // For the two modes tested: OPEN_WORLD is refused on an empty file or one with rows but no
    // seed, and OPEN_NEW_WORLD is refused on a file holding a seed. Example: no seed, 3 field rows
    // and 0 players gives FOUND_NO_SEED; 0 and 0 gives FOUND_NEW_FILE, which both modes accept.
    std::int64_t seed = 0;
    if (found_ == FOUND_WORLD) {
        // A missing meta table is treated as a missing seed without querying it.
        const store_read_e read = hasTable("meta") ? readMeta("seed", seed) : store_read_e::MISSING;
        if (read == store_read_e::FAILED) {
            error = "cannot read the seed in " + path_ + ": " + lastError() + "; restore a backup of " + directory;
            return false;
        }
        // Without a seed, but also without a field or a player: nothing was ever played in it
        // (a first start that could not store its seed), and nothing is lost by starting it.
        if (read == store_read_e::MISSING)
            found_ = countRows("fields") == 0 && countRows("players") == 0 ? FOUND_NEW_FILE : FOUND_NO_SEED;
    }
    if (mode == OPEN_WORLD && found_ == FOUND_EMPTY) {
        error = path_ + " is empty: the world it held is gone. Restore a backup of " + directory +
                ", or start with --new-world to begin a new world in it";
        return false;
    }
    if (mode == OPEN_WORLD && found_ == FOUND_NO_SEED) {
        error = path_ + " holds no world seed (" + std::to_string(countRows("fields")) + " edited fields, " +
                std::to_string(countRows("players")) + " players). Restore a backup of " + directory +
                ", or start with --new-world (and --seed N for the seed it had)";
        return false;
    }
    if (mode == OPEN_NEW_WORLD && found_ == FOUND_WORLD) {
        error = path_ + " already holds a world (seed " + std::to_string(seed) +
                "); --new-world starts a world only where none is stored: move " + directory + " away first";
        return false;
    }
    return true;
}

// Opens a second connection to the file an open store holds, with no folder lock, quick_check or
// admit. lock_ stays -1, so closing this connection never releases the owner's lock.
bool WorldStore::openBeside(const WorldStore& owner, std::string& error) {
    close();
    if (!owner.isOpen()) {
        error = "the world store is not open";
        return false;
    }
    path_ = owner.path_;
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        error = "cannot open " + path_ + ": " + (db_ ? lastError() : std::string("out of memory"));
        close();
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    if (!openFile(error)) {
        close();
        return false;
    }
    return true;
}

// Journal settings and the tables, on a connection that is open.
bool WorldStore::openFile(std::string& error) {
    // The && chain stops at the first failure. Tables are made only when absent, so existing rows
    // are untouched. Their primary keys give one row per field, per player name and per timer tile
    // and layer, which the ON CONFLICT upserts below rely on. In WAL mode commits go to the -wal
    // file beside the database, which is why open refuses a missing database with a nonempty
    // journal.
    const bool ok = exec("PRAGMA journal_mode=WAL") && exec("PRAGMA synchronous=NORMAL") &&
                    exec("CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL)") &&
                    exec("CREATE TABLE IF NOT EXISTS fields(zone INTEGER NOT NULL, fldX INTEGER NOT NULL, "
                         "fldY INTEGER NOT NULL, blocks BLOB NOT NULL, PRIMARY KEY(zone, fldX, fldY))") &&
                    exec("CREATE TABLE IF NOT EXISTS players(name TEXT PRIMARY KEY, zone INTEGER, fldX INTEGER, "
                         "fldY INTEGER, posX REAL, posY REAL, role INTEGER, artifact INTEGER, zEnergy INTEGER, "
                         "health INTEGER, criteria BLOB, status BLOB)") &&
                    exec("CREATE TABLE IF NOT EXISTS timers(zone INTEGER NOT NULL, x INTEGER NOT NULL, "
                         "y INTEGER NOT NULL, layer INTEGER NOT NULL, block INTEGER NOT NULL, due INTEGER NOT NULL, "
                         "PRIMARY KEY(zone, x, y, layer))");
    if (!ok) {
        error = "cannot prepare " + path_ + ": " + lastError();
        return false;
    }
    return true;
}

// value is set only on FOUND; MISSING (no row) is told apart from FAILED (the query failed).
store_read_e WorldStore::readMeta(const char* key, std::int64_t& value) {
    problem_.clear();
    statement st{prepare("SELECT value FROM meta WHERE key = ?1")};
    if (st.s == nullptr) return store_read_e::FAILED;
    sqlite3_bind_text(st.s, 1, key, -1, SQLITE_STATIC);
    const int rc = sqlite3_step(st.s);
    if (rc == SQLITE_DONE) return store_read_e::MISSING;
    if (rc != SQLITE_ROW) return store_read_e::FAILED;
    value = sqlite3_column_int64(st.s, 0);
    return store_read_e::FOUND;
}

// Upserts on the key: writing a key again keeps only the last value.
bool WorldStore::writeMeta(const char* key, std::int64_t value) {
    statement st{prepare("INSERT INTO meta(key, value) VALUES(?1, ?2) "
                         "ON CONFLICT(key) DO UPDATE SET value = excluded.value")};
    if (st.s == nullptr) return false;
    sqlite3_bind_text(st.s, 1, key, -1, SQLITE_STATIC);
    sqlite3_bind_int64(st.s, 2, value);
    return sqlite3_step(st.s) == SQLITE_DONE;
}

// IMMEDIATE takes the write lock at begin, so a competing writer shows up here, after the busy
// timeout, and not at the first write inside. rollback ignores its result.
bool WorldStore::begin() { return exec("BEGIN IMMEDIATE"); }
bool WorldStore::commit() { return exec("COMMIT"); }
void WorldStore::rollback() { exec("ROLLBACK"); }

// Fills only out.block; every other member of out is left as the caller set it.
store_read_e WorldStore::readField(zint_t zone, std::int32_t fldX, std::int32_t fldY, field_t& out) {
    problem_.clear();
    statement st{prepare("SELECT blocks FROM fields WHERE zone = ?1 AND fldX = ?2 AND fldY = ?3")};
    if (st.s == nullptr) return store_read_e::FAILED;
    sqlite3_bind_int(st.s, 1, zone);
    sqlite3_bind_int(st.s, 2, fldX);
    sqlite3_bind_int(st.s, 3, fldY);
    const int rc = sqlite3_step(st.s);
    if (rc == SQLITE_DONE) return store_read_e::MISSING;
    if (rc != SQLITE_ROW) return store_read_e::FAILED;
    // sqlite3_column_blob is read before sqlite3_column_bytes, the order SQLite documents for
    // blobs.
    const auto* blob = static_cast<const unsigned char*>(sqlite3_column_blob(st.s, 0));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(st.s, 0));
    if (blob == nullptr || size != FIELD_BLOB_SZ) {
        // A failed read of the blob itself (a damaged overflow page) leaves it null as well.
        const int code = sqlite3_errcode(db_) & 0xff;
        // OK or ROW means no error was recorded, so the row really holds a blob of the wrong size
        // and problem_ says so; any other code keeps SQLite's own message.
        if (code != SQLITE_OK && code != SQLITE_ROW) return store_read_e::FAILED;
        problem_ = "the stored blocks are " + std::to_string(size) + " bytes instead of " + std::to_string(FIELD_BLOB_SZ);
        return store_read_e::FAILED;
    }
    // The offset of (x, y, layer) is 4*(x*FIELD_SIZE + y) + 2*layer, low byte first: x 0, y 1,
    // layer 1 starts at byte 6.
    std::size_t at = 0;
    for (int x = 0; x < FIELD_SIZE; ++x)
        for (int y = 0; y < FIELD_SIZE; ++y)
            for (int layer = 0; layer < 2; ++layer, at += 2)
                out.block[x][y][layer] = static_cast<zint_t>(blob[at] | (blob[at + 1] << 8));
    return store_read_e::FOUND;
}

// Uses the same layout readField decodes, each block written as 16 bits through putU16. It is
// static, so World::takeDirty calls it without a connection.
std::vector<unsigned char> WorldStore::encodeField(const field_t& field) {
    std::vector<unsigned char> blob(FIELD_BLOB_SZ);
    std::size_t at = 0;
    for (int x = 0; x < FIELD_SIZE; ++x)
        for (int y = 0; y < FIELD_SIZE; ++y)
            for (int layer = 0; layer < 2; ++layer, at += 2) putU16(blob.data() + at, field.block[x][y][layer]);
    return blob;
}

bool WorldStore::writeField(const field_t& field) {
    return writeFieldBlob(field.zone, field.fldX, field.fldY, encodeField(field));
}

bool WorldStore::writeFieldBlob(zint_t zone, std::int32_t fldX, std::int32_t fldY,
                                const std::vector<unsigned char>& blob) {
    // A blob of any other size is refused before the database is touched, so no row is written
    // that readField would refuse.
    if (blob.size() != FIELD_BLOB_SZ) return false;
    statement st{prepare("INSERT INTO fields(zone, fldX, fldY, blocks) VALUES(?1, ?2, ?3, ?4) "
                         "ON CONFLICT(zone, fldX, fldY) DO UPDATE SET blocks = excluded.blocks")};
    if (st.s == nullptr) return false;
    sqlite3_bind_int(st.s, 1, zone);
    sqlite3_bind_int(st.s, 2, fldX);
    sqlite3_bind_int(st.s, 3, fldY);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes before the call returns.
    sqlite3_bind_blob(st.s, 4, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    return sqlite3_step(st.s) == SQLITE_DONE;
}

// timers is cleared first, so on false it may hold the rows read before the failure; the result is
// true only when the loop ended on SQLITE_DONE.
bool WorldStore::readTimers(std::vector<stored_timer>& timers) {
    problem_.clear();
    timers.clear();
    statement st{prepare("SELECT zone, x, y, layer, block, due FROM timers")};
    if (st.s == nullptr) return false;
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        stored_timer t;
        const int zone = sqlite3_column_int(st.s, 0), layer = sqlite3_column_int(st.s, 3),
                  id = sqlite3_column_int(st.s, 4);
        // A row a later version or a hand edit left out of range is skipped, never used as an index.
        if (zone < OVERWORLD || zone > CAVERN || layer < 0 || layer > 1 || id < 0 || id > 0xffff) continue;
        t.zone = static_cast<zint_t>(zone);
        t.worldX = sqlite3_column_int64(st.s, 1);
        t.worldY = sqlite3_column_int64(st.s, 2);
        t.layer = layer;
        t.block = static_cast<zint_t>(id);
        t.due = sqlite3_column_int64(st.s, 5);
        timers.push_back(t);
    }
    return rc == SQLITE_DONE;
}

// Replaces the whole table: a delete, then one insert per timer. Inside a begin/commit pair both
// steps commit together; on false the table may hold only part of the list.
bool WorldStore::writeTimers(const std::vector<stored_timer>& timers) {
    if (!exec("DELETE FROM timers")) return false;
    statement st{prepare("INSERT INTO timers(zone, x, y, layer, block, due) VALUES(?1, ?2, ?3, ?4, ?5, ?6)")};
    if (st.s == nullptr) return false;
    for (const stored_timer& t : timers) {
        // One prepared statement serves every row; reset lets it run again, and all six parameters
        // are bound anew.
        sqlite3_reset(st.s);
        sqlite3_bind_int(st.s, 1, t.zone);
        sqlite3_bind_int64(st.s, 2, t.worldX);
        sqlite3_bind_int64(st.s, 3, t.worldY);
        sqlite3_bind_int(st.s, 4, t.layer);
        sqlite3_bind_int(st.s, 5, t.block);
        sqlite3_bind_int64(st.s, 6, t.due);
        if (sqlite3_step(st.s) != SQLITE_DONE) return false;
    }
    return true;
}

// One entry per fields row; on false the list may be partial.
bool WorldStore::storedFields(std::vector<field_place>& places) {
    problem_.clear();
    places.clear();
    statement st{prepare("SELECT zone, fldX, fldY FROM fields")};
    if (st.s == nullptr) return false;
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW)
        places.push_back({static_cast<zint_t>(sqlite3_column_int(st.s, 0)), sqlite3_column_int(st.s, 1),
                          sqlite3_column_int(st.s, 2)});
    return rc == SQLITE_DONE;
}

// out is assigned only on FOUND, so a failed or missing read leaves the caller's player unchanged.
store_read_e WorldStore::readPlayer(const std::string& name, stored_player& out) {
    problem_.clear();
    statement st{prepare("SELECT zone, fldX, fldY, posX, posY, role, artifact, zEnergy, health, criteria, status "
                         "FROM players WHERE name = ?1")};
    if (st.s == nullptr) return store_read_e::FAILED;
    sqlite3_bind_text(st.s, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st.s);
    if (rc == SQLITE_DONE) return store_read_e::MISSING;
    if (rc != SQLITE_ROW) return store_read_e::FAILED;
    stored_player p;
    p.name = name;
    // Any stored zone other than CAVERN reads as OVERWORLD.
    p.zone = static_cast<std::uint8_t>(sqlite3_column_int(st.s, 0) == CAVERN ? CAVERN : OVERWORLD);
    p.fldX = sqlite3_column_int(st.s, 1);
    p.fldY = sqlite3_column_int(st.s, 2);
    p.posX = static_cast<float>(sqlite3_column_double(st.s, 3));
    p.posY = static_cast<float>(sqlite3_column_double(st.s, 4));
    p.role = static_cast<std::uint8_t>(sqlite3_column_int(st.s, 5));
    p.artifact = static_cast<zint_t>(sqlite3_column_int(st.s, 6));
    // zEnergy is stored in a signed 64-bit column; the cast back restores the same bit pattern
    // writePlayer bound.
    p.zEnergy = static_cast<std::uint64_t>(sqlite3_column_int64(st.s, 7));
    p.health = static_cast<std::uint16_t>(sqlite3_column_int(st.s, 8));
    // Every row the server writes has both blobs at their sizes; anything else is no longer what
    // was written, and a player is never started over from half a row.
    const auto* criteria = static_cast<const unsigned char*>(sqlite3_column_blob(st.s, 9));
    const auto criteriaSZ = static_cast<std::size_t>(sqlite3_column_bytes(st.s, 9));
    const auto* status = static_cast<const unsigned char*>(sqlite3_column_blob(st.s, 10));
    const auto statusSZ = static_cast<std::size_t>(sqlite3_column_bytes(st.s, 10));
    // Checked after the column reads, so a failure while fetching a blob is FAILED with SQLite's
    // message rather than a size complaint.
    const int code = sqlite3_errcode(db_) & 0xff;
    if (code != SQLITE_OK && code != SQLITE_ROW) return store_read_e::FAILED;
    if (criteria == nullptr || criteriaSZ != MAX_CRITERION * 4 || status == nullptr || statusSZ != STATUS_WIRE_SZ ||
        !statusFromWire(status, statusSZ, p.status)) {
        problem_ = "the stored criteria (" + std::to_string(criteriaSZ) + " bytes) or status (" +
                   std::to_string(statusSZ) + " bytes) are not what the server writes";
        return store_read_e::FAILED;
    }
    // Little-endian, the order writePlayer's putU32 wrote: bytes 01 02 00 00 give 513.
    for (int i = 0; i < MAX_CRITERION; ++i)
        p.criteria[i] = static_cast<std::uint32_t>(criteria[4 * i]) | (criteria[4 * i + 1] << 8) |
                        (criteria[4 * i + 2] << 16) | (static_cast<std::uint32_t>(criteria[4 * i + 3]) << 24);
    out = std::move(p);
    return store_read_e::FOUND;
}

// Encodes criteria and status to exactly the sizes readPlayer requires, then upserts on name,
// replacing every column of an existing row.
bool WorldStore::writePlayer(const stored_player& p) {
    unsigned char criteria[MAX_CRITERION * 4];
    for (int i = 0; i < MAX_CRITERION; ++i) putU32(criteria + 4 * i, p.criteria[i]);
    std::uint8_t status[STATUS_WIRE_SZ];
    statusToWire(p.status, status);
    statement st{prepare("INSERT INTO players(name, zone, fldX, fldY, posX, posY, role, artifact, zEnergy, health, "
                         "criteria, status) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12) "
                         "ON CONFLICT(name) DO UPDATE SET zone = excluded.zone, fldX = excluded.fldX, "
                         "fldY = excluded.fldY, posX = excluded.posX, posY = excluded.posY, role = excluded.role, "
                         "artifact = excluded.artifact, zEnergy = excluded.zEnergy, health = excluded.health, "
                         "criteria = excluded.criteria, status = excluded.status")};
    if (st.s == nullptr) return false;
    sqlite3_bind_text(st.s, 1, p.name.c_str(), static_cast<int>(p.name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(st.s, 2, p.zone);
    sqlite3_bind_int(st.s, 3, p.fldX);
    sqlite3_bind_int(st.s, 4, p.fldY);
    sqlite3_bind_double(st.s, 5, p.posX);
    sqlite3_bind_double(st.s, 6, p.posY);
    sqlite3_bind_int(st.s, 7, p.role);
    sqlite3_bind_int(st.s, 8, p.artifact);
    sqlite3_bind_int64(st.s, 9, static_cast<sqlite3_int64>(p.zEnergy));
    sqlite3_bind_int(st.s, 10, p.health);
    sqlite3_bind_blob(st.s, 11, criteria, sizeof criteria, SQLITE_TRANSIENT);
    sqlite3_bind_blob(st.s, 12, status, sizeof status, SQLITE_TRANSIENT);
    return sqlite3_step(st.s) == SQLITE_DONE;
}

}  // namespace zven::server
