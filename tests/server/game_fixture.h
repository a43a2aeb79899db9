// Shared pieces of the played game tests: a two-player table (alice and bob logged in at the spawn
// tile of a painted flat field), painting tiles, a known player record, and counting what a bot
// received. The server is pumped and ticked by the test itself (server_harness.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/block_catalogue.h"
#include "server_harness.h"

namespace servertest {

// The played tests speak the catalogue's and the wire's names unqualified.
using namespace zven;
using zven::server::SPAWN_WORLD_X;
using zven::server::SPAWN_WORLD_Y;

inline void paint(Harness& h, zint_t zone, std::int64_t cx, std::int64_t cy, int radius, zint_t floor, zint_t wall) {
    for (std::int64_t x = cx - radius; x <= cx + radius; ++x)
        for (std::int64_t y = cy - radius; y <= cy + radius; ++y) {
            h.server().world().setBlock(zone, x, y, 0, floor);
            h.server().world().setBlock(zone, x, y, 1, wall);
        }
}

// A known player record in the middle of the spawn tile (field (−1, −1), tile (64, 64)).
inline zven::server::stored_player playerAtSpawn(const char* name) {
    zven::server::stored_player p;
    p.name = name;
    p.zone = OVERWORLD;
    p.fldX = -1;
    p.fldY = -1;
    p.posX = 64.5f;
    p.posY = 64.5f;
    p.health = 5;
    p.status.priv.portStone = NO_WALL;
    p.status.priv.portZone = OVERWORLD;
    p.status.priv.portFldX = -1;
    p.status.priv.portFldY = -1;
    p.status.priv.portPosX = 64;
    p.status.priv.portPosY = 64;
    return p;
}

struct Counted {
    int blocks = 0, events = 0, criteria = 0, status = 0, reloads = 0;
    std::vector<std::string> lines;
    std::optional<status_t> lastStatus;
    std::optional<truncated_entity_pk> lastOwn;
};

inline Counted collect(BotClient& bot, eint_t slot) {
    Counted c;
    for (const incoming_t& in : bot.drain(150)) {
        if (in.kind != IN_MESSAGE) continue;
        const server_message_t& m = in.message;
        switch (m.type) {
            case SM_BLOCK: ++c.blocks; break;
            case SM_EVENT: c.events += m.event.subType == DECAY_EVENT ? 1 : 0; break;
            case SM_CRITERION: ++c.criteria; break;
            case SM_STATUS:
                ++c.status;
                c.lastStatus = m.status;
                break;
            case SM_STREAM: c.lines.emplace_back(m.stream); break;
            case SM_ENTITY_RELOAD: ++c.reloads; [[fallthrough]];
            case SM_ENTITY:
            case SM_OWN_ENTITY:
                if (m.entity.slot == slot) c.lastOwn = m.entity;
                break;
            default: break;
        }
    }
    return c;
}

struct Table {
    Harness h;
    BotClient a, b;
    // The server on 127.0.N.index, alice on 127.0.(N+1).index and bob on 127.0.(N+2).index; each
    // test file has its own N.
    Table(int base, int index)
        : h(address(base, index)), a(address(base + 1, index)), b(address(base + 2, index)) {}
    explicit Table(int index) : Table(50, index) {}
    void start(const std::function<void(zven::server::stored_player&)>& prepare) {
        registerKey(h.identities(), "alice.zid", keyOf(1));
        registerKey(h.identities(), "bob.zid", keyOf(2));
        h.make();
        paint(h, OVERWORLD, SPAWN_WORLD_X, SPAWN_WORLD_Y, 6, SHALLAND_FLATGRASS, NO_WALL);
        auto alice = playerAtSpawn("alice");
        prepare(alice);
        ASSERT_TRUE(h.server().store().writePlayer(alice));
        auto bob = playerAtSpawn("bob");
        bob.posY = 60.5f;
        ASSERT_TRUE(h.server().store().writePlayer(bob));
        h.aim(a);
        h.aim(b);
        ASSERT_EQ(h.login(a, "alice", keyOf(1)), zven::bot::LOGIN_OK);
        ASSERT_EQ(h.login(b, "bob", keyOf(2)), zven::bot::LOGIN_OK);
        a.drain(100);
        b.drain(100);
    }
    const zven::server::session_t& alice() { return *h.server().findSession("alice"); }

    static std::string address(int third, int fourth) {
        return "127.0." + std::to_string(third) + "." + std::to_string(fourth);
    }
};

}  // namespace servertest
