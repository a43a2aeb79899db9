// Datagrams between the client and the game server: their three kinds, their encryption and the
// sending of client messages.
//
// Every datagram is told apart by its length alone: 4 bytes is a value packet (clear), 128 a
// generic packet and 1064 a segment packet; any other length is ignored. Generic and segment
// packets carry a 16-byte IV in the clear followed by a payload encrypted with AES-128-CBC, no
// padding, keyed by the 16-byte identity of the client. A fresh OpenSSL cipher context is made for
// every packet, so nothing here keeps cipher state between calls.
//
// Depends on: OpenSSL libcrypto (EVP), getrandom(2), POSIX sockets. Reading what a server payload
// means is wire_reader.h; building client message data is wire_writer.h.
//
// Limits: nothing authenticates a packet beyond the key; a payload decrypted with a wrong key is
// arbitrary bytes and must go through the checks of wire_reader.h like any other. The identity key
// is never printed by this module.
//
// Index
//   [SECTION] Datagram kinds and layouts
//   [SECTION] Cipher
//   [SECTION] Socket and sending
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "bridge/zven_types.h"

namespace zven {

//-----------------------------------------------------------------------------
// [SECTION] Datagram kinds and layouts
//-----------------------------------------------------------------------------

inline constexpr std::uint16_t SERVER_PORT = 38652;

inline constexpr std::size_t KEY_SZ = 16;        // identity = AES-128 key
inline constexpr std::size_t IV_SZ = 16;
inline constexpr std::size_t AES_BLOCK_SZ = 16;

inline constexpr std::size_t VALUE_PACKET_SZ = 4;
inline constexpr std::size_t GENERIC_PACKET_SZ = 128;
inline constexpr std::size_t SEGMENT_PACKET_SZ = 1064;
inline constexpr std::size_t MAX_DATAGRAM_SZ = SEGMENT_PACKET_SZ;  // receive buffer size

// Generic packet payload: type byte at 0, message data from 1; 112 bytes = 7 AES blocks.
inline constexpr std::size_t GENERIC_PAYLOAD_SZ = 112;
inline constexpr std::size_t MESSAGE_DATA_OFFSET = 1;
inline constexpr std::size_t MAX_MESSAGE_DATA_SZ = GENERIC_PAYLOAD_SZ - MESSAGE_DATA_OFFSET;  // 111

// Segment packet payload: 1048 bytes after the IV, of which only the first 1040 (location and
// block, 65 AES blocks) are encrypted; the last 8 (padding) are not decrypted and mean nothing.
inline constexpr std::size_t SEGMENT_PAYLOAD_SZ = SEGMENT_PACKET_SZ - IV_SZ;  // 1048
inline constexpr std::size_t SEGMENT_CIPHER_SZ = 1040;
inline constexpr std::size_t SEGMENT_LOCATION_OFFSET = 0;    // segment_t, 16 bytes
inline constexpr std::size_t SEGMENT_BLOCK_OFFSET = 16;      // zint_t[2][128][2], 1024 bytes
inline constexpr std::size_t SEGMENT_BLOCK_SZ = 2 * FIELD_SIZE * 2 * sizeof(zint_t);

// Kind of a datagram, by its length.
enum datagram_e : int {
    IGNORED_DATAGRAM = 0,  // any other length: dropped unread
    VALUE_DATAGRAM = 1,    // 4 bytes: signed 32-bit server tick duration in µs, not encrypted
    GENERIC_DATAGRAM = 2,  // 128 bytes: generic_pk
    SEGMENT_DATAGRAM = 3,  // 1064 bytes: segment_pk, server to client only
};

datagram_e classifyDatagram(std::size_t length) noexcept;

// Generic packet, 128 bytes:
//   offset 0   size 16   IV, in the clear
//   offset 16  size 112  payload, encrypted: type (u8) at payload 0, data at payload 1..111
struct generic_pk {
    std::uint8_t IV[IV_SZ];
    std::uint8_t payload[GENERIC_PAYLOAD_SZ];
};

// Segment packet, 1064 bytes, server to client only:
//   offset 0     size 16    IV, in the clear
//   offset 16    size 16    location: segment_t (zone u16 @0, pad 2, fldX i32 @4, fldY i32 @8,
//                           posX u8 @12, pad 3), encrypted
//   offset 32    size 1024  block: u16 [k 0..1][row y 0..127][layer 0..1] = columns posX and
//                           posX + 1 of field_t::block, encrypted
//   offset 1056  size 8     padding (5) and alignment (3), not encrypted, ignored
// These are byte images for sending and receiving; received bytes are decoded by wire_reader.h
// with explicit reads, never by casting.
struct segment_pk {
    std::uint8_t IV[IV_SZ];
    std::uint8_t payload[SEGMENT_PAYLOAD_SZ];
};

static_assert(sizeof(generic_pk) == GENERIC_PACKET_SZ);
static_assert(sizeof(segment_pk) == SEGMENT_PACKET_SZ);
static_assert(GENERIC_PAYLOAD_SZ % AES_BLOCK_SZ == 0 && SEGMENT_CIPHER_SZ % AES_BLOCK_SZ == 0);
static_assert(SEGMENT_BLOCK_OFFSET + SEGMENT_BLOCK_SZ == SEGMENT_CIPHER_SZ);

//-----------------------------------------------------------------------------
// [SECTION] Cipher
//-----------------------------------------------------------------------------
// AES-128-CBC, no padding, a fresh EVP context per call. `size` must be a multiple of 16; `in` and
// `out` may be the same buffer. Both return false, with `out` unspecified, when OpenSSL fails or
// the size is not whole blocks. Safe to call from several threads at once.

bool encryptPayload(const std::uint8_t key[KEY_SZ], const std::uint8_t iv[IV_SZ],
                    const std::uint8_t* in, std::uint8_t* out, std::size_t size);
bool decryptPayload(const std::uint8_t key[KEY_SZ], const std::uint8_t iv[IV_SZ],
                    const std::uint8_t* in, std::uint8_t* out, std::size_t size);

// The 112 decrypted payload bytes of a 128-byte generic datagram.
bool decryptGeneric(const std::uint8_t datagram[GENERIC_PACKET_SZ], const std::uint8_t key[KEY_SZ],
                    std::uint8_t payload[GENERIC_PAYLOAD_SZ]);

// The first 1040 payload bytes (location and block) of a 1064-byte segment datagram, decrypted;
// its last 8 payload bytes are neither decrypted nor looked at.
bool decryptSegment(const std::uint8_t datagram[SEGMENT_PACKET_SZ], const std::uint8_t key[KEY_SZ],
                    std::uint8_t payload[SEGMENT_CIPHER_SZ]);

// Fills `size` bytes from the operating system's random source (getrandom), retrying short reads
// and interruptions. False if the source fails; the bytes must not be used then.
bool fillRandom(void* bytes, std::size_t size) noexcept;

//-----------------------------------------------------------------------------
// [SECTION] Socket and sending
//-----------------------------------------------------------------------------

// The UDP socket of the current connection, -1 while there is none. The network thread opens it
// and stores the descriptor here; every thread that sends reads it. Stored in an atomic (reached
// through the pointer, as the run flag is) because three threads read it while the network thread
// replaces it. Replace or close it only through installSocket and closeSocket: they wait until no
// send is using the descriptor, so a send never reaches a closed or reused descriptor.
extern std::atomic<int> socketDescriptor;
extern std::atomic<int>* const sockSF;

// Makes `descriptor` the socket every send uses, closing the previous one.
void installSocket(int descriptor);

// Closes the current socket (if any) once no send uses it; sends after this send nothing.
void closeSocket();

// Message data ready for send_encrypted: the type byte and up to 111 bytes of data. The writers
// of wire_writer.h fill it; bytes past dataSZ are not sent (random filler is sent there).
struct client_message_t {
    std::uint8_t type;
    std::uint8_t dataSZ;
    std::uint8_t data[MAX_MESSAGE_DATA_SZ];
};

// Sends one generic packet to the server of `clientIQ`, encrypted with its identity:
//   1. IV and all 112 payload bytes from getrandom (bytes after the data stay random);
//   2. payload[0] = prefix, then payloadSZ bytes of `payload` at payload offset 1 (none if null);
//   3. the 112 payload bytes encrypted (AES-128-CBC, key clientIQ->uuid, the IV of step 1);
//   4. the 128 bytes sent to clientIQ->addr through *sockSF.
// Nothing is returned and send failures are not reported. Sends nothing when payloadSZ is above
// 111 (a caller error: no message has that much data), when clientIQ is null, when there is no
// socket, or when the random source or the cipher fails (a packet is never sent with a
// predictable IV or filler). Every call builds its packet and cipher context on its own stack, so
// the main, usage and network threads may call it at the same time without a lock; the datagram
// leaves whole with one sendto. The caller keeps *clientIQ unchanged while a call runs.
void send_encrypted(std::uint8_t prefix, const void* payload, std::size_t payloadSZ,
                    const client_t* clientIQ);

// send_encrypted of a message made by the writers of wire_writer.h.
void sendClientMessage(const client_message_t& message, const client_t* clientIQ);

// True if a datagram from (from, fromSZ) comes from the server of `clientIQ`: the addresses are
// compared byte for byte over the server address's length. Datagrams from anywhere else are
// dropped before decryption.
bool isServerSource(const sockaddr_storage& from, socklen_t fromSZ, const client_t& clientIQ) noexcept;

}  // namespace zven
