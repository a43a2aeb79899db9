// Who gets a challenge: every challenge request costs a look-up in the identity registry, so
// requests are rationed before anything else is done with them.
//
//   1. Each host has its own small budget (HOST_RATE a second, bursts of HOST_BURST), so one host
//      sending as fast as it can spends only its own share.
//   2. All hosts together stay under CEILING a second. The last RESERVED tokens of the ceiling go
//      only to hosts that have completed a handshake before, so returning players come first when
//      many addresses flood at once.
//
// A host is an IPv4 address (an IPv4-mapped IPv6 address counts as its IPv4 address) or an IPv6
// /64 prefix, the block one subscriber usually holds; the port never counts, since a sender
// chooses it freely. Both tables are bounded: at most MAX_HOSTS budgets (a budget that has filled
// up again is forgotten by forget(), once a second; while the table is full, a host without a
// budget of its own goes straight to the ceiling) and at most MAX_KNOWN remembered hosts (the
// oldest is forgotten first). One thread uses a ChallengeBudget.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "rate_limit.h"

namespace zven::server {

// The host part of a sender's address (see above); empty for a family other than IPv4 or IPv6.
std::string hostKey(const sockaddr_storage& from, socklen_t fromSZ);

class ChallengeBudget {
public:
    static constexpr double HOST_RATE = 2;
    static constexpr double HOST_BURST = 4;
    static constexpr double CEILING = 200;
    static constexpr double RESERVED = 50;
    static constexpr std::size_t MAX_HOSTS = 4096;
    static constexpr std::size_t MAX_KNOWN = 4096;

    enum verdict_e : int {
        TAKEN = 0,          // answer it
        HOST_SPENT = 1,     // this host has used its own budget
        CEILING_SPENT = 2,  // all hosts together have (for an unknown host: down to the reserve)
    };

    explicit ChallengeBudget(steady::time_point now);

    verdict_e take(const std::string& host, steady::time_point now);
    // The host has completed a handshake: from now on it may use the reserve.
    void remember(const std::string& host);
    bool known(const std::string& host) const { return known_.count(host) != 0; }
    // Drops the budgets that have filled up again (they would start full anyway).
    void forget(steady::time_point now);
    std::size_t hosts() const noexcept { return hosts_.size(); }

private:
    std::unordered_map<std::string, rate_limit> hosts_;
    std::unordered_set<std::string> known_;
    std::deque<std::string> knownOrder_;  // oldest first
    rate_limit ceiling_;
};

}  // namespace zven::server
