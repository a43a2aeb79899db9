/*
 * Works out the launcher's per-user folder from XDG_DATA_HOME, HOME or the user database, derives
 * the paths inside it, creates it private to the user and writes a first settings file.
 * dataFolderPath picks the base, and layoutOf builds every other path from that root.
 * prepareFolder creates player/, the folder that holds the settings path, so it runs before
 * writeFirstSettings. Each step that fails returns false and puts a message into the caller's
 * error string, naming the path and the system's reason.
 */
#include "launcher/data_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ui/settings.h"

namespace zven::launcher {

namespace {

bool absolute(const char* path) { return path != nullptr && path[0] == '/'; }

// A lone "/" is kept so the root stays a path: "/home/u//" becomes "/home/u", and "/" stays "/".
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string systemReason() { return std::strerror(errno); }

// mkdir with mode 0700 that accepts an existing directory.
bool makeDirectory(const std::string& path, std::string& error) {
    // An existing entry counts as success; for the root, ownPrivateDirectory then checks that it
    // is a directory of this user.
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
    error = "cannot create " + path + ": " + systemReason();
    return false;
}

// Every missing folder on the way to `path`, each created private (0700).
bool makeDirectories(const std::string& path, std::string& error) {
    // The search starts at index 1 so the leading slash gives no empty prefix: for "/a/b/c" it
    // makes "/a", then "/a/b", then "/a/b/c".
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (!makeDirectory(path.substr(0, slash), error)) return false;
    return makeDirectory(path, error);
}

// `path` must be a directory of this user; its mode becomes 0700.
bool ownPrivateDirectory(const std::string& path, std::string& error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        error = "cannot use " + path + ": " + systemReason();
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = path + " is not a folder";
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        error = path + " belongs to another user";
        return false;
    }
    // All mode bits except the file type are compared, including setuid, setgid and sticky, so
    // chmod runs only when they differ from 0700.
    if ((info.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0) {
        error = "cannot make " + path + " private: " + systemReason();
        return false;
    }
    return true;
}

}  // namespace

std::string dataFolderPath(const char* xdgDataHome, const char* home, const char* passwdHome) {
    // For example, XDG_DATA_HOME="/data/" gives "/data/zven"; a relative or null value falls
    // through to the home folders.
    if (absolute(xdgDataHome)) return withoutTrailingSlashes(xdgDataHome) + "/zven";
    const char* base = absolute(home) ? home : absolute(passwdHome) ? passwdHome : nullptr;
    if (base == nullptr) return "";
    std::string root = withoutTrailingSlashes(base);
    // A home of "/" would otherwise give "//.local/share/zven"; clearing it yields
    // "/.local/share/zven".
    if (root == "/") root.clear();
    return root + "/.local/share/zven";
}

std::string dataFolderFromEnvironment() {
    const struct passwd* user = ::getpwuid(::getuid());
    return dataFolderPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), user ? user->pw_dir : nullptr);
}

data_folder layoutOf(const std::string& root) {
    data_folder folder;
    folder.root = root;
    folder.player = root + "/player";
    folder.identity = folder.player + "/identity";
    folder.settings = folder.player + "/settings.dat";
    folder.world = root + "/world";
    folder.log = root + "/server.log";
    folder.lock = root + "/zven.lock";
    return folder;
}

bool prepareFolder(const data_folder& folder, std::string& error) {
    return makeDirectories(folder.root, error) && ownPrivateDirectory(folder.root, error) &&
           makeDirectory(folder.player, error) && makeDirectory(folder.identity, error);
}

bool writeFirstSettings(const std::string& path, const char* server, std::string& error) {
    // The name is already known, so the lambda only wraps it to reuse the single implementation.
    return writeFirstSettings(path, [server] { return std::string(server); }, error);
}

bool writeFirstSettings(const std::string& path, const std::function<std::string()>& server, std::string& error) {
    struct stat existing {};
    // lstat is used, so any entry at the path counts as existing and is kept, even a dangling
    // symlink or an unreadable file.
    if (::lstat(path.c_str(), &existing) == 0) return true;
    if (errno != ENOENT) {
        error = "cannot check " + path + ": " + systemReason();
        return false;
    }
    settings_t record;
    settingsDefaults(record);
    // server() is called only here, after the existence check, so the name lookup runs only when a
    // file is really written; the copy stops one byte short of the slot's size.
    std::strncpy(record.server[0], server().c_str(), sizeof record.server[0] - 1);
    if (!saveSettings(record, path.c_str())) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace zven::launcher
