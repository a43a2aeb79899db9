// World store on SQLite; see world_store.h for the schema and the durability argument.
#include "world_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "server_wire.h"

namespace zven::server {

namespace {

// Finalises a prepared statement when it goes out of scope.
struct statement {
    sqlite3_stmt* s;
    ~statement() { sqlite3_finalize(s); }
};

void putU16(unsigned char* out, std::uint16_t v) {
    out[0] = static_cast<unsigned char>(v);
    out[1] = static_cast<unsigned char>(v >> 8);
}
void putU32(unsigned char* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

int lockWorldDirectory(const std::string& directory, std::string& error) {
    const std::string lockPath = (std::filesystem::path(directory) / "world.lock").string();
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (fd >= 0) ::close(fd);
        error = "the world in " + directory + " is in use by another zven-server (or cannot be locked)";
        return -1;
    }
    return fd;
}

WorldStore::~WorldStore() { close(); }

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

std::string WorldStore::lastError() const { return db_ != nullptr ? sqlite3_errmsg(db_) : "store not open"; }

bool WorldStore::exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

sqlite3_stmt* WorldStore::prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) return nullptr;
    return s;
}

bool WorldStore::open(const std::string& directory, std::string& error) {
    close();
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) {
        error = "cannot create " + directory + ": " + ec.message();
        return false;
    }
    lock_ = lockWorldDirectory(directory, error);
    if (lock_ < 0) {
        close();
        return false;
    }
    path_ = (std::filesystem::path(directory) / "world.sqlite").string();
    return openFile(error);
}

bool WorldStore::openBeside(const WorldStore& owner, std::string& error) {
    close();
    if (!owner.isOpen()) {
        error = "the world store is not open";
        return false;
    }
    path_ = owner.path_;
    return openFile(error);
}

bool WorldStore::openFile(std::string& error) {
    const std::string& path = path_;
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK) {
        error = "cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        close();
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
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
        error = "cannot prepare " + path + ": " + sqlite3_errmsg(db_);
        close();
        return false;
    }
    return true;
}

bool WorldStore::readMeta(const char* key, std::int64_t& value) {
    statement st{prepare("SELECT value FROM meta WHERE key = ?1")};
    if (st.s == nullptr) return false;
    sqlite3_bind_text(st.s, 1, key, -1, SQLITE_STATIC);
    if (sqlite3_step(st.s) != SQLITE_ROW) return false;
    value = sqlite3_column_int64(st.s, 0);
    return true;
}

bool WorldStore::writeMeta(const char* key, std::int64_t value) {
    statement st{prepare("INSERT INTO meta(key, value) VALUES(?1, ?2) "
                         "ON CONFLICT(key) DO UPDATE SET value = excluded.value")};
    if (st.s == nullptr) return false;
    sqlite3_bind_text(st.s, 1, key, -1, SQLITE_STATIC);
    sqlite3_bind_int64(st.s, 2, value);
    return sqlite3_step(st.s) == SQLITE_DONE;
}

bool WorldStore::begin() { return exec("BEGIN IMMEDIATE"); }
bool WorldStore::commit() { return exec("COMMIT"); }
void WorldStore::rollback() { exec("ROLLBACK"); }

bool WorldStore::readField(zint_t zone, std::int32_t fldX, std::int32_t fldY, field_t& out) {
    statement st{prepare("SELECT blocks FROM fields WHERE zone = ?1 AND fldX = ?2 AND fldY = ?3")};
    if (st.s == nullptr) return false;
    sqlite3_bind_int(st.s, 1, zone);
    sqlite3_bind_int(st.s, 2, fldX);
    sqlite3_bind_int(st.s, 3, fldY);
    if (sqlite3_step(st.s) != SQLITE_ROW) return false;
    const auto* blob = static_cast<const unsigned char*>(sqlite3_column_blob(st.s, 0));
    if (blob == nullptr || static_cast<std::size_t>(sqlite3_column_bytes(st.s, 0)) != FIELD_BLOB_SZ) return false;
    std::size_t at = 0;
    for (int x = 0; x < FIELD_SIZE; ++x)
        for (int y = 0; y < FIELD_SIZE; ++y)
            for (int layer = 0; layer < 2; ++layer, at += 2)
                out.block[x][y][layer] = static_cast<zint_t>(blob[at] | (blob[at + 1] << 8));
    return true;
}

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
    if (blob.size() != FIELD_BLOB_SZ) return false;
    statement st{prepare("INSERT INTO fields(zone, fldX, fldY, blocks) VALUES(?1, ?2, ?3, ?4) "
                         "ON CONFLICT(zone, fldX, fldY) DO UPDATE SET blocks = excluded.blocks")};
    if (st.s == nullptr) return false;
    sqlite3_bind_int(st.s, 1, zone);
    sqlite3_bind_int(st.s, 2, fldX);
    sqlite3_bind_int(st.s, 3, fldY);
    sqlite3_bind_blob(st.s, 4, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    return sqlite3_step(st.s) == SQLITE_DONE;
}

std::vector<stored_timer> WorldStore::readTimers() {
    std::vector<stored_timer> timers;
    statement st{prepare("SELECT zone, x, y, layer, block, due FROM timers")};
    if (st.s == nullptr) return timers;
    while (sqlite3_step(st.s) == SQLITE_ROW) {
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
    return timers;
}

bool WorldStore::writeTimers(const std::vector<stored_timer>& timers) {
    if (!exec("DELETE FROM timers")) return false;
    statement st{prepare("INSERT INTO timers(zone, x, y, layer, block, due) VALUES(?1, ?2, ?3, ?4, ?5, ?6)")};
    if (st.s == nullptr) return false;
    for (const stored_timer& t : timers) {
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

std::vector<field_place> WorldStore::storedFields() {
    std::vector<field_place> places;
    statement st{prepare("SELECT zone, fldX, fldY FROM fields")};
    if (st.s == nullptr) return places;
    while (sqlite3_step(st.s) == SQLITE_ROW)
        places.push_back({static_cast<zint_t>(sqlite3_column_int(st.s, 0)), sqlite3_column_int(st.s, 1),
                          sqlite3_column_int(st.s, 2)});
    return places;
}

bool WorldStore::readPlayer(const std::string& name, stored_player& out) {
    statement st{prepare("SELECT zone, fldX, fldY, posX, posY, role, artifact, zEnergy, health, criteria, status "
                         "FROM players WHERE name = ?1")};
    if (st.s == nullptr) return false;
    sqlite3_bind_text(st.s, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st.s) != SQLITE_ROW) return false;
    out = {};
    out.name = name;
    out.zone = static_cast<std::uint8_t>(sqlite3_column_int(st.s, 0) == CAVERN ? CAVERN : OVERWORLD);
    out.fldX = sqlite3_column_int(st.s, 1);
    out.fldY = sqlite3_column_int(st.s, 2);
    out.posX = static_cast<float>(sqlite3_column_double(st.s, 3));
    out.posY = static_cast<float>(sqlite3_column_double(st.s, 4));
    out.role = static_cast<std::uint8_t>(sqlite3_column_int(st.s, 5));
    out.artifact = static_cast<zint_t>(sqlite3_column_int(st.s, 6));
    out.zEnergy = static_cast<std::uint64_t>(sqlite3_column_int64(st.s, 7));
    out.health = static_cast<std::uint16_t>(sqlite3_column_int(st.s, 8));
    const auto* criteria = static_cast<const unsigned char*>(sqlite3_column_blob(st.s, 9));
    if (criteria != nullptr && sqlite3_column_bytes(st.s, 9) == MAX_CRITERION * 4)
        for (int i = 0; i < MAX_CRITERION; ++i)
            out.criteria[i] = static_cast<std::uint32_t>(criteria[4 * i]) | (criteria[4 * i + 1] << 8) |
                              (criteria[4 * i + 2] << 16) | (static_cast<std::uint32_t>(criteria[4 * i + 3]) << 24);
    const auto* status = static_cast<const unsigned char*>(sqlite3_column_blob(st.s, 10));
    if (status != nullptr)
        statusFromWire(status, static_cast<std::size_t>(sqlite3_column_bytes(st.s, 10)), out.status);
    return true;
}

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
