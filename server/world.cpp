// The server's world; see world.h.
#include "world.h"

#include <algorithm>
#include <cstdlib>

#include "bridge/block_catalogue.h"
#include "log.h"
#include "worldgen/world_generator.h"

namespace zven::server {

// Only an identifier listed in WALKABLE_WALLS gives true; every other wall, including one the
// catalogue does not define, blocks movement.
bool isWalkableWall(zint_t wall) noexcept {
    return std::find(std::begin(WALKABLE_WALLS), std::end(WALKABLE_WALLS), wall) != std::end(WALKABLE_WALLS);
}

// Nothing is generated before start; with a null store every field is generated and nothing is
// read or written.
World::World(WorldStore* store, std::size_t cacheFields) : store_(store), capacity_(cacheFields) {}

World::~World() {
    if (started_) stopGenerator();
}

bool World::start(std::int32_t seed, std::string* error) {
    seed_ = seed;
    started_ = initGenerator(seed);
    if (!started_) {
        if (error != nullptr) *error = "the world generator could not be started";
        return false;
    }
    // The edited set is rebuilt on each start; a null or closed store leaves it empty, so every
    // field is then generated.
    edited_.clear();
    if (store_ != nullptr && store_->isOpen()) {
        std::vector<field_place> places;
        // Without the whole list, an edited field would be taken for an untouched one and generated.
        if (!store_->storedFields(places)) {
            if (error != nullptr) *error = "cannot read the list of edited fields: " + store_->lastError();
            return false;
        }
        for (const field_place& p : places) edited_.insert({p.zone, p.fldX, p.fldY});
    }
    return true;
}

// A field enters the cache only once it is complete, so a failed read leaves nothing behind and
// the next call after the back-off starts over.
field_t* World::mutableField(zint_t zone, std::int32_t fldX, std::int32_t fldY) {
    if (zone != OVERWORLD && zone != CAVERN) return nullptr;
    const field_key key{zone, fldX, fldY};
    auto found = cache_.find(key);
    if (found != cache_.end()) return found->second.get();
    // A listed field counts as edited only while the store is open; with it closed the field is
    // generated like an untouched one.
    const bool edited = edited_.count(key) != 0 && store_ != nullptr && store_->isOpen();
    const auto now = std::chrono::steady_clock::now();
    if (edited) {
        auto failed = unreadable_.find(key);
        // Example with UNREADABLE_RETRY at 5 s: after a failure at time t, a call at t+3 s gives
        // null without a query, and one at t+6 s drops the entry and reads again.
        if (failed != unreadable_.end()) {
            if (now < failed->second) return nullptr;
            unreadable_.erase(failed);
        }
    }
    auto made = std::make_unique<field_t>();
    made->zone = zone;
    made->fldX = fldX;
    made->fldY = fldY;
    made->active = true;
    // The field is generated first even when it is edited: readField then overwrites only the
    // block array, so every other member keeps the generated value.
    if (started_) useGenerator(made.get());
    if (edited) {
        if (store_->readField(zone, fldX, fldY, *made) != store_read_e::FOUND) {
            // MISSING too: the list said it is stored, so the row went away since.
            unreadable_[key] = now + UNREADABLE_RETRY;
            if (unreadableEver_.insert(key).second) {  // one line per field, not one per retry
                ++unreadableSeen_;
                log("cannot read the stored field (%s, %d, %d): %s; it stays out of play until it can be read "
                            "(restore a backup of the world)",
                            zone == CAVERN ? "cavern" : "overworld", fldX, fldY, store_->lastError().c_str());
            }
            return nullptr;
        }
        // Only a field whose failure was logged gives 1 here, so recovery is logged once.
        if (unreadableEver_.erase(key) != 0)
            log("the stored field (%s, %d, %d) can be read again", zone == CAVERN ? "cavern" : "overworld", fldX,
                        fldY);
        made->edit = true;
    }
    // The unique_ptr keeps the field at one address across rehashes, so the pointer stays valid
    // until trim erases the entry.
    field_t* result = made.get();
    cache_.emplace(key, std::move(made));
    return result;
}

const field_t* World::field(zint_t zone, std::int32_t fldX, std::int32_t fldY) {
    return mutableField(zone, fldX, fldY);
}

const field_t* World::cachedField(zint_t zone, std::int32_t fldX, std::int32_t fldY) const {
    auto found = cache_.find({zone, fldX, fldY});
    return found != cache_.end() ? found->second.get() : nullptr;
}

bool World::isEdited(zint_t zone, std::int32_t fldX, std::int32_t fldY) const {
    return edited_.count({zone, fldX, fldY}) != 0;
}

// A bad layer, an invalid zone and an unreadable field all give 0, the same as a stored block 0.
zint_t World::blockAt(zint_t zone, std::int64_t worldX, std::int64_t worldY, int layer) {
    if (layer < 0 || layer > 1) return 0;
    const field_t* f = field(zone, fieldOf(worldX), fieldOf(worldY));
    return f != nullptr ? f->block[tileOf(worldX)][tileOf(worldY)][layer] : 0;
}

bool World::setBlock(zint_t zone, std::int64_t worldX, std::int64_t worldY, int layer, zint_t id, block_l* change) {
    if (layer < 0 || layer > 1) return false;
    const std::int32_t fx = fieldOf(worldX), fy = fieldOf(worldY);
    field_t* f = mutableField(zone, fx, fy);
    if (f == nullptr) return false;
    const int x = tileOf(worldX), y = tileOf(worldY);
    f->block[x][y][layer] = id;
    f->edit = true;
    // edited_ makes a later reload read the store instead of regenerating; dirty_ keeps the field
    // cached and in the next save.
    edited_.insert({zone, fx, fy});
    dirty_.insert({zone, fx, fy});
    if (change != nullptr) *change = block_l{id, zone, fx, fy, x, y, static_cast<zint_t>(layer)};
    return true;
}

bool World::walkable(zint_t zone, std::int64_t worldX, std::int64_t worldY) {
    const field_t* f = field(zone, fieldOf(worldX), fieldOf(worldY));
    return f != nullptr && isWalkableWall(f->block[tileOf(worldX)][tileOf(worldY)][1]);
}

// Example: a floor of 0.8 under a walk-through wall of 0.5 gives 0.4, while a blocking wall leaves
// 0.8. A missing field gives 1.0.
float World::friction(zint_t zone, std::int64_t worldX, std::int64_t worldY) {
    const field_t* f = field(zone, fieldOf(worldX), fieldOf(worldY));
    if (f == nullptr) return 1.0f;
    const zint_t* tile = f->block[tileOf(worldX)][tileOf(worldY)];
    float factor = block[0][tile[0]].friction;
    if (tile[1] != NO_WALL && isWalkableWall(tile[1])) factor *= block[1][tile[1]].friction;
    // Undefined identifiers have friction 0 in the catalogue; they must not freeze a player.
    return factor > 0.0f ? factor : 1.0f;
}

// Ring r scans the whole (2r+1)-wide square and keeps only the cells at Chebyshev distance r.
// Within a ring the first hit in row order wins, so (dx, dy) = (-1,-1) is tried before (0,-1).
bool World::nearestWalkable(zint_t zone, std::int64_t worldX, std::int64_t worldY, int radius, std::int64_t& outX,
                            std::int64_t& outY) {
    for (int ring = 0; ring <= radius; ++ring)
        for (int dy = -ring; dy <= ring; ++dy)
            for (int dx = -ring; dx <= ring; ++dx) {
                if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
                if (walkable(zone, worldX + dx, worldY + dy)) {
                    outX = worldX + dx;
                    outY = worldY + dy;
                    return true;
                }
            }
    return false;
}

// With no open store it succeeds only when nothing is dirty; dirty_ stays set until markSaved.
bool World::saveDirty() {
    if (store_ == nullptr || !store_->isOpen()) return dirty_.empty();
    for (const field_key& key : dirty_) {
        auto found = cache_.find(key);  // dirty fields are never trimmed, so they are cached
        if (found == cache_.end() || !store_->writeField(*found->second)) return false;
    }
    return true;
}

// dirty_ is cleared even for a key not found in the cache, and an existing entry in out for the
// same key is replaced.
void World::takeDirty(std::uint64_t generation,
                      std::map<std::tuple<zint_t, std::int32_t, std::int32_t>, std::vector<unsigned char>>& out) {
    for (const field_key& key : dirty_) {
        auto found = cache_.find(key);  // dirty fields are never trimmed, so they are cached
        if (found == cache_.end()) continue;
        out[{key.zone, key.fldX, key.fldY}] = WorldStore::encodeField(*found->second);
        // A later hand-over overwrites the generation, so the field stays cached until the newest
        // one commits.
        saving_[key] = generation;
    }
    dirty_.clear();
}

void World::trim(const std::unordered_set<field_key, field_key_hash>& pinned, std::uint64_t committed) {
    for (auto it = saving_.begin(); it != saving_.end();) it = it->second <= committed ? saving_.erase(it) : ++it;
    // Eviction follows the map's iteration order, not recency. With capacity 96, 100 cached and 2
    // pinned, the first 4 unprotected entries met are erased. When every entry is protected, the
    // cache stays above capacity.
    for (auto it = cache_.begin(); it != cache_.end() && cache_.size() > capacity_;) {
        if (pinned.count(it->first) == 0 && dirty_.count(it->first) == 0 && saving_.count(it->first) == 0)
            it = cache_.erase(it);
        else
            ++it;
    }
}

}  // namespace zven::server
