// ingame_peer ADDRESS WORKDIR SECONDS [CREATURES [UPDATES [ticks|walk]]]: the server side of the in-game figures
// of scripts/bench_client.py. Prepares WORKDIR for a client (settings with ADDRESS in the first
// server slot and vsync off, an identity whose key the peer knows), then, bound to ADDRESS port
// 38652 (a loopback address), plays the handshake with the own entity standing on land field
// (9, -5), sends seed 12345, answers every field request with "generate it yourself", sets noon,
// and puts CREATURES creatures (default 200) within 28 tiles of the player, all in view. From then
// on it sends UPDATES creature updates a second (default: each creature once a second, so the
// client hears the server and nothing leaves the view), spread evenly over the second in steps of
// 10 ms, round the herd, each moving its creature a little on a small circle, until SECONDS have
// passed. With "ticks" the updates go out as a server sends them: every 20 ms tick a burst of all
// that are due, and every eighth update takes its creature out of view (message 3) until its next
// update brings it back (message 4), so creatures keep leaving and entering the view.
//
// With "walk" the own player moves as a server moves him: the movement keys the client sends
// (message 2) set his tendency, he walks at 2 tiles a second in its direction (through walls: the
// peer knows no blocks), crossing into the next field when he leaves his own, and his update
// (message 4 with his direction and speed, which the client moves him by in between) goes out
// when the keys change, when he changes field, and every second while he moves. The field
// requests that follow a crossing are answered as all others. Each change of the keys prints
// "ingame_peer: keys TENDX TENDY at field (X, Y) tile (X, Y)".
//
// Standard output: "ingame_peer: ready" once WORKDIR is prepared, "ingame_peer: in game" once the
// window is served and the creatures are sent. Errors go to standard error with exit status 1.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bridge/identity_name.h"
#include "bridge/zven_types.h"
#include "support/scripted_peer.h"
#include "ui/settings.h"

using namespace std::chrono_literals;
using zven::test::FieldRequest;
using zven::test::OwnEntity;
using zven::test::ScriptedPeer;

namespace {

constexpr int DEFAULT_CREATURES = 200;
constexpr int MAX_CREATURES = 9000;
constexpr std::int16_t FIRST_CREATURE_SLOT = 100;
constexpr std::int32_t LAND_X = 9, LAND_Y = -5;  // seed 12345: land of four biomes, no ocean

int fail(const std::string& what) {
    std::fprintf(stderr, "ingame_peer: %s\n", what.c_str());
    return 1;
}

bool prepareDirectory(const std::string& dir, const std::string& address) {
    mkdir((dir + "/player").c_str(), 0700);
    mkdir((dir + "/player/identity").c_str(), 0700);
    zven::settings_t settings;
    zven::settingsDefaults(settings);
    std::snprintf(settings.name, sizeof settings.name, "bench");
    std::snprintf(settings.server[0], sizeof settings.server[0], "%s", address.c_str());
    settings.VSYNC = false;
    if (!zven::saveSettings(settings, (dir + "/player/settings.dat").c_str())) return false;
    std::ofstream key(dir + "/player/identity/" + zven::identityFileName("bench", address, settings.DERIVATIVE),
                      std::ios::binary);
    key.write(reinterpret_cast<const char*>(nettest::testKey), 16);
    return static_cast<bool>(key);
}

struct creature {
    OwnEntity state;
    std::uint16_t kind;
};

// Creatures of several kinds on a fixed spread of tiles around the player (64, 64): a small
// linear congruential walk, so every run places them alike.
std::vector<creature> creatures(int count) {
    static constexpr std::uint16_t kinds[] = {zven::SHEEP, zven::SHALLAND_SNAIL, zven::KOBATINE_BUG,
                                              zven::SCORPION, zven::ARCTIC_SNAIL};
    std::vector<creature> out;
    std::uint32_t state = 12345;
    auto next = [&state](int range) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % static_cast<std::uint32_t>(range));
    };
    for (int i = 0; i < count; ++i) {
        OwnEntity e;
        e.slot = static_cast<std::int16_t>(FIRST_CREATURE_SLOT + i);
        e.zone = zven::OVERWORLD;
        e.fldX = LAND_X;
        e.fldY = LAND_Y;
        e.posX = 36.0f + static_cast<float>(next(56)) + 0.5f;
        e.posY = 36.0f + static_cast<float>(next(56)) + 0.5f;
        e.health = 10;
        out.push_back({e, kinds[i % 5]});
    }
    return out;
}

// The own player of the "walk" mode, moved as the server moves a player (GAME.md, Movement).
class walker {
public:
    explicit walker(const OwnEntity& own) : own_(own), last_(std::chrono::steady_clock::now()) {}

    // Takes the movement keys the client sent since the last call, moves the player by the time
    // passed, and sends his update when it is due.
    void serve(ScriptedPeer& peer, std::chrono::steady_clock::time_point now) {
        const double dt = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        own_.posX += static_cast<float>(dt) * own_.dirX * own_.speed;
        own_.posY += static_cast<float>(dt) * own_.dirY * own_.speed;
        bool due = false, keys = false;
        due = cross(own_.posX, own_.fldX) || due;
        due = cross(own_.posY, own_.fldY) || due;
        const std::vector<zven::test::ClientMessage>& messages = peer.skipped();
        for (; seen_ < messages.size(); ++seen_) {
            const zven::test::ClientMessage& m = messages[seen_];
            if (m.type != 2) continue;
            const std::int32_t key = m.i32(0);
            if (key < zven::NORTH || key > zven::WEST_STOP) continue;
            held_[key % 4] = key < zven::NORTH_STOP;
            due = keys = true;
        }
        own_.tendX = static_cast<std::int8_t>(held_[zven::EAST] - held_[zven::WEST]);
        own_.tendY = static_cast<std::int8_t>(held_[zven::NORTH] - held_[zven::SOUTH]);
        const float length = std::hypot(static_cast<float>(own_.tendX), static_cast<float>(own_.tendY));
        own_.speed = length > 0.0f ? SPEED : 0.0f;
        own_.dirX = length > 0.0f ? static_cast<float>(own_.tendX) / length : 0.0f;
        own_.dirY = length > 0.0f ? static_cast<float>(own_.tendY) / length : 0.0f;
        if (own_.speed > 0.0f && now - sent_ >= 1s) due = true;
        if (!due) return;
        peer.sendEntity(4, own_, zven::PLAYER);
        sent_ = now;
        if (keys) {
            std::printf("ingame_peer: keys %d %d at field (%d, %d) tile (%.1f, %.1f)\n", own_.tendX, own_.tendY,
                        static_cast<int>(own_.fldX), static_cast<int>(own_.fldY), static_cast<double>(own_.posX),
                        static_cast<double>(own_.posY));
            std::fflush(stdout);
        }
    }

private:
    static constexpr float SPEED = 2.0f;  // tiles a second, the player type's speed

    // Moves a position that left its field (0..128 tiles) into the next one; true when it did.
    static bool cross(float& pos, std::int32_t& field) {
        if (pos >= 128.0f) {
            pos -= 128.0f;
            ++field;
            return true;
        }
        if (pos < 0.0f) {
            pos += 128.0f;
            --field;
            return true;
        }
        return false;
    }

    OwnEntity own_;
    bool held_[4] = {};
    std::size_t seen_ = 0;
    std::chrono::steady_clock::time_point last_, sent_{};
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 7)
        return fail("usage: ingame_peer ADDRESS WORKDIR SECONDS [CREATURES [UPDATES [ticks|walk]]]");
    const std::string address = argv[1], dir = argv[2];
    const auto lifetime = std::chrono::seconds(std::atoi(argv[3]));
    const int count = argc > 4 ? std::atoi(argv[4]) : DEFAULT_CREATURES;
    if (count < 1 || count > MAX_CREATURES) return fail("CREATURES must be 1 to " + std::to_string(MAX_CREATURES));
    const int updates = argc > 5 ? std::atoi(argv[5]) : count;
    if (updates < 0) return fail("UPDATES must not be negative");
    const bool ticks = argc > 6 && std::string(argv[6]) == "ticks";
    const bool walk = argc > 6 && std::string(argv[6]) == "walk";
    if (argc > 6 && !ticks && !walk) return fail("the sixth argument can only be \"ticks\" or \"walk\"");
    const auto end = std::chrono::steady_clock::now() + lifetime;

    ScriptedPeer peer(address);
    if (!peer.ok()) return fail("cannot bind " + address + " port 38652");
    if (!prepareDirectory(dir, address)) return fail("cannot prepare " + dir);
    std::printf("ingame_peer: ready\n");
    std::fflush(stdout);

    zven::test::HandshakeScript script;
    script.own.zone = zven::OVERWORLD;
    script.own.fldX = LAND_X;
    script.own.fldY = LAND_Y;
    if (!peer.serveHandshake(script, "", 60s)) return fail("no handshake within 60 s");

    peer.sendGeneric(17, {0x39, 0x30, 0, 0});  // seed 12345
    const auto answer = [&](const FieldRequest&) { peer.sendGeneric(18); };
    if (!peer.serveFields(answer, [&] { return peer.requests().size() >= 9; }, 60s))
        return fail("the client asked for fewer than nine fields");
    peer.sendGeneric(11, {12});  // noon

    std::vector<creature> herd = creatures(count);
    const std::vector<creature> home = herd;
    for (const creature& c : herd) peer.sendEntity(4, c.state, c.kind);
    std::printf("ingame_peer: in game\n");
    std::fflush(stdout);

    // Updates due so far: UPDATES per second from the start, sent in 10 ms steps (or 20 ms ticks).
    const auto start = std::chrono::steady_clock::now();
    const auto step = ticks ? 20ms : 10ms;
    long sent = 0;
    std::size_t next = 0;
    std::uint32_t turn = 0;
    std::vector<bool> away(herd.size(), false);
    walker walker(script.own);
    while (std::chrono::steady_clock::now() < end) {
        const auto until = std::min(end, std::chrono::steady_clock::now() + step);
        peer.serveFields(answer, [&] { return std::chrono::steady_clock::now() >= until; }, 1s);
        if (walk) walker.serve(peer, std::chrono::steady_clock::now());
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long due = static_cast<long>(elapsed * updates);
        for (; sent < due; ++sent) {
            creature& c = herd[next];
            // A quarter-tile circle around the creature's home, a step per update.
            const float angle = static_cast<float>((turn + next) % 16) * 0.3926991f;
            c.state.posX = home[next].state.posX + 0.25f * std::cos(angle);
            c.state.posY = home[next].state.posY + 0.25f * std::sin(angle);
            if (ticks && !away[next] && (turn + next) % 8 == 0) {
                const auto slot = static_cast<std::uint16_t>(c.state.slot);
                peer.sendGeneric(3, {static_cast<std::uint8_t>(slot & 0xff), static_cast<std::uint8_t>(slot >> 8)});
                away[next] = true;
            } else {
                peer.sendEntity(4, c.state, c.kind);
                away[next] = false;
            }
            if (++next == herd.size()) {
                next = 0;
                ++turn;
            }
        }
    }
    return 0;
}
