// The server's half of the handshake: a challenge request (a registered name in the clear) gets
// a fresh random challenge; a response that carries the challenge encrypted under one of the
// name's registered keys proves the login, which the engine then admits (server.h).
//
// At most one challenge is pending per address (a new request replaces it, and any answer
// consumes it); challenges expire after options.challengeMs; the table holds at most MAX_PENDING.
// Every request reads the registry directory, so requests are rationed before anything else, per
// host and from all hosts together, hosts that have logged in before first (challenge_budget.h).
// Refusals are logged at most 5 a second; for an unknown name the line says how to let it in
// without ever putting received bytes into a command (identity_registry.h).
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "challenge_budget.h"
#include "identity_registry.h"
#include "options.h"
#include "outbox.h"
#include "server_wire.h"
#include "session.h"

namespace zven::server {

inline constexpr std::size_t MAX_PENDING = 1024;

struct pending_challenge {
    char name[16];
    std::uint8_t packet[GENERIC_PACKET_SZ];  // IV and the 112 challenge bytes as sent
    steady::time_point expires;
};

// A login the response proved: the name (as the request sent it) and the key it matched.
struct proven_login {
    char name[16];
    identity_key key;
};

// The table key of a peer: family, address and port (padding and flow labels never split one
// peer in two); empty for an address of another family.
std::string addressKey(const sockaddr_storage& from, socklen_t fromSZ);
// Text form of an address ("127.0.0.1:38652", "[::1]:38652") for the log.
std::string addressText(const sockaddr_storage& addr, socklen_t addrSZ);
// The client's challenge request: a zero-terminated, non-empty name in bytes 0..15 and zeros in
// bytes 16..127. Encrypted traffic never looks like this, so the test is also how a request is
// told from a response.
bool looksLikeRequest(const std::uint8_t* bytes, std::size_t length);

class Handshake {
public:
    Handshake(const server_options& options, Outbox& out, server_counters& counters);

    // A 128-byte datagram that is no message of a session, from `peer` (table key `addrKey`).
    bool pendingFor(const std::string& addrKey) const { return pending_.count(addrKey) != 0; }
    // Whether the datagram starts with the IV of the address's pending challenge, as a response
    // does. A session datagram carries a fresh random IV of its own, so this tells a restarted
    // client's response from its old session's traffic before either is read.
    bool carriesChallengeIv(const std::string& addrKey, const std::uint8_t* bytes, std::size_t length) const;
    // A challenge request: a registered name gets a challenge (exactly as large as the request).
    void request(const peer_t& peer, const std::uint8_t* bytes, const std::string& addrKey);
    // A response to the address's pending challenge: the login it proves, or nothing (refused).
    std::optional<proven_login> response(const peer_t& peer, const std::uint8_t* bytes, const std::string& addrKey);
    // Drops the challenges expired by `now` (and the request budgets that have filled up again).
    void expire(steady::time_point now);
    // A login from `peer` was admitted: its host comes first at the ceiling from now on.
    void remember(const peer_t& peer) { budget_.remember(hostKey(peer.addr, peer.addrSZ)); }
    std::size_t pending() const noexcept { return pending_.size(); }
    // Logs a refused handshake (at most 5 lines a second) and counts it.
    void refuse(const std::string& line);

private:
    void dropExpired(steady::time_point now);

    const server_options& options_;
    Outbox& out_;
    server_counters& counters_;
    std::unordered_map<std::string, pending_challenge> pending_;
    rate_limit refusalLog_{};
    ChallengeBudget budget_;  // which requests are looked up and answered
};

}  // namespace zven::server
