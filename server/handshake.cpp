// The server's half of the handshake; see handshake.h.
#include "handshake.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "log.h"
#include "net/packet.h"

namespace zven::server {

// The key is binary, not text: a family tag, then the raw address and port bytes in network order,
// plus the scope id for IPv6 so that link-local peers on different interfaces stay apart; an IPv4
// key is 1+4+2 = 7 bytes and an IPv6 key is 1+16+2+4 = 23 bytes.
std::string addressKey(const sockaddr_storage& from, socklen_t fromSZ) {
    std::string key;
    if (from.ss_family == AF_INET && fromSZ >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(from);
        key.assign("4");
        key.append(reinterpret_cast<const char*>(&a.sin_addr), sizeof a.sin_addr);
        key.append(reinterpret_cast<const char*>(&a.sin_port), sizeof a.sin_port);
    } else if (from.ss_family == AF_INET6 && fromSZ >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(from);
        key.assign("6");
        key.append(reinterpret_cast<const char*>(&a.sin6_addr), sizeof a.sin6_addr);
        key.append(reinterpret_cast<const char*>(&a.sin6_port), sizeof a.sin6_port);
        key.append(reinterpret_cast<const char*>(&a.sin6_scope_id), sizeof a.sin6_scope_id);
    }
    return key;
}

std::string addressText(const sockaddr_storage& addr, socklen_t addrSZ) {
    // `host` starts as "?" so that a failed inet_ntop still leaves printable text; the port is
    // converted from network order with ntohs.
    char host[INET6_ADDRSTRLEN] = "?";
    if (addr.ss_family == AF_INET && addrSZ >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(addr);
        inet_ntop(AF_INET, &a.sin_addr, host, sizeof host);
        return std::string(host) + ":" + std::to_string(ntohs(a.sin_port));
    }
    if (addr.ss_family == AF_INET6 && addrSZ >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(addr);
        inet_ntop(AF_INET6, &a.sin6_addr, host, sizeof host);
        return "[" + std::string(host) + "]:" + std::to_string(ntohs(a.sin6_port));
    }
    return "?";
}

// Byte 0 being non-zero makes the name non-empty, a zero somewhere in bytes 0..15 makes it
// terminated, and bytes 16 onward must all be zero; a 16-character name with no zero in the first
// 16 bytes fails.
bool looksLikeRequest(const std::uint8_t* bytes, std::size_t length) {
    if (length != GENERIC_PACKET_SZ || bytes[0] == 0) return false;
    if (std::find(bytes, bytes + 16, 0) == bytes + 16) return false;
    return std::all_of(bytes + 16, bytes + GENERIC_PACKET_SZ, [](std::uint8_t b) { return b == 0; });
}

Handshake::Handshake(const server_options& options, Outbox& out, server_counters& counters)
    : options_(options), out_(out), counters_(counters), budget_(steady::now()) {
    refusalLog_ = rate_limit{20, 5, 20, steady::now()};
}

void Handshake::refuse(const std::string& line) {
    ++counters_.refusedHandshakes;
    if (refusalLog_.take(steady::now())) log("refused handshake from %s", line.c_str());
}

void Handshake::request(const peer_t& peer, const std::uint8_t* bytes, const std::string& addrKey) {
    const auto now = steady::now();
    const std::string where = addressText(peer.addr, peer.addrSZ);
    // The check is given GENERIC_PACKET_SZ rather than a received length, so callers must pass a
    // buffer that is already known to be a full 128-byte datagram.
    if (!looksLikeRequest(bytes, GENERIC_PACKET_SZ)) {
        refuse(where + ": not a challenge request and no challenge pending for this address");
        return;
    }
    // Every request reads the registry directory: a flood of them must not eat the tick, and one
    // host must not take everybody's share.
    if (budget_.take(hostKey(peer.addr, peer.addrSZ), now) != ChallengeBudget::TAKEN) {
        ++counters_.rateDrops;
        return;
    }
    // looksLikeRequest has already guaranteed a zero inside these 16 bytes, so the strnlen and
    // printable calls below stay within the copy.
    char name[16];
    std::memcpy(name, bytes, sizeof name);
    const std::string shown = printable(name, sizeof name);
    // Expired challenges are swept only when the table is full, so an ordinary request never pays
    // for a walk over the whole table.
    if (pending_.size() >= MAX_PENDING) {
        dropExpired(now);
        if (pending_.size() >= MAX_PENDING) {
            refuse(where + ": too many handshakes in progress");
            return;
        }
    }
    // The registry directory is read only after the budget and the table-size checks have passed.
    if (registeredKeys(options_.identitiesDir, name).empty()) {
        refuse(where + ": unknown name \"" + shown + "\"; " +
               unknownNameAdvice(std::string_view(name, strnlen(name, sizeof name)), options_.identitiesDir));
        return;
    }
    pending_challenge pending{};
    std::memcpy(pending.name, name, sizeof name);
    // If randomness cannot be had, the request gets no answer and nothing is recorded.
    if (!fillRandom(pending.packet, sizeof pending.packet)) return;
    pending.expires = now + std::chrono::milliseconds(options_.challengeMs);
    // The challenge is exactly as large as the request: the server never amplifies.
    out_.sendClear(peer, pending.packet, sizeof pending.packet);
    pending_[addrKey] = pending;  // a newer request replaces an older challenge of the address
    if (options_.verbose) log("challenge sent to %s for \"%s\"", where.c_str(), shown.c_str());
}

bool Handshake::carriesChallengeIv(const std::string& addrKey, const std::uint8_t* bytes, std::size_t length) const {
    const auto found = pending_.find(addrKey);
    return found != pending_.end() && length == GENERIC_PACKET_SZ &&
           CRYPTO_memcmp(bytes, found->second.packet, IV_SZ) == 0;
}

std::optional<proven_login> Handshake::response(const peer_t& peer, const std::uint8_t* bytes,
                                                const std::string& addrKey) {
    const auto now = steady::now();
    auto found = pending_.find(addrKey);
    if (found == pending_.end()) return std::nullopt;
    // The entry is copied before the erase, which invalidates `found`; it is erased before any
    // check, so an expired or wrong answer also uses up the challenge and the client must request
    // again.
    const pending_challenge pending = found->second;
    pending_.erase(found);  // one answer per challenge
    const std::string who =
        addressText(peer.addr, peer.addrSZ) + " for \"" + printable(pending.name, sizeof pending.name) + "\": ";
    if (pending.expires <= now) {
        refuse(who + "challenge expired");
        return std::nullopt;
    }
    // The IV is the challenge's first IV_SZ bytes, which were sent in the clear.
    if (std::memcmp(bytes, pending.packet, IV_SZ) != 0) {
        refuse(who + "response does not carry the challenge's IV");
        return std::nullopt;
    }
    std::uint8_t expected[GENERIC_PAYLOAD_SZ];
    // The keys are read from the directory again, so a key removed since the request no longer
    // proves anything; each key encrypts the challenge's payload under the challenge's IV, a key
    // that fails to encrypt is skipped, and the first key whose result equals the response's
    // payload wins.
    for (const identity_key& key : registeredKeys(options_.identitiesDir, pending.name)) {
        if (!encryptPayload(key.data(), pending.packet, pending.packet + IV_SZ, expected, GENERIC_PAYLOAD_SZ)) continue;
        if (CRYPTO_memcmp(expected, bytes + IV_SZ, GENERIC_PAYLOAD_SZ) == 0) {
            proven_login login{};
            std::memcpy(login.name, pending.name, sizeof login.name);
            login.key = key;
            return login;
        }
    }
    refuse(who + "wrong key");
    return std::nullopt;
}

void Handshake::dropExpired(steady::time_point now) {
    // erase returns the next iterator, so the loop neither skips an entry nor touches an erased
    // one.
    for (auto it = pending_.begin(); it != pending_.end();) it = it->second.expires <= now ? pending_.erase(it) : ++it;
}

void Handshake::expire(steady::time_point now) {
    dropExpired(now);
    budget_.forget(now);
}

}  // namespace zven::server
