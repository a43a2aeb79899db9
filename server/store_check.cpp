// Checks of a world store; see store_check.h.
#include "store_check.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include "server_wire.h"
#include "world_store.h"

namespace zven::server {

namespace {

// Finalizes on every return; finalizing null is a harmless no-op in SQLite.
struct statement {
    sqlite3_stmt* s = nullptr;
    ~statement() { sqlite3_finalize(s); }
};

bool tableExists(sqlite3* db, const char* name) {
    statement st;
    // The name is bound as a parameter. A failed prepare counts as the table being absent.
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &st.s, nullptr) !=
        SQLITE_OK)
        return false;
    sqlite3_bind_text(st.s, 1, name, -1, SQLITE_STATIC);
    return sqlite3_step(st.s) == SQLITE_ROW;
}

bool blobOfSize(sqlite3_stmt* s, int column, std::size_t size) {
    // A NULL or TEXT value fails even when its length matches. The byte count must be exact.
    return sqlite3_column_type(s, column) == SQLITE_BLOB &&
           static_cast<std::size_t>(sqlite3_column_bytes(s, column)) == size;
}

bool zoneValid(sqlite3_stmt* s, int column) {
    // The type must be INTEGER, so a REAL 0.0 is rejected even though its value would compare
    // equal.
    if (sqlite3_column_type(s, column) != SQLITE_INTEGER) return false;
    const sqlite3_int64 zone = sqlite3_column_int64(s, column);
    return zone == OVERWORLD || zone == CAVERN;
}

// Steps through every row of `sql`, calling `rowOk` on each; counts them into `count`. False with
// `error` naming the table and the row number of the first bad row, or SQLite's message.
template <typename Check>
bool eachRow(sqlite3* db, const char* table, const char* sql, std::uint64_t& count, std::string& error, Check rowOk) {
    statement st;
    if (sqlite3_prepare_v2(db, sql, -1, &st.s, nullptr) != SQLITE_OK) {
        error = std::string("cannot read ") + table + ": " + sqlite3_errmsg(db);
        return false;
    }
    // Rows are numbered from 1. If the third row is bad, the error reads "players: row 3 …".
    count = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        ++count;
        if (!rowOk(st.s)) {
            error = std::string(table) + ": row " + std::to_string(count) + " is not what the server writes";
            return false;
        }
    }
    // The loop ends either on DONE or on an error code from the step.
    if (rc != SQLITE_DONE) {
        error = std::string("cannot read ") + table + ": " + sqlite3_errmsg(db);
        return false;
    }
    return true;
}

}  // namespace

bool checkStoreConnection(sqlite3* db, store_summary& out, std::string& error) {
    // Cleared first so a failed check leaves zeros rather than a partial earlier summary.
    out = store_summary{};
    {
        // The whole check, not the first problem only: "ok" is its one row when nothing is wrong.
        statement st;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st.s, nullptr) != SQLITE_OK) {
            error = std::string("not a readable database: ") + sqlite3_errmsg(db);
            return false;
        }
        const int rc = sqlite3_step(st.s);
        if (rc != SQLITE_ROW) {
            error = std::string("the integrity check could not run: ") + sqlite3_errmsg(db);
            return false;
        }
        const auto* first = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0));
        if (first == nullptr || std::string(first) != "ok") {
            error = std::string("the integrity check failed: ") + (first != nullptr ? first : "no answer");
            return false;
        }
    }
    // These three tables are required; timers are optional below.
    for (const char* table : {"meta", "fields", "players"})
        if (!tableExists(db, table)) {
            error = std::string("no table '") + table + "': not a zVen world";
            return false;
        }
    {
        statement st;
        // A failed prepare, a missing row and a non-integer value all report the same error.
        if (sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE key = 'seed'", -1, &st.s, nullptr) != SQLITE_OK ||
            sqlite3_step(st.s) != SQLITE_ROW || sqlite3_column_type(st.s, 0) != SQLITE_INTEGER) {
            error = "no seed in the table 'meta'";
            return false;
        }
        const sqlite3_int64 seed = sqlite3_column_int64(st.s, 0);
        // The seed must fit in 32 bits; 4294967296, for example, is rejected.
        if (seed < INT32_MIN || seed > INT32_MAX) {
            error = "the seed " + std::to_string(seed) + " is out of range";
            return false;
        }
        out.seed = seed;
    }
    if (!eachRow(db, "fields", "SELECT zone, blocks FROM fields", out.fields, error,
                 [](sqlite3_stmt* s) { return zoneValid(s, 0) && blobOfSize(s, 1, FIELD_BLOB_SZ); }))
        return false;
    if (!eachRow(db, "players", "SELECT name, zone, criteria, status FROM players", out.players, error,
                 [](sqlite3_stmt* s) {
                     // The name must be non-empty text. The criteria blob is MAX_CRITERION values
                     // of 4 bytes each.
                     return sqlite3_column_type(s, 0) == SQLITE_TEXT && sqlite3_column_bytes(s, 0) > 0 &&
                            zoneValid(s, 1) && blobOfSize(s, 2, MAX_CRITERION * 4) && blobOfSize(s, 3, STATUS_WIRE_SZ);
                 }))
        return false;
    // Stores written before block timers existed have no such table; the server adds it.
    if (tableExists(db, "timers") &&
        !eachRow(db, "timers", "SELECT zone, layer, block FROM timers", out.timers, error, [](sqlite3_stmt* s) {
            const sqlite3_int64 layer = sqlite3_column_int64(s, 1), id = sqlite3_column_int64(s, 2);
            // The layer must be 0 or 1, and the block must lie in 0..65535.
            return zoneValid(s, 0) && (layer == 0 || layer == 1) && id >= 0 && id <= 0xffff;
        }))
        return false;
    return true;
}

bool checkStoreFile(const std::string& path, store_summary& out, std::string& error) {
    out = store_summary{};
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        error = "no such file";
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "not a regular file";
        return false;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        error = std::string("cannot open: ") + (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
        // Closed even after a failed open, because SQLite may already have allocated the handle.
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_busy_timeout(db, 2000);
    const bool ok = checkStoreConnection(db, out, error);
    sqlite3_close_v2(db);
    // Set from the stat taken before opening, and set whether or not the check passed.
    out.bytes = static_cast<std::uint64_t>(info.st_size);
    return ok;
}

std::string summaryText(const store_summary& s) {
    std::string text = "seed " + std::to_string(s.seed) + ", " + std::to_string(s.fields) + " fields, " +
                       std::to_string(s.players) + " players, " + std::to_string(s.timers) + " timers";
    // A zero size means a connection was checked alone, so the bytes are left out.
    if (s.bytes > 0) text += ", " + std::to_string(s.bytes) + " bytes";
    return text;
}

}  // namespace zven::server
