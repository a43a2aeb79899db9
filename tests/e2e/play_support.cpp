#include "e2e/play_support.h"

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "support/client_process.h"

namespace zven::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void connectWithFirstSlot(const std::string& window) {
    clickAt(window, 0.0, 0.2);     // "Play": the server list
    clickAt(window, -0.76, 0.74);  // the first slot's connect button
}

bool connectToServer(const std::string& window, GameServer& server) {
    const std::string challenge = "challenge sent to";
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::size_t before = server.count(challenge);
        connectWithFirstSlot(window);
        if (server.waitFor(challenge, 30s, before + 1)) return true;
    }
    return false;
}

void leaveThroughSettings(const std::string& window) {
    pressKey(window, "Escape");   // the settings, with "Leave" while connected
    clickAt(window, 0.0, 0.35);   // "Leave" spans -0.4..0.4, 0.3..0.4
}

void writeSettings(const fs::path& runDir, const std::string& server, const std::string& name) {
    // The 664-byte record: name, 16 server slots of 39, vsync, csync, one identity per server,
    // debug overlay, effect refresh, volume, zoom, the seven key codes, stray status.
    std::vector<unsigned char> image(664, 0);
    std::memcpy(&image[0], name.data(), std::min<std::size_t>(name.size(), 15));
    std::memcpy(&image[16], server.data(), std::min<std::size_t>(server.size(), 38));
    image[640] = 1, image[641] = 1, image[642] = 1, image[643] = 0;
    const float values[3] = {0.2f, 1.0f, 1.0f};
    std::memcpy(&image[644], values, sizeof values);
    std::memcpy(&image[656], "WASD PC", 7);
    fs::create_directories(runDir / "player" / "identity");
    std::ofstream out(runDir / "player" / "settings.dat", std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

GameServer::GameServer(std::string address, fs::path dir, fs::path identities, int seed)
    : address_(std::move(address)), dir_(std::move(dir)), identities_(std::move(identities)), seed_(seed) {}

bool GameServer::start() {
    if (process_) {
        earlier_ += process_->output();
        process_.reset();
    }
    fs::create_directories(identities_);
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{ZVEN_SERVER_PATH, "--bind", address_, "--port", "38652", "--world",
                                 (dir_ / "world").string(), "--identities", identities_.string(), "--seed",
                                 std::to_string(seed_), "--verbose",
                                 // A tool's use (10 s in the game) takes half a second, so a click mines.
                                 "--duration-scale", "0.05"},
        dir_.string());
    // "cannot start: …" also holds "start:"; the start line is the one right after the tag.
    return process_->waitForOutput("[zven-server] start:", 30s);
}

int GameServer::stop() {
    if (!process_) return -1;
    process_->signal(SIGTERM);
    return process_->waitExit(30s);
}

void GameServer::kill9() {
    if (!process_) return;
    process_->signal(SIGKILL);
    process_->waitExit(10s);
}

std::string GameServer::log() const { return earlier_ + (process_ ? process_->output() : std::string()); }

std::size_t GameServer::count(const std::string& text) const { return process_ ? process_->count(text) : 0; }

bool GameServer::waitFor(const std::string& text, std::chrono::milliseconds timeout, std::size_t times) {
    return process_ && process_->waitForOutput(text, timeout, times);
}

StoredPlayer readStoredPlayer(const fs::path& worldDir, const std::string& name) {
    StoredPlayer p;
    // A running server's store is read through SQLite's own locking (WAL): always a committed state.
    const std::string out = runCommand("sqlite3 -separator ' ' " + (worldDir / "world.sqlite").string() +
                                       " \"SELECT zone, fldX, fldY, posX, posY FROM players WHERE name = '" + name +
                                       "'\" 2>/dev/null");
    std::istringstream in(out);
    if (in >> p.zone >> p.fldX >> p.fldY >> p.posX >> p.posY) p.found = true;
    return p;
}

StoredPlayer waitForStoredPlayer(const fs::path& worldDir, const std::string& name,
                                 const std::function<bool(const StoredPlayer&)>& wanted,
                                 std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        StoredPlayer p = readStoredPlayer(worldDir, name);
        if (wanted(p) || std::chrono::steady_clock::now() >= deadline) return p;
        std::this_thread::sleep_for(200ms);
    }
}

}  // namespace zven::e2e
