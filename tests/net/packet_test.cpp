// send_encrypted over a real loopback UDP socket, decrypted by the test with OpenSSL directly;
// segment decryption; the sender check; concurrent senders.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "support/net_test_util.h"
#include "net/packet.h"
#include "net/wire_reader.h"
#include "net/wire_writer.h"

using namespace zven;
using nettest::Bytes;

namespace {

// Random bytes for IVs and fillers come from a per-thread pool: every draw must be fresh, across
// refills of the pool and between threads, and large requests still arrive whole.
TEST(FillRandom, EveryDrawIsFreshAcrossRefillsAndThreads) {
    auto draws = [](std::vector<std::array<std::uint8_t, 16>>& out, int count) {
        for (int i = 0; i < count; ++i) {
            std::array<std::uint8_t, 128> bytes{};
            ASSERT_TRUE(fillRandom(bytes.data(), bytes.size()));
            // Sixteen-byte pieces, as the IVs are: a repeated piece would be a repeated IV.
            for (std::size_t at = 0; at < bytes.size(); at += 16) {
                std::array<std::uint8_t, 16> piece{};
                std::memcpy(piece.data(), bytes.data() + at, piece.size());
                out.push_back(piece);
            }
        }
    };
    std::vector<std::array<std::uint8_t, 16>> here, there;
    draws(here, 200);  // more than six pools' worth
    std::thread other([&] { draws(there, 200); });
    other.join();
    std::set<std::array<std::uint8_t, 16>> distinct(here.begin(), here.end());
    distinct.insert(there.begin(), there.end());
    EXPECT_EQ(distinct.size(), here.size() + there.size());
    EXPECT_EQ(distinct.count(std::array<std::uint8_t, 16>{}), 0u) << "a wiped piece was handed out";

    std::vector<std::uint8_t> large(10000, 0);
    ASSERT_TRUE(fillRandom(large.data(), large.size()));
    std::size_t zeros = 0;
    for (std::uint8_t b : large) zeros += b == 0 ? 1 : 0;
    EXPECT_LT(zeros, 200u) << "about 39 of 10000 random bytes are zero";
}

// A receiving "server" socket on 127.0.0.1 and a client record pointing at it; the client's
// socket is installed in sockSF for the test and removed afterwards.
class Loopback : public testing::Test {
protected:
    void SetUp() override {
        server = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(server, 0);
        int big = 1 << 20;
        setsockopt(server, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        socklen_t atSZ = sizeof at;
        ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&at), &atSZ), 0);

        client = {};
        std::memcpy(client.uuid, nettest::testKey, 16);
        std::memcpy(&client.addr, &at, sizeof at);
        client.addrSZ = sizeof at;

        int sender = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(sender, 0);
        sockSF->store(sender);
    }

    void TearDown() override {
        int sender = sockSF->exchange(-1);
        if (sender >= 0) close(sender);
        if (server >= 0) close(server);
    }

    // The next datagram, or an empty vector if none arrives within a generous wait (so a missing
    // packet fails the test instead of hanging it).
    Bytes receive() {
        pollfd p{server, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1) return {};
        Bytes buffer(2048);
        ssize_t got = recv(server, buffer.data(), buffer.size(), 0);
        buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return buffer;
    }

    // The 112 payload bytes of a received generic datagram, decrypted by the test itself.
    static Bytes decrypt(const Bytes& datagram) {
        return nettest::aes(false, nettest::testKey, datagram.data(), datagram.data() + 16, 112);
    }

    int server = -1;
    client_t client{};
};

std::size_t distinctBytes(const std::uint8_t* bytes, std::size_t size) {
    std::set<std::uint8_t> seen(bytes, bytes + size);
    return seen.size();
}

TEST_F(Loopback, MessageWithoutDataCarriesTypeAndRandomFiller) {
    send_encrypted(14, nullptr, 0, &client);
    Bytes datagram = receive();
    ASSERT_EQ(datagram.size(), 128u);
    Bytes payload = decrypt(datagram);
    ASSERT_EQ(payload.size(), 112u);
    EXPECT_EQ(payload[0], 14);
    // 111 bytes from getrandom: a zero or constant filler would show as very few distinct values
    // (about 90 are expected; fewer than 40 happens by chance with negligible probability).
    EXPECT_GT(distinctBytes(payload.data() + 1, 111), 40u);
}

TEST_F(Loopback, DataLandsAtOffsetOneAndFillerFollows) {
    const usage_t usage{PRIMARY_USAGE, 12.5f, -3.25f};
    sendClientMessage(writeUsage(usage), &client);
    Bytes payload = decrypt(receive());
    ASSERT_EQ(payload.size(), 112u);
    Bytes expected = {10};
    nettest::put(expected, 1, 1, 4);
    nettest::putF(expected, 5, 12.5f);
    nettest::putF(expected, 9, -3.25f);
    EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 13), expected);
    EXPECT_GT(distinctBytes(payload.data() + 13, 99), 30u);
}

TEST_F(Loopback, TwoSendsOfTheSameMessageDiffer) {
    const client_message_t move = writeMove(EAST);
    sendClientMessage(move, &client);
    sendClientMessage(move, &client);
    Bytes first = receive();
    Bytes second = receive();
    ASSERT_EQ(first.size(), 128u);
    ASSERT_EQ(second.size(), 128u);
    EXPECT_NE(Bytes(first.begin(), first.begin() + 16), Bytes(second.begin(), second.begin() + 16)) << "fresh IV";
    EXPECT_NE(Bytes(first.begin() + 16, first.end()), Bytes(second.begin() + 16, second.end()));
    Bytes a = decrypt(first), b = decrypt(second);
    EXPECT_EQ(Bytes(a.begin(), a.begin() + 5), Bytes(b.begin(), b.begin() + 5)) << "same message";
    EXPECT_NE(Bytes(a.begin() + 5, a.end()), Bytes(b.begin() + 5, b.end())) << "fresh filler";
}

TEST_F(Loopback, RefusedSendsLeaveNothingOnTheWire) {
    std::uint8_t big[112] = {};
    send_encrypted(20, big, sizeof big, &client);  // one byte more than a payload holds
    send_encrypted(20, big, 60, nullptr);          // no client
    const int sender = sockSF->exchange(-1);       // no socket
    send_encrypted(20, big, 60, &client);
    sockSF->store(sender);
    send_encrypted(16, nullptr, 0, &client);  // the marker that must arrive first
    Bytes payload = decrypt(receive());
    ASSERT_EQ(payload.size(), 112u);
    EXPECT_EQ(payload[0], 16);
}

// Several threads send at once; every datagram must arrive whole and decrypt to what its sender
// wrote (no shared buffer or cipher state between calls).
TEST_F(Loopback, ConcurrentSendersDoNotMixPackets) {
    constexpr int threads = 4, each = 50;
    std::array<std::thread, threads> workers;
    for (int t = 0; t < threads; ++t)
        workers[static_cast<std::size_t>(t)] = std::thread([this, t] {
            for (int i = 0; i < each; ++i) sendClientMessage(writeChooseArtifact(t, i), &client);
        });
    for (auto& w : workers) w.join();

    std::set<std::pair<int, int>> seen;
    for (int n = 0; n < threads * each; ++n) {
        Bytes payload = decrypt(receive());
        ASSERT_EQ(payload.size(), 112u) << "datagram " << n << " missing";
        ASSERT_EQ(payload[0], 8);
        wire_in in(payload.data() + 1, 8);
        seen.insert({in.i32(0), in.i32(4)});
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(threads * each));
    EXPECT_EQ(seen.begin()->first, 0);
    EXPECT_EQ(seen.rbegin()->first, threads - 1);
    EXPECT_EQ(seen.rbegin()->second, each - 1);
}

TEST(Datagram, KindIsTheLengthAlone) {
    EXPECT_EQ(classifyDatagram(4), VALUE_DATAGRAM);
    EXPECT_EQ(classifyDatagram(128), GENERIC_DATAGRAM);
    EXPECT_EQ(classifyDatagram(1064), SEGMENT_DATAGRAM);
    for (std::size_t other : {0u, 3u, 5u, 127u, 129u, 1063u, 1065u, 65535u})
        EXPECT_EQ(classifyDatagram(other), IGNORED_DATAGRAM) << other;
}

// Only the first 1040 payload bytes of a segment are cipher blocks; the last 8 are ignored, so
// changing them must not change the result.
TEST(Datagram, SegmentDecryptsItsFirst1040PayloadBytes) {
    Bytes plain(1040);
    nettest::put(plain, 0, CAVERN, 2);
    nettest::put(plain, 4, static_cast<std::uint32_t>(-7), 4);
    nettest::put(plain, 8, 12, 4);
    nettest::put(plain, 12, 40, 1);
    for (std::size_t i = 0; i < 512; ++i) nettest::put(plain, 16 + 2 * i, 1000 + i, 2);

    for (std::uint8_t tail : {0x00, 0xff, 0x37}) {
        Bytes datagram = nettest::segmentDatagram(plain, tail);
        ASSERT_EQ(datagram.size(), 1064u);
        std::uint8_t payload[SEGMENT_CIPHER_SZ];
        ASSERT_TRUE(decryptSegment(datagram.data(), nettest::testKey, payload));
        EXPECT_EQ(Bytes(payload, payload + 1040), plain);

        incoming_t in{};
        readDatagram(datagram.data(), datagram.size(), nettest::testKey, in);
        ASSERT_EQ(in.kind, IN_SEGMENT) << int(tail);
        EXPECT_EQ(in.segment.location.zone, CAVERN);
        EXPECT_EQ(in.segment.location.fldX, -7);
        EXPECT_EQ(in.segment.location.fldY, 12);
        EXPECT_EQ(in.segment.location.posX, 40);
        // Wire order is [k][y][layer]: entry i = k * 256 + y * 2 + layer.
        EXPECT_EQ(in.segment.block[0][0][0], 1000);
        EXPECT_EQ(in.segment.block[0][0][1], 1001);
        EXPECT_EQ(in.segment.block[0][5][1], 1011);
        EXPECT_EQ(in.segment.block[1][0][0], 1256);
        EXPECT_EQ(in.segment.block[1][127][1], 1511);
    }
}

TEST(Cipher, MatchesOpenSslAndRefusesPartialBlocks) {
    Bytes plain(112);
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 7);
    Bytes ours(112);
    ASSERT_TRUE(encryptPayload(nettest::testKey, nettest::testIV, plain.data(), ours.data(), 112));
    EXPECT_EQ(ours, nettest::aes(true, nettest::testKey, nettest::testIV, plain.data(), 112));
    Bytes back(112);
    ASSERT_TRUE(decryptPayload(nettest::testKey, nettest::testIV, ours.data(), back.data(), 112));
    EXPECT_EQ(back, plain);
    EXPECT_FALSE(encryptPayload(nettest::testKey, nettest::testIV, plain.data(), ours.data(), 100));
    EXPECT_FALSE(decryptPayload(nettest::testKey, nettest::testIV, plain.data(), ours.data(), 0));
}

TEST(Source, OnlyTheServerAddressPasses) {
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(SERVER_PORT);
    server.sin_addr.s_addr = htonl(0x7f000001);
    client_t client{};
    std::memcpy(&client.addr, &server, sizeof server);
    client.addrSZ = sizeof server;

    auto from = [](sockaddr_in a) {
        sockaddr_storage s{};
        std::memcpy(&s, &a, sizeof a);
        return s;
    };
    EXPECT_TRUE(isServerSource(from(server), sizeof server, client));
    sockaddr_in otherPort = server;
    otherPort.sin_port = htons(SERVER_PORT + 1);
    EXPECT_FALSE(isServerSource(from(otherPort), sizeof otherPort, client));
    sockaddr_in otherHost = server;
    otherHost.sin_addr.s_addr = htonl(0x7f000002);
    EXPECT_FALSE(isServerSource(from(otherHost), sizeof otherHost, client));
    EXPECT_FALSE(isServerSource(from(server), sizeof server - 1, client)) << "short source address";
    client_t unset{};
    EXPECT_FALSE(isServerSource(from(server), sizeof server, unset)) << "no server address yet";
}

}  // namespace
