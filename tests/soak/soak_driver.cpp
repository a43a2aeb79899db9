// zven-soak: many headless players against one zven-server, for scripts/soak.sh.
//
//   zven-soak prepare REGISTRY BOTS
//       writes a fresh key file soakNN.zid per bot into the server's identity registry
//   zven-soak run SERVER FIRST_ADDRESS REGISTRY BOTS SECONDS EDITS_FILE
//       logs every bot in (bot i binds FIRST_ADDRESS + i: the server keeps one session per
//       address), then for SECONDS each bot walks (a key pressed and released every ~2 s), mines a
//       tile near it every ~3 s and says a stream line every ~12 s. Every 10 s one line: sessions,
//       lost sessions, the server's tick time (the µs value it sends each second, one sample a
//       second) as mean / 99th percentile / max over the interval, blocks changed, stream lines heard. At the end the
//       tiles whose change a bot saw are written to EDITS_FILE (zone fldX fldY x y layer block).
//       Exit 0 when no session was lost.
//   zven-soak verify WORLD_DIR EDITS_FILE
//       reads the stopped server's store and checks that every tile of EDITS_FILE holds the block
//       it was changed to; exit 0 when all do.
//
// Loopback only: SERVER and FIRST_ADDRESS are numeric 127.x.y.z addresses the caller chooses.
// Every loop is bounded by the run time; each bot belongs to one worker thread.
#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "support/bot_client.h"
#include "world.h"
#include "world_store.h"

namespace fs = std::filesystem;
using namespace zven;
using clock_type = std::chrono::steady_clock;

namespace {

constexpr int PORT = 38652;
constexpr int MAX_BOTS = 250;

std::string botName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "soak%02d", i);
    return name;
}

bool readKey(const fs::path& file, std::uint8_t key[KEY_SZ]) {
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(key), KEY_SZ);
    return in.gcount() == KEY_SZ;
}

int prepare(const fs::path& registry, int bots) {
    fs::create_directories(registry);
    for (int i = 0; i < bots; ++i) {
        std::uint8_t key[KEY_SZ];
        if (getrandom(key, sizeof key, 0) != static_cast<ssize_t>(sizeof key)) return 1;
        const fs::path file = registry / (botName(i) + ".zid");
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || write(fd, key, sizeof key) != static_cast<ssize_t>(sizeof key)) return 1;
        close(fd);
    }
    std::printf("prepare: %d keys in %s\n", bots, registry.c_str());
    return 0;
}

using TileKey = std::tuple<int, int, int, int, int, int>;  // zone fldX fldY x y layer

// What the workers share; everything under `mutex`.
struct Shared {
    std::mutex mutex;
    std::vector<std::int32_t> tickUs;  // since the last report
    std::map<TileKey, int> edits;      // last block seen per tile
    std::size_t blockChanges = 0, streamLines = 0, messagesSent = 0;
    int lost = 0;
    std::vector<std::string> lostWhy;
};

struct Bot {
    std::unique_ptr<zven::bot::BotClient> client;
    std::string name;
    clock_type::time_point lastHeard, nextMove, nextMine, nextTalk;
    int heldDirection = -1;
    bool lost = false;
};

void work(std::vector<Bot>& bots, std::size_t first, std::size_t step, clock_type::time_point end, Shared& shared,
          std::uint32_t seed) {
    std::mt19937 random(seed);
    auto ms = [&](int lo, int hi) { return std::chrono::milliseconds(std::uniform_int_distribution<int>(lo, hi)(random)); };
    while (clock_type::now() < end) {
        const auto now = clock_type::now();
        for (std::size_t i = first; i < bots.size(); i += step) {
            Bot& b = bots[i];
            if (b.lost) continue;
            for (int n = 0; n < 200; ++n) {  // what arrived since the last round
                auto in = b.client->next(0);
                if (!in) break;
                b.lastHeard = now;
                std::lock_guard lock(shared.mutex);
                if (in->kind == IN_VALUE) {
                    // Every player gets the same value each second: one bot's copy is the sample.
                    if (i == 0) shared.tickUs.push_back(in->value);
                } else if (in->kind == IN_MESSAGE) {
                    const server_message_t& m = in->message;
                    if (m.type == 7) {
                        ++shared.blockChanges;
                        shared.edits[{m.block.zone, m.block.fldX, m.block.fldY, m.block.posX, m.block.posY,
                                      m.block.layer}] = m.block.block;
                    } else if (m.type == 21) {
                        ++shared.streamLines;
                    } else if (m.type == 1) {
                        b.lost = true;
                        ++shared.lost;
                        shared.lostWhy.push_back(b.name + ": the server ended the session");
                    }
                }
            }
            if (b.lost) continue;
            if (now - b.lastHeard > std::chrono::seconds(5)) {
                b.lost = true;
                std::lock_guard lock(shared.mutex);
                ++shared.lost;
                shared.lostWhy.push_back(b.name + ": nothing heard for 5 s");
                continue;
            }
            std::size_t sent = 0;
            if (now >= b.nextMove) {
                if (b.heldDirection >= 0) {
                    b.client->send(writeMove(b.heldDirection + 4));  // release
                    b.heldDirection = -1;
                } else {
                    b.heldDirection = std::uniform_int_distribution<int>(0, 3)(random);
                    b.client->send(writeMove(b.heldDirection));
                }
                b.nextMove = now + ms(1000, 3000);
                ++sent;
            }
            if (now >= b.nextMine) {
                const float dx = static_cast<float>(std::uniform_int_distribution<int>(-3, 3)(random));
                const float dy = static_cast<float>(std::uniform_int_distribution<int>(-3, 3)(random));
                b.client->send(writeUsage({1, dx, dy}));
                b.client->send(writeUsage({0, dx, dy}));
                b.nextMine = now + ms(2000, 4000);
                sent += 2;
            }
            if (now >= b.nextTalk) {
                char line[48];
                std::snprintf(line, sizeof line, "%s says %u", b.name.c_str(), static_cast<unsigned>(random() % 1000));
                b.client->send(writeStreamLine(line));
                b.nextTalk = now + ms(8000, 16000);
                ++sent;
            }
            if (sent != 0) {
                std::lock_guard lock(shared.mutex);
                shared.messagesSent += sent;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int run(const std::string& server, const std::string& firstAddress, const fs::path& registry, int count, int seconds,
        const fs::path& editsFile) {
    in_addr base{};
    if (inet_pton(AF_INET, firstAddress.c_str(), &base) != 1 || count < 1 || count > MAX_BOTS || seconds < 1) {
        std::fprintf(stderr, "zven-soak run: bad arguments\n");
        return 2;
    }
    std::vector<Bot> bots(static_cast<std::size_t>(count));
    const auto start = clock_type::now();
    for (int i = 0; i < count; ++i) {
        in_addr a{};
        a.s_addr = htonl(ntohl(base.s_addr) + static_cast<std::uint32_t>(i));
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &a, text, sizeof text);
        Bot& b = bots[static_cast<std::size_t>(i)];
        b.name = botName(i);
        b.client = std::make_unique<zven::bot::BotClient>(text);
        std::uint8_t key[KEY_SZ];
        if (!b.client->ok() || !b.client->setServer(server, PORT) || !readKey(registry / (b.name + ".zid"), key)) {
            std::fprintf(stderr, "zven-soak: bot %s cannot start on %s\n", b.name.c_str(), text);
            return 1;
        }
        zven::bot::login_e result = zven::bot::LOGIN_NO_CHALLENGE;
        for (int attempt = 0; attempt < 3 && result != zven::bot::LOGIN_OK; ++attempt)
            result = b.client->login(b.name.c_str(), key, 3000);
        if (result != zven::bot::LOGIN_OK) {
            std::fprintf(stderr, "zven-soak: %s could not log in: %s\n", b.name.c_str(), zven::bot::loginText(result));
            return 1;
        }
        const auto now = clock_type::now();
        b.lastHeard = now;
        b.nextMove = now + std::chrono::milliseconds(100 * (i % 20));
        b.nextMine = now + std::chrono::milliseconds(2000 + 50 * i);
        b.nextTalk = now + std::chrono::milliseconds(3000 + 150 * i);
    }
    std::printf("run: %d bots logged in after %.1f s\n", count,
                std::chrono::duration<double>(clock_type::now() - start).count());
    std::fflush(stdout);

    Shared shared;
    const auto end = clock_type::now() + std::chrono::seconds(seconds);
    const std::size_t workers = std::min<std::size_t>(8, bots.size());
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w)
        threads.emplace_back(work, std::ref(bots), w, workers, end, std::ref(shared), static_cast<std::uint32_t>(1000 + w));

    std::int32_t worstTick = 0;
    std::vector<std::int32_t> allTicks;
    for (int t = 10; clock_type::now() < end; t += 10) {
        std::this_thread::sleep_until(std::min(end, clock_type::now() + std::chrono::seconds(10)));
        std::lock_guard lock(shared.mutex);
        std::vector<std::int32_t> ticks;
        ticks.swap(shared.tickUs);
        std::sort(ticks.begin(), ticks.end());
        double mean = 0;
        for (std::int32_t v : ticks) mean += v;
        if (!ticks.empty()) mean /= static_cast<double>(ticks.size());
        const std::int32_t p99 = ticks.empty() ? 0 : ticks[ticks.size() * 99 / 100];
        const std::int32_t mx = ticks.empty() ? 0 : ticks.back();
        worstTick = std::max(worstTick, mx);
        allTicks.insert(allTicks.end(), ticks.begin(), ticks.end());
        std::printf("t=%ds sessions=%d lost=%d tick_us mean=%.0f p99=%d max=%d samples=%zu block_changes=%zu "
                    "edited_tiles=%zu stream_lines=%zu sent=%zu\n",
                    t, count - shared.lost, shared.lost, mean, p99, mx, ticks.size(), shared.blockChanges,
                    shared.edits.size(), shared.streamLines, shared.messagesSent);
        std::fflush(stdout);
    }
    for (std::thread& t : threads) t.join();
    for (Bot& b : bots)
        if (!b.lost) b.client->send(writeLeave());

    std::sort(allTicks.begin(), allTicks.end());
    const std::int32_t p99 = allTicks.empty() ? 0 : allTicks[allTicks.size() * 99 / 100];
    std::ofstream out(editsFile);
    for (const auto& [tile, block] : shared.edits)
        out << std::get<0>(tile) << ' ' << std::get<1>(tile) << ' ' << std::get<2>(tile) << ' ' << std::get<3>(tile)
            << ' ' << std::get<4>(tile) << ' ' << std::get<5>(tile) << ' ' << block << '\n';
    const std::int32_t median = allTicks.empty() ? 0 : allTicks[allTicks.size() / 2];
    const auto over = std::count_if(allTicks.begin(), allTicks.end(), [](std::int32_t v) { return v > 20000; });
    std::printf("total: bots=%d lost=%d tick_us median=%d p99=%d max=%d samples=%zu over_20000=%ld edited_tiles=%zu "
                "stream_lines=%zu\n",
                count, shared.lost, median, p99, worstTick, allTicks.size(), static_cast<long>(over), shared.edits.size(),
                shared.streamLines);
    for (const std::string& why : shared.lostWhy) std::printf("lost: %s\n", why.c_str());
    return shared.lost == 0 ? 0 : 1;
}

int verify(const fs::path& worldDir, const fs::path& editsFile) {
    zven::server::WorldStore store;
    std::string error;
    if (!store.open(worldDir.string(), error)) {
        std::fprintf(stderr, "zven-soak verify: %s\n", error.c_str());
        return 1;
    }
    std::ifstream in(editsFile);
    int zone, fldX, fldY, x, y, layer, block;
    std::size_t checked = 0, missing = 0;
    std::map<std::tuple<int, int, int>, std::unique_ptr<field_t>> fields;
    while (in >> zone >> fldX >> fldY >> x >> y >> layer >> block) {
        ++checked;
        auto& field = fields[{zone, fldX, fldY}];
        if (!field) {
            field = std::make_unique<field_t>();
            if (!store.readField(static_cast<zint_t>(zone), fldX, fldY, *field)) field->edit = false, field->active = false;
            else field->active = true;
        }
        const bool inRange = x >= 0 && x < FIELD_SIZE && y >= 0 && y < FIELD_SIZE && (layer == 0 || layer == 1);
        if (!field->active || !inRange || field->block[x][y][layer] != block) {
            ++missing;
            if (missing <= 10)
                std::printf("verify: missing (%d, %d, %d) tile %d %d layer %d: want %d\n", zone, fldX, fldY, x, y, layer,
                            block);
        }
    }
    std::printf("verify: %zu edits checked, %zu missing, %zu fields\n", checked, missing, fields.size());
    return missing == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "prepare" && argc == 4) return prepare(argv[2], std::atoi(argv[3]));
    if (mode == "run" && argc == 8)
        return run(argv[2], argv[3], argv[4], std::atoi(argv[5]), std::atoi(argv[6]), argv[7]);
    if (mode == "verify" && argc == 4) return verify(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: zven-soak prepare REGISTRY BOTS | run SERVER FIRST_ADDRESS REGISTRY BOTS SECONDS EDITS |"
                 " verify WORLD_DIR EDITS\n");
    return 2;
}
