// A real UDP "server" on 127.0.0.1 for tests of what the client sends: clientSelf points at it,
// the client's socket is installed in sockSF, and every received datagram is decrypted by the test
// with OpenSSL directly (net_test_util.h), independent of the code under test.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "bridge/shared_state.h"
#include "support/net_test_util.h"
#include "net/packet.h"
#include "net/session_state.h"

namespace uitest {

using nettest::Bytes;

// One received client message: its type byte and its data bytes (payload offset 1 on).
struct Received {
    std::uint8_t type;
    Bytes data;

    std::int32_t i32(std::size_t at) const {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(data[at + i]) << (8 * i);
        return static_cast<std::int32_t>(v);
    }
    float f32(std::size_t at) const {
        std::uint32_t bits = static_cast<std::uint32_t>(i32(at));
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
};

class LoopbackServer {
public:
    LoopbackServer() {
        server_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        EXPECT_GE(server_, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(server_, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        socklen_t atSZ = sizeof at;
        EXPECT_EQ(getsockname(server_, reinterpret_cast<sockaddr*>(&at), &atSZ), 0);
        {
            std::lock_guard<std::mutex> lock(zven::worldMutex);
            zven::clientSelf = {};
            std::memcpy(zven::clientSelf.uuid, nettest::testKey, 16);
            std::memcpy(&zven::clientSelf.addr, &at, sizeof at);
            zven::clientSelf.addrSZ = sizeof at;
        }
        int sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        EXPECT_GE(sender, 0);
        zven::sockSF->store(sender);
    }

    ~LoopbackServer() {
        int sender = zven::sockSF->exchange(-1);
        if (sender >= 0) close(sender);
        if (server_ >= 0) close(server_);
    }

    // The next message, or nothing when none arrives within `waitMs`.
    std::optional<Received> next(int waitMs = 2000) {
        pollfd p{server_, POLLIN, 0};
        if (poll(&p, 1, waitMs) != 1) return std::nullopt;
        Bytes buffer(2048);
        ssize_t got = recv(server_, buffer.data(), buffer.size(), 0);
        if (got != 128) return Received{0xFF, {}};
        Bytes payload = nettest::aes(false, nettest::testKey, buffer.data(), buffer.data() + 16, 112);
        return Received{payload[0], Bytes(payload.begin() + 1, payload.end())};
    }

    // Every message that arrives until the line has been quiet for `quietMs`.
    std::vector<Received> drain(int quietMs = 150) {
        std::vector<Received> all;
        while (auto m = next(quietMs)) all.push_back(*m);
        return all;
    }

private:
    int server_ = -1;
};

}  // namespace uitest
