// Checking a world store or a backup of one: SQLite's integrity check, the tables a world needs,
// a seed in `meta`, and every row of `fields`, `players` and `timers` read back with the sizes and
// ranges the server writes. Nothing is written; a file is opened read-only.
//
// Used by `zven-server verify`, by backups (a copy that does not pass is never renamed into place)
// and by `restore` (a file that does not pass is refused). checkStoreConnection works on a
// connection the caller already has open, for a check of the store the server itself opens.
#pragma once

#include <cstdint>
#include <string>

struct sqlite3;

namespace zven::server {

struct store_summary {
    std::int64_t seed = 0;
    std::uint64_t fields = 0;
    std::uint64_t players = 0;
    std::uint64_t timers = 0;
    std::uint64_t bytes = 0;  // size of the database file (0 for a connection checked alone)
};

// Opens `path` read-only and checks it. False with `error` set (one line, no path) on any problem:
// missing or unreadable file, not a database, a failed integrity check, a missing table, no seed,
// a row of the wrong shape.
bool checkStoreFile(const std::string& path, store_summary& out, std::string& error);

// The same checks on an open connection (its main database).
bool checkStoreConnection(sqlite3* db, store_summary& out, std::string& error);

// "seed 4242, 12 fields, 3 players, 5 timers, 901120 bytes" (the bytes only when known).
std::string summaryText(const store_summary& summary);

}  // namespace zven::server
