// zven-soak: many headless players against one zven-server, for scripts/soak.sh.
//
//   zven-soak prepare REGISTRY WORLD_DIR SEED BOTS
//       writes a fresh key file soakNN.zid per bot into the server's identity registry, and a world
//       store with the seed in which every odd bot is a builder who has come back: he stands at the
//       spawn with the zEnergy and criteria that unlock the builder artifact (below) and zEnergy to
//       place with. Even bots are newcomers the store does not know.
//   zven-soak run SERVER FIRST_ADDRESS REGISTRY BOTS SECONDS EDITS_FILE
//       logs every bot in (bot i binds FIRST_ADDRESS + i: the server keeps one session per
//       address); builders choose the builder artifact with message 8 and wait until it is granted.
//       Then for SECONDS each bot walks (a key pressed and released every ~2 s), says a stream line
//       every ~12 s, and every ~3 s a miner taps its tool on a tile near it while a builder stands
//       and holds its artifact for the use time on a tile of the pillar lattice (both world
//       coordinates multiples of 3) up to 2 away (a wall appears where the tile is free). Every 10 s one line: sessions, lost sessions, the server's tick time (the µs
//       value it sends each second, one sample a second) as mean / 99th percentile / max over the
//       interval, blocks placed and mined, stream lines heard. At the end the tiles whose change a
//       bot saw are written to EDITS_FILE (zone fldX fldY x y layer kind block; kind p for a
//       placed wall, m for any other change), each with the change that reached a bot last.
//       Exit 0 when no session was lost and every builder got its artifact.
//   zven-soak verify WORLD_DIR EDITS_FILE
//       reads the stopped server's store and checks that every tile of EDITS_FILE holds the block
//       it was changed to; exit 0 when all do.
//
// The builder artifact: the first artifact of the starting role whose primary usage places a wall
// that needs no particular floor, the quickest one; found in the catalogue with the server's own
// rules (usageKind, mayPlace's group, checkArtifact), so the soak follows the catalogue.
//
// Loopback only: SERVER and FIRST_ADDRESS are numeric 127.x.y.z addresses the caller chooses.
// Every loop is bounded by the run time; each bot belongs to one worker thread.
#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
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

#include "bridge/artifact_catalogue.h"
#include "bridge/block_catalogue.h"
#include "bridge/catalogue.h"
#include "rules.h"
#include "server.h"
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

struct builder_choice {
    int role = -1, artifact = -1;
    zint_t wall = 0;
    float seconds = 0;  // the use time at scale 1
};

builder_choice findBuilder() {
    builder_choice best;
    for (int a = 0; a < MAX_ROLE_ARTIFACT; ++a) {
        if (server::usageKind(WARRIOR, a, PRIMARY_USAGE) != server::USE_PLACE) continue;
        const usage_st* u = server::usageOf(WARRIOR, a, PRIMARY_USAGE);
        if (u == nullptr || u->sub.place.layer != 1 || block[1][u->sub.place.represent].placeable != nullptr) continue;
        if (best.role < 0 || u->useTM < best.seconds) best = {WARRIOR, a, u->sub.place.represent, u->useTM};
    }
    return best;
}

bool isBuilder(int bot) { return bot % 2 == 1; }

int prepare(const fs::path& registry, const fs::path& worldDir, std::int32_t seed, int bots) {
    libMain();
    const builder_choice builder = findBuilder();
    if (builder.role < 0) {
        std::fprintf(stderr, "zven-soak prepare: the catalogue has no wall to place\n");
        return 1;
    }
    const artifact_st& chosen = artifact[builder.role][builder.artifact];
    zven::server::WorldStore store;
    std::string error;
    if (!store.open(worldDir.string(), error) || !store.writeMeta("seed", seed)) {
        std::fprintf(stderr, "zven-soak prepare: %s\n", error.empty() ? store.lastError().c_str() : error.c_str());
        return 1;
    }
    zven::server::World world(&store);
    std::int64_t spawnX = zven::server::SPAWN_WORLD_X, spawnY = zven::server::SPAWN_WORLD_Y;
    if (!world.start(seed) || !world.nearestWalkable(OVERWORLD, spawnX, spawnY, zven::server::SPAWN_SEARCH_RADIUS,
                                                     spawnX, spawnY)) {
        std::fprintf(stderr, "zven-soak prepare: no spawn tile\n");
        return 1;
    }
    if (!store.begin()) return 1;
    for (int i = 1; i < bots; i += 2) {
        zven::server::stored_player p;
        p.name = botName(i);
        p.zone = OVERWORLD;
        p.fldX = zven::server::fieldOf(spawnX);
        p.fldY = zven::server::fieldOf(spawnY);
        p.posX = static_cast<float>(zven::server::tileOf(spawnX)) + 0.5f;
        p.posY = static_cast<float>(zven::server::tileOf(spawnY)) + 0.5f;
        p.role = WARRIOR;
        p.health = 5;
        p.zEnergy = 1000000;  // a wall costs a few; this lasts for hours
        for (const criterion_pk& c : chosen.criterion)
            if (c.Template >= 0 && c.Template < MAX_CRITERION) p.criteria[c.Template] = c.value;
        p.status.priv.zEnergyMax = std::max<std::uint64_t>(p.zEnergy, chosen.zEnergy);
        p.status.priv.portStone = NO_WALL;
        p.status.priv.portZone = OVERWORLD;
        p.status.priv.portFldX = p.fldX;
        p.status.priv.portFldY = p.fldY;
        p.status.priv.portPosX = static_cast<std::uint8_t>(zven::server::tileOf(spawnX));
        p.status.priv.portPosY = static_cast<std::uint8_t>(zven::server::tileOf(spawnY));
        if (!store.writePlayer(p)) return 1;
    }
    if (!store.commit()) return 1;
    std::printf("prepare: builders choose role %d artifact %d (wall %d, %.2f s a use)\n", builder.role,
                builder.artifact, builder.wall, static_cast<double>(builder.seconds));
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

// The newest change of a tile that reached any bot. A bot reads its own datagrams in the order
// the server sent them, but the workers run side by side, so the change is stamped when it is read
// and the later stamp wins: changes of one tile come a use time (a second or more) apart.
struct seen_change {
    clock_type::time_point at;
    int block = 0;
};

// What the workers share; everything under `mutex`.
struct Shared {
    std::mutex mutex;
    std::vector<std::int32_t> tickUs;  // since the last report
    std::map<TileKey, seen_change> edits;
    std::size_t blockChanges = 0, placed = 0, streamLines = 0, messagesSent = 0;
    int lost = 0;
    std::vector<std::string> lostWhy;
};

struct Bot {
    std::unique_ptr<zven::bot::BotClient> client;
    std::string name;
    bool builder = false;
    clock_type::time_point lastHeard, nextMove, nextMine, nextTalk, placingUntil;
    int heldDirection = -1;
    bool placing = false;
    float aimX = 0, aimY = 0;
    double worldX = 0, worldY = 0;  // the own position as the server last sent it
    bool lost = false;
};

void work(std::vector<Bot>& bots, std::size_t first, std::size_t step, clock_type::time_point end, Shared& shared,
          std::uint32_t seed, const builder_choice& builder) {
    std::mt19937 random(seed);
    auto ms = [&](int lo, int hi) { return std::chrono::milliseconds(std::uniform_int_distribution<int>(lo, hi)(random)); };
    // A builder holds its artifact this long: the use time and a margin for the tick and the wire.
    const auto holdFor = std::chrono::milliseconds(static_cast<int>(builder.seconds * 1000.0f) + 300);
    while (clock_type::now() < end) {
        const auto now = clock_type::now();
        for (std::size_t i = first; i < bots.size(); i += step) {
            Bot& b = bots[i];
            if (b.lost) continue;
            for (int n = 0; n < 200; ++n) {  // what arrived since the last round
                auto in = b.client->next(0);
                if (!in) break;
                const auto at = clock_type::now();
                b.lastHeard = at;
                std::lock_guard lock(shared.mutex);
                if (in->kind == IN_VALUE) {
                    // Every player gets the same value each second: one bot's copy is the sample.
                    if (i == 0) shared.tickUs.push_back(in->value);
                } else if (in->kind == IN_MESSAGE) {
                    const server_message_t& m = in->message;
                    if (m.type == 7) {
                        ++shared.blockChanges;
                        seen_change& e = shared.edits[{m.block.zone, m.block.fldX, m.block.fldY, m.block.posX,
                                                       m.block.posY, m.block.layer}];
                        if (e.at <= at) e = {at, m.block.block};
                        // The builders' wall in the wall layer is a placement; its own viewers
                        // each count it, like the changes.
                        if (m.block.layer == 1 && m.block.block == builder.wall) ++shared.placed;
                    } else if ((m.type == SM_ENTITY || m.type == SM_ENTITY_RELOAD) &&
                               m.entity.slot == b.client->self().slot) {
                        b.worldX = static_cast<double>(m.entity.fldX) * FIELD_SIZE + m.entity.posX;
                        b.worldY = static_cast<double>(m.entity.fldY) * FIELD_SIZE + m.entity.posY;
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
            if (b.placing) {
                if (now >= b.placingUntil) {
                    b.client->send(writeUsage({0, b.aimX, b.aimY}));
                    b.placing = false;
                    ++sent;
                }
            } else if (now >= b.nextMove) {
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
            if (now >= b.nextMine && !b.placing) {
                if (!b.builder) {
                    const float dx = static_cast<float>(std::uniform_int_distribution<int>(-3, 3)(random));
                    const float dy = static_cast<float>(std::uniform_int_distribution<int>(-3, 3)(random));
                    // A tap: the tool's use is not cancelable, so it mines after its full time.
                    b.client->send(writeUsage({1, dx, dy}));
                    b.client->send(writeUsage({0, dx, dy}));
                    sent += 2;
                } else if (b.heldDirection < 0) {
                    // A placement is broken off when the aimed tile moves: the builder stands and
                    // holds. Walls go only on a lattice of pillars (world tiles whose coordinates
                    // are both multiples of 3), so the walls never shut anyone in and the builders
                    // keep finding free tiles as they walk. A pillar up to 2 tiles from the tile
                    // the builder stands on, never that tile itself.
                    const std::int64_t atX = static_cast<std::int64_t>(std::floor(b.worldX)),
                                       atY = static_cast<std::int64_t>(std::floor(b.worldY));
                    std::vector<std::pair<std::int64_t, std::int64_t>> pillars;
                    for (std::int64_t x = atX - 2; x <= atX + 2; ++x)
                        for (std::int64_t y = atY - 2; y <= atY + 2; ++y)
                            if (((x % 3) + 3) % 3 == 0 && ((y % 3) + 3) % 3 == 0 && (x != atX || y != atY))
                                pillars.emplace_back(x, y);
                    if (!pillars.empty()) {  // none when the builder stands on the only pillar in reach
                        const auto& [tx, ty] =
                            pillars[std::uniform_int_distribution<std::size_t>(0, pillars.size() - 1)(random)];
                        b.aimX = static_cast<float>(static_cast<double>(tx) + 0.5 - b.worldX);
                        b.aimY = static_cast<float>(static_cast<double>(ty) + 0.5 - b.worldY);
                        b.client->send(writeUsage({1, b.aimX, b.aimY}));
                        b.placing = true;
                        b.placingUntil = now + holdFor;
                        b.nextMove = std::max(b.nextMove, b.placingUntil);
                        ++sent;
                    }
                }
                if (!b.builder || b.placing) b.nextMine = now + ms(2000, 4000);
                else if (b.heldDirection < 0) b.nextMine = now + ms(500, 1000);  // walk on, try again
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
    libMain();
    const builder_choice builder = findBuilder();
    if (builder.role < 0) {
        std::fprintf(stderr, "zven-soak run: the catalogue has no wall to place\n");
        return 1;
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
        b.builder = isBuilder(i);
        if (b.builder) {
            // A granted choice comes back as the player's entity holding the artifact; a refused one
            // never shows it (the stream line says why).
            b.client->send(writeChooseArtifact(builder.role, builder.artifact));
            const eint_t slot = b.client->self().slot;
            auto answer = b.client->waitFor(SM_ENTITY, 3000, [&](const server_message_t& m) {
                return m.entity.slot == slot && m.entity.player.artifact == builder.artifact;
            });
            b.client->clearSeen();
            if (!answer) {
                std::fprintf(stderr, "zven-soak: %s was refused the builder artifact (was the world prepared?)\n",
                             b.name.c_str());
                return 1;
            }
        }
        const auto now = clock_type::now();
        b.worldX = static_cast<double>(b.client->self().fldX) * FIELD_SIZE + b.client->self().posX;
        b.worldY = static_cast<double>(b.client->self().fldY) * FIELD_SIZE + b.client->self().posY;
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
        threads.emplace_back(work, std::ref(bots), w, workers, end, std::ref(shared), static_cast<std::uint32_t>(1000 + w),
                             std::cref(builder));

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
                    "placed_seen=%zu edited_tiles=%zu stream_lines=%zu sent=%zu\n",
                    t, count - shared.lost, shared.lost, mean, p99, mx, ticks.size(), shared.blockChanges,
                    shared.placed, shared.edits.size(), shared.streamLines, shared.messagesSent);
        std::fflush(stdout);
    }
    for (std::thread& t : threads) t.join();
    for (Bot& b : bots)
        if (!b.lost) b.client->send(writeLeave());

    std::sort(allTicks.begin(), allTicks.end());
    const std::int32_t p99 = allTicks.empty() ? 0 : allTicks[allTicks.size() * 99 / 100];
    std::ofstream out(editsFile);
    std::size_t placedTiles = 0;
    for (const auto& [tile, change] : shared.edits) {
        const bool placed = std::get<5>(tile) == 1 && change.block == builder.wall;
        placedTiles += placed ? 1 : 0;
        out << std::get<0>(tile) << ' ' << std::get<1>(tile) << ' ' << std::get<2>(tile) << ' ' << std::get<3>(tile)
            << ' ' << std::get<4>(tile) << ' ' << std::get<5>(tile) << ' ' << (placed ? 'p' : 'm') << ' '
            << change.block << '\n';
    }
    const std::int32_t median = allTicks.empty() ? 0 : allTicks[allTicks.size() / 2];
    const auto over = std::count_if(allTicks.begin(), allTicks.end(), [](std::int32_t v) { return v > 20000; });
    std::printf("total: bots=%d lost=%d tick_us median=%d p99=%d max=%d samples=%zu over_20000=%ld edited_tiles=%zu "
                "placed_tiles=%zu stream_lines=%zu\n",
                count, shared.lost, median, p99, worstTick, allTicks.size(), static_cast<long>(over), shared.edits.size(),
                placedTiles, shared.streamLines);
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
    char kind;
    std::size_t checked = 0, missing = 0, placed = 0, placedMissing = 0;
    std::map<std::tuple<int, int, int>, std::unique_ptr<field_t>> fields;
    while (in >> zone >> fldX >> fldY >> x >> y >> layer >> kind >> block) {
        ++checked;
        placed += kind == 'p' ? 1 : 0;
        auto& field = fields[{zone, fldX, fldY}];
        if (!field) {
            field = std::make_unique<field_t>();
            field->active = store.readField(static_cast<zint_t>(zone), fldX, fldY, *field) == zven::server::store_read_e::FOUND;
        }
        const bool inRange = x >= 0 && x < FIELD_SIZE && y >= 0 && y < FIELD_SIZE && (layer == 0 || layer == 1);
        if (!field->active || !inRange || field->block[x][y][layer] != block) {
            ++missing;
            placedMissing += kind == 'p' ? 1 : 0;
            if (missing <= 10)
                std::printf("verify: missing (%d, %d, %d) tile %d %d layer %d: want %d (%s), store has %d\n", zone, fldX,
                            fldY, x, y, layer, block, kind == 'p' ? "placed" : "mined", 
                            field->active && inRange ? field->block[x][y][layer] : -1);
        }
    }
    std::printf("verify: %zu edits checked (%zu placed, %zu mined or changed), %zu missing (%zu placed), %zu fields\n",
                checked, placed, checked - placed, missing, placedMissing, fields.size());
    return missing == 0 && checked > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "prepare" && argc == 6)
        return prepare(argv[2], argv[3], static_cast<std::int32_t>(std::atol(argv[4])), std::atoi(argv[5]));
    if (mode == "run" && argc == 8)
        return run(argv[2], argv[3], argv[4], std::atoi(argv[5]), std::atoi(argv[6]), argv[7]);
    if (mode == "verify" && argc == 4) return verify(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: zven-soak prepare REGISTRY WORLD_DIR SEED BOTS | run SERVER FIRST_ADDRESS REGISTRY BOTS SECONDS EDITS |"
                 " verify WORLD_DIR EDITS\n");
    return 2;
}
