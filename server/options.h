// Command line of zven-server.
//
//   zven-server [--bind ADDRESS]... [--port N] [--world DIR] [--identities DIR] [--seed N]
//               [--new-world] [--max-players N] [--hour-seconds S] [--duration-scale F] [--admins FILE]
//               [--backup-every MINUTES] [--backup-dir DIR] [--backup-keep N] [--verbose]
//   zven-server register NAME FILE [--identities DIR]
//   zven-server backup OUT [--world DIR]
//   zven-server verify FILE
//   zven-server restore FILE [--world DIR]
//   zven-server --help
//
// Parsing is pure (no output, no files), so it can be tested as a table; main prints the error
// line and exits with status 2.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zven::server {

inline constexpr int DEFAULT_MAX_PLAYERS = 64;
inline constexpr int MAX_MAX_PLAYERS = 1000;  // entity slots stay far below the 10000 of the table
inline constexpr int MAX_BINDS = 4;
inline constexpr int DEFAULT_BACKUP_KEEP = 24;
inline constexpr int MAX_BACKUP_MINUTES = 7 * 24 * 60;  // a week

struct server_options {
    std::vector<std::string> binds;   // empty: every address (IPv6 socket, IPv4 mapped too)
    std::uint16_t port = 38652;
    std::string worldDir = "zven-world";
    std::string identitiesDir = "identities";
    std::optional<std::int32_t> seed;
    // The operator asks for a new world: only then does an existing store that is empty or has no
    // seed get one (and a store that holds a world is refused instead of started over).
    bool newWorld = false;
    int maxPlayers = DEFAULT_MAX_PLAYERS;
    double hourSeconds = 60.0;        // one game hour in real seconds
    // Factor on every game duration the catalogue gives (usage times); 1 plays them as written,
    // tests and trials shorten them instead of waiting.
    double durationScale = 1.0;
    bool verbose = false;
    // Players who may use the admin commands, one name a line; empty: none (the console may).
    std::string adminsFile;
    // Backups while running: every so many seconds (0: none; minutes on the command line), into
    // backupDir (empty: DIR/backups of the world), the newest backupKeep kept.
    int backupEverySeconds = 0;
    std::string backupDir;
    int backupKeep = DEFAULT_BACKUP_KEEP;
    // The console: commands read from this descriptor (main gives standard input); -1: none.
    int consoleFd = -1;
    // How long a challenge waits for its response. Not on the command line; tests shorten it.
    int challengeMs = 5000;
    // How long a session may stay silent before it is dropped. Not on the command line either.
    int idleSeconds = 15 * 60;
    // How long saves may fail before the players are told, and before changes to the world are
    // refused (save_alarm.h). Not on the command line; tests shorten them.
    int saveWarnMs = 2000;
    int saveRefuseMs = 10000;
};

enum command_e : int {
    COMMAND_RUN = 0,
    COMMAND_HELP = 1,
    COMMAND_REGISTER = 2,
    COMMAND_ERROR = 3,
    COMMAND_BACKUP = 4,
    COMMAND_VERIFY = 5,
    COMMAND_RESTORE = 6,
};

struct command_line {
    command_e command = COMMAND_RUN;
    server_options options;
    std::string registerName;  // register: player name
    std::string registerFile;  // register: the player's 16-byte identity file
    std::string file;          // backup: OUT; verify and restore: FILE
    std::string error;         // COMMAND_ERROR: one line saying what is wrong
};

command_line parseCommandLine(int argc, const char* const* argv);

// The text printed by --help.
const char* helpText() noexcept;

}  // namespace zven::server
