// The admin commands of hosting.h: the table, who may use what, and the answers.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "bridge/file_io.h"
#include "hosting.h"
#include "identity_registry.h"
#include "log.h"
#include "server.h"

namespace zven::server {

namespace {

// Chooses the branch in run's switch; each COMMANDS entry carries one.
enum command_id_e : int { CMD_HELP, CMD_WHO, CMD_KICK, CMD_BAN, CMD_TIME, CMD_SAVE, CMD_BACKUP };

struct command_entry {
    const char* word;
    const char* usage;  // as /help shows it
    // adminOnly sends the command through allowed first.
    bool adminOnly;
    // Compared with whether the trimmed arguments are empty, so the usage is shown both when a
    // needed argument is missing and when an unwanted one is given.
    bool takesArgument;
    command_id_e id;
};

constexpr command_entry COMMANDS[] = {
    {"help", "/help", false, false, CMD_HELP},      {"who", "/who", false, false, CMD_WHO},
    {"kick", "/kick NAME", true, true, CMD_KICK},   {"ban", "/ban NAME", true, true, CMD_BAN},
    {"time", "/time HOUR", true, true, CMD_TIME},   {"save", "/save", true, false, CMD_SAVE},
    {"backup", "/backup", true, false, CMD_BACKUP},
};

// The size cap passed to readSmallFile for the admins file; any result other than READ_FILE_OK
// denies the caller.
constexpr std::size_t MAX_ADMINS_FILE = 64 * 1024;

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// A player name as an argument: 1 to 15 characters (what a session's name can be).
bool validName(std::string_view name) { return !name.empty() && name.size() <= 15; }

}  // namespace

// Commands from players enter here as non-console callers, so their admin-only commands depend on
// the admins file.
void Hosting::command(const std::string& caller, const char* text) { run(caller_t{caller, false}, text); }

void Hosting::answer(const caller_t& caller, const std::string& line) {
    // Every answer is cut to ANSWER_MAX characters. Console answers go to the log, and only when
    // the console caller has a name; player answers are sent to that player by name.
    const std::string cut = line.substr(0, ANSWER_MAX);
    if (caller.console) {
        if (!caller.name.empty()) log("console: %s", printable(cut.c_str(), cut.size()).c_str());
        return;
    }
    server_.tell(caller.name, cut.c_str());  // a caller who has left meanwhile gets nothing
}

// Items joined by ", " after `head`, in as many lines of ANSWER_MAX characters as they need.
void Hosting::answerLines(const caller_t& caller, const std::string& head, const std::vector<std::string>& items) {
    // Each item is appended after ", " while the line stays within ANSWER_MAX; otherwise the line
    // goes out with a trailing comma and the item starts the next one. The first item always joins
    // the head even when too long, and answer then cuts it. For items a, b, c where adding c
    // overflows, two answers go out: "head a, b," and "c".
    std::string line = head;
    bool first = true;
    for (const std::string& item : items) {
        const std::string joined = line + (first ? "" : ", ") + item;
        if (joined.size() <= ANSWER_MAX || first) {
            line = joined;
        } else {
            answer(caller, line + ",");
            line = item;
        }
        first = false;
    }
    answer(caller, line);
}

bool Hosting::allowed(const caller_t& caller) {
    if (caller.console) return true;
    // With no admins file configured, only the console passes.
    if (options_.adminsFile.empty()) return false;
    std::vector<unsigned char> bytes;
    // The file is read again on each check, so an edit takes effect at the next command; a failed
    // read is logged and denies.
    const readFile_e read = readSmallFile(options_.adminsFile, MAX_ADMINS_FILE, bytes);
    if (read != READ_FILE_OK) {
        log("cannot read the admins file %s: %s", options_.adminsFile.c_str(), readFileReason(read));
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // One name per line; surrounding whitespace is ignored and the match is exact and
    // case-sensitive. The loop bound also covers the text after the last newline.
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        if (trim(text.substr(at, end - at)) == caller.name) return true;
        at = end + 1;
    }
    return false;
}

void Hosting::run(const caller_t& caller, std::string_view line) {
    line = trim(line);
    // The leading slash is optional, so "/who" and "who" match alike.
    if (!line.empty() && line.front() == '/') line.remove_prefix(1);
    if (line.empty()) return;
    // Text up to the first space is the command word, lowercased; the rest, trimmed, is the
    // argument. For example, " /Kick  Bob " gives word "kick" and args "Bob".
    const std::size_t space = std::min(line.find(' '), line.size());
    std::string word(line.substr(0, space));
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string_view args = trim(line.substr(space));
    // At most 20 characters of the word are echoed back in answers.
    const std::string shown = "/" + word.substr(0, 20);

    const command_entry* entry = nullptr;
    for (const command_entry& c : COMMANDS)
        if (word == c.word) entry = &c;
    if (entry == nullptr) {
        answer(caller, shown + ": unknown command, /help lists them");
        return;
    }
    // An unknown word is answered before any admin check, and a non-admin is refused before the
    // usage check, so the usage of admin commands reaches only allowed callers.
    if (entry->adminOnly && !allowed(caller)) {
        log("refused %s from \"%s\": not an admin", shown.c_str(),
            printable(caller.name.c_str(), caller.name.size()).c_str());
        answer(caller, shown + ": not allowed");
        return;
    }
    // For example, "/save now" gets "/save: usage: /save", and "/kick" alone gets "/kick: usage:
    // /kick NAME".
    if (entry->takesArgument == args.empty()) {
        answer(caller, shown + ": usage: " + entry->usage);
        return;
    }
    switch (entry->id) {
        case CMD_HELP: help(caller, args); break;
        case CMD_WHO: who(caller, args); break;
        case CMD_KICK: kick(caller, args); break;
        case CMD_BAN: ban(caller, args); break;
        case CMD_TIME: time(caller, args); break;
        case CMD_SAVE: save(caller, args); break;
        case CMD_BACKUP: backup(caller, args); break;
    }
}

void Hosting::help(const caller_t& caller, std::string_view) {
    // Non-admins see only the commands they may use.
    const bool admin = allowed(caller);
    std::vector<std::string> usages;
    for (const command_entry& c : COMMANDS)
        if (admin || !c.adminOnly) usages.emplace_back(c.usage);
    answerLines(caller, "/help: ", usages);
}

void Hosting::who(const caller_t& caller, std::string_view) {
    std::vector<online_player> online = server_.onlinePlayers();
    std::sort(online.begin(), online.end(),
              [](const online_player& a, const online_player& b) { return a.name < b.name; });
    std::vector<std::string> items;
    for (const online_player& p : online) {
        // Each item reads "name (x, y)" or "name (cavern x, y)"; snprintf cuts an item at 63
        // characters.
        char item[64];
        std::snprintf(item, sizeof item, "%s (%s%d, %d)", p.name.c_str(), p.zone == CAVERN ? "cavern " : "", p.fldX,
                      p.fldY);
        items.emplace_back(item);
    }
    answerLines(caller, "/who: " + std::to_string(online.size()) + " online" + (items.empty() ? "" : ": "), items);
}

void Hosting::kick(const caller_t& caller, std::string_view args) {
    const std::string name(args);
    // validName keeps names over 15 characters out of the lookup; the answer shows at most 15
    // characters of what was typed.
    if (!validName(name) || !server_.isOnline(name)) {
        answer(caller, "/kick: " + name.substr(0, 15) + " is not online");
        return;
    }
    const std::string by = caller.console ? "the console" : caller.name;
    server_.tellAll((name + " was kicked by " + by).c_str());
    server_.kick(name, ("kicked by " + by).c_str());
    log("admin \"%s\": kicked \"%s\"", printable(caller.name.c_str(), caller.name.size()).c_str(),
        printable(name.c_str(), name.size()).c_str());
    answer(caller, "/kick: " + name + " kicked");
}

void Hosting::ban(const caller_t& caller, std::string_view args) {
    const std::string name(args);
    const std::string admin = printable(caller.name.c_str(), caller.name.size());
    const std::string shownName = printable(name.c_str(), name.size());
    if (!validName(name)) {
        answer(caller, "/ban: a name has 1 to 15 characters");
        return;
    }
    std::string error;
    // banIdentity returns the number of key files moved, or a negative value with error set; on
    // failure the player is neither announced nor kicked.
    const int moved = banIdentity(options_.identitiesDir, name, error);
    if (moved < 0) {
        log("admin \"%s\": ban of \"%s\" FAILED: %s", admin.c_str(), shownName.c_str(), error.c_str());
        answer(caller, "/ban: cannot move the keys, see the log");
        return;
    }
    const bool online = server_.isOnline(name);
    // A name with no key files that is online is still announced and kicked; with no keys and
    // offline, nothing changes.
    if (moved == 0 && !online) {
        answer(caller, "/ban: nobody called " + name + " is registered");
        return;
    }
    const std::string by = caller.console ? "the console" : caller.name;
    if (online) {
        server_.tellAll((name + " was banned by " + by).c_str());
        server_.kick(name, ("banned by " + by).c_str());
    }
    log("admin \"%s\": banned \"%s\", %d key file(s) moved to %s", admin.c_str(), shownName.c_str(), moved,
        bannedDirectory(options_.identitiesDir).c_str());
    answer(caller, "/ban: " + name + " banned, " + std::to_string(moved) + " key file(s) moved");
}

void Hosting::time(const caller_t& caller, std::string_view args) {
    int hour = -1;
    // run only calls this with non-empty args, so stoi sees one or two digits: "7" gives 7, while
    // "24", "007" and "-1" are refused.
    if (args.size() <= 2 && std::all_of(args.begin(), args.end(), [](char c) { return c >= '0' && c <= '9'; }))
        hour = std::stoi(std::string(args));
    if (hour < 0 || hour > 23) {
        answer(caller, "/time: HOUR is a whole number from 0 to 23");
        return;
    }
    server_.setHour(hour);
    log("admin \"%s\": hour set to %d", printable(caller.name.c_str(), caller.name.size()).c_str(), hour);
    answer(caller, "/time: it is hour " + std::to_string(hour) + " now");
}

void Hosting::save(const caller_t& caller, std::string_view) {
    log("admin \"%s\": save", printable(caller.name.c_str(), caller.name.size()).c_str());
    // The pending_save holds what requestSave returned, the error count at this moment,
    // SAVE_FOR_ADMIN and the caller; this method sends no answer itself.
    saves_.push_back(pending_save{server_.requestSave(), server_.saveErrorCount(), SAVE_FOR_ADMIN, caller, {}});
}

void Hosting::backup(const caller_t& caller, std::string_view) {
    // The target folder is logged before startBackup runs.
    log("admin \"%s\": backup into %s", printable(caller.name.c_str(), caller.name.size()).c_str(), backupDir_.c_str());
    startBackup(caller);
}

}  // namespace zven::server
