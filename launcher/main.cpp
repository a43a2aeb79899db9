// zven: plays zVen on this machine. Makes the per-user folder, starts a local zven-server on the
// loopback addresses with its world and registry there, starts the client in that folder, and
// stops the server (it saves) when the client closes. The desktop entry runs it.
//
// The programs are found beside the launcher itself: zven-server in the same folder, the client
// at ZVEN_CLIENT_FROM_BINDIR relative to it (an internal program, since started anywhere else it
// would keep its files in whatever folder it was started from).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "launcher/data_folder.h"
#include "launcher/local_game.h"

#ifndef ZVEN_CLIENT_FROM_BINDIR
#error "ZVEN_CLIENT_FROM_BINDIR: the client's folder relative to the launcher's"
#endif

namespace {

using namespace zven::launcher;

void printHelp(const data_folder& folder) {
    std::printf(
        "usage: zven [--help]\n"
        "\n"
        "Plays zVen on this machine: starts a local zven-server on the loopback addresses only\n"
        "(127.0.0.1 and ::1; no port opens to the network), then the game. On a first run the\n"
        "first server slot says \"localhost\" (127.0.0.1 where localhost does not lead there): click\n"
        "Play, then that slot's button. Closing the game stops the local server, which saves the\n"
        "world. One game runs at a time per folder.\n"
        "\n"
        "Your files are in %s\n"
        "($XDG_DATA_HOME/zven, or ~/.local/share/zven when XDG_DATA_HOME is not set):\n"
        "  player/settings.dat  your settings\n"
        "  player/identity/     your identities, the keys of your accounts: keep them private\n"
        "  world/               the local world\n"
        "  server.log           the local server's log\n"
        "Removing the game leaves these files; delete the folder to forget the world and the\n"
        "identities. To play on another server, type its address on the server menu.\n",
        folder.root.c_str());
}

// The folder the launcher's own executable is in.
std::string ownFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().string();
}

bool usable(const std::string& program) {
    if (::access(program.c_str(), X_OK) == 0) return true;
    std::fprintf(stderr, "zven: cannot run %s: %s (is the game installed completely?)\n", program.c_str(),
                 std::strerror(errno));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Its output may go to a pipe that closes (a terminal pipeline, a session log); a write there
    // must not end the launcher, whose end would end the game.
    std::signal(SIGPIPE, SIG_IGN);
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            help = true;
            continue;
        }
        std::fprintf(stderr, "zven: unknown argument '%s' (see zven --help)\n", argv[i]);
        return 2;
    }

    const std::string root = dataFolderFromEnvironment();
    if (root.empty()) {
        std::fprintf(stderr, "zven: no folder for your files: set HOME (or XDG_DATA_HOME) to an absolute path\n");
        return 1;
    }
    const data_folder folder = layoutOf(root);
    if (help) {
        printHelp(folder);
        return 0;
    }

    const std::string bin = ownFolder();
    const game_programs programs{bin + "/zven-server", bin + "/" + ZVEN_CLIENT_FROM_BINDIR + "/zVenClient"};
    if (bin.empty() || !usable(programs.server) || !usable(programs.client)) return 1;

    std::string error;
    if (!prepareFolder(folder, error)) {
        std::fprintf(stderr, "zven: %s\n", error.c_str());
        return 1;
    }
    // Held until the launcher exits (the children do not inherit it).
    const int lock = ::open(folder.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) {
        std::fprintf(stderr, "zven: cannot open %s: %s\n", folder.lock.c_str(), std::strerror(errno));
        return 1;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            std::fprintf(stderr, "zven: zVen is already running with the files in %s; close that game first\n",
                         folder.root.c_str());
        } else {
            std::fprintf(stderr, "zven: cannot lock %s: %s\n", folder.lock.c_str(), std::strerror(errno));
        }
        return 1;
    }
    // The local server's address in the first slot, so a newcomer needs no typing.
    if (!writeFirstSettings(folder.settings, localServerName, error)) {
        std::fprintf(stderr, "zven: %s\n", error.c_str());
        return 1;
    }
    return playLocalGame(folder, programs);
}
