// The sender thread: every packet the server sends is sealed and sent here, off the tick.
//
// The loop thread (the tick and the datagram handling) writes what it sends into a batch, without
// a lock and without sealing; handOver() gives the batch to the sender thread under one mutex. The
// sender thread seals each packet (a fresh IV and filler, AES-128-CBC under the player's key) and
// sends up to SEND_BATCH datagrams with one sendmmsg call. Batches are sent whole and in the order
// they were handed over, and a batch in the order its packets were posted, so the packets to one
// player leave in the order the game made them.
//
// Every player has a send_channel: his address, his key and how many of his packets wait. A
// channel holds at most SEND_QUEUE_LIMIT waiting packets, and everything waiting for the sender
// thread, all players together, at most SEND_BYTES_LIMIT bytes (the packets' bytes and their
// bookkeeping): a bounded post beyond either bound is dropped before it is queued, as a lost
// datagram would be, and counted on the channel it was meant for. So a player flooded with
// messages, many flooded players at once, or a sender thread that falls behind never make the
// tick wait and never make the memory grow past the bounds; the server sends such a player his
// view anew once his queue has emptied (server.h).
//
// A full socket buffer makes the sender thread wait for room (up to SEND_ROOM_WAIT); a datagram
// that still finds none, or that the system refuses, is dropped and counted.
//
// Threads: the loop thread posts and hands over; the sender thread seals and sends. Shared: the
// hand-over list and the counts of batches (under the mutex), each channel's count of waiting
// packets (an atomic) and the sender's figures (atomics). A channel's address and key are written
// once, before its first packet is handed over, and only read after.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "identity_registry.h"
#include "server_wire.h"

namespace zven::server {

inline constexpr std::uint32_t SEND_QUEUE_LIMIT = 2048;  // waiting packets of one player
inline constexpr std::size_t SEND_BYTES_LIMIT = std::size_t{16} << 20;  // waiting bytes of all players
inline constexpr std::size_t SEND_BATCH = 64;            // datagrams per system call
inline constexpr std::chrono::milliseconds SEND_ROOM_WAIT{100};

enum packet_kind_e : std::uint8_t {
    PACKET_GENERIC = 0,  // message type and data bytes, sealed into 128 bytes
    PACKET_SEGMENT = 1,  // the 1040 plain bytes of segmentPlain, sealed into 1064
    PACKET_CLEAR = 2,    // sent as they are (challenge, tick value)
};

// The way to one player (or to one address without a session, for a clear packet).
struct send_channel {
    send_channel(const peer_t& to, const identity_key& sealKey) noexcept : peer(to), key(sealKey) {}

    const peer_t peer;
    const identity_key key;
    // Posted and not yet sent (or dropped by the sender thread): the bound counts these.
    std::atomic<std::uint32_t> waiting{0};
    // Loop thread only: bounded posts refused since the channel was made, and the batch this
    // channel was last listed in.
    std::uint64_t refused = 0;
    std::uint64_t listedIn = 0;
};

// What the sender thread has done, for the log, the tests and the benchmark.
struct sender_figures {
    std::uint64_t datagrams = 0;  // sent
    std::uint64_t failures = 0;   // not sent: sealing failed, no room in time, or refused by the system
    std::uint64_t calls = 0;      // sendmmsg calls
    std::uint64_t cpuMicros = 0;  // CPU time of the sender thread
    std::uint64_t fullRefusals = 0;  // bounded posts refused because SEND_BYTES_LIMIT bytes were waiting
    std::uint64_t trims = 0;         // times the memory a sent backlog left free went back to the system
};

class Sender {
public:
    // How datagrams leave: sendmmsg(2) by default; the tests put a recorder here. It returns what
    // sendmmsg returns (the count sent, or -1 with errno).
    using transmit_fn = std::function<int(int sock, mmsghdr* messages, unsigned count)>;

    // Starts the sender thread.
    explicit Sender(transmit_fn transmit = nullptr);
    // Sends everything handed over, then ends the thread (stop()).
    ~Sender();
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    // Loop thread. Room for one packet of `kind` and `size` bytes to `to` in the open batch, to be
    // written at once (the next reserve may move it); null when `bounded` and the channel already
    // has SEND_QUEUE_LIMIT packets waiting or all channels together SEND_BYTES_LIMIT bytes (the
    // refusal is counted in to->refused), or when the size does not fit the kind.
    std::uint8_t* reserve(const std::shared_ptr<send_channel>& to, packet_kind_e kind, std::size_t size, bool bounded);
    // Gives the open batch to the sender thread.
    void handOver();
    // Waits until everything handed over has been sent, at most `limit`; false when it has not.
    bool waitSent(std::chrono::milliseconds limit);
    // Hands over, sends everything and ends the thread; later batches stay unsent.
    void stop();

    sender_figures figures() const noexcept;
    // Bytes posted and not yet sent (or dropped), all channels together, as the bound counts them.
    std::size_t waitingBytes() const noexcept { return waitingBytes_.load(std::memory_order_relaxed); }

private:
    struct queued_packet {
        send_channel* to;
        std::uint32_t offset;
        std::uint16_t size;
        packet_kind_e kind;
    };
    struct send_batch {
        std::vector<queued_packet> packets;
        std::vector<std::uint8_t> bytes;
        std::vector<std::shared_ptr<send_channel>> channels;  // keeps every channel of the batch alive
        std::size_t counted = 0;                              // what its packets add to waitingBytes_
        void clear() noexcept {
            packets.clear();
            bytes.clear();
            channels.clear();
            counted = 0;
        }
    };

    // The memory a spent batch holds for its capacity.
    static std::size_t keptBytes(const send_batch& batch) noexcept;
    void run();
    void sendBatch(send_batch& batch);
    // Sends `count` prepared datagrams through `sock`: waits for room, drops what cannot leave.
    void transmitAll(int sock, mmsghdr* messages, unsigned count);

    transmit_fn transmit_;
    // Loop thread only.
    std::unique_ptr<send_batch> open_;
    std::uint64_t batchNumber_ = 1;
    // Under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_, sent_;
    std::vector<std::unique_ptr<send_batch>> handed_;
    std::vector<std::unique_ptr<send_batch>> spare_;  // sent batches, kept for their capacity
    std::uint64_t handedCount_ = 0, sentCount_ = 0;
    bool stopping_ = false;
    // Written by the loop thread when it posts, by the sender thread when a batch has gone.
    std::atomic<std::size_t> waitingBytes_{0};
    // Sender thread only: the sealed datagrams of one system call, the sockets of a batch.
    std::vector<std::uint8_t> scratch_;
    std::vector<int> sockets_;
    // Figures.
    std::atomic<std::uint64_t> datagrams_{0}, failures_{0}, calls_{0}, cpuMicros_{0}, fullRefusals_{0}, trims_{0};
    std::thread thread_;
};

}  // namespace zven::server
