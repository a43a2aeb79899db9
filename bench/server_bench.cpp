// Server tick with 64 bot players walking (BM_tick64Walking) or mining (BM_tick64Mining) on one
// server: the time of one tick (movement,
// collision, entity updates encrypted and sent to every player whose window holds the entity, and
// the once-a-second duties when they fall due) and the process's peak resident memory.
//
// The bots log in through the real handshake on loopback, then each holds a direction key and
// turns round every 100 ticks, so all 64 keep walking inside a cleared area around the spawn. The
// benchmark calls Server::tick directly; per-tick durations are collected and reported as the
// counters median_us, p99_us and max_us (wall clock), median_cpu_us (the thread's CPU time, which a
// busy machine does not inflate), msgs_per_tick (messages sent to players) and the peak RSS as rss_MB.
//
// Mining: every bot stands at the spawn and holds the starting tool's primary usage at one of 16
// tiles around it, with use times at 1/100 (a mine every 5 ticks, a hundred times the real pace),
// so blocks, events, criteria and zEnergy change all the time; the aimed tiles get their bushes
// back every 5 ticks (outside the timing).
//
// Mining among creatures (BM_tick64MiningAmongCreatures): the mining bots with 1000 creatures
// around them, 3 to 40 tiles from the spawn, all in every bot's window: snails, sheep, wisps, the
// Voenix with strays, and hostiles (Kobatine bugs, scorpions, desert spirits, golden knights) that
// chase the bots, strike them and send them to their port again and again. The pools allow 433
// creatures in play, so the run raises them threefold: a tick here does more than one in play ever
// does. Spawning is off, so the count stays near 1000 (the snails despawn after 3000 ticks); the
// counter `creatures` is the count after the run.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bridge/catalogue.h"
#include "bridge/file_io.h"
#include "server.h"
#include "support/bot_client.h"
#include "support/temp_dir.h"

#include "bench_login.h"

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

// CPU time of this thread in microseconds: on a machine shared with other work the wall clock of a
// tick counts the waits too, the thread's CPU time only the tick's own work.
double threadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

std::array<std::uint8_t, 16> keyOf(int bot) {
    std::array<std::uint8_t, 16> key{};
    for (int i = 0; i < 16; ++i) key[i] = static_cast<std::uint8_t>(bot * 17 + i * 3 + 1);
    return key;
}

enum mode_e { WALKING, MINING, MINING_AMONG_CREATURES };

// What lives around the bots in the creature run: 1000 in all, each type within its pool × 3.
struct creature_mix {
    zint_t type;
    int count;
};
constexpr creature_mix CREATURE_MIX[] = {
    {SHALLAND_SNAIL, 45}, {SHEEP, 96},        {WISP_COLLECTIBLE, 101}, {KOBATINE_BUG, 500}, {SCORPION, 100},
    {CALCIUM_WEAVER, 50}, {DESERT_SPIRIT, 50}, {GOLDEN_KNIGHT, 25},    {VOENIX, 3},         {LAVA_STRAY, 30},
};

void runTick64(benchmark::State& state, mode_e mode) {
    const bool mining = mode != WALKING;
    const bool creatures = mode == MINING_AMONG_CREATURES;
    // The creature run has loopback addresses of its own.
    const std::string serverAddress = creatures ? "127.0.66.250" : "127.0.23.1";
    const std::string botNet = creatures ? "127.0.67." : "127.0.23.";
    libMain();
    const zven::test::TempDir dir;
    if (!dir.ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string root = dir.path().string();
    server_options options;
    options.binds = {serverAddress};
    options.worldDir = root + "/world";
    options.identitiesDir = root + "/identities";
    options.seed = 777;
    if (mining) options.durationScale = 0.01;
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
            auto bot = std::make_unique<bot::BotClient>(botNet + std::to_string(10 + b));
            bot->setServer(serverAddress, options.port);
            const std::string name = "bot" + std::to_string(b);
            if (const char* failed = benchlogin::loginBot(server, *bot, name.c_str(), keyOf(b))) {
                state.SkipWithError(failed);
                return;
            }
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
        // Mining: 16 aimed tiles at 2 to 3 tiles from the spawn, all within the tool's reach of 4.
        static const int aims[16][2] = {{2, 0},  {-2, 0}, {0, 2},  {0, -2}, {2, 2},  {-2, 2}, {2, -2}, {-2, -2},
                                        {3, 0},  {-3, 0}, {0, 3},  {0, -3}, {3, 1},  {-3, 1}, {1, 3},  {1, -3}};
        const std::int64_t spawnX = static_cast<std::int64_t>(std::floor(
                               bots[0]->self().fldX * 128.0 + bots[0]->self().posX)),
                           spawnY = static_cast<std::int64_t>(std::floor(
                               bots[0]->self().fldY * 128.0 + bots[0]->self().posY));
        auto refill = [&] {
            for (const auto& a : aims) {
                server.world().setBlock(OVERWORLD, spawnX + a[0], spawnY + a[1], 0, SHALLAND_FLATGRASS);
                server.world().setBlock(OVERWORLD, spawnX + a[0], spawnY + a[1], 1, SHALLAND_BUSH);
            }
        };
        if (creatures) {
            server.creatures().setSpawning(false);
            server.setPoolFactor(3);
            std::mt19937 random(12345);
            std::uniform_real_distribution<double> around(-40.0, 40.0);
            for (const creature_mix& mix : CREATURE_MIX)
                for (int i = 0; i < mix.count;) {
                    const double dx = around(random), dy = around(random);
                    if (std::max(std::abs(dx), std::abs(dy)) < 3.0) continue;
                    if (server.creatures().spawn(mix.type, OVERWORLD, static_cast<double>(spawnX) + 0.5 + dx,
                                                 static_cast<double>(spawnY) + 0.5 + dy) < 0) {
                        state.SkipWithError("a creature found no room");
                        return;
                    }
                    ++i;
                }
        }
        if (mining) {
            refill();
            for (int b = 0; b < BOTS; ++b)
                bots[b]->send(writeUsage(usage_t{PRIMARY_USAGE, static_cast<float>(aims[b % 16][0]),
                                                 static_cast<float>(aims[b % 16][1])}));
        } else {
            for (int b = 0; b < BOTS; ++b) press(b, false);
        }
        server.pollOnce(50);

        const std::uint64_t sentBefore = server.counters().messagesSent;
        std::vector<double> micros;
        micros.reserve(1 << 16);
        long long ticks = 0;
        bool reversed = false;
        std::vector<double> cpuMicros;
        cpuMicros.reserve(1 << 16);
        for (auto _ : state) {
            const auto started = std::chrono::steady_clock::now();
            const double cpuStarted = threadCpuMicros();
            server.tick();
            cpuMicros.push_back(threadCpuMicros() - cpuStarted);
            micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
            ++ticks;
            if (mining && ticks % 5 == 0 && ticks % 100 != 0) {
                state.PauseTiming();
                refill();  // a bush on every aimed tile again, so each bot's next use finds one
                state.ResumeTiming();
            }
            if (ticks % 100 == 0) {
                state.PauseTiming();
                reversed = !reversed;
                if (mining) refill();
                for (int b = 0; b < BOTS; ++b) {
                    if (!mining) press(b, reversed);
                    bots[b]->drain(0, 4096);  // keep the bots' receive queues from filling up
                }
                server.pollOnce(20);
                state.ResumeTiming();
            }
        }
        std::sort(micros.begin(), micros.end());
        std::sort(cpuMicros.begin(), cpuMicros.end());
        if (!cpuMicros.empty()) state.counters["median_cpu_us"] = cpuMicros[cpuMicros.size() / 2];
        if (!micros.empty()) {
            state.counters["median_us"] = micros[micros.size() / 2];
            state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
            // The once-a-second duties (saving among them) fall into about one tick in a thousand
            // here, below the 99th percentile: the longest tick shows them.
            state.counters["max_us"] = micros.back();
        }
        state.counters["msgs_per_tick"] =
            static_cast<double>(server.counters().messagesSent - sentBefore) / static_cast<double>(std::max(1LL, ticks));
        state.counters["players"] = static_cast<double>(server.sessionCount());
        if (creatures) state.counters["creatures"] = static_cast<double>(server.creatures().count());
        state.counters["rss_MB"] = peakRssMegabytes();
        server.shutdown();
    }
}
void BM_tick64Walking(benchmark::State& state) { runTick64(state, WALKING); }
void BM_tick64Mining(benchmark::State& state) { runTick64(state, MINING); }
void BM_tick64MiningAmongCreatures(benchmark::State& state) { runTick64(state, MINING_AMONG_CREATURES); }

BENCHMARK(BM_tick64Walking)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_tick64Mining)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_tick64MiningAmongCreatures)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
