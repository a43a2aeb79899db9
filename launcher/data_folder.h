// The launcher's per-user folder: where it is, what lives in it, and making it ready.
//
// The folder follows the XDG base directories: $XDG_DATA_HOME/zven, or ~/.local/share/zven when
// that variable is unset, empty or not an absolute path (a relative one is ignored, as the XDG
// rules ask). Inside it the client finds its usual files, since the launcher starts it there, and
// the local server keeps its world beside them.
#pragma once

#include <functional>
#include <string>

namespace zven::launcher {

struct data_folder {
    std::string root;      // …/zven
    std::string player;    // the client's player/ folder
    std::string identity;  // player/identity: the client's identities, also the local server's registry
    std::string settings;  // player/settings.dat
    std::string world;     // the local world store (world.sqlite inside)
    std::string log;       // the local server's log
    std::string lock;      // held while a game runs from this folder
};

// The folder for the given environment values (null when unset). `passwdHome` is the home folder
// from the user database, used when HOME is unset, empty or relative. Empty when no absolute base
// can be found.
std::string dataFolderPath(const char* xdgDataHome, const char* home, const char* passwdHome);

// dataFolderPath for this process's environment and user.
std::string dataFolderFromEnvironment();

data_folder layoutOf(const std::string& root);

// Creates the folder (and missing parents) private to the user, tightens an existing one to mode
// 0700 (it holds the keys of the player's accounts), and makes player/ and player/identity/.
// False with `error` set when the folder cannot be made or is not a directory of this user.
bool prepareFolder(const data_folder& folder, std::string& error);

// Writes a first settings file at `path`, the client's defaults with `server` in the first server
// slot, when none exists yet; an existing file (even an unreadable one) is left as it is.
bool writeFirstSettings(const std::string& path, const char* server, std::string& error);
// The same, with the server's name asked of `server` only when a file is to be written.
bool writeFirstSettings(const std::string& path, const std::function<std::string()>& server, std::string& error);

}  // namespace zven::launcher
