// A scripted game server for tests: a real UDP socket on a loopback address of the test's own
// choosing, port 38652, that plays the server's half of the handshake with a known identity and
// then sends whatever the test scripts, recording every message the client sends. Encryption is
// done with OpenSSL directly (net_test_util.h), independent of the client's packet code.
//
// Everything runs on the calling thread; nothing here starts a thread. Every wait is bounded.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/net_test_util.h"

namespace zven::test {

using nettest::Bytes;

// One message the client sent: its type byte and its data (payload offset 1 on).
struct ClientMessage {
    std::uint8_t type = 0;
    Bytes data;

    std::int32_t i32(std::size_t at) const;
    std::uint16_t u16(std::size_t at) const;
};

// A field request (client message 5) read back.
struct FieldRequest {
    std::uint16_t zone;
    std::int32_t fldX, fldY;
    std::uint8_t posX;
    bool operator==(const FieldRequest&) const = default;
};
FieldRequest fieldRequestOf(const ClientMessage& message);

// The own entity the handshake's last reply carries.
struct OwnEntity {
    std::int16_t slot = 7;
    std::uint8_t zone = 0;
    std::int32_t fldX = 0, fldY = 0;
    float posX = 64.0f, posY = 64.0f;
    std::uint16_t health = 100;
    std::uint8_t currentUsage = 0;
    float speed = 0.0f, dirX = 0.0f, dirY = 0.0f;  // how the client moves it between updates
    std::int8_t tendX = 0, tendY = 0;             // the movement keys held
};

// The 104 bytes of a truncated player entity.
Bytes playerEntityBytes(const OwnEntity& own);

// How the peer plays the handshake; each knob breaks one step for a failure test.
struct HandshakeScript {
    bool answerChallenge = true;       // false: never answer the challenge request
    bool answerInitialization = true;  // false: check the response, then stay silent
    bool replyFromElsewhere = false;   // the challenge comes from another port of the same address
    std::uint8_t replyType = 6;        // type of the last reply
    OwnEntity own;
};

class ScriptedPeer {
public:
    // Binds `address` (dotted IPv4, from the test's own loopback range), port 38652.
    explicit ScriptedPeer(const std::string& address);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    bool ok() const { return sock_ >= 0; }

    // The key the peer encrypts and decrypts with; set it, or let serveHandshake read it from the
    // identity file the client uses.
    void setKey(const std::uint8_t key[16]);
    const std::uint8_t* key() const { return key_; }

    // Plays the server's half of the handshake. `identityFile`, when not empty, is read for the key
    // after the challenge request has arrived (the client has made the file by then). Returns true
    // when every step the script asks for happened within `timeout`. The name field of the request
    // is kept in requestName(), and whether the response decrypted to the challenge in
    // responseMatched().
    bool serveHandshake(const HandshakeScript& script, const std::string& identityFile = "",
                        std::chrono::milliseconds timeout = std::chrono::milliseconds(8000));
    const std::string& requestName() const { return requestName_; }
    bool responseMatched() const { return responseMatched_; }

    // Sends to the client (its address is learnt from its first datagram).
    void sendGeneric(std::uint8_t type, const Bytes& data = {});
    void sendRaw(const Bytes& datagram);
    // A segment packet for `location` carrying columns posX and posX + 1, every tile (x, y, layer)
    // set to `tile(x, y, layer)`.
    void sendSegment(const FieldRequest& location,
                     const std::function<std::uint16_t(int x, int y, int layer)>& tile);
    // Message 4 or 12 for an entity.
    void sendEntity(std::uint8_t type, const OwnEntity& state, std::uint16_t subType = 1);

    // The next message from the client within `wait`.
    std::optional<ClientMessage> next(std::chrono::milliseconds wait = std::chrono::milliseconds(3000));
    // The next message of `type` within `wait`; others met on the way are kept in skipped().
    std::optional<ClientMessage> waitFor(std::uint8_t type,
                                         std::chrono::milliseconds wait = std::chrono::milliseconds(3000));
    const std::vector<ClientMessage>& skipped() const { return skipped_; }

    // Answers field requests as a server would until `done()` holds or `timeout` passes:
    // `answer(request)` sends what the test wants (segments, 18, 19, or nothing). Returns whether
    // `done()` held. The requests seen are appended to requests().
    bool serveFields(const std::function<void(const FieldRequest&)>& answer, const std::function<bool()>& done,
                     std::chrono::milliseconds timeout);
    const std::vector<FieldRequest>& requests() const { return requests_; }

private:
    std::optional<Bytes> receive(std::chrono::milliseconds wait, sockaddr_in* from);

    int sock_ = -1;
    sockaddr_in self_{};
    sockaddr_in client_{};
    bool knowsClient_ = false;
    std::uint8_t key_[16] = {};
    std::string requestName_;
    bool responseMatched_ = false;
    std::vector<ClientMessage> skipped_;
    std::vector<FieldRequest> requests_;
};

}  // namespace zven::test
