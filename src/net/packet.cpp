// Datagram kinds, AES-128-CBC through OpenSSL's EVP interface, the random source and
// send_encrypted. See packet.h for the wire layout and the threading contract.
#include "net/packet.h"

#include <openssl/evp.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <shared_mutex>

namespace zven {

std::atomic<int> socketDescriptor{-1};
std::atomic<int>* const sockSF = &socketDescriptor;

namespace {
// Held shared by every send from the moment it reads the descriptor until sendto returns, and
// exclusively while the descriptor is replaced or closed, so no send can reach a closed descriptor
// or one the system has already handed to another file.
std::shared_mutex socketUse;
}  // namespace

void installSocket(int descriptor) {
    std::unique_lock<std::shared_mutex> lock(socketUse);
    const int previous = sockSF->exchange(descriptor);
    if (previous >= 0 && previous != descriptor) close(previous);
}

void closeSocket() {
    std::unique_lock<std::shared_mutex> lock(socketUse);
    const int previous = sockSF->exchange(-1);
    if (previous >= 0) close(previous);
}

datagram_e classifyDatagram(std::size_t length) noexcept {
    switch (length) {
        case VALUE_PACKET_SZ: return VALUE_DATAGRAM;
        case GENERIC_PACKET_SZ: return GENERIC_DATAGRAM;
        case SEGMENT_PACKET_SZ: return SEGMENT_DATAGRAM;
        default: return IGNORED_DATAGRAM;
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Cipher
//-----------------------------------------------------------------------------

namespace {

// The cipher, fetched once: handing the legacy EVP_aes_128_cbc() to every init makes OpenSSL look
// the algorithm up by name on each datagram.
const EVP_CIPHER* aes128Cbc() {
    static EVP_CIPHER* const fetched = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
    return fetched != nullptr ? fetched : EVP_aes_128_cbc();
}

// One context per thread, re-initialised with the key and IV for every pass, so the senders on
// several threads never share one and no pass allocates.
struct cipher_context {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~cipher_context() { EVP_CIPHER_CTX_free(ctx); }
};

// One whole AES-128-CBC pass without padding.
bool aesCbc(bool encrypt, const std::uint8_t* key, const std::uint8_t* iv, const std::uint8_t* in,
            std::uint8_t* out, std::size_t size) {
    if (size == 0 || size % AES_BLOCK_SZ != 0 || size > static_cast<std::size_t>(INT32_MAX)) return false;
    thread_local cipher_context context;
    EVP_CIPHER_CTX* ctx = context.ctx;
    if (ctx == nullptr) return false;
    bool ok = EVP_CipherInit_ex(ctx, aes128Cbc(), nullptr, key, iv, encrypt ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_set_padding(ctx, 0) == 1;
    int written = 0;
    int tail = 0;
    if (ok) ok = EVP_CipherUpdate(ctx, out, &written, in, static_cast<int>(size)) == 1;
    // Whole blocks without padding: the final call must add nothing.
    if (ok) ok = EVP_CipherFinal_ex(ctx, out + written, &tail) == 1;
    if (ok) ok = static_cast<std::size_t>(written) + static_cast<std::size_t>(tail) == size;
    return ok;
}

}  // namespace

bool encryptPayload(const std::uint8_t key[KEY_SZ], const std::uint8_t iv[IV_SZ], const std::uint8_t* in,
                    std::uint8_t* out, std::size_t size) {
    return aesCbc(true, key, iv, in, out, size);
}

bool decryptPayload(const std::uint8_t key[KEY_SZ], const std::uint8_t iv[IV_SZ], const std::uint8_t* in,
                    std::uint8_t* out, std::size_t size) {
    return aesCbc(false, key, iv, in, out, size);
}

bool decryptGeneric(const std::uint8_t datagram[GENERIC_PACKET_SZ], const std::uint8_t key[KEY_SZ],
                    std::uint8_t payload[GENERIC_PAYLOAD_SZ]) {
    return decryptPayload(key, datagram, datagram + IV_SZ, payload, GENERIC_PAYLOAD_SZ);
}

bool decryptSegment(const std::uint8_t datagram[SEGMENT_PACKET_SZ], const std::uint8_t key[KEY_SZ],
                    std::uint8_t payload[SEGMENT_CIPHER_SZ]) {
    return decryptPayload(key, datagram, datagram + IV_SZ, payload, SEGMENT_CIPHER_SZ);
}

namespace {

bool kernelRandom(unsigned char* cursor, std::size_t size) noexcept {
    while (size > 0) {
        ssize_t got = getrandom(cursor, size, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        cursor += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// Kernel random bytes drawn a few kilobytes at a time: one system call per datagram was a tenth of
// a busy server tick. Each thread has its own pool and every byte is handed out once (and wiped).
// A process that forks must exec before it sends, or parent and child would hand out the same
// bytes; nothing here forks without exec.
struct random_pool {
    unsigned char bytes[4096];
    std::size_t used = sizeof bytes;
};

}  // namespace

bool fillRandom(void* bytes, std::size_t size) noexcept {
    auto* cursor = static_cast<unsigned char*>(bytes);
    thread_local random_pool pool;
    if (size > sizeof pool.bytes / 4) return kernelRandom(cursor, size);
    if (sizeof pool.bytes - pool.used < size) {
        if (!kernelRandom(pool.bytes, sizeof pool.bytes)) return false;
        pool.used = 0;
    }
    std::memcpy(cursor, pool.bytes + pool.used, size);
    std::memset(pool.bytes + pool.used, 0, size);
    pool.used += size;
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Socket and sending
//-----------------------------------------------------------------------------

void send_encrypted(std::uint8_t prefix, const void* payload, std::size_t payloadSZ,
                    const client_t* clientIQ) {
    if (clientIQ == nullptr || payloadSZ > MAX_MESSAGE_DATA_SZ) return;
    // Everything lives on this call's stack: concurrent callers share nothing but the socket.
    std::uint8_t packet[GENERIC_PACKET_SZ];
    if (!fillRandom(packet, sizeof packet)) return;
    std::uint8_t* body = packet + IV_SZ;
    body[0] = prefix;
    if (payload != nullptr && payloadSZ > 0) std::memcpy(body + MESSAGE_DATA_OFFSET, payload, payloadSZ);
    if (!encryptPayload(clientIQ->uuid, packet, body, body, GENERIC_PAYLOAD_SZ)) return;

    socklen_t addrSZ = clientIQ->addrSZ;
    if (addrSZ > sizeof(sockaddr_storage)) return;
    std::shared_lock<std::shared_mutex> lock(socketUse);
    const int sock = sockSF->load();
    if (sock < 0) return;
    sendto(sock, packet, sizeof packet, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&clientIQ->addr),
           addrSZ);
}

void sendClientMessage(const client_message_t& message, const client_t* clientIQ) {
    send_encrypted(message.type, message.dataSZ > 0 ? message.data : nullptr, message.dataSZ, clientIQ);
}

bool isServerSource(const sockaddr_storage& from, socklen_t fromSZ, const client_t& clientIQ) noexcept {
    const socklen_t serverSZ = clientIQ.addrSZ;
    if (serverSZ == 0 || serverSZ > sizeof(sockaddr_storage) || fromSZ < serverSZ) return false;
    return std::memcmp(&from, &clientIQ.addr, serverSZ) == 0;
}

}  // namespace zven
