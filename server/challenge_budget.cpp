// Rationing of challenge requests; see challenge_budget.h.
#include "challenge_budget.h"

#include <netinet/in.h>

#include <cstring>

namespace zven::server {

std::string hostKey(const sockaddr_storage& from, socklen_t fromSZ) {
    std::string key;
    // The length check comes before the cast, so no field beyond the bytes the sender reported is
    // read.
    if (from.ss_family == AF_INET && fromSZ >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(from);
        key.assign("4");
        // The key is the tag '4' followed by the four raw address bytes. It is binary and may
        // contain zero bytes.
        key.append(reinterpret_cast<const char*>(&a.sin_addr), sizeof a.sin_addr);
    } else if (from.ss_family == AF_INET6 && fromSZ >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(from);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&a.sin6_addr);
        if (IN6_IS_ADDR_V4MAPPED(&a.sin6_addr)) {
            // The dual-stack socket shows IPv4 senders this way: the same host as on an IPv4 socket.
            key.assign("4");
            // Bytes 12 to 15 of a mapped address hold the IPv4 address, so the key equals the one
            // built for a plain IPv4 sender.
            key.append(reinterpret_cast<const char*>(bytes + 12), 4);
        } else {
            key.assign("6");
            // Only the first 8 bytes, the /64 prefix, are kept, so all addresses in one /64 share
            // a budget.
            key.append(reinterpret_cast<const char*>(bytes), 8);
        }
    }
    return key;
}

ChallengeBudget::ChallengeBudget(steady::time_point now) : ceiling_{CEILING, CEILING, CEILING, now} {}

ChallengeBudget::verdict_e ChallengeBudget::take(const std::string& host, steady::time_point now) {
    auto found = hosts_.find(host);
    // While the table is full, a new host gets no budget: found stays at end and only the ceiling
    // is checked.
    if (found == hosts_.end() && hosts_.size() < MAX_HOSTS)
        found = hosts_.emplace(host, rate_limit{HOST_BURST, HOST_RATE, HOST_BURST, now}).first;
    // When the host's own budget refuses, the ceiling is left untouched. When the host's budget
    // accepts but the ceiling refuses, the host's token is spent anyway.
    if (found != hosts_.end() && !found->second.take(now)) return HOST_SPENT;
    // An unknown host must leave RESERVED tokens in the ceiling, while a known host may use all of
    // them.
    return ceiling_.take(now, known(host) ? 0.0 : RESERVED) ? TAKEN : CEILING_SPENT;
}

void ChallengeBudget::remember(const std::string& host) {
    // An empty key is never remembered. A repeat keeps its first place in the age order.
    if (host.empty() || !known_.insert(host).second) return;
    knownOrder_.push_back(host);
    // The oldest remembered host is forgotten once there are more than MAX_KNOWN.
    if (knownOrder_.size() > MAX_KNOWN) {
        known_.erase(knownOrder_.front());
        knownOrder_.pop_front();
    }
}

void ChallengeBudget::forget(steady::time_point now) {
    // erase returns the next iterator, so the loop may remove entries while it walks.
    for (auto it = hosts_.begin(); it != hosts_.end();) it = it->second.full(now) ? hosts_.erase(it) : ++it;
}

}  // namespace zven::server
