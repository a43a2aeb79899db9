// Server tick with bot players walking (BM_tickWalking) or mining (BM_tickMining) on one server,
// for 64, 128 and 256 players (the argument): the time of one tick (movement, collision, the
// rules, entity updates posted for every player whose window holds the entity, and the
// once-a-second duties when they fall due) and the process's peak resident memory.
//
// The bots log in through the real handshake on loopback (the server on 127.0.95.1, bot b on
// 127.0.(96 + b / 200).(10 + b % 200)), then each holds a direction key and turns round every 100
// ticks, so all keep walking inside a cleared area around the spawn. The benchmark calls
// Server::tick directly and after each tick waits for the sender thread to have sent what the tick
// made (outside the tick's time), as the 20 ms between two ticks of the running server give it.
// Counters, per tick: median_us, mean_us, p99_us and max_us (wall clock); median_cpu_us,
// mean_cpu_us, p99_cpu_us and max_cpu_us (the tick thread's CPU time, which a busy machine does
// not inflate); sender_cpu_us (the sender thread's CPU time per tick, its mean); send_lag_us (the
// median wait after a tick until its packets have left) and send_lag_p99_us; msgs_per_tick
// (messages posted to players), per_call (datagrams per sendmmsg call), drops (packets dropped by a
// full player queue) and the peak RSS as rss_MB (from the start of that benchmark: memory an earlier
// one left to the allocator still counts).
//
// Mining: every bot stands at the spawn and holds the starting tool's primary usage at one of 16
// tiles around it, with use times at 1/100 (a mine every 5 ticks, a hundred times the real pace),
// so blocks, events, criteria and zEnergy change all the time; the aimed tiles get their bushes
// back every 5 ticks (outside the timing).
//
// Mining among creatures (BM_tickMiningAmongCreatures/64): the mining bots with 1000 creatures
// around them, 3 to 40 tiles from the spawn, all in every bot's window: snails, sheep, wisps, the
// Voenix with strays, and hostiles (Kobatine bugs, scorpions, desert spirits, golden knights) that
// chase the bots, strike them and send them to their port again and again. The pools allow 433
// creatures in play, so the run raises them threefold: a tick here does more than one in play ever
// does. Spawning is off, so the count stays near 1000 (the snails despawn after 3000 ticks); the
// counter `creatures` is the count after the run. The tick in which they all first appear to the
// bots is timed apart (arrival_us), outside the per-tick figures.
//
// The sender thread is meant for the second core: run it on two (bash scripts/bench.sh does).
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

constexpr int MAX_BOTS = 400;

// Starts the peak anew, so each benchmark of the program reports its own (Linux: "5" to
// clear_refs resets VmHWM to the current RSS).
void resetPeakRss() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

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

// The given quantile of sorted samples.
double quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0;
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(static_cast<double>(sorted.size()) * q))];
}

double mean(const std::vector<double>& samples) {
    double sum = 0;
    for (double v : samples) sum += v;
    return samples.empty() ? 0 : sum / static_cast<double>(samples.size());
}

std::string botAddress(int b) { return "127.0." + std::to_string(96 + b / 200) + "." + std::to_string(10 + b % 200); }

void runTick(benchmark::State& state, mode_e mode) {
    const int botCount = static_cast<int>(state.range(0));
    const bool mining = mode != WALKING;
    const bool creatures = mode == MINING_AMONG_CREATURES;
    const std::string serverAddress = "127.0.95.1";
    if (botCount < 1 || botCount > MAX_BOTS) {
        state.SkipWithError("1 to 400 bots");
        return;
    }
    libMain();
    resetPeakRss();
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
    options.maxPlayers = botCount;
    if (mining) options.durationScale = 0.01;
    std::filesystem::create_directories(options.identitiesDir);
    for (int b = 0; b < botCount; ++b) {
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
        for (int b = 0; b < botCount; ++b) {
            auto bot = std::make_unique<bot::BotClient>(botAddress(b));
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
            for (int b = 0; b < botCount; ++b)
                bots[b]->send(writeUsage(usage_t{PRIMARY_USAGE, static_cast<float>(aims[b % 16][0]),
                                                 static_cast<float>(aims[b % 16][1])}));
        } else {
            for (int b = 0; b < botCount; ++b) press(b, false);
        }
        server.pollOnce(50);
        server.flushSends();
        // The first tick after the thousand creatures were put down sends every one of them to
        // every bot (64 000 entity messages at once), which play never does: the pools let
        // creatures in a few at a time. It is timed apart, as arrival_us, and not counted below.
        if (creatures) {
            const auto started = std::chrono::steady_clock::now();
            server.tick();
            state.counters["arrival_us"] =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count();
            server.flushSends();
        }

        const std::uint64_t sentBefore = server.counters().messagesSent;
        const std::uint64_t dropsBefore = server.counters().sendDrops;
        const sender_figures senderBefore = server.senderFigures();
        std::vector<double> micros, cpuMicros, lagMicros;
        micros.reserve(1 << 16);
        cpuMicros.reserve(1 << 16);
        lagMicros.reserve(1 << 16);
        long long ticks = 0;
        bool reversed = false;
        for (auto _ : state) {
            const auto started = std::chrono::steady_clock::now();
            const double cpuStarted = threadCpuMicros();
            server.tick();
            cpuMicros.push_back(threadCpuMicros() - cpuStarted);
            const auto ended = std::chrono::steady_clock::now();
            micros.push_back(std::chrono::duration<double, std::micro>(ended - started).count());
            state.PauseTiming();
            server.flushSends();  // the time between ticks, in which the sender thread sends
            lagMicros.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - ended).count());
            ++ticks;
            if (mining && ticks % 5 == 0 && ticks % 100 != 0) refill();  // a bush on every aimed tile again
            if (ticks % 100 == 0) {
                reversed = !reversed;
                if (mining) refill();
                for (int b = 0; b < botCount; ++b) {
                    if (!mining) press(b, reversed);
                    bots[b]->drain(0, 4096);  // keep the bots' receive queues from filling up
                }
                server.pollOnce(20);
                server.flushSends();
            }
            state.ResumeTiming();
        }
        const sender_figures senderAfter = server.senderFigures();
        const double perTick = 1.0 / static_cast<double>(std::max(1LL, ticks));
        state.counters["mean_us"] = mean(micros);
        state.counters["mean_cpu_us"] = mean(cpuMicros);
        std::sort(micros.begin(), micros.end());
        std::sort(cpuMicros.begin(), cpuMicros.end());
        std::sort(lagMicros.begin(), lagMicros.end());
        state.counters["median_cpu_us"] = quantile(cpuMicros, 0.5);
        state.counters["p99_cpu_us"] = quantile(cpuMicros, 0.99);
        state.counters["max_cpu_us"] = cpuMicros.empty() ? 0 : cpuMicros.back();
        state.counters["median_us"] = quantile(micros, 0.5);
        state.counters["p99_us"] = quantile(micros, 0.99);
        // The once-a-second duties (saving among them) fall into one tick in 50: the longest
        // tick shows them.
        state.counters["max_us"] = micros.empty() ? 0 : micros.back();
        state.counters["send_lag_us"] = quantile(lagMicros, 0.5);
        state.counters["send_lag_p99_us"] = quantile(lagMicros, 0.99);
        state.counters["sender_cpu_us"] =
            static_cast<double>(senderAfter.cpuMicros - senderBefore.cpuMicros) * perTick;
        state.counters["per_call"] = static_cast<double>(senderAfter.datagrams - senderBefore.datagrams) /
                                     static_cast<double>(std::max<std::uint64_t>(1, senderAfter.calls - senderBefore.calls));
        state.counters["drops"] = static_cast<double>(server.counters().sendDrops - dropsBefore);
        state.counters["msgs_per_tick"] =
            static_cast<double>(server.counters().messagesSent - sentBefore) * perTick;
        state.counters["players"] = static_cast<double>(server.sessionCount());
        if (creatures) state.counters["creatures"] = static_cast<double>(server.creatures().count());
        state.counters["rss_MB"] = peakRssMegabytes();
        server.shutdown();
    }
}
void BM_tickWalking(benchmark::State& state) { runTick(state, WALKING); }
void BM_tickMining(benchmark::State& state) { runTick(state, MINING); }
void BM_tickMiningAmongCreatures(benchmark::State& state) { runTick(state, MINING_AMONG_CREATURES); }

BENCHMARK(BM_tickWalking)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_tickMining)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_tickMiningAmongCreatures)->Arg(64)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
