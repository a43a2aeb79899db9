// Server tick with 64 bot players walking on one server: the time of one tick (movement,
// collision, entity updates encrypted and sent to every player whose window holds the entity, and
// the once-a-second duties when they fall due) and the process's peak resident memory.
//
// The bots log in through the real handshake on loopback, then each holds a direction key and
// turns round every 100 ticks, so all 64 keep walking inside a cleared area around the spawn. The
// benchmark calls Server::tick directly; per-tick durations are collected and reported as the
// counters median_us and p99_us, and the peak RSS as rss_MB.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bridge/catalogue.h"
#include "bridge/file_io.h"
#include "server.h"
#include "support/bot_client.h"

using namespace zven;
using namespace zven::server;

namespace {

constexpr int BOTS = 64;

double peakRssMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

std::array<std::uint8_t, 16> keyOf(int bot) {
    std::array<std::uint8_t, 16> key{};
    for (int i = 0; i < 16; ++i) key[i] = static_cast<std::uint8_t>(bot * 17 + i * 3 + 1);
    return key;
}

void BM_tick64Walking(benchmark::State& state) {
    libMain();
    char pattern[] = "/tmp/zven-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string root = pattern;
    server_options options;
    options.binds = {"127.0.23.1"};
    options.worldDir = root + "/world";
    options.identitiesDir = root + "/identities";
    options.seed = 777;
    std::filesystem::create_directories(options.identitiesDir);
    for (int b = 0; b < BOTS; ++b) {
        const auto key = keyOf(b);
        writeFileAtomically(options.identitiesDir + "/bot" + std::to_string(b) + ".zid", key.data(), key.size(),
                            S_IRUSR | S_IWUSR);
    }
    std::vector<std::unique_ptr<bot::BotClient>> bots;
    {
        Server server(options);
        std::string error;
        if (!server.start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // A cleared meadow around the spawn, so every bot keeps walking.
        for (std::int64_t x = SPAWN_WORLD_X - 40; x <= SPAWN_WORLD_X + 40; ++x)
            for (std::int64_t y = SPAWN_WORLD_Y - 40; y <= SPAWN_WORLD_Y + 40; ++y) {
                server.world().setBlock(OVERWORLD, x, y, 0, SHALLAND_FLATGRASS);
                server.world().setBlock(OVERWORLD, x, y, 1, NO_WALL);
            }
        for (int b = 0; b < BOTS; ++b) {
            auto bot = std::make_unique<bot::BotClient>("127.0.23." + std::to_string(10 + b));
            bot->setServer("127.0.23.1", options.port);
            const std::string name = "bot" + std::to_string(b);
            const auto key = keyOf(b);
            bot->sendRequest(name.c_str());
            server.pollOnce(100);
            auto challenge = bot->receiveRaw(500);
            if (!challenge) {
                state.SkipWithError("no challenge");
                return;
            }
            bot->sendResponse(*challenge, key.data());
            server.pollOnce(100);
            auto reply = bot->receiveRaw(500);
            truncated_entity_pk self{};
            if (!reply || !readHandshakeReply(reply->data(), reply->size(), key.data(), self)) {
                state.SkipWithError("login failed");
                return;
            }
            bot->adopt(key.data(), self);
            bots.push_back(std::move(bot));
        }
        // Eight headings: the four axes and the four diagonals.
        auto press = [&](int b, bool reverse) {
            static const int headings[8][2] = {{NORTH, -1}, {EAST, -1},   {SOUTH, -1}, {WEST, -1},
                                               {NORTH, EAST}, {EAST, SOUTH}, {SOUTH, WEST}, {WEST, NORTH}};
            const auto& h = headings[b % 8];
            for (int key : h) {
                if (key < 0) continue;
                const int turned = reverse ? (key + 2) % 4 : key;
                const int old = reverse ? key : (key + 2) % 4;
                bots[b]->send(writeMove(old + 4));
                bots[b]->send(writeMove(turned));
            }
        };
        for (int b = 0; b < BOTS; ++b) press(b, false);
        server.pollOnce(50);

        std::vector<double> micros;
        micros.reserve(1 << 16);
        long long ticks = 0;
        bool reversed = false;
        for (auto _ : state) {
            const auto started = std::chrono::steady_clock::now();
            server.tick();
            micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
            if (++ticks % 100 == 0) {
                state.PauseTiming();
                reversed = !reversed;
                for (int b = 0; b < BOTS; ++b) {
                    press(b, reversed);
                    bots[b]->drain(0, 4096);  // keep the bots' receive queues from filling up
                }
                server.pollOnce(20);
                state.ResumeTiming();
            }
        }
        std::sort(micros.begin(), micros.end());
        if (!micros.empty()) {
            state.counters["median_us"] = micros[micros.size() / 2];
            state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
        }
        state.counters["players"] = static_cast<double>(server.sessionCount());
        state.counters["rss_MB"] = peakRssMegabytes();
        server.shutdown();
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}
BENCHMARK(BM_tick64Walking)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
