// The scripted test server; see scripted_peer.h.
#include "support/scripted_peer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace zven::test {

namespace {

// The fixed UDP port the peer binds on the address it is given.
constexpr std::uint16_t GAME_PORT = 38652;

// Retries until every byte is filled; a getrandom call that returns 0 or fails is simply repeated.
Bytes randomBytes(std::size_t size) {
    Bytes out(size);
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t got = getrandom(out.data() + filled, size - filled, 0);
        if (got > 0) filled += static_cast<std::size_t>(got);
    }
    return out;
}

// SO_REUSEADDR lets a new peer bind the fixed port right after an earlier one closed it; -1 on any
// failure.
int openBound(const sockaddr_in& at) {
    const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0) return -1;
    const int on = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(sock, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
        close(sock);
        return -1;
    }
    return sock;
}

}  // namespace

std::int32_t ClientMessage::i32(std::size_t at) const {
    std::uint32_t v = 0;
    // Little-endian; bytes past the end count as zero, so data {1, 2} read at 0 gives 513.
    for (std::size_t i = 0; i < 4 && at + i < data.size(); ++i) v |= static_cast<std::uint32_t>(data[at + i]) << (8 * i);
    return static_cast<std::int32_t>(v);
}

std::uint16_t ClientMessage::u16(std::size_t at) const {
    // 0 unless both bytes lie inside data.
    if (at + 1 >= data.size()) return 0;
    return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
}

FieldRequest fieldRequestOf(const ClientMessage& message) {
    // Reads the two-byte value at 0, the four-byte values at 4 and 8, and byte 12 (0 when the
    // message is shorter), which is the same layout sendSegment writes back.
    return {message.u16(0), message.i32(4), message.i32(8), message.data.size() > 12 ? message.data[12] : std::uint8_t{0}};
}

Bytes playerEntityBytes(const OwnEntity& own) {
    // A 104-byte entity record, zero except for the name "tester" at 0 and the fields set below;
    // signed values are cast so that put writes their two's-complement bytes.
    Bytes b(104, 0);
    std::memcpy(b.data(), "tester", 6);
    b[16] = 1;  // active
    nettest::put(b, 18, static_cast<std::uint16_t>(own.slot), 2);
    b[20] = own.zone;
    nettest::put(b, 24, static_cast<std::uint32_t>(own.fldX), 4);
    nettest::put(b, 28, static_cast<std::uint32_t>(own.fldY), 4);
    nettest::putF(b, 32, own.posX);
    nettest::putF(b, 36, own.posY);
    nettest::putF(b, 40, own.speed);
    nettest::putF(b, 44, own.dirX);
    nettest::putF(b, 48, own.dirY);
    b[52] = static_cast<std::uint8_t>(own.tendX);
    b[53] = static_cast<std::uint8_t>(own.tendY);
    nettest::put(b, 54, own.health, 2);
    nettest::put(b, 72, 1, 2);  // PLAYER
    b[84] = own.currentUsage;
    return b;
}

ScriptedPeer::ScriptedPeer(const std::string& address) {
    self_.sin_family = AF_INET;
    self_.sin_port = htons(GAME_PORT);
    // An address inet_pton cannot parse returns early with no socket opened.
    if (inet_pton(AF_INET, address.c_str(), &self_.sin_addr) != 1) return;
    sock_ = openBound(self_);
    std::memcpy(key_, nettest::testKey, sizeof key_);
}

ScriptedPeer::~ScriptedPeer() {
    if (sock_ >= 0) close(sock_);
}

void ScriptedPeer::setKey(const std::uint8_t key[16]) { std::memcpy(key_, key, sizeof key_); }

std::optional<Bytes> ScriptedPeer::receive(std::chrono::milliseconds wait, sockaddr_in* from) {
    if (sock_ < 0) return std::nullopt;
    pollfd p{sock_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(wait.count())) != 1) return std::nullopt;
    Bytes buffer(2048);
    sockaddr_in sender{};
    socklen_t senderSZ = sizeof sender;
    const ssize_t got = recvfrom(sock_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&sender), &senderSZ);
    if (got < 0) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(got));
    if (from != nullptr) *from = sender;
    // The latest sender becomes the destination of every send, so the peer answers whoever spoke
    // last.
    client_ = sender;
    knowsClient_ = true;
    return buffer;
}

bool ScriptedPeer::serveHandshake(const HandshakeScript& script, const std::string& identityFile,
                                  std::chrono::milliseconds timeout) {
    auto request = receive(timeout, nullptr);
    // The request must be a whole 128-byte datagram; the name is its first 16 bytes up to the
    // first zero.
    if (!request || request->size() != 128) return false;
    requestName_.assign(reinterpret_cast<const char*>(request->data()), strnlen(reinterpret_cast<const char*>(request->data()), 16));
    // The first 16 bytes of the identity file replace key_ for every message that follows.
    if (!identityFile.empty()) {
        std::ifstream in(identityFile, std::ios::binary);
        Bytes key{std::istreambuf_iterator<char>(in), {}};
        if (key.size() < 16) return false;
        std::memcpy(key_, key.data(), 16);
    }
    // Without answerChallenge the peer reads the request and stops.
    if (!script.answerChallenge) return true;

    const Bytes challenge = randomBytes(128);
    if (script.replyFromElsewhere) {
        sockaddr_in other = self_;
        // Port 0 lets the system choose a different port on the same address, so the challenge
        // arrives from a source other than the one the client contacted; no response is read then.
        other.sin_port = 0;
        const int elsewhere = openBound(other);
        if (elsewhere < 0) return false;
        sendto(elsewhere, challenge.data(), challenge.size(), 0, reinterpret_cast<const sockaddr*>(&client_), sizeof client_);
        close(elsewhere);
        return true;
    }
    sendRaw(challenge);

    auto response = receive(timeout, nullptr);
    if (!response || response->size() != 128) return false;
    // The challenge's first 16 bytes act as the IV and the other 112 as plaintext; a correct
    // response echoes the IV and carries the 112 bytes encrypted with key_.
    const Bytes expected = nettest::aes(true, key_, challenge.data(), challenge.data() + 16, 112);
    // The result is kept in responseMatched_; the return value only says that the exchange
    // completed.
    responseMatched_ = std::equal(expected.begin(), expected.end(), response->begin() + 16) &&
                       std::equal(challenge.begin(), challenge.begin() + 16, response->begin());
    if (!script.answerInitialization) return true;
    sendGeneric(script.replyType, playerEntityBytes(script.own));
    return true;
}

void ScriptedPeer::sendRaw(const Bytes& datagram) {
    // Nothing is sent until receive has learned a client address.
    if (sock_ < 0 || !knowsClient_) return;
    sendto(sock_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&client_), sizeof client_);
}

void ScriptedPeer::sendGeneric(std::uint8_t type, const Bytes& data) {
    // Bytes past the data stay random; data beyond 111 bytes is cut off, and a fresh IV per
    // datagram makes the datagram 128 bytes.
    Bytes payload = randomBytes(112);
    payload[0] = type;
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), 111), payload.begin() + 1);
    const Bytes iv = randomBytes(16);
    Bytes datagram(iv);
    const Bytes cipher = nettest::aes(true, key_, iv.data(), payload.data(), payload.size());
    datagram.insert(datagram.end(), cipher.begin(), cipher.end());
    sendRaw(datagram);
}

void ScriptedPeer::sendSegment(const FieldRequest& location,
                               const std::function<std::uint16_t(int x, int y, int layer)>& tile) {
    // 16 header bytes plus 2 columns x 128 rows x 2 layers x 2 bytes = 1040; tiles go column by
    // column, then row, then layer, and tile sees the absolute columns posX and posX + 1.
    Bytes plain(1040, 0);
    nettest::put(plain, 0, location.zone, 2);
    nettest::put(plain, 4, static_cast<std::uint32_t>(location.fldX), 4);
    nettest::put(plain, 8, static_cast<std::uint32_t>(location.fldY), 4);
    plain[12] = location.posX;
    std::size_t at = 16;
    for (int k = 0; k < 2; ++k)
        for (int y = 0; y < 128; ++y)
            for (int layer = 0; layer < 2; ++layer, at += 2) nettest::put(plain, at, tile(location.posX + k, y, layer), 2);
    const Bytes iv = randomBytes(16);
    Bytes datagram(iv);
    const Bytes cipher = nettest::aes(true, key_, iv.data(), plain.data(), plain.size());
    datagram.insert(datagram.end(), cipher.begin(), cipher.end());
    // 8 unencrypted bytes make the datagram 16 + 1040 + 8 = 1064 bytes.
    datagram.insert(datagram.end(), 8, 0xEE);
    sendRaw(datagram);
}

void ScriptedPeer::sendEntity(std::uint8_t type, const OwnEntity& state, std::uint16_t subType) {
    Bytes data = playerEntityBytes(state);
    // Overwrites the value 1 that playerEntityBytes put at offset 72.
    nettest::put(data, 72, subType, 2);
    sendGeneric(type, data);
}

std::optional<ClientMessage> ScriptedPeer::next(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (true) {
        // The remaining time is recomputed on each pass, so discarded datagrams cannot stretch the
        // total wait beyond wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        auto datagram = receive(left, nullptr);
        if (!datagram) return std::nullopt;
        // Only 128-byte datagrams are decrypted as messages; others are dropped.
        if (datagram->size() != 128) continue;
        const Bytes payload = nettest::aes(false, key_, datagram->data(), datagram->data() + 16, 112);
        return ClientMessage{payload[0], Bytes(payload.begin() + 1, payload.end())};
    }
}

std::optional<ClientMessage> ScriptedPeer::waitFor(std::uint8_t type, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        auto message = next(left);
        if (!message) return std::nullopt;
        if (message->type == type) return message;
        // Messages of other types are kept in skipped_ in arrival order instead of being lost.
        skipped_.push_back(*message);
    }
}

bool ScriptedPeer::serveFields(const std::function<void(const FieldRequest&)>& answer,
                               const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // done is checked before any receive, so a condition that already holds returns true at once;
    // the only false result is a time-out.
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Waits in slices of at most 20 ms so done is rechecked often.
        auto message = next(std::min(left, std::chrono::milliseconds(20)));
        if (!message) continue;
        // Type 5 is handled as a field request; everything else goes to skipped_.
        if (message->type != 5) {
            skipped_.push_back(*message);
            continue;
        }
        // Each request is recorded before answer runs, so answer sees it at requests_.back().
        requests_.push_back(fieldRequestOf(*message));
        answer(requests_.back());
    }
    return true;
}

}  // namespace zven::test
