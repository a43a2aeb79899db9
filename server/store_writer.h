// The store's writer thread: the tick hands over a copy of what changed (a save_batch) and goes
// on; this thread writes it to SQLite in one transaction. The tick never waits for the disk.
//
// Hand-over: submit() merges the batch into the one waiting under `mutex_` (a newer copy of a
// field, a player, the timers or the clock replaces the older one) and wakes the thread, which
// takes the whole waiting batch in one swap and writes it on its own connection (openBeside).
// Every submitted batch gets a generation number; committed() says up to which generation
// everything is on disk. A batch whose transaction fails is kept, merged with what came since,
// and tried again a second later, so a store error loses nothing while the server runs.
//
// Until its generation has committed, the server keeps its own copy of everything in the batch
// (edited fields stay in the cache, players who left stay in memory), so nothing it reads back
// from the store is older than what it handed over.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "world_store.h"

namespace zven::server {

// What one save writes. Keyed so that merging keeps only the newest copy of each thing.
struct save_batch {
    std::optional<std::int64_t> clock;  // meta "clock"
    std::map<std::tuple<zint_t, std::int32_t, std::int32_t>, std::vector<unsigned char>> fields;  // encodeField blobs
    std::optional<std::vector<stored_timer>> timers;  // the whole table
    std::map<std::string, stored_player> players;

    bool empty() const noexcept { return !clock && fields.empty() && !timers && players.empty(); }
    // Takes everything of `newer`; where both hold the same thing, newer's copy wins.
    void absorb(save_batch&& newer);
};

class StoreWriter {
public:
    StoreWriter() = default;
    ~StoreWriter();
    StoreWriter(const StoreWriter&) = delete;
    StoreWriter& operator=(const StoreWriter&) = delete;

    // Opens a connection beside `owner` and starts the thread. False with `error` set.
    bool start(const WorldStore& owner, std::string& error);
    // Writes what is waiting (one last attempt), then ends the thread and closes its connection.
    // True when everything submitted is on disk.
    bool stop();
    bool running() const noexcept { return thread_.joinable(); }

    // Hands a non-empty batch over without waiting for the disk. `generation` numbers it; it is
    // above every earlier one (one thread submits).
    void submit(save_batch&& batch, std::uint64_t generation);
    // Waits until `generation` is on disk (true) or its write failed (false).
    bool wait(std::uint64_t generation);

    // Everything up to this generation is committed.
    std::uint64_t committed() const noexcept { return committed_.load(std::memory_order_acquire); }
    std::uint64_t saves() const noexcept { return saves_.load(std::memory_order_relaxed); }
    std::uint64_t errors() const noexcept { return errors_.load(std::memory_order_relaxed); }
    // The newest write failed (and is being tried again); false again after the next success.
    bool failing() const noexcept { return failing_.load(std::memory_order_relaxed); }

    // Seconds between attempts after a failed write.
    static constexpr int RETRY_MS = 1000;

private:
    void loop();
    bool write(const save_batch& batch);

    WorldStore store_;  // used by the thread only (and by start/stop around it)
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;   // a batch is waiting or the writer is to stop
    std::condition_variable done_;   // a write ended (committed or failed)
    save_batch waiting_;             // under mutex_
    std::uint64_t submitted_ = 0;    // under mutex_: generation of the newest batch in waiting_
    std::uint64_t failedUpTo_ = 0;   // under mutex_: the newest generation whose latest write failed
    bool stopping_ = false;          // under mutex_
    std::atomic<std::uint64_t> committed_{0};
    std::atomic<std::uint64_t> saves_{0};
    std::atomic<std::uint64_t> errors_{0};
    std::atomic<bool> failing_{false};
};

}  // namespace zven::server
