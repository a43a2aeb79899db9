// The sender thread (server/sender.h) under a recording transmit function: the order of each
// player's packets, batching into few system calls, the bound of a player's queue, waiting for
// room and dropping what the system refuses; and on a whole server, a player whose queue
// overflowed gets his view anew. Loopback addresses 127.0.98.x.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "game_fixture.h"
#include "sender.h"

namespace {

using namespace servertest;
using zven::server::PACKET_CLEAR;
using zven::server::PACKET_GENERIC;
using zven::server::PACKET_SEGMENT;
using zven::server::peer_t;
using zven::server::SEND_BYTES_LIMIT;
using zven::server::SEND_QUEUE_LIMIT;
using zven::server::send_channel;
using zven::server::Sender;

// A datagram as the system would have taken it.
struct taken_datagram {
    int sock;
    std::uint16_t port;  // of the destination
    std::vector<std::uint8_t> bytes;
};

// Stands in for sendmmsg: records every datagram, may hold the sender thread until released, may
// refuse datagrams (an errno for a destination port, 0 to take it), and may pass them on to the
// real sendmmsg so bots still hear the server.
class Recorder {
public:
    explicit Recorder(bool passOn = false) : passOn_(passOn) {}

    Sender::transmit_fn fn() {
        return [this](int sock, mmsghdr* messages, unsigned count) { return transmit(sock, messages, count); };
    }
    void hold() {
        std::lock_guard<std::mutex> lock(mutex_);
        holding_ = true;
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            holding_ = false;
        }
        released_.notify_all();
    }
    void refuse(std::function<int(std::uint16_t port, unsigned call)> why) {
        std::lock_guard<std::mutex> lock(mutex_);
        refuse_ = std::move(why);
    }
    std::vector<taken_datagram> taken() {
        std::lock_guard<std::mutex> lock(mutex_);
        return taken_;
    }
    std::vector<int> callSockets() {
        std::lock_guard<std::mutex> lock(mutex_);
        return callSockets_;
    }

private:
    int transmit(int sock, mmsghdr* messages, unsigned count) {
        std::unique_lock<std::mutex> lock(mutex_);
        released_.wait(lock, [&] { return !holding_; });
        const unsigned call = static_cast<unsigned>(callSockets_.size());
        callSockets_.push_back(sock);
        unsigned sent = 0;
        for (; sent < count; ++sent) {
            const msghdr& h = messages[sent].msg_hdr;
            const auto* to = static_cast<const sockaddr_in*>(h.msg_name);
            const std::uint16_t port = ntohs(to->sin_port);
            if (refuse_) {
                if (const int error = refuse_(port, call); error != 0) {
                    if (sent > 0) break;
                    errno = error;
                    return -1;
                }
            }
            const auto* bytes = static_cast<const std::uint8_t*>(h.msg_iov[0].iov_base);
            if (passOn_ && ::sendmmsg(sock, &messages[sent], 1, MSG_DONTWAIT | MSG_NOSIGNAL) != 1) continue;
            taken_.push_back(taken_datagram{sock, port, std::vector<std::uint8_t>(bytes, bytes + h.msg_iov[0].iov_len)});
        }
        return static_cast<int>(sent);
    }

    bool passOn_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool holding_ = false;
    std::function<int(std::uint16_t, unsigned)> refuse_;
    std::vector<taken_datagram> taken_;
    std::vector<int> callSockets_;
};

// A UDP socket that is never sent through (the recorder stands in), so poll() has a real one.
class Socket {
public:
    Socket() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0) close(fd_);
    }
    int fd() const { return fd_; }

private:
    int fd_;
};

std::shared_ptr<send_channel> channelTo(int sock, std::uint16_t port, std::uint8_t keyByte) {
    peer_t peer;
    peer.sock = sock;
    auto* in = reinterpret_cast<sockaddr_in*>(&peer.addr);
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    in->sin_addr.s_addr = htonl(0x7f006201);  // 127.0.98.1
    peer.addrSZ = sizeof(sockaddr_in);
    zven::server::identity_key key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(keyByte + i * 7);
    return std::make_shared<send_channel>(peer, key);
}

// Posts criterion message (0, value) to a channel; false when the sender refused it.
bool postCriterion(Sender& sender, const std::shared_ptr<send_channel>& to, std::uint32_t value, bool bounded = true) {
    const zven::server::message_t m = zven::server::writeCriterion(0, value);
    std::uint8_t* at = sender.reserve(to, PACKET_GENERIC, 1 + m.dataSZ, bounded);
    if (at == nullptr) return false;
    at[0] = m.type;
    std::memcpy(at + 1, m.data, m.dataSZ);
    return true;
}

// What one channel received, read by the client's own gate: "c<value>" for a criterion, "s<posX>"
// for a segment, "v<value>" for a value packet, "t<type>" for another message, "?" for a datagram
// the gate dropped.
std::vector<std::string> readAll(const std::vector<taken_datagram>& taken, const send_channel& from) {
    std::vector<std::string> out;
    const std::uint16_t port = ntohs(reinterpret_cast<const sockaddr_in&>(from.peer.addr).sin_port);
    for (const taken_datagram& d : taken) {
        if (d.port != port) continue;
        incoming_t in{};
        readDatagram(d.bytes.data(), d.bytes.size(), from.key.data(), in);
        if (in.kind == IN_MESSAGE && in.message.type == SM_CRITERION)
            out.push_back("c" + std::to_string(in.message.criterion.value));
        else if (in.kind == IN_MESSAGE)
            out.push_back("t" + std::to_string(in.message.type));
        else if (in.kind == IN_SEGMENT)
            out.push_back("s" + std::to_string(in.segment.location.posX));
        else if (in.kind == IN_VALUE)
            out.push_back("v" + std::to_string(in.value));
        else
            out.push_back("?");
    }
    return out;
}

TEST(Sender, EachPlayersPacketsLeaveInOrderAndEachBatchInOneCallPerSocket) {
    Recorder recorder;
    Socket first, second;
    auto a = channelTo(first.fd(), 40001, 1), b = channelTo(first.fd(), 40002, 2), c = channelTo(second.fd(), 40003, 3);
    auto field = std::make_unique<field_t>();
    field->fldX = -1;
    field->fldY = 2;
    for (int x = 0; x < FIELD_SIZE; ++x)
        for (int y = 0; y < FIELD_SIZE; ++y) field->block[x][y][0] = static_cast<zint_t>(1 + (x + y) % 5);
    std::vector<std::string> expectA, expectB, expectC;
    {
        Sender sender(recorder.fn());
        std::uint32_t value = 0;
        for (int round = 0; round < 6; ++round) {
            // The three players' packets interleaved, C's through another socket; A also gets a
            // segment and a clear value packet among his messages.
            for (int i = 0; i < 20; ++i, ++value) {
                ASSERT_TRUE(postCriterion(sender, a, value));
                ASSERT_TRUE(postCriterion(sender, c, value));
                ASSERT_TRUE(postCriterion(sender, b, value));
                expectA.push_back("c" + std::to_string(value));
                expectB.push_back("c" + std::to_string(value));
                expectC.push_back("c" + std::to_string(value));
                if (i == 7) {
                    std::uint8_t* at = sender.reserve(a, PACKET_SEGMENT, SEGMENT_CIPHER_SZ, true);
                    ASSERT_NE(at, nullptr);
                    ASSERT_TRUE(zven::server::segmentPlain(*field, OVERWORLD, static_cast<std::uint8_t>(2 * round), at));
                    expectA.push_back("s" + std::to_string(2 * round));
                }
                if (i == 13) {
                    std::uint8_t* at = sender.reserve(a, PACKET_CLEAR, VALUE_PACKET_SZ, true);
                    ASSERT_NE(at, nullptr);
                    zven::server::writeTickValue(1000 + round, at);
                    expectA.push_back("v" + std::to_string(1000 + round));
                }
            }
            sender.handOver();
        }
        ASSERT_TRUE(sender.waitSent(std::chrono::seconds(10)));
        EXPECT_EQ(sender.figures().datagrams, 6u * 62u);
        EXPECT_EQ(sender.figures().failures, 0u);
        // Each batch: A's and B's 42 packets in one call through the first socket, C's 20 in one
        // through the second.
        EXPECT_EQ(sender.figures().calls, 12u);
        EXPECT_EQ(sender.figures().trims, 0u) << "a few kilobytes are no backlog to trim after";
    }
    const auto taken = recorder.taken();
    EXPECT_EQ(readAll(taken, *a), expectA);
    EXPECT_EQ(readAll(taken, *b), expectB);
    EXPECT_EQ(readAll(taken, *c), expectC);
    for (const taken_datagram& d : taken) EXPECT_EQ(d.sock, d.port == 40003 ? second.fd() : first.fd());
    // The segment carries the field's columns as they were posted.
    for (const taken_datagram& d : taken) {
        incoming_t in{};
        readDatagram(d.bytes.data(), d.bytes.size(), a->key.data(), in);
        if (d.port != 40001 || in.kind != IN_SEGMENT) continue;
        const int posX = in.segment.location.posX;
        EXPECT_EQ(in.segment.location.fldY, 2);
        for (int k = 0; k < 2; ++k)
            for (int y = 0; y < FIELD_SIZE; y += 9) EXPECT_EQ(in.segment.block[k][y][0], field->block[posX + k][y][0]);
    }
    EXPECT_EQ(a->waiting.load(), 0u);
    EXPECT_EQ(c->waiting.load(), 0u);
}

TEST(Sender, AFullQueueRefusesWhatComesBeyondItsBoundButNotTheGoodbyeNorOtherPlayers) {
    Recorder recorder;
    Socket sock;
    auto flooded = channelTo(sock.fd(), 40011, 11), quiet = channelTo(sock.fd(), 40012, 12);
    std::vector<std::string> expectFlooded;
    {
        Sender sender(recorder.fn());
        recorder.hold();  // the sender thread falls behind: nothing leaves
        std::uint32_t accepted = 0;
        for (std::uint32_t value = 0; value < SEND_QUEUE_LIMIT + 100; ++value) {
            if (!postCriterion(sender, flooded, value)) continue;
            ++accepted;
            expectFlooded.push_back("c" + std::to_string(value));
            if (value % 500 == 0) sender.handOver();
        }
        EXPECT_EQ(accepted, SEND_QUEUE_LIMIT);
        EXPECT_EQ(flooded->refused, 100u);
        // Past the bound: a post that must not be lost (the goodbye), and another player's.
        const zven::server::message_t bye = zven::server::writeClose();
        std::uint8_t* at = sender.reserve(flooded, PACKET_GENERIC, 1, false);
        ASSERT_NE(at, nullptr);
        at[0] = bye.type;
        expectFlooded.push_back("t" + std::to_string(SM_CLOSE));
        for (std::uint32_t value = 0; value < 10; ++value) EXPECT_TRUE(postCriterion(sender, quiet, value));
        EXPECT_EQ(quiet->refused, 0u);
        sender.handOver();
        EXPECT_EQ(flooded->waiting.load(), SEND_QUEUE_LIMIT + 1);
        recorder.release();
        ASSERT_TRUE(sender.waitSent(std::chrono::seconds(20)));
        // Sent, the queue takes posts again.
        EXPECT_EQ(flooded->waiting.load(), 0u);
        EXPECT_TRUE(postCriterion(sender, flooded, 99999));
    }
    const auto taken = recorder.taken();
    auto got = readAll(taken, *flooded);
    ASSERT_EQ(got.size(), expectFlooded.size() + 1);  // the last post went out at the stop
    EXPECT_EQ(got.back(), "c99999");
    got.pop_back();
    EXPECT_EQ(got, expectFlooded);
    EXPECT_EQ(readAll(taken, *quiet).size(), 10u);
}

// Many players flooded at once while the sender thread is behind: each stays under his own bound,
// yet together they would hold more than the server's; what is beyond it is refused and counted on
// each player's channel, the goodbye still goes, and once sent the queues take posts again.
TEST(Sender, ManyFloodedPlayersTogetherStayWithinTheServersBound) {
    Recorder recorder;
    Socket sock;
    constexpr int players = 10;  // 10 full queues of segments hold more than SEND_BYTES_LIMIT
    static_assert(players * SEND_QUEUE_LIMIT * SEGMENT_CIPHER_SZ > SEND_BYTES_LIMIT);
    std::vector<std::shared_ptr<send_channel>> channels;
    for (int i = 0; i < players; ++i)
        channels.push_back(channelTo(sock.fd(), static_cast<std::uint16_t>(40041 + i), static_cast<std::uint8_t>(41 + i)));
    std::vector<std::uint32_t> accepted(players, 0), tried(players, 0);
    std::uint32_t small = 0;
    auto field = std::make_unique<field_t>();
    {
        Sender sender(recorder.fn());
        recorder.hold();
        for (std::uint32_t round = 0; round < SEND_QUEUE_LIMIT; ++round) {
            for (int i = 0; i < players; ++i) {
                ++tried[i];
                std::uint8_t* at = sender.reserve(channels[i], PACKET_SEGMENT, SEGMENT_CIPHER_SZ, true);
                if (at == nullptr) continue;
                ASSERT_TRUE(zven::server::segmentPlain(*field, OVERWORLD, static_cast<std::uint8_t>(2 * (round % 64)), at));
                ++accepted[i];
            }
            if (round % 256 == 0) sender.handOver();
        }
        EXPECT_LE(sender.waitingBytes(), SEND_BYTES_LIMIT);
        EXPECT_GT(sender.waitingBytes(), SEND_BYTES_LIMIT - 2 * SEGMENT_CIPHER_SZ);
        std::uint64_t refused = 0;
        for (int i = 0; i < players; ++i) {
            EXPECT_LT(accepted[i], SEND_QUEUE_LIMIT) << "player " << i << " reached only the server's bound";
            EXPECT_EQ(channels[i]->waiting.load(), accepted[i]);
            EXPECT_EQ(channels[i]->refused, tried[i] - accepted[i]);
            EXPECT_GT(channels[i]->refused, 0u) << "every player loses a share, not the last ones alone";
            refused += channels[i]->refused;
        }
        EXPECT_EQ(sender.figures().fullRefusals, refused);
        // Small messages fill what room is left, then are refused as well; the goodbye is not.
        while (small < 1000 && postCriterion(sender, channels[0], small)) ++small;
        EXPECT_LT(small, 1000u);
        accepted[0] += small;
        std::uint8_t* at = sender.reserve(channels[0], PACKET_GENERIC, 1, false);
        ASSERT_NE(at, nullptr);
        at[0] = zven::server::writeClose().type;
        sender.handOver();
        recorder.release();
        ASSERT_TRUE(sender.waitSent(std::chrono::seconds(30)));
        EXPECT_EQ(sender.waitingBytes(), 0u);
        EXPECT_EQ(sender.figures().failures, 0u);
        // The backlog has gone: the free heap it left goes back to the system, once (the thread
        // trims just after it reports the batches sent).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (sender.figures().trims == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(sender.figures().trims, 1u);
        for (int i = 0; i < players; ++i) EXPECT_TRUE(postCriterion(sender, channels[i], 7));
    }
    const auto taken = recorder.taken();
    for (int i = 0; i < players; ++i) {
        const auto got = readAll(taken, *channels[i]);
        const std::size_t expected = accepted[i] + (i == 0 ? 2u : 1u);
        ASSERT_EQ(got.size(), expected) << "player " << i;
        EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const std::string& g) { return g[0] == 's'; }),
                  static_cast<std::ptrdiff_t>(accepted[i] - (i == 0 ? small : 0)));
        EXPECT_EQ(got.back(), "c7");
        if (i == 0) {
            EXPECT_EQ(got[got.size() - 2], "t" + std::to_string(SM_CLOSE));
        }
    }
}

TEST(Sender, WaitsForRoomAndDropsOnlyWhatTheSystemRefuses) {
    Recorder recorder;
    Socket sock;
    auto good = channelTo(sock.fd(), 40021, 21), bad = channelTo(sock.fd(), 40022, 22);
    // The first three calls find the socket's buffer full; the bad address is refused always.
    recorder.refuse([](std::uint16_t port, unsigned call) { return call < 3 ? EAGAIN : port == 40022 ? EINVAL : 0; });
    Sender sender(recorder.fn());
    std::vector<std::string> expect;
    for (std::uint32_t value = 0; value < 10; ++value) {
        ASSERT_TRUE(postCriterion(sender, good, value));
        ASSERT_TRUE(postCriterion(sender, bad, value));
        expect.push_back("c" + std::to_string(value));
    }
    sender.handOver();
    ASSERT_TRUE(sender.waitSent(std::chrono::seconds(10)));
    const auto taken = recorder.taken();
    EXPECT_EQ(readAll(taken, *good), expect);
    EXPECT_TRUE(readAll(taken, *bad).empty());
    EXPECT_EQ(sender.figures().datagrams, 10u);
    EXPECT_EQ(sender.figures().failures, 10u);
    EXPECT_EQ(bad->waiting.load(), 0u);
}

// A whole server where a player walks into a field crowded with creatures: his window brings more
// at once than his queue holds, the rest is dropped, and once his queue has emptied he gets his
// view anew (message 12, then every entity of his window), while a player elsewhere hears nothing
// of it.
TEST(Sender, APlayerWhoseQueueOverflowedGetsHisWholeViewAgain) {
    Recorder recorder(true);
    Harness h("127.0.98.1");
    BotClient alice("127.0.98.2"), bob("127.0.98.3");
    registerKey(h.identities(), "alice.zid", keyOf(1));
    registerKey(h.identities(), "bob.zid", keyOf(2));
    h.make(recorder.fn());
    // Alice a step west of the border between the fields -1 and 0; bob far away.
    paint(h, OVERWORLD, 0, -64, 4, SHALLAND_FLATGRASS, NO_WALL);
    auto a = playerAtSpawn("alice");
    a.posX = 127.5f;
    auto b = playerAtSpawn("bob");
    b.fldX = 20;
    ASSERT_TRUE(h.server().store().writePlayer(a));
    ASSERT_TRUE(h.server().store().writePlayer(b));
    h.aim(alice);
    h.aim(bob);
    ASSERT_EQ(h.login(alice, "alice", keyOf(1)), zven::bot::LOGIN_OK);
    ASSERT_EQ(h.login(bob, "bob", keyOf(2)), zven::bot::LOGIN_OK);
    auto& creatures = h.server().creatures();
    creatures.setSpawning(false);
    h.server().setPoolFactor(100);
    // The crowd in field (1, -1): in her window once she stands in field 0, not before.
    const int crowd = static_cast<int>(SEND_QUEUE_LIMIT) + 52;
    std::vector<eint_t> slots;
    for (int i = 0; i < crowd; ++i) {
        const eint_t slot = creatures.spawn(WISP_COLLECTIBLE, OVERWORLD, 128 + i % 120 + 4.5, -128 + i / 120 + 4.5);
        ASSERT_GE(slot, 0);
        slots.push_back(slot);
    }
    const std::size_t before = recorder.taken().size();

    ASSERT_TRUE(alice.send(writeMove(EAST)));
    h.pump();
    const zven::server::session_t& self = *h.server().findSession("alice");
    for (int tick = 0; tick < 100 && self.fldX != 0; ++tick) h.ticks(1);
    ASSERT_EQ(self.fldX, 0);
    ASSERT_TRUE(alice.send(writeMove(EAST + 4)));
    h.pump();
    const std::uint64_t dropped = h.server().counters().sendDrops;
    EXPECT_GE(dropped, 52u);
    EXPECT_EQ(self.link.channel->refused, dropped);
    for (int tick = 0; tick < 50 && self.books.resentAfter == 0; ++tick) h.ticks(1);
    ASSERT_EQ(self.books.resentAfter, dropped);

    std::vector<taken_datagram> taken = recorder.taken();
    taken.erase(taken.begin(), taken.begin() + static_cast<std::ptrdiff_t>(before));
    const auto portOf = [](const send_channel& c) { return ntohs(reinterpret_cast<const sockaddr_in&>(c.peer.addr).sin_port); };
    const std::uint16_t alicePort = portOf(*self.link.channel);
    const std::uint16_t bobPort = portOf(*h.server().findSession("bob")->link.channel);
    std::vector<eint_t> beforeReload;
    std::set<eint_t> afterReload;
    int reloads = 0;
    for (const taken_datagram& d : taken) {
        EXPECT_NE(d.port, bobPort) << "bob hears none of it";
        if (d.port != alicePort) continue;
        incoming_t in{};
        readDatagram(d.bytes.data(), d.bytes.size(), keyOf(1).data(), in);
        if (in.kind != IN_MESSAGE) continue;
        if (in.message.type == SM_ENTITY_RELOAD) ++reloads;
        if (in.message.type != SM_ENTITY || in.message.entity.subType != WISP_COLLECTIBLE) continue;
        if (reloads == 0) beforeReload.push_back(in.message.entity.slot);
        else afterReload.insert(in.message.entity.slot);
    }
    EXPECT_EQ(reloads, 1);
    // Before: as many as his queue held, in the order they came; after: every one of them.
    ASSERT_EQ(beforeReload.size(), SEND_QUEUE_LIMIT);
    EXPECT_TRUE(std::equal(beforeReload.begin(), beforeReload.end(), slots.begin()));
    EXPECT_EQ(afterReload, std::set<eint_t>(slots.begin(), slots.end()));
}

}  // namespace
