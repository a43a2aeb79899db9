// A player's session and the table of sessions. A session_t is grouped by how long each part
// lives:
//   the body and what the player carries (session_t itself, on body_t): restored from the store
//     at login, saved while it changes, and it is what other players see;
//   the connection (link): fixed by the handshake, ends with the session;
//   the use in progress (use): from a press of a usage (message 10) to the use's end;
//   the bookkeeping (books): rate limits, what is to be sent and saved, the end of the session.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "body.h"
#include "identity_registry.h"
#include "rate_limit.h"
#include "server_wire.h"
#include "world_store.h"

namespace zven::server {


// The connection: where the player's packets go and the key they are sealed with.
struct session_link {
    peer_t peer;
    std::string addrKey;  // the address as the session table knows it
    identity_key key{};
    char name[16] = {};  // the name he logged in with, zero-terminated
};

// The use in progress: the usage the player holds and where he aims it (message 10), and the use
// it started: which usage, its progress in seconds (the entity's useTM), the ticks it has run and
// needs, and the tile it works on (fixed when it starts).
struct session_use {
    std::uint8_t currentUsage = NO_USAGE;
    float useRelX = 0, useRelY = 0;
    std::uint8_t activeUsage = NO_USAGE;
    float useTM = 0;
    int useTicks = 0, useNeededTicks = 0;
    std::int64_t useTileX = 0, useTileY = 0;
};

// Bookkeeping of the session.
struct session_books {
    steady::time_point lastHeard;
    rate_limit messages{};
    rate_limit stream{};
    bool changed = false;  // send an entity update at the end of this tick
    int ticksSinceUpdate = 0;
    bool dirty = false;   // to be saved
    bool closed = false;  // ended; removed from the table by the next sweep
};

struct session_t : body_t {
    session_t() noexcept { type = PLAYER; }

    // What the player carries, and his movement keys.
    bool keyNorth = false, keyEast = false, keySouth = false, keyWest = false;
    std::uint8_t role = WARRIOR;
    zint_t artifact = 0;
    std::uint64_t zEnergy = 0;
    std::uint16_t health = 0;
    std::uint64_t decayCarried = 0;  // decay short of a whole health point (rules.h)
    std::array<std::uint32_t, MAX_CRITERION> criteria{};
    status_t status{};
    bool onPortal = false;

    session_link link;
    session_use use;
    session_books books;

    std::int8_t tendX() const noexcept { return static_cast<std::int8_t>(keyEast - keyWest); }
    std::int8_t tendY() const noexcept { return static_cast<std::int8_t>(keyNorth - keySouth); }
};

// The player's entity record (messages 4, 6 and 12).
truncated_entity_pk entityOf(const session_t& s) noexcept;

// What the store keeps of a player, and a session put back from it (values out of range are
// replaced by safe ones; a return to the port does not outlast the session it began in).
stored_player storedPlayer(const session_t& s);
void restorePlayer(session_t& s, const stored_player& p);

// A name for the log: printable ASCII kept, everything else '?'.
std::string printable(const char* name, std::size_t size);

// The sessions in the order the players joined. An ended session stays in the table, marked
// closed, until the next sweep; the look-ups below never return one.
class SessionTable {
public:
    using list = std::vector<std::unique_ptr<session_t>>;

    list::const_iterator begin() const noexcept { return sessions_.begin(); }
    list::const_iterator end() const noexcept { return sessions_.end(); }
    // Sessions in the table, closed ones until the sweep included.
    std::size_t size() const noexcept { return sessions_.size(); }
    std::size_t open() const noexcept;

    session_t& add(std::unique_ptr<session_t> session);
    // Forgets the address of a session that ends, so the next datagram from it is handshake traffic.
    void forgetAddress(const session_t& s) { byAddress_.erase(s.link.addrKey); }
    void sweep();
    void clear();

    session_t* byAddress(const std::string& addrKey);
    session_t* bySlot(eint_t slot) noexcept;
    const session_t* bySlot(eint_t slot) const noexcept;
    session_t* byName(const std::string& name) noexcept;
    const session_t* byName(const std::string& name) const noexcept;

private:
    list sessions_;
    std::unordered_map<std::string, session_t*> byAddress_;
};

}  // namespace zven::server
