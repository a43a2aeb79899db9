#include "e2e/play_support.h"

#include <signal.h>

#include <cmath>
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

int pixelX(double sx) { return static_cast<int>((sx + 1.0) / 2.0 * WINDOW_SIDE); }
int pixelY(double sy) { return static_cast<int>((1.0 - sy) / 2.0 * WINDOW_SIDE); }

void settle() { std::this_thread::sleep_for(1500ms); }

void clickAt(const std::string& window, double sx, double sy) {
    runCommand("xdotool mousemove --window " + window + " " + std::to_string(pixelX(sx)) + " " +
               std::to_string(pixelY(sy)) + " sleep 0.3 mousedown 1 sleep 0.6 mouseup 1");
    settle();
}

void pressKey(const std::string& window, const std::string& key) {
    runCommand("xdotool windowfocus --sync " + window + " keydown " + key + " sleep 0.4 keyup " + key);
    settle();
}

void holdKey(const std::string& window, const std::string& key, double seconds) {
    runCommand("xdotool windowfocus --sync " + window + " keydown " + key + " sleep " + std::to_string(seconds) +
               " keyup " + key);
}

void typeText(const std::string& window, const std::string& text) {
    runCommand("xdotool windowfocus --sync " + window + " type --delay 120 '" + text + "'");
    settle();
}

void connectWithFirstSlot(const std::string& window) {
    clickAt(window, 0.0, 0.2);     // "Play": the server list
    clickAt(window, -0.76, 0.74);  // the first slot's connect button
}

void leaveThroughSettings(const std::string& window) {
    pressKey(window, "Escape");   // the settings, with "Leave" while connected
    clickAt(window, 0.0, 0.35);   // "Leave" spans -0.4..0.4, 0.3..0.4
}

namespace {

// Binary PPM (P6, maxval 255) as ImageMagick writes it.
Image readPpm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    in >> magic >> w >> h >> maxval;
    in.get();
    Image image;
    if (!in || magic != "P6" || maxval != 255 || w <= 0 || h <= 0 || w > 8192 || h > 8192) return image;
    image.rgb.resize(static_cast<std::size_t>(w) * h * 3);
    in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
    if (!in) return Image{};
    image.width = w, image.height = h;
    return image;
}

}  // namespace

Image screenshot(const std::string& window, const fs::path& png) {
    runCommand("import -window " + window + " " + png.string() + " 2>/dev/null");
    fs::path ppm = png;
    ppm.replace_extension(".ppm");
    runCommand("convert " + png.string() + " -depth 8 " + ppm.string() + " 2>/dev/null");
    Image image = readPpm(ppm);
    fs::remove(ppm);
    return image;
}

double greyDeviation(const Image& image) {
    if (image.empty()) return 0.0;
    double sum = 0, sum2 = 0;
    const std::size_t n = static_cast<std::size_t>(image.width) * image.height;
    for (std::size_t i = 0; i < n; ++i) {
        const double g = (0.299 * image.rgb[3 * i] + 0.587 * image.rgb[3 * i + 1] + 0.114 * image.rgb[3 * i + 2]) / 255.0;
        sum += g, sum2 += g * g;
    }
    const double mean = sum / static_cast<double>(n);
    return std::sqrt(std::max(0.0, sum2 / static_cast<double>(n) - mean * mean));
}

int changedPixels(const Image& a, const Image& b, double x0, double y0, double x1, double y1, int threshold) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (int y = std::max(0, pixelY(y1)); y < pixelY(y0) && y < a.height; ++y)
        for (int x = std::max(0, pixelX(x0)); x < pixelX(x1) && x < a.width; ++x)
            for (int c = 0; c < 3; ++c)
                if (std::abs(a.at(x, y)[c] - b.at(x, y)[c]) > threshold) {
                    ++n;
                    break;
                }
    return n;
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
                                 std::to_string(seed_), "--verbose"},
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
    const std::string out = runCommand("sqlite3 -separator ' ' " + (worldDir / "world.sqlite").string() +
                                       " \"SELECT zone, fldX, fldY, posX, posY FROM players WHERE name = '" + name +
                                       "'\" 2>/dev/null");
    std::istringstream in(out);
    if (in >> p.zone >> p.fldX >> p.fldY >> p.posX >> p.posY) p.found = true;
    return p;
}

}  // namespace zven::e2e
