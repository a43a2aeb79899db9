// The block timers: every timed block (TIME_CHECK) set by play has a timer by tile and layer, due
// at a game time; when it is due and the block still stands, the block turns into its successor.
// The table is saved with the world and read back at start. GAME.md ("Timed blocks") says the same
// in words.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "game_link.h"
#include "world_store.h"

namespace zven::server {

class BlockTimers {
public:
    explicit BlockTimers(const game_parts& parts) : parts_(parts) {}
    BlockTimers(const BlockTimers&) = delete;
    BlockTimers& operator=(const BlockTimers&) = delete;

    // The timers of a stored world.
    void load(const std::vector<stored_timer>& timers);
    // Block `id` was set at the tile by play at game time `nowMillis`: a timed block starts its
    // timer (its duration times the duration scale), any other block drops the tile's timer.
    void note(zint_t zone, std::int64_t worldX, std::int64_t worldY, int layer, zint_t id, std::int64_t nowMillis);
    // Every timer due by `nowMillis`: its block, if it still stands, becomes its successor.
    void step(std::int64_t nowMillis);
    // The whole table when it changed since the last call (for the store), else nothing.
    std::optional<std::vector<stored_timer>> takeChanged();
    // The game clock jumped by `millis`: every timer moves with it, keeping the time it had left.
    void shift(std::int64_t millis);

private:
    struct timer_key {
        zint_t zone;
        std::int64_t x, y;
        std::int32_t layer;
        auto operator<=>(const timer_key&) const = default;
    };

    game_parts parts_;
    std::map<timer_key, stored_timer> timers_;
    // By due time; an entry whose timer has since changed is skipped.
    std::multimap<std::int64_t, timer_key> queue_;
    bool changed_ = false;
};

}  // namespace zven::server
