// A headless player for tests and load runs: it speaks the game protocol with the project's own
// packet code (zven_packet: the client's gate for server messages and the client message writers)
// over a UDP socket of its own. No window, no world state beyond its own entity.
//
// Blocking calls all take a timeout and give up after it; every loop is bounded in count and time.
// One BotClient belongs to one thread.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/packet.h"
#include "net/wire_reader.h"
#include "net/wire_writer.h"

namespace zven::bot {

using Bytes = std::vector<std::uint8_t>;

enum login_e : int {
    LOGIN_OK = 0,
    LOGIN_NO_CHALLENGE = 1,  // nothing came back for the request
    LOGIN_NO_REPLY = 2,      // the challenge came, nothing after the response
    LOGIN_BAD_REPLY = 3,     // the second reply was not a valid type-6 entity
    LOGIN_SOCKET = 4,        // the bot's own socket failed
};

const char* loginText(login_e result) noexcept;

class BotClient {
public:
    // Binds a UDP socket to localAddress (numeric IPv4 or IPv6) on a free port.
    explicit BotClient(const std::string& localAddress);
    ~BotClient();
    BotClient(const BotClient&) = delete;
    BotClient& operator=(const BotClient&) = delete;

    bool ok() const noexcept { return sock_ >= 0; }
    // The server to talk to (numeric address). Datagrams from anywhere else are ignored.
    bool setServer(const std::string& address, std::uint16_t port);

    // The whole handshake: request, challenge, response, type-6 reply.
    login_e login(const char* name, const std::uint8_t key[KEY_SZ], int timeoutMs = 3000);

    // The handshake in steps, for tests that break it on purpose.
    bool sendRequest(const char* name);
    std::optional<Bytes> receiveRaw(int timeoutMs);  // the next datagram from the server, as is
    bool sendResponse(const Bytes& challenge, const std::uint8_t key[KEY_SZ]);
    bool sendRaw(const void* bytes, std::size_t size);

    // Takes over a handshake completed outside login() (by a test that drives it step by step).
    void adopt(const std::uint8_t key[KEY_SZ], const truncated_entity_pk& self);

    // After login: the own entity as the type-6 reply gave it, and the key in use.
    const truncated_entity_pk& self() const noexcept { return self_; }
    const std::uint8_t* key() const noexcept { return key_; }

    bool send(const client_message_t& message);
    // The datagram send() would send, with its own fresh IV, without sending it (empty when the
    // random source or the cipher fails): a test can send the same bytes twice, as a replay does.
    Bytes seal(const client_message_t& message) const;

    // The next datagram from the server decoded by the client's gate; nothing after `timeoutMs`.
    // Dropped datagrams (IN_DROPPED) are returned too, so a caller can count them.
    std::optional<incoming_t> next(int timeoutMs);
    // The first generic message of `type` that satisfies `accept` within `timeoutMs`; the others
    // met on the way are skipped (and kept in seen()).
    std::optional<server_message_t> waitFor(std::uint8_t type, int timeoutMs,
                                            const std::function<bool(const server_message_t&)>& accept = nullptr);
    // Everything until the line is quiet for `quietMs` (at most `limit` datagrams).
    std::vector<incoming_t> drain(int quietMs, std::size_t limit = 100000);
    // Generic messages skipped by waitFor since the last clearSeen().
    const std::vector<server_message_t>& seen() const noexcept { return seen_; }
    void clearSeen() { seen_.clear(); }

    // Fetches a whole field the way the client does: message 5 for column 0, then for each next
    // column after a segment. Returns 18 when the server says to generate it, 19 when it asks
    // again, 0 when `blocks` was filled from 64 segments, -1 on timeout.
    int fetchField(const segment_t& field, zint_t (&blocks)[FIELD_SIZE][FIELD_SIZE][2], int timeoutMs = 5000);

private:
    int sock_ = -1;
    sockaddr_storage server_{};
    socklen_t serverSZ_ = 0;
    std::uint8_t key_[KEY_SZ] = {};
    truncated_entity_pk self_{};
    std::vector<server_message_t> seen_;
};

}  // namespace zven::bot
