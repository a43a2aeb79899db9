// The one gate for everything the server sends: classify a datagram, decrypt it, read its message
// with explicit little-endian reads into a typed record, and check every value that will index a
// client table. What passes the gate is safe to apply; everything else is dropped.
//
// Order of the gate (readDatagram): length → decryption → type byte against the message table →
// read of the data at its fixed offsets, each read bounds-checked → range checks of indices and
// values. The sender's address is checked before (isServerSource, packet.h); what the client then
// does with a message is the network thread's dispatch, not decided here.
//
// Checked here, so the dispatcher never sees them out of range:
//   entity slot 0..9999 (messages 3, 4, 6, 12, 13)    criterion 0..48 (9)
//   effect 0..5 (13)                                  layer 0..1, tile posX/posY 0..127 (7)
//   segment column even and 0..126 (segments)         event type 1..3 (22)
//   entity type < MAX_ENTITY_TYPE, and for players role < MAX_ROLE and artifact below that role's
//   artifact count (4, 6, 12): the renderers index the entity-type and artifact tables with them.
//   Floats (positions, directions, timers) must be finite: NaN passes every later range test.
//   bools arrive as bytes and are read as "non-zero"; a name and a stream line always end in 0.
// Not checked, because nothing indexes with them: zone (compared only), hour, health, zEnergy,
// block identifiers (the block tables cover every 16-bit value), field coordinates, sizes of
// positions. Code that turns a position into a tile index must still bound the result.
//
// Depends on: packet.h (decryption), bridge/zven_types.h (records). No allocation, no output.
//
// Index
//   [SECTION] Bounded little-endian reads
//   [SECTION] Server messages: wire layouts and records
//   [SECTION] The gate
#pragma once

#include <cstddef>
#include <cstdint>

#include "bridge/zven_types.h"
#include "net/packet.h"

namespace zven {

//-----------------------------------------------------------------------------
// [SECTION] Bounded little-endian reads
//-----------------------------------------------------------------------------

// Reads from a received buffer at explicit offsets. Every read checks offset + width against the
// size without overflow; a read out of bounds yields 0 and marks the view failed, and a failed view
// drops its packet.
class wire_in {
public:
    wire_in(const std::uint8_t* bytes, std::size_t size) noexcept : bytes_(bytes), size_(size) {}

    std::uint8_t u8(std::size_t offset) noexcept;
    std::int8_t i8(std::size_t offset) noexcept;
    std::uint16_t u16(std::size_t offset) noexcept;
    std::int16_t i16(std::size_t offset) noexcept;
    std::uint32_t u32(std::size_t offset) noexcept;
    std::int32_t i32(std::size_t offset) noexcept;
    std::uint64_t u64(std::size_t offset) noexcept;
    float f32(std::size_t offset) noexcept;            // IEEE single, little-endian
    bool flag(std::size_t offset) noexcept;            // one byte, true if non-zero
    void text(std::size_t offset, char* out, std::size_t size) noexcept;  // size bytes, last forced 0

    bool failed() const noexcept { return failed_; }

private:
    bool fits(std::size_t offset, std::size_t width) noexcept;

    const std::uint8_t* bytes_;
    std::size_t size_;
    bool failed_ = false;
};

//-----------------------------------------------------------------------------
// [SECTION] Server messages: wire layouts and records
//-----------------------------------------------------------------------------
// Data starts at payload offset 1 of a generic packet; the offsets below are within the data.
// Padding bytes are part of the format and ignored on receipt.
//
// | type | name             | data | record               | layout                                  |
// |------|------------------|------|----------------------|-----------------------------------------|
// | 1    | close            | 0    | -                    | the server ends the connection          |
// | 3    | remove entity    | 2    | removeSL             | slot i16 @0                             |
// | 4    | entity           | 104  | entity               | truncated entity, below                 |
// | 6    | own entity       | 104  | entity               | truncated entity; handshake reply only  |
// | 7    | block            | 24   | block (block_l)      | block u16 @0, zone u16 @2, fldX i32 @4, |
// |      |                  |      |                      | fldY i32 @8, posX i32 @12, posY i32 @16,|
// |      |                  |      |                      | layer u16 @20, pad 2                    |
// | 9    | criterion        | 8    | criterion            | Template i32 @0, value u32 @4           |
// | 11   | hour             | 1    | hour                 | u8 @0                                   |
// | 12   | entity, reload   | 104  | entity               | as 4; the client also reloads its window|
// | 13   | effect           | 12   | effect (effect_t)    | entitySL i32 @0, remainTM f32 @4,       |
// |      |                  |      |                      | subType u16 @8, pad 2                   |
// | 17   | seed             | 4    | seed                 | i32 @0                                  |
// | 18   | generate field   | 0    | -                    | generate the last requested field       |
// | 19   | request again    | 0    | -                    | re-issue the current field request      |
// | 21   | stream line      | 60   | stream               | 60 bytes of text, byte 59 forced to 0   |
// | 22   | event            | 20   | event (event_t)      | subType u16 @0, pad 2, fldX i32 @4,     |
// |      |                  |      |                      | fldY i32 @8, posX f32 @12, posY f32 @16 |
// | 23   | status           | 48   | status (status_t)    | status layout, below                    |
// Every other type (0, 2, 5, 8, 10, 14..16, 20, above 23) is ignored.
//
// Truncated entity, 104 bytes (the start of entity_t):
//   name char[16] @0 | active u8 @16 | pad 1 | slot i16 @18 | zone u8 @20 | pad 3 | fldX i32 @24 |
//   fldY i32 @28 | posX f32 @32 | posY f32 @36 | speed f32 @40 | dirX f32 @44 | dirY f32 @48 |
//   tendX i8 @52 | tendY i8 @53 | health u16 @54 | damageTM f32 @56 | pad 4 | zEnergy u64 @64 |
//   subType u16 @72 | pad 6 | sub @80..103, by subType:
//     PLAYER: role u8 @80, pad 1, artifact u16 @82, currentUsage u8 @84, pad 3, useTM f32 @88,
//             useRelX f32 @92, useRelY f32 @96, pad 4
//     SHEEP:  woolTM u64 @80, isWoolGrown u8 @88
//     others: server-side values (pointers among them) that mean nothing here; not read.
//
// status_t, 48 bytes: roleTM f32 @0 | boostTM f32 @4 | zEnergyMax u64 @8 | portStone u16 @16 |
//   portZone u8 @18 | pad 1 | portFldX i32 @20 | portFldY i32 @24 | portPosX u8 @28 |
//   portPosY u8 @29 | pad 2 | portTM f32 @32 | enemyKills u8 @36 | arrows u8 @37 |
//   isSynced u8 @38 | pad 1 | strayCount i32 @40 | pad 4

enum serverMessage_e : std::uint8_t {
    SM_CLOSE = 1,
    SM_REMOVE_ENTITY = 3,
    SM_ENTITY = 4,
    SM_OWN_ENTITY = 6,
    SM_BLOCK = 7,
    SM_CRITERION = 9,
    SM_HOUR = 11,
    SM_ENTITY_RELOAD = 12,
    SM_EFFECT = 13,
    SM_SEED = 17,
    SM_GENERATE_FIELD = 18,
    SM_REQUEST_AGAIN = 19,
    SM_STREAM = 21,
    SM_EVENT = 22,
    SM_STATUS = 23,
    MAX_SERVER_MESSAGE = 24,  // types from here up are ignored
};

inline constexpr std::size_t STREAM_LINE_SZ = 60;
inline constexpr std::size_t STATUS_WIRE_SZ = 48;  // the status layout above

// Reads status_t from the start of `in` in the status layout: message 23 on the client, the
// stored status in the server's store. Values are taken as they stand (floats unchecked).
void readStatusLayout(wire_in& in, status_t& out) noexcept;

// The entity state of messages 4, 6 and 12, decoded member by member.
struct truncated_entity_pk {
    char name[16];  // always zero-terminated (byte 15 is forced to 0)
    bool active;
    eint_t slot;    // 0..9999
    std::uint8_t zone;
    std::int32_t fldX, fldY;
    float posX, posY;
    float speed;
    float dirX, dirY;
    std::int8_t tendX, tendY;
    std::uint16_t health;
    float damageTM;
    std::uint64_t zEnergy;
    zint_t subType;  // entity_e, below MAX_ENTITY_TYPE
    struct {         // read when subType is PLAYER, else zero
        std::uint8_t role;          // below MAX_ROLE
        zint_t artifact;            // below the role's artifact count
        std::uint8_t currentUsage;  // usage_e as sent
        float useTM;
        float useRelX, useRelY;
    } player;
    struct {  // read when subType is SHEEP, else zero
        std::uint64_t woolTM;
        bool isWoolGrown;
    } sheep;
};

// One server message that passed the gate. `type` selects the member that holds its data.
struct server_message_t {
    std::uint8_t type;  // serverMessage_e
    union {
        eint_t removeSL;               // 3
        truncated_entity_pk entity;    // 4, 6, 12
        block_l block;                 // 7
        criterion_pk criterion;        // 9
        std::uint8_t hour;             // 11
        effect_t effect;               // 13
        std::int32_t seed;             // 17
        char stream[STREAM_LINE_SZ];   // 21, zero-terminated
        event_t event;                 // 22
        status_t status;               // 23
    };
};

// Writes the entity state over the start of `target` (the part entity messages carry); the rest of
// the record (uuid, timers, window pointers, the player's criterion pointer, …) is the client's own
// and stays. The first 24 bytes of `target.sub` are cleared and then set from the player or sheep
// part as subType selects, so no server pointer value ever lands in the record.
void storeTruncatedEntity(const truncated_entity_pk& state, entity_t& target) noexcept;

// Why a payload was not accepted.
enum read_e : int {
    READ_OK = 0,
    READ_IGNORED_TYPE = 1,  // a type the client does not take
    READ_OUT_OF_RANGE = 2,  // an index or value outside the table it would address
    READ_MALFORMED = 3,     // a non-finite float, or a read past the data
};

// Reads a decrypted 112-byte generic payload. On READ_OK `out` holds the message; otherwise `out`
// is unspecified. Reads type 6 like any other; the session gate below refuses it.
read_e readServerMessage(const std::uint8_t payload[GENERIC_PAYLOAD_SZ], server_message_t& out) noexcept;

// Table entry per message type, for documentation, logging and the gate.
struct serverMessage_st {
    const char* name;          // null: the type is ignored
    std::uint8_t dataSZ;       // bytes read from payload offset 1
    bool session;              // accepted by the receive loop (type 6 only completes the handshake)
};

// The entry of `type`; its name is null for an ignored type.
const serverMessage_st& serverMessage(std::uint8_t type) noexcept;

// A decrypted segment: the location and the two block columns it carries.
struct received_segment_t {
    segment_t location;                  // posX even and 0..126 for an accepted segment
    zint_t block[2][FIELD_SIZE][2];      // [k][y][layer] = field_t::block[posX + k][y][layer]
};

//-----------------------------------------------------------------------------
// [SECTION] The gate
//-----------------------------------------------------------------------------

enum incoming_e : int {
    IN_DROPPED = 0,        // nothing to do (maybe report reportCode)
    IN_VALUE = 1,          // value: server tick duration in µs, for muspT
    IN_MESSAGE = 2,        // message: a generic message accepted for the receive loop
    IN_SEGMENT = 3,        // segment: location and blocks, column checked
    IN_MISFIT_SEGMENT = 4, // segment whose column is odd or above 126: its blocks are not given;
                           // the field request is re-issued, as for a segment outside the window
};

struct incoming_t {
    incoming_e kind;
    // For IN_DROPPED: the number the client reports with nonsense() for this drop, or 0 for a
    // silent drop. An entity update (4, 12) with a slot outside 0..9999 is reported as 1988.
    int reportCode;
    std::int32_t value;
    server_message_t message;
    received_segment_t segment;
};

// Reads one datagram received from the server (its source already checked) with the identity
// `key`. Never reads outside [bytes, bytes + length); any length is accepted as input.
void readDatagram(const std::uint8_t* bytes, std::size_t length, const std::uint8_t key[KEY_SZ],
                  incoming_t& out) noexcept;

// The handshake's second reply: a 128-byte datagram whose decrypted type is 6 with a valid
// truncated entity. False for anything else.
bool readHandshakeReply(const std::uint8_t* bytes, std::size_t length, const std::uint8_t key[KEY_SZ],
                        truncated_entity_pk& out) noexcept;

}  // namespace zven
