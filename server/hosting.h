// Running a world for friends: admin commands, backups while the world runs, save requests of
// other programs, and the console.
//
// Commands (admin_commands.cpp) come as stream lines starting with '/' from players (never relayed)
// and as lines typed on the console; /help and /who are for everybody, /kick, /ban, /time, /save
// and /backup for the players named in --admins (one name a line, read at each use, so the file
// can change while the server runs) and the console. Answers go to the caller alone, as stream
// lines of at most 59 characters (printed as log lines for the console); every admin action and
// every refused one is logged with the caller's name.
//
// Threads. Everything that touches the Server runs on its loop thread: command() where a player's
// line arrives and tick() once a tick. Two threads of this object never touch it:
//   the worker makes backups (store_backup.h) into the backup folder and removes the oldest beyond
//     --backup-keep, looks for save requests of other programs every SAVE_REQUEST_POLL_MS and
//     confirms them once the tick has seen their save committed; it logs what it did.
//   the console (only when a console descriptor is given) reads lines; at the end of its input or
//     on a read error it says so in the log and ends, and the server runs on.
// What passes between them is under `mutex_`: jobs for the worker, its results, console lines.
//
// A backup, scheduled or by /backup, first hands everything unsaved to the store's writer and
// starts copying once that has committed, so it holds every edit acknowledged before it began.
// One runs at a time; a failed one is logged (and answered) and the game goes on.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "options.h"
#include "store_check.h"

namespace zven::server {

class Server;

// Longest answer line: a stream line carries 59 characters.
inline constexpr std::size_t ANSWER_MAX = 59;
inline constexpr std::size_t MAX_CONSOLE_LINES = 32;  // waiting for the tick; more are dropped
inline constexpr std::size_t MAX_CONSOLE_LINE = 256;  // longer lines are cut

class Hosting {
public:
    Hosting(Server& server, server_options options);
    ~Hosting();
    Hosting(const Hosting&) = delete;
    Hosting& operator=(const Hosting&) = delete;

    // Starts the worker (and the console thread when options.consoleFd is set). False with
    // `error` set when a thread cannot be started.
    bool start(std::string& error);
    // Abandons a backup in progress (its temporary file removed, nothing renamed) and ends the
    // threads. Called before the server's last save.
    void stop();

    // The loop thread's hook, once a tick: console lines, the worker's results, saves that have
    // committed, the backup schedule.
    void tick();
    // A stream line that starts with '/' from the player `caller`.
    void command(const std::string& caller, const char* text);
    // A console line, handled in the next tick as if typed.
    void consoleLine(std::string text);

    std::uint64_t backupsMade() const noexcept { return backupsMade_.load(std::memory_order_relaxed); }
    std::uint64_t backupsFailed() const noexcept { return backupsFailed_.load(std::memory_order_relaxed); }
    // Whether a backup is waiting for its save or being copied (loop thread).
    bool backupBusy() const noexcept { return backupBusy_; }
    // The folder backups go to.
    const std::string& backupDir() const noexcept { return backupDir_; }

private:
    struct caller_t {
        std::string name;      // the player; "console" for the console, empty for the schedule
        bool console = false;  // the console, or the schedule (allowed everything, answers logged)
    };
    enum save_purpose_e : int { SAVE_FOR_ADMIN, SAVE_FOR_BACKUP, SAVE_FOR_REQUESTS };
    struct pending_save {
        std::uint64_t generation;
        std::uint64_t errorsBefore;
        save_purpose_e purpose;
        caller_t caller;
        std::vector<std::string> tokens;  // save requests of other programs
    };
    struct job {
        bool backup = false;  // else: confirm `tokens`
        caller_t caller;
        std::vector<std::string> tokens;
    };
    struct result {
        bool backup = false;  // else: save requests found (`tokens`)
        caller_t caller;
        bool ok = false;
        std::string file;  // the backup's file name
        std::vector<std::string> tokens;
    };

    // Commands (admin_commands.cpp).
    void run(const caller_t& caller, std::string_view line);
    bool allowed(const caller_t& caller);
    void answer(const caller_t& caller, const std::string& line);
    void answerLines(const caller_t& caller, const std::string& head, const std::vector<std::string>& items);
    void help(const caller_t& caller, std::string_view args);
    void who(const caller_t& caller, std::string_view args);
    void kick(const caller_t& caller, std::string_view args);
    void ban(const caller_t& caller, std::string_view args);
    void time(const caller_t& caller, std::string_view args);
    void save(const caller_t& caller, std::string_view args);
    void backup(const caller_t& caller, std::string_view args);

    void startBackup(const caller_t& caller);
    void post(job&& work);
    void workerLoop();
    result runBackup(const caller_t& caller);
    void consoleLoop();

    Server& server_;
    server_options options_;
    std::string backupDir_;
    // Loop thread only.
    std::vector<pending_save> saves_;
    bool backupBusy_ = false;
    std::chrono::steady_clock::time_point nextBackup_;

    std::thread worker_, console_;
    std::mutex mutex_;
    std::condition_variable wake_;   // a job is waiting or the threads are to stop
    std::deque<job> jobs_;           // under mutex_
    std::deque<result> results_;     // under mutex_
    std::deque<std::string> lines_;  // under mutex_: console lines
    bool stopping_ = false;          // under mutex_
    std::atomic<bool> stop_{false};  // the same, for the console's poll loop and a copy in progress
    std::atomic<std::uint64_t> backupsMade_{0}, backupsFailed_{0};
};

}  // namespace zven::server
