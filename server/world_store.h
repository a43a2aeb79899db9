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

    // Creates DIR if needed and opens (or creates) DIR/world.sqlite. False with `error` set, also
    // when another process (or store) has the world open: two servers never write one world.
    bool open(const std::string& directory, std::string& error);
    // A second connection to the world that `owner` has open (and locked): same file, no lock of
    // its own. False with `error` set when `owner` is not open or the file cannot be opened.
    bool openBeside(const WorldStore& owner, std::string& error);
    void close();
    bool isOpen() const { return db_ != nullptr; }

    bool readMeta(const char* key, std::int64_t& value);
    bool writeMeta(const char* key, std::int64_t value);

    bool begin();
    bool commit();
    void rollback();

    // Blocks of an edited field into `out.block` (biome and unique untouched); false when the
    // field is not stored or its blob has the wrong size.
    bool readField(zint_t zone, std::int32_t fldX, std::int32_t fldY, field_t& out);
    bool writeField(const field_t& field);
    // The same through a blob made by encodeField, so a copy taken on one thread can be written on
    // another.
    bool writeFieldBlob(zint_t zone, std::int32_t fldX, std::int32_t fldY, const std::vector<unsigned char>& blob);
    static std::vector<unsigned char> encodeField(const field_t& field);
    std::vector<field_place> storedFields();

    bool readPlayer(const std::string& name, stored_player& out);
    bool writePlayer(const stored_player& player);

    // Every block timer. writeTimers replaces the whole table (inside the caller's transaction).
    std::vector<stored_timer> readTimers();
    bool writeTimers(const std::vector<stored_timer>& timers);

    // The last SQLite error message, for the log.
    std::string lastError() const;

private:
    sqlite3_stmt* prepare(const char* sql);
    bool exec(const char* sql);

    bool openFile(std::string& error);

    sqlite3* db_ = nullptr;
    std::string path_;  // DIR/world.sqlite while open
    int lock_ = -1;  // DIR/world.lock, locked exclusively while the store is open
};

}  // namespace zven::server
