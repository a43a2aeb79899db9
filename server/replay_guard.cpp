// IV memory against replays; see replay_guard.h.
#include "replay_guard.h"

#include <algorithm>
#include <cstring>

namespace zven::server {

namespace {

// Open addressing at half load: GENERATION fingerprints in twice as many slots, 0 meaning empty.
constexpr std::size_t SLOTS = 2 * ReplayGuard::GENERATION;
static_assert((SLOTS & (SLOTS - 1)) == 0, "the slot count is a power of two");

struct generation_table {
    std::vector<std::uint64_t> slots = std::vector<std::uint64_t>(SLOTS, 0);
    std::size_t used = 0;

    bool contains(std::uint64_t print) const noexcept {
        for (std::size_t i = print & (SLOTS - 1);; i = (i + 1) & (SLOTS - 1)) {
            if (slots[i] == print) return true;
            if (slots[i] == 0) return false;
        }
    }
    void insert(std::uint64_t print) noexcept {
        std::size_t i = print & (SLOTS - 1);
        while (slots[i] != 0) i = (i + 1) & (SLOTS - 1);
        slots[i] = print;
        ++used;
    }
    void clear() noexcept {
        std::fill(slots.begin(), slots.end(), 0);
        used = 0;
    }
};

// The IV folded to 64 bits and mixed, so the slot index uses every byte; never 0. Two different
// random IVs share a fingerprint with a chance of 2^-64.
std::uint64_t fingerprint(const std::uint8_t* iv) noexcept {
    std::uint64_t a = 0, b = 0;
    std::memcpy(&a, iv, 8);
    std::memcpy(&b, iv + 8, 8);
    std::uint64_t h = a ^ (b * 0x9e3779b97f4a7c15ULL);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h != 0 ? h : 1;
}

}  // namespace

struct ReplayGuard::memory {
    generation_table newer, older;
    std::uint64_t lastUse = 0;
};

ReplayGuard::ReplayGuard() = default;
ReplayGuard::~ReplayGuard() = default;

bool ReplayGuard::fresh(const std::string& identity, const std::uint8_t* iv) {
    auto found = byName_.find(identity);
    if (found == byName_.end()) {
        if (byName_.size() >= MAX_IDENTITIES) {
            auto oldest = std::min_element(byName_.begin(), byName_.end(), [](const auto& a, const auto& b) {
                return a.second->lastUse < b.second->lastUse;
            });
            byName_.erase(oldest);
        }
        found = byName_.emplace(identity, std::make_unique<memory>()).first;
    }
    memory& m = *found->second;
    m.lastUse = ++uses_;
    const std::uint64_t print = fingerprint(iv);
    if (m.newer.contains(print) || m.older.contains(print)) return false;
    if (m.newer.used >= GENERATION) {
        std::swap(m.newer, m.older);
        m.newer.clear();
    }
    m.newer.insert(print);
    return true;
}

std::size_t ReplayGuard::memoryBytes() const noexcept {
    return byName_.size() * (2 * SLOTS * sizeof(std::uint64_t) + sizeof(memory));
}

}  // namespace zven::server
