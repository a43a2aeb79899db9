// Shared steps of the end-to-end games against the real zven-server: the client driven through
// its window (support/window_input.h) on its own Xvfb, the server as a child process on a
// loopback address of the test's range (port 38652, the port the client always uses), and what
// the screenshots and the server's store show.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/window_input.h"

namespace zven::e2e {

// From the start screen: "Play", then the first server slot's connect button.
void connectWithFirstSlot(const std::string& window);
// From the game view: Escape to the settings, then "Leave".
void leaveThroughSettings(const std::string& window);

// A settings file as a newcomer's first start leaves it (defaults, no name so the client takes
// its default name) with `server` in the first slot, or with `name` when not empty.
void writeSettings(const std::filesystem::path& runDir, const std::string& server, const std::string& name = "");

// zven-server on `address`:38652 with its world in `dir`/world and its registry pointed at the
// client's identity folder `identities`; --verbose, so every message leaves a line, and use times
// scaled to a twentieth.
class GameServer {
public:
    GameServer(std::string address, std::filesystem::path dir, std::filesystem::path identities, int seed);
    // Starts (or starts again) and waits for the start line; false when it did not come.
    bool start();
    // SIGTERM and the exit status (0 when it saved).
    int stop();
    // SIGKILL: no goodbye, no save of the last second.
    void kill9();
    ChildProcess* process() { return process_.get(); }
    // Output of every run so far, the current one last.
    std::string log() const;
    std::size_t count(const std::string& text) const;
    bool waitFor(const std::string& text, std::chrono::milliseconds timeout, std::size_t times = 1);
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::string address_;
    std::filesystem::path dir_, identities_;
    int seed_;
    std::string earlier_;
    std::unique_ptr<ChildProcess> process_;
};

// connectWithFirstSlot until `server` logs the client's first handshake datagram, three tries: a
// client still closing its last connection (it notices a Leave within a second) puts the start
// screen back over the server list when it is done, and a click meant for the list then misses.
bool connectToServer(const std::string& window, GameServer& server);

// One stored player row of the server's store, read with the sqlite3 tool.
struct StoredPlayer {
    bool found = false;
    int zone = 0, fldX = 0, fldY = 0;
    double posX = 0, posY = 0;
};
StoredPlayer readStoredPlayer(const std::filesystem::path& worldDir, const std::string& name);
// Reads the row (a running server saves a moving player once a second) until `wanted` holds or
// `timeout` passes; the last reading either way.
StoredPlayer waitForStoredPlayer(const std::filesystem::path& worldDir, const std::string& name,
                                 const std::function<bool(const StoredPlayer&)>& wanted,
                                 std::chrono::milliseconds timeout);

}  // namespace zven::e2e
