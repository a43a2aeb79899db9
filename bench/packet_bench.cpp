// Sealing one generic datagram the way every sender does it: random IV and padding, then
// AES-128-CBC over the 112-byte body. The server seals one per message per viewer, so this is the
// unit cost behind a busy tick.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "net/packet.h"

namespace {

void BM_sealGeneric(benchmark::State& state) {
    const std::array<std::uint8_t, zven::KEY_SZ> key{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::array<std::uint8_t, zven::GENERIC_PACKET_SZ> packet{};
    for (auto _ : state) {
        if (!zven::fillRandom(packet.data(), packet.size())) state.SkipWithError("no random bytes");
        std::uint8_t* body = packet.data() + zven::IV_SZ;
        if (!zven::encryptPayload(key.data(), packet.data(), body, body, zven::GENERIC_PAYLOAD_SZ))
            state.SkipWithError("encryption failed");
        benchmark::DoNotOptimize(packet);
    }
}
BENCHMARK(BM_sealGeneric);

void BM_random128(benchmark::State& state) {
    std::array<std::uint8_t, zven::GENERIC_PACKET_SZ> packet{};
    for (auto _ : state) {
        if (!zven::fillRandom(packet.data(), packet.size())) state.SkipWithError("no random bytes");
        benchmark::DoNotOptimize(packet);
    }
}
BENCHMARK(BM_random128);

void BM_openGeneric(benchmark::State& state) {
    const std::array<std::uint8_t, zven::KEY_SZ> key{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::array<std::uint8_t, zven::GENERIC_PACKET_SZ> packet{};
    std::array<std::uint8_t, zven::GENERIC_PAYLOAD_SZ> payload{};
    for (auto _ : state) {
        if (!zven::decryptGeneric(packet.data(), key.data(), payload.data())) state.SkipWithError("decryption failed");
        benchmark::DoNotOptimize(payload);
    }
}
BENCHMARK(BM_openGeneric);

}  // namespace
