// Where every packet to a player leaves the server: one message to one player, to everyone, or to
// the viewers of a place (every player whose window holds that field), and the segment, tick
// value and clear handshake packets. The whole send path of the game is here, so how packets
// leave (now: sealed and sent on the calling thread) can change in this one place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry.h"
#include "server_wire.h"
#include "session.h"

namespace zven::server {

// Counters of the server's traffic, for tests and the log.
struct server_counters {
    std::uint64_t datagrams = 0;
    std::uint64_t gateDrops = 0;
    std::uint64_t rateDrops = 0;
    std::uint64_t replayDrops = 0;        // datagrams whose IV the identity has sent before (replay_guard.h)
    std::uint64_t unreadablePlayers = 0;  // logins refused because the stored player cannot be read
    std::uint64_t refusedHandshakes = 0;
    std::uint64_t saves = 0;
    std::uint64_t saveErrors = 0;
    std::uint64_t messagesSent = 0;  // generic messages to players (what the load is made of)
};

class Outbox {
public:
    // Every generic message sent counts in counters.messagesSent.
    Outbox(const SessionTable& sessions, server_counters& counters) noexcept
        : sessions_(sessions), counters_(counters) {}

    void send(const session_t& to, const message_t& m);
    // Every open session.
    void sendToAll(const message_t& m);
    // Every open session whose window holds `place`: what happens in a field reaches exactly
    // those who see it.
    void sendToViewers(const place_t& place, const message_t& m);
    // One segment of `field` (columns posX and posX + 1).
    void sendSegment(const session_t& to, const field_t& field, zint_t zone, std::uint8_t posX);
    // The clear 4-byte value packet: the last tick's duration.
    void sendTickValue(const session_t& to, std::int32_t micros);
    // Bytes as they are, to an address without a session (the handshake's challenge).
    void sendClear(const peer_t& to, const std::uint8_t* bytes, std::size_t size);

private:
    const SessionTable& sessions_;
    server_counters& counters_;
};

}  // namespace zven::server
