// Command-line parsing of zven-server; see options.h.
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace zven::server {

namespace {

// Accepts a base-10 whole number in [low, high]; an out-of-range value (errno set) and any
// trailing character ("12x") refuse it, while leading spaces and a '+' pass as strtoll allows
// them.
bool parseInteger(const std::string& text, long long low, long long high, long long& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0' || value < low || value > high) return false;
    out = value;
    return true;
}

// Like parseInteger for fractional seconds in [0.01, 86400]; isfinite refuses "inf" and "nan",
// which strtod parses.
bool parseSeconds(const std::string& text, double& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == nullptr || *end != '\0' || !std::isfinite(value) || value < 0.01 || value > 86400.0)
        return false;
    out = value;
    return true;
}

// Every parse error returns through here: only command and error are set, and the options keep
// their defaults.
command_line fail(std::string message) {
    command_line result;
    result.command = COMMAND_ERROR;
    result.error = std::move(message);
    return result;
}

// The commands besides running a server: their word, how many operands follow it, and the one
// option each takes (none for verify).
struct subcommand {
    // Matched against argv[1] only; the same word anywhere else is an unknown argument.
    const char* word;
    command_e command;
    // Positional arguments taken right after the word, from argv[2] on.
    int operands;
    const char* missing;  // the error line when operands are missing
    const char* option;   // the option it takes, or null
    // The error line for any other known option given to this subcommand.
    const char* optionUse;
};

// Register alone has two operands, so it alone fills registerName and registerFile; the others
// fill `file`.
constexpr subcommand SUBCOMMANDS[] = {
    {"register", COMMAND_REGISTER, 2, "register needs a player name and an identity file: register NAME FILE",
     "--identities", "register takes only --identities DIR"},
    {"backup", COMMAND_BACKUP, 1, "backup needs the file to write: backup OUT [--world DIR]", "--world",
     "backup takes only --world DIR"},
    {"verify", COMMAND_VERIFY, 1, "verify needs the file to check: verify FILE", nullptr, "verify takes no options"},
    {"restore", COMMAND_RESTORE, 1, "restore needs the backup to restore: restore FILE [--world DIR]", "--world",
     "restore takes only --world DIR"},
};

}  // namespace

// Walks argv once: a subcommand and its operands first, then options in any order. The first error
// ends the parse; a repeated option keeps its last value, except --bind, which adds one more
// address.
command_line parseCommandLine(int argc, const char* const* argv) {
    command_line result;
    int first = 1;
    const subcommand* sub = nullptr;
    for (const subcommand& candidate : SUBCOMMANDS)
        if (argc > 1 && std::string_view(argv[1]) == candidate.word) sub = &candidate;
    if (sub != nullptr) {
        // Example: register needs argc of at least 4 (program, word, NAME, FILE); "zven-server
        // register bob" has argc 3 and fails here, before any --help is seen.
        if (argc < 2 + sub->operands) return fail(sub->missing);
        result.command = sub->command;
        if (sub->command == COMMAND_REGISTER) {
            result.registerName = argv[2];
            result.registerFile = argv[3];
            // Only the length is checked here: 1 to 15 characters.
            if (result.registerName.empty() || result.registerName.size() > 15)
                return fail("register: the player name must have 1 to 15 characters");
        } else {
            result.file = argv[2];
            if (result.file.empty()) return fail(sub->missing);
        }
        // Options start after the operands: index 4 for register, 3 for the others.
        first = 2 + sub->operands;
    }
    for (int i = first; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Returns at once, dropping what was parsed so far; an error in an earlier argument has
        // already returned.
        if (arg == "--help" || arg == "-h") {
            result.command = COMMAND_HELP;
            return result;
        }
        // Belongs to a server run only; with a subcommand it reaches the check below and gets that
        // subcommand's usage line.
        if (arg == "--verbose" && sub == nullptr) {
            result.options.verbose = true;
            continue;
        }
        // Takes no value; register refuses it, and the other commands let it through.
        if (arg == "--new-world") {
            if (result.command == COMMAND_REGISTER) return fail("register takes only --identities DIR");
            result.options.newWorld = true;
            continue;
        }
        // The options that consume the next argument: this decides both what counts as unknown and
        // when argv[++i] is taken.
        const bool takesValue = arg == "--bind" || arg == "--port" || arg == "--world" || arg == "--identities" ||
                                arg == "--seed" || arg == "--max-players" || arg == "--hour-seconds" ||
                                arg == "--duration-scale" || arg == "--admins" || arg == "--backup-every" ||
                                arg == "--backup-dir" || arg == "--backup-keep";
        // A subcommand accepts only its one option (verify none): a known option gets the
        // subcommand's usage line, anything else the generic unknown-argument error.
        if (sub != nullptr && (sub->option == nullptr || arg != sub->option)) {
            if (!takesValue && arg != "--verbose")
                return fail("unknown argument '" + std::string(arg) + "' (see --help)");
            return fail(sub->optionUse);
        }
        if (!takesValue) return fail("unknown argument '" + std::string(arg) + "' (see --help)");
        // The value must be present; an empty value passes here and each option judges it.
        if (i + 1 >= argc) return fail(std::string(arg) + " needs a value");
        const std::string value = argv[++i];
        long long number = 0;
        if (arg == "--bind") {
            if (value.empty()) return fail("--bind needs an address");
            // Up to MAX_BINDS (4) addresses collect; a fifth --bind fails.
            if (static_cast<int>(result.options.binds.size()) >= MAX_BINDS)
                return fail("--bind given more than " + std::to_string(MAX_BINDS) + " times");
            result.options.binds.push_back(value);
        } else if (arg == "--port") {
            if (!parseInteger(value, 1, 65535, number)) return fail("--port must be a number from 1 to 65535");
            result.options.port = static_cast<std::uint16_t>(number);
        } else if (arg == "--world") {
            if (value.empty()) return fail("--world needs a directory");
            result.options.worldDir = value;
        } else if (arg == "--identities") {
            if (value.empty()) return fail("--identities needs a directory");
            result.options.identitiesDir = value;
        } else if (arg == "--seed") {
            // The full int32 range, so the cast below keeps the value.
            if (!parseInteger(value, INT32_MIN, INT32_MAX, number))
                return fail("--seed must be a whole number from -2147483648 to 2147483647");
            result.options.seed = static_cast<std::int32_t>(number);
        } else if (arg == "--max-players") {
            if (!parseInteger(value, 1, MAX_MAX_PLAYERS, number))
                return fail("--max-players must be a number from 1 to " + std::to_string(MAX_MAX_PLAYERS));
            result.options.maxPlayers = static_cast<int>(number);
        } else if (arg == "--hour-seconds") {
            // Written straight into hourSeconds; on failure the parse ends anyway.
            if (!parseSeconds(value, result.options.hourSeconds))
                return fail("--hour-seconds must be a number of seconds from 0.01 to 86400");
        } else if (arg == "--admins") {
            if (value.empty()) return fail("--admins needs a file");
            result.options.adminsFile = value;
        } else if (arg == "--backup-every") {
            if (!parseInteger(value, 1, MAX_BACKUP_MINUTES, number))
                return fail("--backup-every must be a number of minutes from 1 to " +
                            std::to_string(MAX_BACKUP_MINUTES));
            // Minutes become seconds: the bound of 10080 minutes gives at most 604800, which fits
            // an int.
            result.options.backupEverySeconds = static_cast<int>(number) * 60;
        } else if (arg == "--backup-dir") {
            if (value.empty()) return fail("--backup-dir needs a directory");
            result.options.backupDir = value;
        } else if (arg == "--backup-keep") {
            if (!parseInteger(value, 1, 100000, number)) return fail("--backup-keep must be a number from 1 to 100000");
            result.options.backupKeep = static_cast<int>(number);
        } else if (arg == "--duration-scale") {
            // Checked like parseSeconds but over 0.001 to 1; errno is cleared first because strtod
            // sets it only on failure.
            errno = 0;
            char* end = nullptr;
            const double scale = std::strtod(value.c_str(), &end);
            if (value.empty() || errno != 0 || end == nullptr || *end != '\0' || !std::isfinite(scale) ||
                scale < 0.001 || scale > 1.0)
                return fail("--duration-scale must be a number from 0.001 to 1");
            result.options.durationScale = scale;
        }
    }
    // With no subcommand and no error the command stays COMMAND_RUN.
    return result;
}

// A static literal, so the pointer stays valid for the program's life.
const char* helpText() noexcept {
    return "usage: zven-server [options]\n"
           "       zven-server register NAME FILE [--identities DIR]\n"
           "       zven-server backup OUT [--world DIR]\n"
           "       zven-server verify FILE\n"
           "       zven-server restore FILE [--world DIR]\n"
           "\n"
           "Runs a zVen world on UDP. Options:\n"
           "  --bind ADDRESS      listen on this address only (may be given up to 4 times);\n"
           "                      default: every IPv6 and IPv4 address\n"
           "  --port N            UDP port (default 38652; the client always uses 38652)\n"
           "  --world DIR         world store directory (default ./zven-world)\n"
           "  --identities DIR    registry of player identities, NAME.zid and NAME.SERVER.zid\n"
           "                      (default ./identities; a client's player/identity works as is)\n"
           "  --seed N            world seed for a new world (default: random; kept in the store)\n"
           "  --new-world         make a new world in a store that is empty or has lost its seed\n"
           "                      (without it such a store is refused; a store holding a world\n"
           "                      is never started over)\n"
           "  --max-players N     players at once (default 64)\n"
           "  --hour-seconds S    real seconds per game hour (default 60)\n"
           "  --duration-scale F  factor on usage times, 0.001 to 1 (default 1; for trials)\n"
           "  --admins FILE       players who may use the admin commands, one name a line\n"
           "  --backup-every M    back the world up every M minutes (default: never)\n"
           "  --backup-dir DIR    where backups go (default DIR/backups of the world)\n"
           "  --backup-keep N     backups kept in the backup folder, the oldest removed (default 24)\n"
           "  --verbose           log every message\n"
           "  --help              this text\n"
           "\n"
           "register NAME FILE copies a player's 16-byte identity file into the registry so that\n"
           "player can log in from another machine.\n"
           "backup OUT copies the world's store to the file OUT (or into the folder OUT under a\n"
           "time-stamped name), also while a server runs on it; that server saves first.\n"
           "verify FILE checks a backup or a store and prints a one-line summary.\n"
           "restore FILE puts a backup in place of the world's store, which is kept aside; refused\n"
           "while a server runs on the world.\n"
           "Typed on standard input (or sent as a stream line by a player named in --admins), the\n"
           "server takes /help, /who, /kick NAME, /ban NAME, /time HOUR, /save and /backup.\n";
}

}  // namespace zven::server
