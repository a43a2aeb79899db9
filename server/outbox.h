// Where every packet to a player leaves the server: one message to one player, to everyone, or to
// the viewers of a place (every player whose window holds that field), and the segment, tick
// value and clear handshake packets. The whole send path of the game is here: what is posted
// goes, in the order it was posted, into the open batch of the sender thread (sender.h), which
// seals and sends it off the tick. The loop's rounds (a tick, a round of the datagram loop, the
// shutdown) each hold a Round, whose end gives the batch to that thread. A post outside every
// round (a caller driving the server by hand: tests, the benchmark's set-up) is sent before the
// call returns, so such a caller finds its effects on the wire as it did when the calling thread
// sent them itself.
//
// Each player's packets waiting to be sent are bounded (SEND_QUEUE_LIMIT), and so are the bytes
// of all players together (SEND_BYTES_LIMIT): beyond a bound a message is dropped and counted
// (counters.sendDrops, and on the player's channel), except the goodbye (message 1), which always
// goes. The engine sends a player who lost messages so his view
// anew once his queue has emptied (Server::tick); that one is posted whole (Unbounded).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "geometry.h"
#include "sender.h"
#include "server_wire.h"
#include "session.h"

namespace zven::server {

// How long a post from outside the loop's rounds waits for its packets to leave.
inline constexpr std::chrono::milliseconds SEND_WAIT_BY_HAND{5000};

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
    std::uint64_t messagesSent = 0;  // generic messages posted to players (what the load is made of)
    std::uint64_t sendDrops = 0;     // packets dropped because a player's send queue was full
};

class Outbox {
public:
    // Every generic message posted counts in counters.messagesSent. `transmit` replaces sendmmsg
    // (tests).
    Outbox(const SessionTable& sessions, server_counters& counters, Sender::transmit_fn transmit = nullptr)
        : sessions_(sessions), counters_(counters), sender_(std::move(transmit)) {}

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

    // Gives what was posted since the last hand-over to the sender thread.
    void handOver() { sender_.handOver(); }

    // One round of the loop: posts gather in the open batch, handed over when the outermost
    // round ends.
    class Round {
    public:
        explicit Round(Outbox& out) noexcept : out_(out) { ++out_.rounds_; }
        ~Round() {
            if (--out_.rounds_ == 0) out_.handOver();
        }
        Round(const Round&) = delete;
        Round& operator=(const Round&) = delete;

    private:
        Outbox& out_;
    };

    // Hands over and waits until it has all been sent, at most `limit`; false when it has not.
    bool flush(std::chrono::milliseconds limit);
    // Sends everything handed over and ends the sender thread; nothing is sent after.
    void stop() { sender_.stop(); }
    sender_figures senderFigures() const noexcept { return sender_.figures(); }
    std::size_t waitingBytes() const noexcept { return sender_.waitingBytes(); }

    // While one lives, posts ignore the bound of the players' queues.
    class Unbounded {
    public:
        explicit Unbounded(Outbox& out) noexcept : out_(out) { ++out_.unbounded_; }
        ~Unbounded() { --out_.unbounded_; }
        Unbounded(const Unbounded&) = delete;
        Unbounded& operator=(const Unbounded&) = delete;

    private:
        Outbox& out_;
    };

private:
    // Room for one packet to the session's channel; null when the session has none or his
    // queue is full (counted).
    std::uint8_t* reserve(const session_t& to, packet_kind_e kind, std::size_t size, bool bounded);
    // After a post: outside every round it is sent before the caller goes on.
    void posted();

    const SessionTable& sessions_;
    server_counters& counters_;
    Sender sender_;
    int unbounded_ = 0;
    int rounds_ = 0;
};

}  // namespace zven::server
