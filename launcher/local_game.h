// One local game: zven-server on the loopback addresses with its world and registry in the
// per-user folder, then the client in that folder; when the client ends, the server is stopped
// (it saves). The launcher is the parent of both and the only one that stops the server, so the
// server runs in a process group of its own (a Ctrl-C in the terminal reaches the client and the
// launcher, and the server stops after the client has said goodbye). Both children get SIGTERM if
// the launcher itself dies.
#pragma once

#include <string>

#include "launcher/data_folder.h"

namespace zven::launcher {

struct game_programs {
    std::string server;  // zven-server
    std::string client;  // zVenClient
};

// The line the server logs once it listens.
inline constexpr const char* SERVER_START_LINE = "[zven-server] start:";

// The log is moved to server.log.1 (replacing an older one) before a start once it is larger
// than this, so a folder played from for years keeps at most two logs of this size.
inline constexpr long long SERVER_LOG_LIMIT_BYTES = 1 << 20;

// The name a first settings file puts in the first server slot: "localhost" when the system
// resolves it, as the client does, to an address the local server listens on (127.0.0.1, or ::1
// where the loopback has it), else "127.0.0.1". A machine without a hosts entry for localhost (a
// minimal container or chroot) or with ::1 named but switched off would otherwise greet a newcomer
// with a slot that cannot connect.
std::string localServerName();

// Runs the game and returns the launcher's exit status: the client's (128 + signal when it was
// killed), or 1 when the server did not start. SIGINT, SIGTERM and SIGHUP to the launcher are
// passed on to the client as SIGTERM, which ends it as closing its window does.
int playLocalGame(const data_folder& folder, const game_programs& programs);

}  // namespace zven::launcher
