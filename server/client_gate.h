// The one gate for everything a client sends once it has a session: length, decryption with the
// session's key, type against the table below, explicit bounded reads at fixed offsets, and range
// checks of every value that the server will use as an index or a coordinate. What passes is safe
// to apply; everything else is dropped and counted.
//
// | type | name            | data | checked                                                  |
// |------|-----------------|------|----------------------------------------------------------|
// | 1    | leave           | 0    | -                                                        |
// | 2    | move            | 4    | direction i32 @0 in 0..7                                 |
// | 5    | field request   | 16   | zone u16 @0 in 0..1, fldX i32 @4, fldY i32 @8, posX u8   |
// |      |                 |      | @12 even and at most 126                                 |
// | 8    | choose artifact | 8    | role i32 @0 below 6, artifact i32 @4 below the role's    |
// |      |                 |      | artifact count                                           |
// | 10   | usage           | 12   | usage i32 @0 in 0..3, useRelX/useRelY f32 @4/@8 finite   |
// |      |                 |      | and within 64 tiles                                      |
// | 14   | menu opened     | 0    | -                                                        |
// | 16   | return to port  | 0    | -                                                        |
// | 20   | stream line     | 60   | text; byte 59 forced 0, control bytes become '?'         |
// Every other type is refused. Handshake datagrams never reach this gate (see server.h).
//
// Depends on: net/packet.h (decryption), net/wire_reader.h (bounded reads), net/wire_writer.h
// (the client message numbers). No allocation, no output.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bridge/zven_types.h"
#include "net/packet.h"

namespace zven::server {

inline constexpr std::size_t STREAM_TEXT_SZ = 60;
inline constexpr float MAX_USAGE_REACH = 64.0f;  // |useRel| beyond this is no cursor position

struct client_request_t {
    std::uint8_t type;  // clientMessage_e
    union {
        std::int32_t direction;                          // 2
        segment_t segment;                               // 5
        struct { std::int32_t role, artifact; } choice;  // 8
        usage_t usage;                                   // 10
        char stream[STREAM_TEXT_SZ];                     // 20, zero-terminated
    };
};

enum gate_e : int {
    GATE_OK = 0,
    GATE_LENGTH = 1,        // not a 128-byte generic packet
    GATE_CIPHER = 2,        // decryption failed
    GATE_TYPE = 3,          // a type the server does not take
    GATE_RANGE = 4,         // a value outside its range, or a non-finite float
};

// Reads a decrypted 112-byte payload.
gate_e readClientPayload(const std::uint8_t payload[GENERIC_PAYLOAD_SZ], client_request_t& out) noexcept;

// Decrypts and reads one datagram of any length with the session key. Never reads outside
// [bytes, bytes + length).
gate_e readClientDatagram(const std::uint8_t* bytes, std::size_t length, const std::uint8_t key[KEY_SZ],
                          client_request_t& out) noexcept;

const char* gateReason(gate_e result) noexcept;

// The artifact exists in the role's list.
bool validArtifact(std::int32_t role, std::int32_t artifact) noexcept;

}  // namespace zven::server
