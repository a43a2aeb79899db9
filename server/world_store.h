// The world store: one SQLite database, DIR/world.sqlite, in WAL mode.
//
// Tables
//   meta(key TEXT PRIMARY KEY, value INTEGER)        seed, clock (game time in milliseconds)
//   fields(zone, fldX, fldY, blocks BLOB, PRIMARY KEY(zone, fldX, fldY))
//       every edited field: 128 × 128 × 2 little-endian u16 block identifiers in the order
//       [x][y][layer] (65 536 bytes); untouched fields are never stored, they are generated
//   players(name TEXT PRIMARY KEY, zone, fldX, fldY, posX REAL, posY REAL, role, artifact,
//           zEnergy, health, criteria BLOB, status BLOB)
//       criteria: 49 little-endian u32; status: the 48-byte wire image of status_t (it holds the
//       port: portStone, portZone, portFldX/Y, portPosX/Y)
//
// Writes are grouped by the caller between begin() and commit(); with WAL and synchronous=NORMAL
// a committed batch survives the process being killed, and a batch cut short by a kill is rolled
// back by SQLite on the next open, so the store is never half-written. One thread uses a store
// object; the server has two on the same file (its loop thread reads, the writer thread of
// store_writer.h writes), which SQLite's WAL mode lets run side by side.
//
// Damage is never taken for absence: open() runs SQLite's quick_check over an existing file and
// refuses a damaged one, and the server's mode refuses an emptied store or one that lost its seed
// (open_e); a read tells a row that is not there (MISSING) from one that cannot be read (FAILED),
// so the caller never generates a field or starts a player over what the store still holds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bridge/zven_types.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zven::server {

inline constexpr std::size_t FIELD_BLOB_SZ = FIELD_SIZE * FIELD_SIZE * 2 * 2;

struct stored_player {
    std::string name;
    std::uint8_t zone = OVERWORLD;
    std::int32_t fldX = 0, fldY = 0;
    float posX = 0, posY = 0;
    std::uint8_t role = WARRIOR;
    zint_t artifact = 0;
    std::uint64_t zEnergy = 0;
    std::uint16_t health = 0;
    std::array<std::uint32_t, MAX_CRITERION> criteria{};
    status_t status{};
};

// A block that turns into its successor at game time `due` (milliseconds of the game clock).
struct stored_timer {
    zint_t zone = OVERWORLD;
    std::int64_t worldX = 0, worldY = 0;
    std::int32_t layer = 1;
    zint_t block = 0;  // the block that was set; the timer fires only if it still stands
    std::int64_t due = 0;
};

enum class store_read_e : int {
    FOUND = 0,
    MISSING = 1,  // no such row
    FAILED = 2,   // the row is there but cannot be read: the store is damaged
};

// What an existing store held when it was opened.
enum found_e : int {
    FOUND_NEW_FILE = 0,  // no world.sqlite (open created it), or a database that never held anything
    FOUND_WORLD = 1,     // a store with its seed
    FOUND_EMPTY = 2,     // a file of 0 bytes
    FOUND_NO_SEED = 3,   // a database without a seed
};

enum open_e : int {
    OPEN_ANY = 0,        // tests and tools preparing a store
    OPEN_WORLD = 1,      // the server: a new file or a store with its seed, never an empty or seedless one
    OPEN_NEW_WORLD = 2,  // the server asked for a new world: a new file, an empty or a seedless store
};

// Takes DIR/world.lock (created if missing) exclusively without waiting: the file descriptor that
// holds it (closing it releases the lock), or -1 with `error` set when another process holds it or
// it cannot be made. Every program that writes DIR/world.sqlite takes it first.
int lockWorldDirectory(const std::string& directory, std::string& error);

struct field_place {
    zint_t zone;
    std::int32_t fldX, fldY;
};

class WorldStore {
public:
    WorldStore() = default;
    ~WorldStore();
    WorldStore(const WorldStore&) = delete;
    WorldStore& operator=(const WorldStore&) = delete;

    // Creates DIR if needed (mode 0700) and opens DIR/world.sqlite, creating it (mode 0600, and
    // SQLite gives its journal files the same mode) when it is not there. False with `error` set
    // (one line saying why and what to do), touching nothing in the file:
    //   - another process (or store) has the world open: two servers never write one world;
    //   - the folder or the file cannot be opened or written (the system's reason);
    //   - an existing file fails SQLite's quick_check: it is damaged;
    //   - `mode` refuses what is there (see open_e).
    bool open(const std::string& directory, std::string& error, open_e mode = OPEN_ANY);
    // A second connection to the world that `owner` has open (and locked): same file, no lock of
    // its own. False with `error` set when `owner` is not open or the file cannot be opened.
    bool openBeside(const WorldStore& owner, std::string& error);
    void close();
    bool isOpen() const { return db_ != nullptr; }

    store_read_e readMeta(const char* key, std::int64_t& value);
    bool writeMeta(const char* key, std::int64_t value);

    bool begin();
    bool commit();
    void rollback();

    // Blocks of an edited field into `out.block` (biome and unique untouched). FAILED when SQLite
    // cannot read the row or its blob has the wrong size (lastError() says which).
    store_read_e readField(zint_t zone, std::int32_t fldX, std::int32_t fldY, field_t& out);
    bool writeField(const field_t& field);
    // The same through a blob made by encodeField, so a copy taken on one thread can be written on
    // another.
    bool writeFieldBlob(zint_t zone, std::int32_t fldX, std::int32_t fldY, const std::vector<unsigned char>& blob);
    static std::vector<unsigned char> encodeField(const field_t& field);
    // Where the edited fields are; false (lastError() says why) when the list cannot be read.
    bool storedFields(std::vector<field_place>& out);

    // FAILED when SQLite cannot read the row or its criteria or status blob has the wrong size.
    store_read_e readPlayer(const std::string& name, stored_player& out);
    bool writePlayer(const stored_player& player);

    // Every block timer (false when the table cannot be read). writeTimers replaces the whole
    // table (inside the caller's transaction).
    bool readTimers(std::vector<stored_timer>& out);
    bool writeTimers(const std::vector<stored_timer>& timers);

    // Why the last operation failed, for the log: SQLite's message (with the system's reason when
    // there is one) or what was wrong with the row read.
    std::string lastError() const;

private:
    sqlite3_stmt* prepare(const char* sql);
    bool exec(const char* sql);

    bool openFile(std::string& error);
    bool lockFolder(const std::string& directory, std::string& error);
    bool check(const std::string& directory, std::string& error);
    bool admit(open_e mode, const std::string& directory, std::string& error);
    bool hasTable(const char* name);
    std::int64_t countRows(const char* table);

    sqlite3* db_ = nullptr;
    found_e found_ = FOUND_NEW_FILE;
    std::string problem_;  // why the last read failed when SQLite itself did not; cleared by each read
    std::string path_;  // DIR/world.sqlite while open
    int lock_ = -1;  // DIR/world.lock, locked exclusively while the store is open
};

}  // namespace zven::server
