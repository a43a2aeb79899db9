// The block timers; see block_timers.h.
#include "block_timers.h"

#include <algorithm>
#include <cmath>

#include "bridge/block_catalogue.h"
#include "options.h"
#include "world.h"

namespace zven::server {

void BlockTimers::load(const std::vector<stored_timer>& timers) {
    for (const stored_timer& t : timers) {
        const timer_key key{t.zone, t.worldX, t.worldY, t.layer};
        // A second timer for the same tile replaces the first in the table. Its older queue entry
        // is later skipped in step because the due times differ. changed_ stays false, since the
        // table matches what was stored.
        timers_[key] = t;
        queue_.emplace(t.due, key);
    }
}

void BlockTimers::note(zint_t zone, std::int64_t worldX, std::int64_t worldY, int layer, zint_t id,
                       std::int64_t nowMillis) {
    const timer_key key{zone, worldX, worldY, layer};
    // Any block that is not timed clears the tile's timer. changed_ is set only if a timer was
    // actually removed.
    if (block[layer][id].subType != TIME_CHECK) {
        if (timers_.erase(key) > 0) changed_ = true;
        return;
    }
    const double seconds = static_cast<double>(block[layer][id].sub.timeCheck.duration) * parts_.options.durationScale;
    // The duration times the scale, in milliseconds, rounded, and at least 1. Example: duration 3
    // with scale 0.5 gives due = now + 1500; a scale of 0 still gives now + 1.
    const std::int64_t due = nowMillis + std::max<std::int64_t>(1, std::llround(seconds * 1000.0));
    // Overwrites any running timer of the tile. The old queue entry stays behind and becomes
    // stale.
    timers_[key] = stored_timer{zone, worldX, worldY, layer, id, due};
    queue_.emplace(due, key);
    changed_ = true;
}

void BlockTimers::step(std::int64_t nowMillis) {
    // The multimap is ordered by due time, so every timer due by nowMillis is handled, earliest
    // first.
    while (!queue_.empty() && queue_.begin()->first <= nowMillis) {
        const auto [due, key] = *queue_.begin();
        queue_.erase(queue_.begin());
        auto found = timers_.find(key);
        if (found == timers_.end() || found->second.due != due) continue;  // replaced or dropped since
        const stored_timer t = found->second;
        // The timer is removed whether or not its block still stands, so a stale timer never fires
        // twice.
        timers_.erase(found);
        changed_ = true;
        // Only the block that started the timer turns: one mined or replaced meanwhile is left be.
        if (parts_.world.blockAt(t.zone, t.worldX, t.worldY, t.layer) != t.block) continue;
        parts_.link.setRuleBlock(t.zone, t.worldX, t.worldY, t.layer, block[t.layer][t.block].sub.timeCheck.successor);
    }
}

std::optional<std::vector<stored_timer>> BlockTimers::takeChanged() {
    if (!changed_) return std::nullopt;
    changed_ = false;
    std::vector<stored_timer> all;
    all.reserve(timers_.size());
    // A snapshot of the whole table in key order, not just the entries that changed.
    for (const auto& [key, t] : timers_) all.push_back(t);
    return all;
}

void BlockTimers::shift(std::int64_t millis) {
    if (millis == 0 || timers_.empty()) return;
    // The queue is rebuilt from the table, which also drops stale entries. A negative millis moves
    // timers earlier.
    queue_.clear();
    for (auto& [key, t] : timers_) {
        t.due += millis;
        queue_.emplace(t.due, key);
    }
    changed_ = true;
}

}  // namespace zven::server
