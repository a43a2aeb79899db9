// Identity registry; see identity_registry.h.
#include "identity_registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "bridge/file_io.h"
#include "bridge/identity_name.h"

namespace zven::server {

namespace {

// Fills `key` only when the file reads as exactly key.size() (16) bytes; on any failure it returns
// false and leaves `key` untouched, so the caller skips that file.
bool readKey(const std::string& path, identity_key& key) {
    std::vector<unsigned char> bytes;
    if (readSmallFile(path, key.size(), bytes) != READ_FILE_OK || bytes.size() != key.size()) return false;
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return true;
}

// True only for a non-empty name made of ASCII letters, digits, '-' and '_', which can stand
// unquoted in a suggested shell command.
bool plainName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// The operator's own folder name for a shell: as it is when it holds no special character, else
// in single quotes (a quote inside closed, escaped and reopened). Empty when it holds a control
// byte, which no pasted line should carry.
std::string shellWord(const std::string& text) {
    // Checked before anything else, so a control byte empties the result even where quoting would
    // follow.
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return {};
    if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) != 0 || std::strchr("-_./+,:@%=", c) != nullptr;
        }))
        return text;
    // Example: it's becomes 'it'\''s'. An empty text also comes out here, as ''.
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

// A command is offered only when the name is plain and the folder gives a non-empty shell word; an
// empty directory string still gives '' and counts.
std::string unknownNameAdvice(std::string_view name, const std::string& directory) {
    const std::string folder = shellWord(directory);
    if (plainName(name) && !folder.empty())
        return "to let it in, run: zven-server register " + std::string(name) + " FILE --identities " + folder +
               " (FILE: the player's identity file)";
    // The closing words say which of the two blocked the command: a plain name means the folder
    // held a control byte.
    const std::string escaped = escapeIdentityName(name);
    return "to let it in, copy the player's own identity file, named " + escaped + ".zid or " + escaped +
           ".SERVER.zid, into " + directory + " as it is (no command is suggested for this " +
           (plainName(name) ? "folder name)" : "player name)");
}

std::vector<std::string> identityFiles(const std::string& directory, std::string_view name) {
    std::vector<std::string> files;
    // An empty name matches no file, not even a bare ".zid".
    if (name.empty()) return files;
    const std::string plain = identityFileName(name, "", false);    // NAME.zid
    const std::string prefix = escapeIdentityName(name) + ".";      // NAME.SERVER.zid begins so
    const std::filesystem::path dir(directory);
    std::error_code ec;
    // symlink_status does not follow links, so a link or any other entry named NAME.zid is listed
    // too; whether it holds a key is judged only when it is read.
    if (std::filesystem::symlink_status(dir / plain, ec).type() != std::filesystem::file_type::not_found && !ec)
        files.push_back((dir / plain).string());
    // The constructor and each increment report through ec, which ends the loop; a missing or
    // unreadable directory leaves at most the NAME.zid entry.
    std::filesystem::directory_iterator it(dir, ec);
    std::size_t scanned = 0;
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        // Counts every entry, matching or not, so a directory full of unrelated files still stops
        // after MAX_SCANNED.
        if (++scanned > MAX_SCANNED) break;
        // Skips NAME.zid itself (already first) and anything that is not prefix, then at least one
        // character, then ".zid"; with a 4-character prefix a file needs at least 9 characters.
        const std::string file = it->path().filename().string();
        // '.' is always escaped in the name part, so "NAME." followed by a server part and ".zid"
        // can only belong to this name.
        if (file == plain || file.size() <= prefix.size() + 4 || file.compare(0, prefix.size(), prefix) != 0 ||
            file.compare(file.size() - 4, 4, ".zid") != 0)
            continue;
        files.push_back(it->path().string());
    }
    return files;
}

// NAME.zid is read first, then the others in directory order; a key repeated in several files
// counts once, and reading stops once MAX_KEYS_PER_NAME distinct keys are held.
std::vector<identity_key> registeredKeys(const std::string& directory, std::string_view name) {
    std::vector<identity_key> keys;
    // One buffer for every file: it is copied into the vector, so reusing it is harmless.
    identity_key key;
    for (const std::string& file : identityFiles(directory, name)) {
        if (keys.size() >= MAX_KEYS_PER_NAME) break;
        if (readKey(file, key) && std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
    return keys;
}

// The sibling "banned" of the registry: "/srv/ids" and "/srv/ids/" both give "/srv/banned", and a
// bare "identities" gives "banned" in the working folder.
std::string bannedDirectory(const std::string& directory) {
    std::filesystem::path registry(directory);
    if (!registry.has_filename()) registry = registry.parent_path();  // "identities/" names the same folder
    return (registry.parent_path() / "banned").string();
}

int banIdentity(const std::string& directory, std::string_view name, std::string& error) {
    const std::vector<std::string> files = identityFiles(directory, name);
    // With no file nothing is moved and no banned folder is created.
    if (files.empty()) return 0;
    const std::filesystem::path banned(bannedDirectory(directory));
    std::error_code ec;
    std::filesystem::create_directories(banned, ec);
    if (ec) {
        error = "cannot create " + banned.string() + ": " + ec.message();
        return -1;
    }
    // Narrows the folder to its owner (0700) even when it existed before.
    chmod(banned.c_str(), S_IRWXU);
    int moved = 0;
    for (const std::string& file : files) {
        const std::string base = std::filesystem::path(file).filename().string();
        std::filesystem::path target = banned / base;
        // Takes the first free name among base, base.1, … base.999, so a file banned earlier under
        // the same name is kept beside the new one.
        for (int n = 1;
             std::filesystem::symlink_status(target, ec).type() != std::filesystem::file_type::not_found && n < 1000;
             ++n)
            target = banned / (base + "." + std::to_string(n));
        // Stops at the first failed move; files moved before it stay in the banned folder, yet -1
        // is returned, not their count.
        std::filesystem::rename(file, target, ec);
        if (ec) {
            error = "cannot move " + file + " to " + banned.string() + ": " + ec.message();
            return -1;
        }
        ++moved;
    }
    return moved;
}

bool registerIdentity(const std::string& directory, std::string_view name, const std::string& file,
                      std::string& error) {
    identity_key key;
    std::vector<unsigned char> bytes;
    // The size check below accepts only key.size() bytes and reports any other count read.
    const readFile_e read = readSmallFile(file, 64, bytes);
    if (read != READ_FILE_OK) {
        error = "cannot read " + file + ": " + readFileReason(read);
        return false;
    }
    if (bytes.size() != key.size()) {
        error = file + " is not an identity file (it must hold exactly 16 bytes, it holds " +
                std::to_string(bytes.size()) + ")";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) {
        error = "cannot create " + directory + ": " + ec.message();
        return false;
    }
    // The same NAME.zid name identityFiles lists first, so the key is found at the next look-up
    // without a restart.
    const std::string target = (std::filesystem::path(directory) / identityFileName(name, "", false)).string();
    std::string why;
    if (!writeFileAtomically(target, bytes.data(), bytes.size(), S_IRUSR | S_IWUSR, &why)) {
        error = "cannot write " + target + ": " + why;
        return false;
    }
    return true;
}

}  // namespace zven::server
