// Readers of every server message and the gate that runs them. Wire layouts and the list of checks
// are in wire_reader.h; each reader below reads its fields at the documented offsets and returns
// READ_OUT_OF_RANGE for any index outside the table it will address.
#include "net/wire_reader.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace zven {

//-----------------------------------------------------------------------------
// [SECTION] Bounded little-endian reads
//-----------------------------------------------------------------------------

bool wire_in::fits(std::size_t offset, std::size_t width) noexcept {
    // offset + width may overflow; compare against what is left instead.
    if (!failed_ && offset <= size_ && width <= size_ - offset) return true;
    // Sticky: once set, every later fits fails at its first test, so the remaining reads of a
    // message return 0 and readServerMessage reports READ_MALFORMED whatever the reader returned.
    // Example: size_ 2, offset 1, width 2 gives 1 <= 2 but 2 > 1, so it fails.
    failed_ = true;
    return false;
}

std::uint8_t wire_in::u8(std::size_t offset) noexcept { return fits(offset, 1) ? bytes_[offset] : 0; }

std::int8_t wire_in::i8(std::size_t offset) noexcept { return static_cast<std::int8_t>(u8(offset)); }

std::uint16_t wire_in::u16(std::size_t offset) noexcept {
    if (!fits(offset, 2)) return 0;
    // Little-endian: bytes 0x34 0x12 give 0x1234.
    return static_cast<std::uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
}

std::int16_t wire_in::i16(std::size_t offset) noexcept { return static_cast<std::int16_t>(u16(offset)); }

std::uint32_t wire_in::u32(std::size_t offset) noexcept {
    if (!fits(offset, 4)) return 0;
    std::uint32_t value = 0;
    // Walks from the last byte (i = 3) down to the first, shifting each in below the ones before,
    // so bytes 01 00 00 00 give 1 and 00 00 00 01 give 0x01000000.
    for (std::size_t i = 4; i-- > 0;) value = (value << 8) | bytes_[offset + i];
    return value;
}

// The signed reads reinterpret the unsigned value, so bytes FF FF FF FF give -1.
std::int32_t wire_in::i32(std::size_t offset) noexcept { return static_cast<std::int32_t>(u32(offset)); }

std::uint64_t wire_in::u64(std::size_t offset) noexcept {
    if (!fits(offset, 8)) return 0;
    std::uint64_t value = 0;
    for (std::size_t i = 8; i-- > 0;) value = (value << 8) | bytes_[offset + i];
    return value;
}

// The raw bit pattern, which may be NaN or infinity; the readers reject those with their finite
// checks.
float wire_in::f32(std::size_t offset) noexcept { return std::bit_cast<float>(u32(offset)); }

bool wire_in::flag(std::size_t offset) noexcept { return u8(offset) != 0; }

void wire_in::text(std::size_t offset, char* out, std::size_t size) noexcept {
    if (size == 0) return;
    // A text that does not fit yields an all-zero string and marks the read failed.
    if (!fits(offset, size)) {
        std::memset(out, 0, size);
        return;
    }
    std::memcpy(out, bytes_ + offset, size);
    // The last byte is forced to zero, so a text that fills all `size` bytes loses its last
    // character but always ends.
    out[size - 1] = '\0';
}

//-----------------------------------------------------------------------------
// [SECTION] Readers
//-----------------------------------------------------------------------------

namespace {

// Indexed by role; readEntity checks the role is below MAX_ROLE before it looks a count up.
inline constexpr int ROLE_ARTIFACT_COUNT[MAX_ROLE] = {
    MAX_WARRIOR_ARTIFACT, MAX_EXPLORER_ARTIFACT, MAX_BUILDER_ARTIFACT,
    MAX_GARDENER_ARTIFACT, MAX_ENGINEER_ARTIFACT, MAX_WIZARD_ARTIFACT,
};

// Inclusive at both ends; 64-bit so signed 32-bit and unsigned 32-bit values compare without
// wrapping.
bool inRange(std::int64_t value, std::int64_t low, std::int64_t high) { return value >= low && value <= high; }

bool finite(float value) { return std::isfinite(value); }

bool validSlot(std::int64_t slot) { return inRange(slot, 0, MAX_ENTITY - 1); }

using reader_fp = read_e (*)(wire_in&, server_message_t&);

// For types whose layout has no data (size 0 in the table), so any read would fail.
read_e readNothing(wire_in&, server_message_t&) { return READ_OK; }

read_e readRemoveEntity(wire_in& in, server_message_t& out) {
    // Negative slots, such as -1, fail validSlot like slots at or above MAX_ENTITY.
    out.removeSL = in.i16(0);
    return validSlot(out.removeSL) ? READ_OK : READ_OUT_OF_RANGE;
}

read_e readEntity(wire_in& in, server_message_t& out) {
    truncated_entity_pk& e = out.entity;
    // Cleared first, so fields this message does not read keep their defaults rather than values
    // from an earlier message.
    e = {};
    in.text(0, e.name, sizeof e.name);
    e.active = in.flag(16);
    e.slot = in.i16(18);
    e.zone = in.u8(20);
    e.fldX = in.i32(24);
    e.fldY = in.i32(28);
    e.posX = in.f32(32);
    e.posY = in.f32(36);
    e.speed = in.f32(40);
    e.dirX = in.f32(44);
    e.dirY = in.f32(48);
    e.tendX = in.i8(52);
    e.tendY = in.i8(53);
    e.health = in.u16(54);
    e.damageTM = in.f32(56);
    e.zEnergy = in.u64(64);
    e.subType = in.u16(72);
    // Only the part for the entity's own subtype is read from offset 80; any other subtype carries
    // none.
    if (e.subType == PLAYER) {
        e.player.role = in.u8(80);
        e.player.artifact = in.u16(82);
        e.player.currentUsage = in.u8(84);
        e.player.useTM = in.f32(88);
        e.player.useRelX = in.f32(92);
        e.player.useRelY = in.f32(96);
    } else if (e.subType == SHEEP) {
        e.sheep.woolTM = in.u64(80);
        e.sheep.isWoolGrown = in.flag(88);
    }

    // NaN or infinity in any timer, position or direction rejects the whole entity as malformed,
    // before any range test.
    if (!finite(e.posX) || !finite(e.posY) || !finite(e.speed) || !finite(e.dirX) || !finite(e.dirY) ||
        !finite(e.damageTM) || !finite(e.player.useTM) || !finite(e.player.useRelX) ||
        !finite(e.player.useRelY))
        return READ_MALFORMED;
    // The slot and subtype are tested before the role, and the role before it indexes
    // ROLE_ARTIFACT_COUNT, so no index leaves its table.
    if (!validSlot(e.slot) || e.subType >= MAX_ENTITY_TYPE) return READ_OUT_OF_RANGE;
    if (e.subType == PLAYER &&
        (e.player.role >= MAX_ROLE || e.player.artifact >= ROLE_ARTIFACT_COUNT[e.player.role]))
        return READ_OUT_OF_RANGE;
    return READ_OK;
}

read_e readBlock(wire_in& in, server_message_t& out) {
    block_l& b = out.block;
    b = {};
    b.block = in.u16(0);
    b.zone = in.u16(2);
    b.fldX = in.i32(4);
    b.fldY = in.i32(8);
    b.posX = in.i32(12);
    b.posY = in.i32(16);
    b.layer = in.u16(20);
    // Only the position within the field and the layer are checked; zone and field coordinates
    // pass as read. With FIELD_SIZE 128, posX 127 passes and 128 fails.
    if (!inRange(b.posX, 0, FIELD_SIZE - 1) || !inRange(b.posY, 0, FIELD_SIZE - 1) || b.layer > 1)
        return READ_OUT_OF_RANGE;
    return READ_OK;
}

read_e readCriterion(wire_in& in, server_message_t& out) {
    out.criterion = {};
    out.criterion.Template = in.i32(0);
    out.criterion.value = in.u32(4);
    // A negative template fails as well as one at or above MAX_CRITERION.
    return inRange(out.criterion.Template, 0, MAX_CRITERION - 1) ? READ_OK : READ_OUT_OF_RANGE;
}

read_e readHour(wire_in& in, server_message_t& out) {
    // Every hour value is accepted as read.
    out.hour = in.u8(0);
    return READ_OK;
}

read_e readEffect(wire_in& in, server_message_t& out) {
    effect_t& f = out.effect;
    f = {};
    f.entitySL = in.i32(0);
    f.remainTM = in.f32(4);
    f.subType = in.u16(8);
    if (!finite(f.remainTM)) return READ_MALFORMED;
    // The effect names an entity slot, so it gets the same slot test as an entity update.
    if (!validSlot(f.entitySL) || f.subType >= MAX_EFFECT) return READ_OUT_OF_RANGE;
    return READ_OK;
}

read_e readSeed(wire_in& in, server_message_t& out) {
    // Every value is accepted.
    out.seed = in.i32(0);
    return READ_OK;
}

read_e readStream(wire_in& in, server_message_t& out) {
    // Read as text, so the line always ends in a zero within STREAM_LINE_SZ.
    in.text(0, out.stream, STREAM_LINE_SZ);
    return READ_OK;
}

read_e readEvent(wire_in& in, server_message_t& out) {
    event_t& v = out.event;
    v = {};
    v.subType = in.u16(0);
    v.fldX = in.i32(4);
    v.fldY = in.i32(8);
    v.posX = in.f32(12);
    v.posY = in.f32(16);
    if (!finite(v.posX) || !finite(v.posY)) return READ_MALFORMED;
    // 0 would mark a free event slot; above MAX_EVENT it would index past the event table.
    if (v.subType == NO_EVENT || v.subType >= MAX_EVENT) return READ_OUT_OF_RANGE;
    return READ_OK;
}

read_e readStatus(wire_in& in, server_message_t& out) {
    status_t& s = out.status;
    // Only the three timers are tested; counts, port data and the stray count are accepted as
    // read.
    readStatusLayout(in, s);
    if (!finite(s.priv.roleTM) || !finite(s.priv.boostTM) || !finite(s.priv.portTM)) return READ_MALFORMED;
    return READ_OK;
}

}  // namespace

void readStatusLayout(wire_in& in, status_t& s) noexcept {
    // Cleared first so the result does not depend on what `s` held.
    s = {};
    s.priv.roleTM = in.f32(0);
    s.priv.boostTM = in.f32(4);
    s.priv.zEnergyMax = in.u64(8);
    s.priv.portStone = in.u16(16);
    s.priv.portZone = in.u8(18);
    s.priv.portFldX = in.i32(20);
    s.priv.portFldY = in.i32(24);
    s.priv.portPosX = in.u8(28);
    s.priv.portPosY = in.u8(29);
    s.priv.portTM = in.f32(32);
    s.priv.enemyKills = in.u8(36);
    s.priv.arrows = in.u8(37);
    s.priv.isSynced = in.flag(38);
    s.strayCount = in.i32(40);
}

namespace {

struct messageRow_t {
    serverMessage_st info;
    reader_fp read;
};

// Indexed by type. The data sizes are the fixed lengths of the layouts in wire_reader.h.
constexpr messageRow_t messageTable[MAX_SERVER_MESSAGE] = {
    /*  0 */ {{nullptr, 0, false}, nullptr},
    /*  1 */ {{"close", 0, true}, readNothing},
    /*  2 */ {{nullptr, 0, false}, nullptr},
    /*  3 */ {{"remove entity", 2, true}, readRemoveEntity},
    /*  4 */ {{"entity", TRUNCATED_ENTITY, true}, readEntity},
    /*  5 */ {{nullptr, 0, false}, nullptr},
    /*  6 */ {{"own entity", TRUNCATED_ENTITY, false}, readEntity},
    /*  7 */ {{"block", sizeof(block_l), true}, readBlock},
    /*  8 */ {{nullptr, 0, false}, nullptr},
    /*  9 */ {{"criterion", sizeof(criterion_pk), true}, readCriterion},
    /* 10 */ {{nullptr, 0, false}, nullptr},
    /* 11 */ {{"hour", 1, true}, readHour},
    /* 12 */ {{"entity, reload", TRUNCATED_ENTITY, true}, readEntity},
    /* 13 */ {{"effect", sizeof(effect_t), true}, readEffect},
    /* 14 */ {{nullptr, 0, false}, nullptr},
    /* 15 */ {{nullptr, 0, false}, nullptr},
    /* 16 */ {{nullptr, 0, false}, nullptr},
    /* 17 */ {{"seed", 4, true}, readSeed},
    /* 18 */ {{"generate field", 0, true}, readNothing},
    /* 19 */ {{"request again", 0, true}, readNothing},
    /* 20 */ {{nullptr, 0, false}, nullptr},
    /* 21 */ {{"stream line", STREAM_LINE_SZ, true}, readStream},
    /* 22 */ {{"event", sizeof(event_t), true}, readEvent},
    /* 23 */ {{"status", STATUS_WIRE_SZ, true}, readStatus},
};
// The table must have exactly one row per server message type.
static_assert(sizeof messageTable / sizeof messageTable[0] == MAX_SERVER_MESSAGE);

// Proves at compile time that a row has a name exactly when it has a reader, so a null reader
// means an unlisted type, and that no layout is larger than the 111 data bytes of a generic
// payload, so wire_in never reaches past the payload.
constexpr bool tableConsistent() {
    for (const messageRow_t& row : messageTable) {
        if ((row.info.name == nullptr) != (row.read == nullptr)) return false;
        if (row.info.dataSZ > MAX_MESSAGE_DATA_SZ) return false;
    }
    return true;
}
static_assert(tableConsistent(), "every listed type has a reader and fits a generic payload");

// Returned for types past the table; its session flag is false.
constexpr serverMessage_st ignoredMessage{nullptr, 0, false};

}  // namespace

const serverMessage_st& serverMessage(std::uint8_t type) noexcept {
    return type < MAX_SERVER_MESSAGE ? messageTable[type].info : ignoredMessage;
}

read_e readServerMessage(const std::uint8_t payload[GENERIC_PAYLOAD_SZ], server_message_t& out) noexcept {
    const std::uint8_t type = payload[0];
    // Unlisted and out-of-table types return before `out` is touched, so out.type then still holds
    // whatever it held before.
    if (type >= MAX_SERVER_MESSAGE || messageTable[type].read == nullptr) return READ_IGNORED_TYPE;
    const messageRow_t& row = messageTable[type];
    // The reader sees exactly the data of its layout, so a read past it fails instead of
    // picking up filler.
    wire_in in(payload + MESSAGE_DATA_OFFSET, row.info.dataSZ);
    // Set before the reader runs, so the caller sees the type even when the read fails
    // (readDatagram relies on this for its report code).
    out.type = type;
    const read_e result = row.read(in, out);
    // A failed read beats the reader's own result, so a short read is always READ_MALFORMED.
    if (in.failed()) return READ_MALFORMED;
    return result;
}

void storeTruncatedEntity(const truncated_entity_pk& state, entity_t& target) noexcept {
    std::memcpy(target.name, state.name, sizeof target.name);
    target.active = state.active;
    target.slot = state.slot;
    target.zone = state.zone;
    target.fldX = state.fldX;
    target.fldY = state.fldY;
    target.posX = state.posX;
    target.posY = state.posY;
    target.speed = state.speed;
    target.dirX = state.dirX;
    target.dirY = state.dirY;
    target.tendX = state.tendX;
    target.tendY = state.tendY;
    target.health = state.health;
    target.damageTM = state.damageTM;
    target.zEnergy = state.zEnergy;
    target.subType = state.subType;
    // The carried part of the union: cleared, then the members the client reads.
    static_assert(offsetof(player_t, priv) == TRUNCATED_ENTITY - offsetof(entity_t, sub));
    // Clears from the start of the union up to TRUNCATED_ENTITY, which the assert proves is where
    // player_t::priv begins, so the player's private part is left as it was.
    std::memset(static_cast<void*>(&target.sub), 0, TRUNCATED_ENTITY - offsetof(entity_t, sub));
    if (state.subType == PLAYER) {
        target.sub.Player.role = state.player.role;
        target.sub.Player.artifact = state.player.artifact;
        target.sub.Player.currentUsage = state.player.currentUsage;
        target.sub.Player.useTM = state.player.useTM;
        target.sub.Player.useRelX = state.player.useRelX;
        target.sub.Player.useRelY = state.player.useRelY;
    } else if (state.subType == SHEEP) {
        target.sub.Sheep.woolTM = state.sheep.woolTM;
        target.sub.Sheep.isWoolGrown = state.sheep.isWoolGrown;
    }
}

//-----------------------------------------------------------------------------
// [SECTION] The gate
//-----------------------------------------------------------------------------

namespace {

void readSegment(const std::uint8_t payload[SEGMENT_CIPHER_SZ], incoming_t& out) {
    wire_in in(payload, SEGMENT_CIPHER_SZ);
    segment_t& at = out.segment.location;
    at = {};
    at.zone = in.u16(SEGMENT_LOCATION_OFFSET + 0);
    at.fldX = in.i32(SEGMENT_LOCATION_OFFSET + 4);
    at.fldY = in.i32(SEGMENT_LOCATION_OFFSET + 8);
    at.posX = in.u8(SEGMENT_LOCATION_OFFSET + 12);
    // The two columns posX and posX + 1 must lie in the field, and segments start on even columns.
    if (at.posX > FIELD_SIZE - 2 || at.posX % 2 != 0) {
        out.kind = IN_MISFIT_SEGMENT;
        return;
    }
    std::size_t offset = SEGMENT_BLOCK_OFFSET;
    // Order column k, row y, layer, 2 bytes each: 2 × 128 × 2 tiles run from offset 16 to exactly
    // 1040.
    for (auto& column : out.segment.block)
        for (auto& row : column)
            for (zint_t& tile : row) {
                tile = in.u16(offset);
                offset += sizeof(zint_t);
            }
    out.kind = in.failed() ? IN_DROPPED : IN_SEGMENT;
}

}  // namespace

void readDatagram(const std::uint8_t* bytes, std::size_t length, const std::uint8_t key[KEY_SZ],
                  incoming_t& out) noexcept {
    // Dropped unless a case below says otherwise, so every early return drops the datagram.
    out.kind = IN_DROPPED;
    out.reportCode = 0;
    switch (classifyDatagram(length)) {
        case VALUE_DATAGRAM: {
            wire_in in(bytes, length);
            // The only kind that is not decrypted.
            out.value = in.i32(0);
            out.kind = IN_VALUE;
            return;
        }
        case GENERIC_DATAGRAM: {
            std::uint8_t payload[GENERIC_PAYLOAD_SZ];
            if (!decryptGeneric(bytes, key, payload)) return;
            const read_e result = readServerMessage(payload, out.message);
            // A message counts only if its type is flagged for the session: own entity (6) is not,
            // so that reply is dropped here once the handshake is over.
            if (result == READ_OK && serverMessage(out.message.type).session) {
                out.kind = IN_MESSAGE;
            } else if (result == READ_OUT_OF_RANGE &&
                       (out.message.type == SM_ENTITY || out.message.type == SM_ENTITY_RELOAD) &&
                       !validSlot(out.message.entity.slot)) {
                // Only entity updates whose slot is out of range get a report code; every other
                // failed read leaves it 0.
                out.reportCode = 1988;  // an entity update naming a slot outside the table
            }
            return;
        }
        case SEGMENT_DATAGRAM: {
            std::uint8_t payload[SEGMENT_CIPHER_SZ];
            // A cipher failure drops the datagram; a wrong key instead yields bytes that
            // readSegment checks.
            if (!decryptSegment(bytes, key, payload)) return;
            readSegment(payload, out);
            return;
        }
        case IGNORED_DATAGRAM: return;
    }
}

bool readHandshakeReply(const std::uint8_t* bytes, std::size_t length, const std::uint8_t key[KEY_SZ],
                        truncated_entity_pk& out) noexcept {
    // Only a generic datagram whose decrypted type byte is the own entity is read; any other
    // message fails the handshake reply.
    if (classifyDatagram(length) != GENERIC_DATAGRAM) return false;
    std::uint8_t payload[GENERIC_PAYLOAD_SZ];
    if (!decryptGeneric(bytes, key, payload) || payload[0] != SM_OWN_ENTITY) return false;
    server_message_t message;
    // READ_OK means every readEntity test passed: finite values, slot, subtype, role and artifact.
    if (readServerMessage(payload, message) != READ_OK) return false;
    out = message.entity;
    return true;
}

}  // namespace zven
