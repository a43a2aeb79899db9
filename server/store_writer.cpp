// The store's writer thread; see store_writer.h.
#include "store_writer.h"

#include <chrono>

#include "log.h"

namespace zven::server {

void save_batch::absorb(save_batch&& newer) {
    // Optionals are replaced only when the newer batch holds a value. Map entries are replaced per
    // key: if the older batch has field K = A and the newer has K = B, B is kept.
    if (newer.clock) clock = newer.clock;
    for (auto& [key, blob] : newer.fields) fields[key] = std::move(blob);
    if (newer.timers) timers = std::move(newer.timers);
    for (auto& [name, player] : newer.players) players[name] = std::move(player);
    // Resets the moved-from batch so that callers see it as empty.
    newer = save_batch{};
}

StoreWriter::~StoreWriter() { stop(); }

bool StoreWriter::start(const WorldStore& owner, std::string& error) {
    // A running writer keeps its connection and is not reopened.
    if (running()) return true;
    if (!store_.openBeside(owner, error)) return false;
    // Cleared before the thread starts so that a restarted writer does not exit at once.
    stopping_ = false;
    thread_ = std::thread([this] { loop(); });
    return true;
}

bool StoreWriter::stop() {
    if (!thread_.joinable()) return true;
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so the loop's wait predicate cannot miss it.
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // Closed only after join, because the thread uses store_ until it ends.
    store_.close();
    std::lock_guard lock(mutex_);
    return committed_.load(std::memory_order_acquire) >= submitted_;
}

void StoreWriter::submit(save_batch&& batch, std::uint64_t generation) {
    {
        std::lock_guard lock(mutex_);
        waiting_.absorb(std::move(batch));
        // waiting_ now holds everything up to this generation.
        submitted_ = generation;
    }
    wake_.notify_one();
}

bool StoreWriter::wait(std::uint64_t generation) {
    std::unique_lock lock(mutex_);
    // Without a thread nothing will commit, so the current state is answered at once.
    if (!thread_.joinable()) return committed_.load(std::memory_order_acquire) >= generation;
    // Also wakes when a write covering this generation failed, so a caller does not hang on a
    // failing store.
    done_.wait(lock, [&] { return committed_.load(std::memory_order_acquire) >= generation || failedUpTo_ >= generation; });
    return committed_.load(std::memory_order_acquire) >= generation;
}

void StoreWriter::loop() {
    save_batch retry;  // a batch whose write failed, tried again after RETRY_MS
    std::unique_lock lock(mutex_);
    for (;;) {
        // While a retry is pending, new submissions do not end the wait early; only RETRY_MS or
        // stop does.
        if (retry.empty())
            wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
        else
            wake_.wait_for(lock, std::chrono::milliseconds(RETRY_MS), [&] { return stopping_; });
        if (waiting_.empty() && retry.empty()) {
            if (stopping_) break;
            continue;
        }
        // The retry is taken first and the waiting batch merged over it, so newer copies win.
        save_batch work = std::move(retry);
        retry = save_batch{};
        work.absorb(std::move(waiting_));
        waiting_ = save_batch{};
        // Read under the same lock as waiting_, so the generation matches the batch it describes.
        const std::uint64_t generation = submitted_;
        const bool last = stopping_;
        // The lock is released during the write so that submit never waits for the disk.
        lock.unlock();
        const bool ok = write(work);
        lock.lock();
        failing_.store(!ok, std::memory_order_relaxed);
        if (ok) {
            committed_.store(generation, std::memory_order_release);
            saves_.fetch_add(1, std::memory_order_relaxed);
        } else {
            errors_.fetch_add(1, std::memory_order_relaxed);
            failedUpTo_ = generation;
            // When stopping, a failed batch is dropped and stop() returns false, because
            // committed_ stays below submitted_.
            if (!last) retry = std::move(work);  // nothing is lost while the server runs
        }
        done_.notify_all();
        // If a batch arrived during the final write, the loop runs once more to write it.
        if (last && waiting_.empty()) break;
    }
}

bool StoreWriter::write(const save_batch& batch) {
    // Everything goes into one transaction. After the first failure the remaining writes are
    // skipped and the transaction is rolled back.
    bool ok = store_.begin();
    if (ok && batch.clock) ok = store_.writeMeta("clock", *batch.clock);
    for (const auto& [key, blob] : batch.fields)
        if (ok) ok = store_.writeFieldBlob(std::get<0>(key), std::get<1>(key), std::get<2>(key), blob);
    if (ok && batch.timers) ok = store_.writeTimers(*batch.timers);
    for (const auto& [name, player] : batch.players)
        if (ok) ok = store_.writePlayer(player);
    if (ok) ok = store_.commit();
    if (!ok) {
        log("save error: %s", store_.lastError().c_str());
        store_.rollback();
    }
    return ok;
}

}  // namespace zven::server
