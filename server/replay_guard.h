// Refuses datagrams sent again. Every datagram a client sends carries a fresh random 16-byte IV,
// so a second datagram with an IV already seen for the same identity is a copy: a captured
// "leave" sent again later must not end the player's new session.
//
// The memory is bounded: per identity the IVs of the last GENERATION to 2 × GENERATION accepted
// datagrams (two generations of GENERATION fingerprints; when the newer fills up, the older is
// dropped), kept across the identity's sessions for the server's lifetime, for at most
// MAX_IDENTITIES identities (beyond that, the one unseen longest is forgotten). A copy older than
// that memory is no longer recognised. Memory: 2 × 2 × GENERATION × 8 bytes (64 KiB) per identity,
// taken when the identity first sends. One thread uses a ReplayGuard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zven::server {

class ReplayGuard {
public:
    static constexpr std::size_t GENERATION = 2048;
    static constexpr std::size_t MAX_IDENTITIES = 2048;

    ReplayGuard();
    ~ReplayGuard();
    ReplayGuard(const ReplayGuard&) = delete;
    ReplayGuard& operator=(const ReplayGuard&) = delete;

    // True the first time `iv` (16 bytes) comes for `identity`, and remembers it; false for a repeat.
    bool fresh(const std::string& identity, const std::uint8_t* iv);

    std::size_t identities() const noexcept { return byName_.size(); }
    // Bytes held for the IVs of every identity.
    std::size_t memoryBytes() const noexcept;

private:
    struct memory;
    std::unordered_map<std::string, std::unique_ptr<memory>> byName_;
    std::uint64_t uses_ = 0;  // counts calls, to tell which identity was unseen longest
};

}  // namespace zven::server
