// The server's world: the seed, a bounded cache of fields, the set of edited fields, block
// look-ups in world tile coordinates and the walking rules that read them.
//
// A field is made by the generator (worldgen) from the seed; an edited field then gets its blocks
// from the store, so biome and unique still come from the generator. Untouched fields are never
// stored: the client generates them itself on message 18. Edits are kept in memory and marked
// dirty until the next save writes them.
//
// An edited field whose stored row cannot be read is never generated in its place (that would
// bring mined blocks back and, at the next edit, write the generated field over the stored one):
// it is logged and stays out of play, as if it did not exist (field() gives null, nothing can be
// set in it, nobody walks into it), and the read is tried again after UNREADABLE_RETRY.
//
// The generator keeps global state, so one thread owns a World (the server's loop thread).
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bridge/zven_types.h"
#include "geometry.h"
#include "world_store.h"

namespace zven::server {

// Walls a player walks through: grass, flowers, small plants and things lying flat on the ground.
// Every other wall stops movement. Keep in step with the list in server/GAME.md ("Movement").
inline constexpr zint_t WALKABLE_WALLS[] = {
    NO_WALL,        EXPLICIT_AIR,     SHALLAND_GRASS,   ARIDIS_GRASS,         REDWOOD_WEEDS,
    FERN,           VIVO_ORCHID,      RED_POPPY,        PURPLE_POPPY,         SUBTERRIN_HERBS,
    ARCTIC_HERBS,   LILYPAD,          BLOOMING_LILYPAD, SMALL_KAHRI_MUSHROOM, CHAMPIGNON,
    TINY_WISP,      IMMINENT_POTATO,  IMMINENT_SPINACH, IMMINENT_RICE,        IMMINENT_ONION,
    IMMINENT_WATERMELON, VERTICAL_WIRE, HORIZONTAL_WIRE, NORTH_EAST_WIRE,     SOUTH_EAST_WIRE,
    SOUTH_WEST_WIRE, NORTH_WEST_WIRE, OVERWORLD_PORTAL, CAVERN_PORTAL, CACTUS_STEPTRAP, TOURMALINE_STEPTRAP,
};

bool isWalkableWall(zint_t wall) noexcept;

struct field_key {
    zint_t zone;
    std::int32_t fldX, fldY;
    bool operator==(const field_key&) const = default;
};

struct field_key_hash {
    std::size_t operator()(const field_key& k) const noexcept {
        std::uint64_t h = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.fldX)) << 32) ^
                          static_cast<std::uint32_t>(k.fldY) ^ (static_cast<std::uint64_t>(k.zone) << 63);
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return static_cast<std::size_t>(h);
    }
};

class World {
public:
    // Fields kept in memory at most (about 350 KiB each); unsaved edits and pinned fields stay
    // even above it.
    static constexpr std::size_t DEFAULT_CACHE_FIELDS = 96;

    explicit World(WorldStore* store, std::size_t cacheFields = DEFAULT_CACHE_FIELDS);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static constexpr std::chrono::seconds UNREADABLE_RETRY{5};

    // Sets the seed and makes the generator's contexts; reads the list of edited fields from the
    // store. False (with `error` set when given) when the generator cannot be made or the list
    // cannot be read.
    bool start(std::int32_t seed, std::string* error = nullptr);
    std::int32_t seed() const noexcept { return seed_; }

    // The field, made or loaded on first use; null for a zone other than OVERWORLD or CAVERN and
    // for an edited field the store cannot give back.
    const field_t* field(zint_t zone, std::int32_t fldX, std::int32_t fldY);
    // Times an edited field could not be read from the store (a field counts once until it has
    // been read again).
    std::size_t unreadableFields() const noexcept { return unreadableSeen_; }
    bool isEdited(zint_t zone, std::int32_t fldX, std::int32_t fldY) const;
    // The field when it is in memory already, else null (never generates or loads).
    const field_t* cachedField(zint_t zone, std::int32_t fldX, std::int32_t fldY) const;

    // Block at a world tile; 0 for an invalid zone.
    zint_t blockAt(zint_t zone, std::int64_t worldX, std::int64_t worldY, int layer);
    // Sets a block; fills `change` with the message 7 record. False for an invalid zone/layer.
    bool setBlock(zint_t zone, std::int64_t worldX, std::int64_t worldY, int layer, zint_t id,
                  block_l* change = nullptr);

    // A player can stand on the tile: its wall is one of WALKABLE_WALLS.
    bool walkable(zint_t zone, std::int64_t worldX, std::int64_t worldY);
    // Speed factor of the tile: the floor's friction times a walk-through wall's friction.
    float friction(zint_t zone, std::int64_t worldX, std::int64_t worldY);
    // The walkable tile nearest to (worldX, worldY) within `radius` tiles (spiral search, square
    // rings); false when none.
    bool nearestWalkable(zint_t zone, std::int64_t worldX, std::int64_t worldY, int radius, std::int64_t& outX,
                         std::int64_t& outY);

    // Writes every dirty field through the store (the caller holds the transaction). False on the
    // first failure. Fields stay dirty until markSaved, so a batch that does not commit loses nothing.
    bool saveDirty();
    bool hasDirty() const noexcept { return !dirty_.empty(); }
    // After the transaction that saveDirty wrote into has committed: the fields are clean.
    void markSaved() noexcept { dirty_.clear(); }

    // For the writer thread: every dirty field as a blob (WorldStore::encodeField) into `out`; the
    // fields are then clean but stay cached until the hand-over `generation` has committed.
    void takeDirty(std::uint64_t generation,
                   std::map<std::tuple<zint_t, std::int32_t, std::int32_t>, std::vector<unsigned char>>& out);

    // Drops clean fields beyond the cache size, keeping those in `pinned` and those handed over in
    // a generation above `committed` (a field read back from the store before its write has
    // committed would be the older one).
    void trim(const std::unordered_set<field_key, field_key_hash>& pinned, std::uint64_t committed = UINT64_MAX);
    std::size_t cachedFields() const noexcept { return cache_.size(); }

private:
    field_t* mutableField(zint_t zone, std::int32_t fldX, std::int32_t fldY);

    WorldStore* store_;
    std::size_t capacity_;
    std::int32_t seed_ = 0;
    bool started_ = false;
    std::unordered_map<field_key, std::unique_ptr<field_t>, field_key_hash> cache_;
    std::unordered_set<field_key, field_key_hash> edited_;
    std::unordered_set<field_key, field_key_hash> dirty_;
    std::unordered_map<field_key, std::uint64_t, field_key_hash> saving_;  // handed over, by generation
    // Edited fields whose read failed, with the time the read may be tried again.
    std::unordered_map<field_key, std::chrono::steady_clock::time_point, field_key_hash> unreadable_;
    std::unordered_set<field_key, field_key_hash> unreadableEver_;  // failed and not read since
    std::size_t unreadableSeen_ = 0;
};

}  // namespace zven::server
