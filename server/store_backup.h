// Backups and restores of the world store, for `zven-server backup`, `restore`, and the server's own
// scheduled and admin backups (hosting.h).
//
// A backup is SQLite's online backup of DIR/world.sqlite, taken from one read snapshot: the copy
// holds the store exactly as one committed transaction left it, whatever the server commits while
// it runs. In WAL mode a reader neither blocks the server's writer nor its tick, so the copy may
// take as long as it needs; it goes in steps of BACKUP_STEP_PAGES pages with a short pause between
// them, so it never hogs a core or the disk. The copy is written to a temporary file beside OUT
// (mode 0600), switched to a self-contained rollback journal, checked (store_check.h), flushed to
// disk and only then renamed to OUT, so OUT is either the old file or a whole, checked backup.
//
// Asking a running server to save first: the server saves once a second, so what is on disk may
// be up to a second behind play. A program that wants everything played so far (the `backup`
// command) drops an empty file DIR/save-request-TOKEN into the world; the server looks for such
// files every SAVE_REQUEST_POLL_MS, renames each to save-pending-TOKEN, hands everything unsaved
// to its writer and, once that has committed, renames it to save-done-TOKEN. The asker waits for
// that name (bounded) and removes it. Files of this exchange older than a minute are removed by
// the server.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "store_check.h"

namespace zven::server {

inline constexpr int BACKUP_STEP_PAGES = 256;
inline constexpr int SAVE_REQUEST_POLL_MS = 100;

// The store of a world directory: DIR/world.sqlite.
std::string storePath(const std::string& worldDir);

// Copies the store at `source` to `out` as described above; `cancel` (may be null) abandons the
// copy between steps. False with `error` set (one line), `out` untouched and no temporary file
// left, on any failure, also when `out` is the source itself.
bool backupStore(const std::string& source, const std::string& out, const std::atomic<bool>* cancel,
                 store_summary& summary, std::string& error);

// "world-20250102-030405-678.sqlite" for `when` in UTC: names of time-stamped backups sort by time.
std::string backupFileName(std::chrono::system_clock::time_point when);
// Removes the oldest files named like backupFileName in `dir` beyond the newest `keep`; other files
// are never touched. Returns the names removed; `error` is set when a removal failed.
std::vector<std::string> pruneBackups(const std::string& dir, int keep, std::string& error);

struct restore_report {
    store_summary summary;  // of the restored store
    std::string keptAside;  // where the replaced store went; empty when the world had none
};

// Replaces DIR/world.sqlite with a copy of `file`. Refused while a server holds the world's lock
// (the lock is held for the whole restore, so none starts meanwhile) and for a file that does not
// pass checkStoreFile. The replaced store is renamed to world.sqlite.replaced-STAMP (its write-ahead
// log, if any, with it, so it opens as it was) and never deleted. False with `error` set, and the
// world as it was, on any failure.
bool restoreStore(const std::string& file, const std::string& worldDir, restore_report& report, std::string& error);

// Whether a process holds the world's lock at this moment (a server runs on it).
bool worldInUse(const std::string& worldDir);

enum save_request_e : int {
    SAVE_CONFIRMED = 0,  // the server committed everything it had when it saw the request
    SAVE_NO_ANSWER = 1,  // no confirmation within the time given (an older server, a stuck store)
    SAVE_NOT_ASKED = 2,  // the request file could not be made
};

// The asking side: makes the request and waits up to `timeout` for the confirmation.
save_request_e requestSave(const std::string& worldDir, std::chrono::milliseconds timeout);
// The server's side: renames every request waiting in the world to pending and returns their
// tokens; removes exchange files older than a minute.
std::vector<std::string> takeSaveRequests(const std::string& worldDir);
// Marks a pending request as done.
void confirmSaveRequest(const std::string& worldDir, const std::string& token);

}  // namespace zven::server
