#include "bridge/zven_util.h"

#include <cstdio>

namespace zven {

std::int32_t clampInt(std::int32_t valMin, std::int32_t valIQ, std::int32_t valMax) noexcept {
    if (valIQ < valMin) return valMin;
    if (valIQ > valMax) return valMax;
    return valIQ;
}

std::size_t sizeMin(std::size_t valA, std::size_t valB) noexcept { return valA < valB ? valA : valB; }

void nonsense(int lineIQ) {
    std::printf("%s> Nonsensical Operation at Line %d%s\n", TERM_RED, lineIQ, TERM_LIGHT_GREY);
}

void debug(int lineIQ) {
    std::printf("%s> Code Reached at Line %d%s\n", TERM_GREEN, lineIQ, TERM_LIGHT_GREY);
}

}  // namespace zven
