// The headless test player; see bot_client.h.
#include "support/bot_client.h"

#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace zven::bot {

namespace {

using clock_type = std::chrono::steady_clock;

// Clamps at zero so poll() gets 0 (return at once) rather than a negative timeout, which would
// make it wait without limit once the deadline has passed.
int remainingMs(clock_type::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Tries the numeric IPv4 form first, then IPv6, so the family and size written follow the text.
// `out` is zeroed before either attempt, and `outSZ` is written only on success.
bool parseAddress(const std::string& text, std::uint16_t port, sockaddr_storage& out, socklen_t& outSZ) {
    out = {};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
    if (inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        outSZ = sizeof(sockaddr_in);
        return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out);
    if (inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        outSZ = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

}  // namespace

// Returns "?" for any value outside the listed enumerators.
const char* loginText(login_e result) noexcept {
    switch (result) {
        case LOGIN_OK: return "ok";
        case LOGIN_NO_CHALLENGE: return "no challenge";
        case LOGIN_NO_REPLY: return "no reply";
        case LOGIN_BAD_REPLY: return "bad reply";
        case LOGIN_SOCKET: return "socket";
    }
    return "?";
}

// Port 0 lets the kernel pick a free port. On any failure `sock_` ends at -1, so ok() reports
// false and every later send or login fails early.
BotClient::BotClient(const std::string& localAddress) {
    sockaddr_storage local{};
    socklen_t localSZ = 0;
    if (!parseAddress(localAddress, 0, local, localSZ)) return;
    sock_ = socket(local.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock_ < 0) return;
    // The setsockopt result is ignored; if it fails, the default receive buffer stays and
    // construction goes on.
    const int buffer = 1 << 20;
    setsockopt(sock_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    if (bind(sock_, reinterpret_cast<sockaddr*>(&local), localSZ) != 0) {
        close(sock_);
        sock_ = -1;
    }
}

BotClient::~BotClient() {
    if (sock_ >= 0) close(sock_);
}

bool BotClient::setServer(const std::string& address, std::uint16_t port) {
    return parseAddress(address, port, server_, serverSZ_);
}

bool BotClient::sendRaw(const void* bytes, std::size_t size) {
    // A `serverSZ_` of zero means setServer has never succeeded.
    if (sock_ < 0 || serverSZ_ == 0) return false;
    // MSG_NOSIGNAL suppresses SIGPIPE, and a partial send counts as failure.
    return sendto(sock_, bytes, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&server_), serverSZ_) ==
           static_cast<ssize_t>(size);
}

bool BotClient::sendRequest(const char* name) {
    std::uint8_t request[GENERIC_PACKET_SZ] = {};
    // Copies at most 15 bytes into the zeroed packet, so byte 15 and everything after it stay
    // zero. A longer name is cut short.
    std::strncpy(reinterpret_cast<char*>(request), name, 15);
    return sendRaw(request, sizeof request);
}

std::optional<Bytes> BotClient::receiveRaw(int timeoutMs) {
    // One deadline covers all rounds, so datagrams from other sources use up the same budget. The
    // round cap bounds the loop even if the clock misbehaves.
    const auto deadline = clock_type::now() + std::chrono::milliseconds(timeoutMs);
    for (int round = 0; round < 100000; ++round) {
        pollfd p{sock_, POLLIN, 0};
        // A poll timeout (0) and a poll error (-1) both end the wait with nothing.
        if (poll(&p, 1, remainingMs(deadline)) != 1) return std::nullopt;
        // Any part of a datagram beyond 2048 bytes is discarded by recvfrom, and `got` is the
        // length actually kept.
        Bytes buffer(2048);
        sockaddr_storage from{};
        socklen_t fromSZ = sizeof from;
        const ssize_t got =
            recvfrom(sock_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromSZ);
        if (got < 0) return std::nullopt;
        client_t server{};
        // Wraps the stored server address in a client_t, the form isServerSource compares against.
        std::memcpy(&server.addr, &server_, sizeof server_);
        server.addrSZ = serverSZ_;
        if (!isServerSource(from, fromSZ, server)) continue;  // only the server's datagrams count
        buffer.resize(static_cast<std::size_t>(got));
        return buffer;
    }
    return std::nullopt;
}

// The challenge is echoed with its payload encrypted in place, using its own first IV_SZ bytes as
// the IV argument. A challenge of any other size is refused before anything is sent.
bool BotClient::sendResponse(const Bytes& challenge, const std::uint8_t key[KEY_SZ]) {
    if (challenge.size() != GENERIC_PACKET_SZ) return false;
    Bytes response = challenge;
    if (!encryptPayload(key, response.data(), response.data() + IV_SZ, response.data() + IV_SZ, GENERIC_PAYLOAD_SZ))
        return false;
    return sendRaw(response.data(), response.size());
}

login_e BotClient::login(const char* name, const std::uint8_t key[KEY_SZ], int timeoutMs) {
    if (sock_ < 0) return LOGIN_SOCKET;
    // The key is stored before the request goes out, so send() and next() use it even when the
    // handshake fails later.
    std::memcpy(key_, key, KEY_SZ);
    if (!sendRequest(name)) return LOGIN_SOCKET;
    auto challenge = receiveRaw(timeoutMs);
    // A datagram of the wrong size is reported the same as no datagram at all.
    if (!challenge || challenge->size() != GENERIC_PACKET_SZ) return LOGIN_NO_CHALLENGE;
    if (!sendResponse(*challenge, key)) return LOGIN_SOCKET;
    auto reply = receiveRaw(timeoutMs);
    if (!reply) return LOGIN_NO_REPLY;
    if (!readHandshakeReply(reply->data(), reply->size(), key, self_)) return LOGIN_BAD_REPLY;
    return LOGIN_OK;
}

// Sets the state login() would leave behind, without touching the network.
void BotClient::adopt(const std::uint8_t key[KEY_SZ], const truncated_entity_pk& self) {
    std::memcpy(key_, key, KEY_SZ);
    self_ = self;
}

Bytes BotClient::seal(const client_message_t& message) const {
    // send_encrypted goes through the process-wide socket of the client; the bot has its own, so
    // it builds the same packet here with the same packet-layer calls.
    Bytes packet(GENERIC_PACKET_SZ);
    // The whole packet starts random, so each call has a fresh IV and random bytes past the
    // message data. Two seals of the same message therefore differ.
    if (!fillRandom(packet.data(), packet.size())) return {};
    packet[IV_SZ] = message.type;
    std::memcpy(packet.data() + IV_SZ + MESSAGE_DATA_OFFSET, message.data, message.dataSZ);
    if (!encryptPayload(key_, packet.data(), packet.data() + IV_SZ, packet.data() + IV_SZ, GENERIC_PAYLOAD_SZ))
        return {};
    return packet;
}

bool BotClient::send(const client_message_t& message) {
    const Bytes packet = seal(message);
    return !packet.empty() && sendRaw(packet.data(), packet.size());
}

std::optional<incoming_t> BotClient::next(int timeoutMs) {
    auto datagram = receiveRaw(timeoutMs);
    if (!datagram) return std::nullopt;
    incoming_t in{};
    // The result of readDatagram is not checked here; the caller reads the outcome from `in.kind`.
    readDatagram(datagram->data(), datagram->size(), key_, in);
    return in;
}

std::optional<server_message_t> BotClient::waitFor(std::uint8_t type, int timeoutMs,
                                                   const std::function<bool(const server_message_t&)>& accept) {
    // For example, with a 1000 ms limit and a non-matching message arriving at 200 ms, that
    // message goes to `seen_` and next() waits about 800 ms.
    const auto deadline = clock_type::now() + std::chrono::milliseconds(timeoutMs);
    for (int round = 0; round < 100000; ++round) {
        const int left = remainingMs(deadline);
        if (left <= 0) return std::nullopt;
        auto in = next(left);
        if (!in) return std::nullopt;
        // Segments and dropped datagrams are discarded here, not kept in `seen_`.
        if (in->kind != IN_MESSAGE) continue;
        if (in->message.type == type && (!accept || accept(in->message))) return in->message;
        seen_.push_back(in->message);
    }
    return std::nullopt;
}

// Each wait gets the full `quietMs` again, so the call can last up to `limit` times `quietMs`. It
// ends at the first silent gap or at a receive error.
std::vector<incoming_t> BotClient::drain(int quietMs, std::size_t limit) {
    std::vector<incoming_t> all;
    while (all.size() < limit) {
        auto in = next(quietMs);
        if (!in) break;
        all.push_back(*in);
    }
    return all;
}

int BotClient::fetchField(const segment_t& field, zint_t (&blocks)[FIELD_SIZE][FIELD_SIZE][2], int timeoutMs) {
    const auto deadline = clock_type::now() + std::chrono::milliseconds(timeoutMs);
    segment_t want = field;
    // Always starts at column 0, whatever `posX` the caller passed in.
    want.posX = 0;
    if (!send(writeFieldRequest(want))) return -1;
    for (int round = 0; round < 100000; ++round) {
        const int left = remainingMs(deadline);
        if (left <= 0) return -1;
        auto in = next(left);
        if (!in) return -1;
        if (in->kind == IN_MESSAGE && (in->message.type == SM_GENERATE_FIELD || in->message.type == SM_REQUEST_AGAIN))
            return in->message.type;
        if (in->kind == IN_MESSAGE) seen_.push_back(in->message);
        if (in->kind != IN_SEGMENT) continue;
        const segment_t& at = in->segment.location;
        // Segments for another field, or for a column other than the one just requested, are
        // skipped, so columns fill strictly in order.
        if (at.zone != want.zone || at.fldX != want.fldX || at.fldY != want.fldY || at.posX != want.posX) continue;
        // Each segment carries two columns: one at `posX` 0 fills columns 0 and 1, and the next
        // request then asks for `posX` 2.
        for (int k = 0; k < 2; ++k)
            for (int y = 0; y < FIELD_SIZE; ++y)
                for (int layer = 0; layer < 2; ++layer) blocks[at.posX + k][y][layer] = in->segment.block[k][y][layer];
        // The segment at `posX` FIELD_SIZE-2 gives posX+2 == FIELD_SIZE, so the field is complete.
        if (at.posX + 2 >= FIELD_SIZE) return 0;
        want.posX = static_cast<std::uint8_t>(at.posX + 2);
        if (!send(writeFieldRequest(want))) return -1;
    }
    return -1;
}

}  // namespace zven::bot
