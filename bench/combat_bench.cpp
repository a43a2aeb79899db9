// Server tick with the projectile pool full: 1000 flames in flight among 64 bot players standing
// on a cleared meadow around the spawn, with a wall ring at 24 tiles that stops them. Every tick
// moves each flame one step (tile walk against walls, swept hit boxes against the players), and
// flames that hit a player, a wall or dissipate are shot again from a ring around the spawn at once
// (outside the timing), so the pool stays full. The flames deal no decay, so nobody dies and the
// players stay where they are; every hit still runs the damage path.
//
// Counters: median_us and p99_us per tick, shots launched in all (the first 1000 and every
// replacement), live projectiles after the last tick.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "bridge/catalogue.h"
#include "bridge/entity_catalogue.h"
#include "bridge/file_io.h"
#include "server.h"
#include "support/bot_client.h"
#include "support/temp_dir.h"

#include "bench_login.h"

using namespace zven;
using namespace zven::server;

namespace {

constexpr int BOTS = 64;
constexpr int RING = 24;  // tiles from the spawn to the wall ring

std::array<std::uint8_t, 16> keyOf(int bot) {
    std::array<std::uint8_t, 16> key{};
    for (int i = 0; i < 16; ++i) key[i] = static_cast<std::uint8_t>(bot * 13 + i * 5 + 2);
    return key;
}

void BM_tick1000Projectiles(benchmark::State& state) {
    libMain();
    const zven::test::TempDir dir;
    if (!dir.ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string root = dir.path().string();
    server_options options;
    options.binds = {"127.0.69.250"};
    options.worldDir = root + "/world";
    options.identitiesDir = root + "/identities";
    options.seed = 777;
    std::filesystem::create_directories(options.identitiesDir);
    for (int b = 0; b < BOTS; ++b) {
        const auto key = keyOf(b);
        writeFileAtomically(options.identitiesDir + "/bot" + std::to_string(b) + ".zid", key.data(), key.size(),
                            S_IRUSR | S_IWUSR);
    }
    {
        Server server(options);
        std::string error;
        if (!server.start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (std::int64_t x = SPAWN_WORLD_X - RING; x <= SPAWN_WORLD_X + RING; ++x)
            for (std::int64_t y = SPAWN_WORLD_Y - RING; y <= SPAWN_WORLD_Y + RING; ++y) {
                const bool ring = std::abs(x - SPAWN_WORLD_X) == RING || std::abs(y - SPAWN_WORLD_Y) == RING;
                server.world().setBlock(OVERWORLD, x, y, 0, SHALLAND_FLATGRASS);
                server.world().setBlock(OVERWORLD, x, y, 1, ring ? LIMESTONE_WALL : NO_WALL);
            }
        std::vector<std::unique_ptr<bot::BotClient>> bots;
        for (int b = 0; b < BOTS; ++b) {
            auto bot = std::make_unique<bot::BotClient>("127.0.70." + std::to_string(150 + b));
            bot->setServer("127.0.69.250", options.port);
            const std::string name = "bot" + std::to_string(b);
            if (const char* failed = benchlogin::loginBot(server, *bot, name.c_str(), keyOf(b))) {
                state.SkipWithError(failed);
                return;
            }
            bots.push_back(std::move(bot));
        }
        // Shooting points on a ring of 20 tiles around the spawn, each flame aimed across the
        // meadow at a point beside the spawn, so many cross the crowd.
        int shot = 0;
        auto refill = [&] {
            const std::size_t limit = entityType[FLAME].pool->limit;
            while (server.projectiles().count() < limit) {
                const double a = shot * 2.399963, r = 20.0;  // golden angle steps
                const double x = SPAWN_WORLD_X + 0.5 + r * std::cos(a), y = SPAWN_WORLD_Y + 0.5 + r * std::sin(a);
                const double tx = SPAWN_WORLD_X + 0.5 + (shot % 7) - 3, ty = SPAWN_WORLD_Y + 0.5 + (shot % 5) - 2;
                ++shot;
                if (server.launchProjectile(FLAME, OVERWORLD, x, y, static_cast<float>(tx - x),
                                            static_cast<float>(ty - y), 0, 3, NO_EFFECT, 0, -1, false) < 0)
                    break;
            }
        };
        refill();
        for (auto& b : bots) b->drain(0, 1 << 16);

        std::vector<double> micros;
        micros.reserve(1 << 16);
        long long ticks = 0;
        for (auto _ : state) {
            const auto started = std::chrono::steady_clock::now();
            server.tick();
            micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
            ++ticks;
            state.PauseTiming();
            refill();
            if (ticks % 50 == 0) {
                for (auto& b : bots) b->drain(0, 1 << 16);  // keep the bots' receive queues from filling up
                server.pollOnce(0);
            }
            state.ResumeTiming();
        }
        std::sort(micros.begin(), micros.end());
        if (!micros.empty()) {
            state.counters["median_us"] = micros[micros.size() / 2];
            state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
        }
        state.counters["shots"] = static_cast<double>(shot);
        state.counters["live"] = static_cast<double>(server.projectiles().count());
        server.shutdown();
    }
}

BENCHMARK(BM_tick1000Projectiles)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
