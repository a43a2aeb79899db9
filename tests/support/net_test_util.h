// Helpers of the packet-layer tests: little-endian byte building and AES-128-CBC done with OpenSSL
// directly, independent of the code under test, so a fault in packet.cpp cannot hide itself.
#pragma once

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace nettest {

using Bytes = std::vector<std::uint8_t>;

inline void put(Bytes& b, std::size_t offset, std::uint64_t value, std::size_t width) {
    if (b.size() < offset + width) b.resize(offset + width, 0);
    for (std::size_t i = 0; i < width; ++i) b[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
inline void putF(Bytes& b, std::size_t offset, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    put(b, offset, bits, 4);
}

// AES-128-CBC without padding over whole blocks; returns the output.
inline Bytes aes(bool encrypt, const std::uint8_t* key, const std::uint8_t* iv, const std::uint8_t* in,
                 std::size_t size) {
    Bytes out(size + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0, tail = 0;
    EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_CipherUpdate(ctx, out.data(), &n, in, static_cast<int>(size));
    EVP_CipherFinal_ex(ctx, out.data() + n, &tail);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<std::size_t>(n + tail));
    return out;
}

inline const std::uint8_t testKey[16] = {0x3c, 0x11, 0xa7, 0x52, 0x09, 0xee, 0x41, 0x7d,
                                         0x90, 0x2b, 0xc4, 0x66, 0x18, 0xf3, 0x5a, 0x07};
inline const std::uint8_t testIV[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                        0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};

// A 128-byte generic datagram carrying `type` and `data` (padded with 0x5a filler to 112 bytes).
inline Bytes genericDatagram(std::uint8_t type, const Bytes& data, const std::uint8_t* key = testKey) {
    Bytes payload(112, 0x5a);
    payload[0] = type;
    std::copy_n(data.begin(), data.size() < 111 ? data.size() : 111, payload.begin() + 1);
    Bytes datagram(testIV, testIV + 16);
    Bytes cipher = aes(true, key, testIV, payload.data(), payload.size());
    datagram.insert(datagram.end(), cipher.begin(), cipher.end());
    return datagram;
}

// A 1064-byte segment datagram: location and 1024 block bytes encrypted, then 8 clear `tail` bytes.
inline Bytes segmentDatagram(const Bytes& plain1040, std::uint8_t tail, const std::uint8_t* key = testKey) {
    Bytes datagram(testIV, testIV + 16);
    Bytes cipher = aes(true, key, testIV, plain1040.data(), 1040);
    datagram.insert(datagram.end(), cipher.begin(), cipher.end());
    datagram.insert(datagram.end(), 8, tail);
    return datagram;
}

}  // namespace nettest
