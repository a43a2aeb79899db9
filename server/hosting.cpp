// Backups while running, save requests and the console; see hosting.h. The commands themselves are
// in admin_commands.cpp.
#include "hosting.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "log.h"
#include "server.h"
#include "store_backup.h"

namespace zven::server {

// An empty backupDir option means the backups go to the folder "backups" inside the world
// directory.
Hosting::Hosting(Server& server, server_options options) : server_(server), options_(std::move(options)) {
    backupDir_ = options_.backupDir.empty() ? (std::filesystem::path(options_.worldDir) / "backups").string()
                                            : options_.backupDir;
}

Hosting::~Hosting() { stop(); }

bool Hosting::start(std::string& error) {
    // Calling start again while the worker runs does nothing and succeeds.
    if (worker_.joinable()) return true;
    // The first scheduled backup comes one interval after start, not at start.
    nextBackup_ = std::chrono::steady_clock::now() + std::chrono::seconds(options_.backupEverySeconds);
    try {
        worker_ = std::thread([this] { workerLoop(); });
        if (options_.consoleFd >= 0) console_ = std::thread([this] { consoleLoop(); });
    } catch (const std::system_error& e) {
        error = std::string("cannot start the hosting threads: ") + e.what();
        stop();
        return false;
    }
    // The interval is logged in whole minutes by integer division, so 90 seconds shows as 1
    // minute.
    if (options_.backupEverySeconds > 0)
        log("backups every %d minutes into %s, the newest %d kept", options_.backupEverySeconds / 60,
            backupDir_.c_str(), options_.backupKeep);
    return true;
}

void Hosting::stop() {
    {
        // stopping_ is set under the mutex so that the worker cannot test its wait predicate, miss
        // the flag, and then sleep; stop_ carries the same signal to the console's poll loop and
        // to a copy in progress. A second call, as from the destructor, finds the threads no
        // longer joinable.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_.store(true, std::memory_order_relaxed);
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    if (console_.joinable()) console_.join();
}

//-----------------------------------------------------------------------------
// [SECTION] Loop thread
//-----------------------------------------------------------------------------

void Hosting::consoleLine(std::string text) {
    std::lock_guard lock(mutex_);
    // Lines beyond MAX_CONSOLE_LINES that are waiting for the tick are silently dropped.
    if (lines_.size() < MAX_CONSOLE_LINES) lines_.push_back(std::move(text));
}

void Hosting::post(job&& work) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(work));
    }
    wake_.notify_one();
}

// A backup does not copy yet: it asks for a save and waits in saves_ until tick sees that save
// committed. An empty caller name marks the schedule, whose refusal is logged instead of answered.
void Hosting::startBackup(const caller_t& caller) {
    if (backupBusy_) {
        if (caller.name.empty()) log("scheduled backup skipped: the previous backup still runs");
        else answer(caller, "/backup: a backup is running already");
        return;
    }
    backupBusy_ = true;
    // The requested generation and the error count at this moment let tick tell a commit apart
    // from a new store error.
    saves_.push_back(pending_save{server_.requestSave(), server_.saveErrorCount(), SAVE_FOR_BACKUP, caller, {}});
}

void Hosting::tick() {
    std::deque<std::string> lines;
    std::deque<result> results;
    {
        std::lock_guard lock(mutex_);
        // Swapping under the lock lets commands and results be handled without holding the mutex,
        // so the worker and the console thread are never blocked by a command.
        lines.swap(lines_);
        results.swap(results_);
    }
    for (const std::string& line : lines) run(caller_t{"console", true}, line);
    for (result& r : results) {
        // A result that is not a backup carries the tokens the worker's scan found; a save is
        // requested for them.
        if (!r.backup) {
            saves_.push_back(pending_save{
                server_.requestSave(), server_.saveErrorCount(), SAVE_FOR_REQUESTS, {}, std::move(r.tokens)});
            continue;
        }
        // backupBusy_ clears on every backup result, whether it succeeded, failed or was
        // abandoned.
        backupBusy_ = false;
        if (r.caller.name.empty()) continue;  // the schedule's: the worker has logged it
        answer(r.caller, r.ok ? "/backup: done, " + r.file : "/backup: failed, see the server log");
    }

    // Saves waited for: done when their generation has committed; a store error ends the wait.
    const std::uint64_t committed = server_.savedGeneration(), errors = server_.saveErrorCount();
    // A wait ends when the generation has committed or when any new store error appears, even one
    // from another save; for example, generation 7 requested, 6 committed, and errors rising from
    // 2 to 3 ends the wait unsaved.
    for (auto it = saves_.begin(); it != saves_.end();) {
        const bool done = committed >= it->generation;
        if (!done && errors <= it->errorsBefore) {
            ++it;
            continue;
        }
        switch (it->purpose) {
            case SAVE_FOR_ADMIN:
                answer(it->caller, done ? "/save: saved" : "/save: the store reports an error, see the log");
                break;
            case SAVE_FOR_BACKUP:
                if (!done) log("backup: the save before it failed; the copy holds what was saved before");
                // The copy is posted even after a failed save.
                post(job{true, it->caller, {}});
                break;
            case SAVE_FOR_REQUESTS:
                // Unconfirmed requests time out on the asking side, which then says so.
                if (done) post(job{false, {}, std::move(it->tokens)});
                break;
        }
        it = saves_.erase(it);
    }

    if (options_.backupEverySeconds > 0) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextBackup_) {
            nextBackup_ += std::chrono::seconds(options_.backupEverySeconds);
            // Adding one interval keeps the cadence, but after a stall longer than an interval the
            // schedule restarts from now instead of firing a burst; for example, with a 600 s
            // interval and the due time T, at T+1500 the time T+600 has already passed, so the
            // next backup is due at now+600.
            if (nextBackup_ <= now) nextBackup_ = now + std::chrono::seconds(options_.backupEverySeconds);
            startBackup(caller_t{"", true});
        }
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Worker thread
//-----------------------------------------------------------------------------

void Hosting::workerLoop() {
    using clock = std::chrono::steady_clock;
    // nextScan starts at now, so the first pass looks for save requests at once.
    auto nextScan = clock::now();
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // The wait happens only when no job is queued; it returns at nextScan or on a job or a
        // stop, and it releases the lock while asleep.
        if (jobs_.empty()) wake_.wait_until(lock, nextScan, [&] { return stopping_ || !jobs_.empty(); });
        if (stopping_) break;
        if (!jobs_.empty()) {
            job work = std::move(jobs_.front());
            jobs_.pop_front();
            // The lock is released while a job runs, so the loop thread can keep posting jobs and
            // reading results.
            lock.unlock();
            if (work.backup) {
                result done = runBackup(work.caller);
                lock.lock();
                results_.push_back(std::move(done));
            } else {
                for (const std::string& token : work.tokens) confirmSaveRequest(options_.worldDir, token);
                lock.lock();
            }
            continue;
        }
        // An early wake before the scan is due goes back to waiting.
        if (clock::now() < nextScan) continue;
        lock.unlock();
        std::vector<std::string> tokens = takeSaveRequests(options_.worldDir);
        if (!tokens.empty()) log("save requested by %zu other program(s)", tokens.size());
        lock.lock();
        if (!tokens.empty()) results_.push_back(result{false, {}, false, {}, std::move(tokens)});
        // The next scan is timed from the end of this one.
        nextScan = clock::now() + std::chrono::milliseconds(SAVE_REQUEST_POLL_MS);
    }
}

Hosting::result Hosting::runBackup(const caller_t& caller) {
    result r;
    r.backup = true;
    r.caller = caller;
    const char* by = caller.name.empty() ? "scheduled" : caller.console ? "console" : caller.name.c_str();
    std::error_code ec;
    // create_directories returns true only when it made the folder, so only a new folder is
    // restricted to the owner; an existing folder keeps its mode.
    if (std::filesystem::create_directories(backupDir_, ec)) chmod(backupDir_.c_str(), S_IRWXU);
    if (ec) {
        backupsFailed_.fetch_add(1, std::memory_order_relaxed);
        log("backup (%s) FAILED: cannot create %s: %s", by, backupDir_.c_str(), ec.message().c_str());
        return r;
    }
    // The file name comes from the wall clock, while the duration is measured on the steady clock.
    r.file = backupFileName(std::chrono::system_clock::now());
    const std::string out = (std::filesystem::path(backupDir_) / r.file).string();
    const auto started = std::chrono::steady_clock::now();
    store_summary summary;
    std::string error;
    // Passing &stop_ lets backupStore abandon the copy when the server stops; an abandoned copy is
    // logged but not counted as failed.
    if (!backupStore(storePath(options_.worldDir), out, &stop_, summary, error)) {
        if (stop_.load(std::memory_order_relaxed)) {
            log("backup (%s) abandoned: the server stops", by);
            return r;
        }
        backupsFailed_.fetch_add(1, std::memory_order_relaxed);
        log("backup (%s) FAILED: %s", by, error.c_str());
        return r;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    r.ok = true;
    backupsMade_.fetch_add(1, std::memory_order_relaxed);
    log("backup (%s): %s, %s, %lld ms", by, out.c_str(), summaryText(summary).c_str(),
        static_cast<long long>(ms.count()));
    std::string pruneError;
    // Old backups are pruned only after a successful copy.
    const std::vector<std::string> removed = pruneBackups(backupDir_, options_.backupKeep, pruneError);
    for (const std::string& name : removed) log("backup: removed the old backup %s", name.c_str());
    if (!pruneError.empty()) log("backup: %s", pruneError.c_str());
    return r;
}

//-----------------------------------------------------------------------------
// [SECTION] Console thread
//-----------------------------------------------------------------------------

void Hosting::consoleLoop() {
    std::string partial;
    char buffer[1024];
    bool cut = false;  // the line in progress was too long; the rest of it is dropped
    // One trailing '\r' is stripped so that CRLF input works; empty lines are not delivered.
    auto deliver = [&](std::string line) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) consoleLine(std::move(line));
    };
    while (!stop_.load(std::memory_order_relaxed)) {
        pollfd fd{options_.consoleFd, POLLIN, 0};
        const int ready = ::poll(&fd, 1, 200);  // wakes now and then to see the stop
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            log("console: cannot wait for input (%s); commands are read no more", std::strerror(errno));
            return;
        }
        if (ready == 0) continue;
        const ssize_t got = ::read(options_.consoleFd, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // At end of input, a last line without a newline is still delivered; after a cut,
        // `partial` is already empty, so nothing more is sent.
        if (got <= 0) {
            deliver(std::move(partial));
            if (got == 0) log("console: end of input; commands are read no more, the server runs on");
            else
                log("console: cannot read input (%s); commands are read no more, the server runs on",
                    std::strerror(errno));
            return;
        }
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] == '\n') {
                if (!cut) deliver(std::move(partial));
                partial.clear();
                cut = false;
            } else if (cut) {
                continue;
            } else if (partial.size() < MAX_CONSOLE_LINE) {
                partial.push_back(buffer[i]);
            } else {
                cut = true;
                deliver(std::move(partial));  // what fits is still a command
                partial.clear();
            }
        }
    }
}

}  // namespace zven::server
