/*
 * Small shared helpers: integer clamping and a size minimum, zeroing that writes only the
 * page-aligned blocks still holding data, masking of control bytes in text, a sleep that resumes
 * after signal interruptions, and coloured line reports on standard output.
 */
#include "bridge/zven_util.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace zven {

// Expects valMin <= valMax, and the lower bound is tested first.
std::int32_t clampInt(std::int32_t valMin, std::int32_t valIQ, std::int32_t valMax) noexcept {
    if (valIQ < valMin) return valMin;
    if (valIQ > valMax) return valMax;
    return valIQ;
}

std::size_t sizeMin(std::size_t valA, std::size_t valB) noexcept { return valA < valB ? valA : valB; }

void clearNonZero(void* begin, std::size_t bytes) noexcept {
    constexpr std::size_t BLOCK = 4096;
    static const unsigned char zeros[BLOCK] = {};
    auto* bytesIQ = static_cast<unsigned char*>(begin);
    // Blocks follow the address's 4096-byte boundaries, so a block never spans two pages.
    std::size_t at = 0;
    while (at < bytes) {
        const auto address = reinterpret_cast<std::uintptr_t>(bytesIQ + at);
        // Worked number: an address 3840 bytes past a 4096 boundary gives a first block of 256
        // bytes, after which every block starts on a boundary.
        const std::size_t length = sizeMin(BLOCK - address % BLOCK, bytes - at);
        // Reading first leaves blocks that are already zero unwritten.
        if (std::memcmp(bytesIQ + at, zeros, length) != 0) std::memset(bytesIQ + at, 0, length);
        at += length;
    }
}

void showControlBytes(char* text, std::size_t size) noexcept {
    for (std::size_t i = 0; i < size; ++i) {
        const auto code = static_cast<unsigned char>(text[i]);
        if (code < 0x20 || code == 0x7F) text[i] = '?';
    }
}

void sleepMicroseconds(long microseconds) noexcept {
    if (microseconds <= 0) return;
    // Worked number: 2500000 microseconds becomes 2 seconds and 500000000 nanoseconds.
    timespec wait{microseconds / 1000000, (microseconds % 1000000) * 1000};
    timespec left{};
    // nanosleep is never restarted after a handled signal, whatever SA_RESTART says.
    while (nanosleep(&wait, &left) != 0 && errno == EINTR) wait = left;
}

void nonsense(int lineIQ) {
    std::printf("%s> Nonsensical Operation at Line %d%s\n", TERM_RED, lineIQ, TERM_LIGHT_GREY);
}

void debug(int lineIQ) {
    std::printf("%s> Code Reached at Line %d%s\n", TERM_GREEN, lineIQ, TERM_LIGHT_GREY);
}

}  // namespace zven
