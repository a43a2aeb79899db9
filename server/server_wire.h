// Writers of every server message and the two senders of the server (generic and segment
// packets). Each writer lays out the message data with the wire writer of net/wire_writer.h at
// the offsets the client's gate reads (net/wire_reader.h lists them); padding is zero. The senders
// draw a fresh IV and filler from getrandom for every packet and build everything on the caller's
// stack, so they need no lock.
//
// | type | writer               | data                                        |
// |------|----------------------|---------------------------------------------|
// | 1    | writeClose           | none                                        |
// | 3    | writeRemoveEntity    | slot i16                                    |
// | 4/6/12 | writeEntity        | truncated entity, 104 bytes                 |
// | 7    | writeBlock           | block_l, 24 bytes                           |
// | 9    | writeCriterion       | Template i32, value u32                     |
// | 11   | writeHour            | hour u8                                     |
// | 13   | writeEffect          | effect_t, 12 bytes                          |
// | 17   | writeSeed            | seed i32                                    |
// | 18   | writeGenerateField   | none                                        |
// | 19   | writeRequestAgain    | none                                        |
// | 21   | writeStream          | 60 bytes of text, byte 59 always 0          |
// | 22   | writeEvent           | event_t, 20 bytes                           |
// | 23   | writeStatus          | status_t, 48 bytes                          |
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

#include "bridge/zven_types.h"
#include "net/packet.h"
#include "net/wire_reader.h"

namespace zven::server {

// Message data ready to send: the packet layer's record of a type byte and up to 111 data bytes.
using message_t = client_message_t;

message_t writeClose() noexcept;
message_t writeRemoveEntity(eint_t slot) noexcept;
// type is SM_ENTITY, SM_OWN_ENTITY or SM_ENTITY_RELOAD. For a player the 24 bytes of sub carry
// the player part, for a sheep its wool; for other types they are zero.
message_t writeEntity(std::uint8_t type, const truncated_entity_pk& entity) noexcept;
message_t writeBlock(const block_l& change) noexcept;
message_t writeCriterion(std::int32_t criterionSL, std::uint32_t value) noexcept;
message_t writeHour(std::uint8_t hour) noexcept;
message_t writeSeed(std::int32_t seed) noexcept;
message_t writeGenerateField() noexcept;
message_t writeRequestAgain() noexcept;
message_t writeStream(const char* text) noexcept;  // up to 59 characters of text are kept
message_t writeStatus(const status_t& status) noexcept;
message_t writeEvent(const event_t& event) noexcept;
message_t writeEffect(const effect_t& effect) noexcept;

// The 48-byte wire image of status_t (STATUS_WIRE_SZ, net/wire_reader.h), also the form the
// world store keeps.
void statusToWire(const status_t& status, std::uint8_t out[STATUS_WIRE_SZ]) noexcept;
bool statusFromWire(const std::uint8_t* bytes, std::size_t size, status_t& out) noexcept;

// Where a packet goes: the socket it leaves through and the peer's address.
struct peer_t {
    int sock = -1;
    sockaddr_storage addr{};
    socklen_t addrSZ = 0;
};

// Sends one generic packet encrypted with `key`. False when the random source, the cipher or
// sendto fails (a full socket buffer drops the packet, as UDP may).
bool sendMessage(const peer_t& peer, const std::uint8_t key[KEY_SZ], const message_t& message) noexcept;

// Sends one segment packet: columns posX and posX + 1 of `field`'s blocks, encrypted with `key`.
bool sendSegment(const peer_t& peer, const std::uint8_t key[KEY_SZ], const field_t& field, zint_t zone,
                 std::uint8_t posX) noexcept;

// Sends bytes as they are (the handshake's clear challenge).
bool sendClear(const peer_t& peer, const std::uint8_t* bytes, std::size_t size) noexcept;

// Sends the 4-byte value packet (clear): the last tick's duration in microseconds.
bool sendTickValue(const peer_t& peer, std::int32_t micros) noexcept;

}  // namespace zven::server
