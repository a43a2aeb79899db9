// Server message writers and senders; layouts in server_wire.h and net/wire_reader.h.
#include "server_wire.h"

#include <bit>
#include <cstring>

#include "net/wire_writer.h"

namespace zven::server {

namespace {

// Little-endian writes into a zeroed message whose data size is fixed up front; a write past the
// size is a bug of this file and is skipped rather than overflowing.
class wire_out {
public:
    wire_out(std::uint8_t type, std::size_t dataSZ) noexcept : message_{} {
        message_.type = type;
        message_.dataSZ = static_cast<std::uint8_t>(dataSZ <= MAX_MESSAGE_DATA_SZ ? dataSZ : 0);
    }
    void u8(std::size_t at, std::uint64_t v) noexcept { put(at, v, 1); }
    void u16(std::size_t at, std::uint64_t v) noexcept { put(at, v, 2); }
    void u32(std::size_t at, std::uint64_t v) noexcept { put(at, v, 4); }
    void i32(std::size_t at, std::int32_t v) noexcept { put(at, static_cast<std::uint32_t>(v), 4); }
    void u64(std::size_t at, std::uint64_t v) noexcept { put(at, v, 8); }
    void f32(std::size_t at, float v) noexcept { put(at, std::bit_cast<std::uint32_t>(v), 4); }
    void bytes(std::size_t at, const void* from, std::size_t size) noexcept {
        if (at <= message_.dataSZ && size <= message_.dataSZ - at) std::memcpy(message_.data + at, from, size);
    }
    const message_t& message() const noexcept { return message_; }

private:
    void put(std::size_t at, std::uint64_t value, std::size_t width) noexcept {
        if (at > message_.dataSZ || width > message_.dataSZ - at) return;
        for (std::size_t i = 0; i < width; ++i) message_.data[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    message_t message_;
};

void putLE(std::uint8_t* out, std::uint64_t value, std::size_t width) noexcept {
    for (std::size_t i = 0; i < width; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool sendBytes(const peer_t& peer, const std::uint8_t* bytes, std::size_t size) noexcept {
    if (peer.sock < 0 || peer.addrSZ == 0 || peer.addrSZ > sizeof(sockaddr_storage)) return false;
    return sendto(peer.sock, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&peer.addr),
                  peer.addrSZ) == static_cast<ssize_t>(size);
}

}  // namespace

message_t writeClose() noexcept { return wire_out(SM_CLOSE, 0).message(); }

message_t writeRemoveEntity(eint_t slot) noexcept {
    wire_out out(SM_REMOVE_ENTITY, 2);
    out.u16(0, static_cast<std::uint16_t>(slot));
    return out.message();
}

message_t writeEntity(std::uint8_t type, const truncated_entity_pk& e) noexcept {
    wire_out out(type, TRUNCATED_ENTITY);
    out.bytes(0, e.name, sizeof e.name);
    out.u8(16, e.active ? 1 : 0);
    out.u16(18, static_cast<std::uint16_t>(e.slot));
    out.u8(20, e.zone);
    out.i32(24, e.fldX);
    out.i32(28, e.fldY);
    out.f32(32, e.posX);
    out.f32(36, e.posY);
    out.f32(40, e.speed);
    out.f32(44, e.dirX);
    out.f32(48, e.dirY);
    out.u8(52, static_cast<std::uint8_t>(e.tendX));
    out.u8(53, static_cast<std::uint8_t>(e.tendY));
    out.u16(54, e.health);
    out.f32(56, e.damageTM);
    out.u64(64, e.zEnergy);
    out.u16(72, e.subType);
    if (e.subType == PLAYER) {
        out.u8(80, e.player.role);
        out.u16(82, e.player.artifact);
        out.u8(84, e.player.currentUsage);
        out.f32(88, e.player.useTM);
        out.f32(92, e.player.useRelX);
        out.f32(96, e.player.useRelY);
    } else if (e.subType == SHEEP) {
        out.u64(80, e.sheep.woolTM);
        out.u8(88, e.sheep.isWoolGrown ? 1 : 0);
    }
    return out.message();
}

message_t writeBlock(const block_l& c) noexcept {
    wire_out out(SM_BLOCK, 24);
    out.u16(0, c.block);
    out.u16(2, c.zone);
    out.i32(4, c.fldX);
    out.i32(8, c.fldY);
    out.i32(12, c.posX);
    out.i32(16, c.posY);
    out.u16(20, c.layer);
    return out.message();
}

message_t writeCriterion(std::int32_t criterionSL, std::uint32_t value) noexcept {
    wire_out out(SM_CRITERION, 8);
    out.i32(0, criterionSL);
    out.u32(4, value);
    return out.message();
}

message_t writeHour(std::uint8_t hour) noexcept {
    wire_out out(SM_HOUR, 1);
    out.u8(0, hour);
    return out.message();
}

message_t writeSeed(std::int32_t seed) noexcept {
    wire_out out(SM_SEED, 4);
    out.i32(0, seed);
    return out.message();
}

message_t writeGenerateField() noexcept { return wire_out(SM_GENERATE_FIELD, 0).message(); }
message_t writeRequestAgain() noexcept { return wire_out(SM_REQUEST_AGAIN, 0).message(); }

message_t writeStream(const char* text) noexcept {
    wire_out out(SM_STREAM, STREAM_LINE_SZ);
    if (text != nullptr) out.bytes(0, text, strnlen(text, STREAM_LINE_SZ - 1));
    return out.message();
}

void statusToWire(const status_t& s, std::uint8_t o[STATUS_WIRE_SZ]) noexcept {
    std::memset(o, 0, STATUS_WIRE_SZ);
    putLE(o + 0, std::bit_cast<std::uint32_t>(s.priv.roleTM), 4);
    putLE(o + 4, std::bit_cast<std::uint32_t>(s.priv.boostTM), 4);
    putLE(o + 8, s.priv.zEnergyMax, 8);
    putLE(o + 16, s.priv.portStone, 2);
    o[18] = s.priv.portZone;
    putLE(o + 20, static_cast<std::uint32_t>(s.priv.portFldX), 4);
    putLE(o + 24, static_cast<std::uint32_t>(s.priv.portFldY), 4);
    o[28] = s.priv.portPosX;
    o[29] = s.priv.portPosY;
    putLE(o + 32, std::bit_cast<std::uint32_t>(s.priv.portTM), 4);
    o[36] = s.priv.enemyKills;
    o[37] = s.priv.arrows;
    o[38] = s.priv.isSynced ? 1 : 0;
    putLE(o + 40, static_cast<std::uint32_t>(s.strayCount), 4);
}

bool statusFromWire(const std::uint8_t* bytes, std::size_t size, status_t& s) noexcept {
    s = {};
    wire_in in(bytes, size);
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
    return !in.failed() && size == STATUS_WIRE_SZ;
}

message_t writeEffect(const effect_t& effect) noexcept {
    wire_out out(SM_EFFECT, 12);
    out.i32(0, effect.entitySL);
    out.f32(4, effect.remainTM);
    out.u16(8, effect.subType);
    return out.message();
}

message_t writeEvent(const event_t& event) noexcept {
    wire_out out(SM_EVENT, 20);
    out.u16(0, event.subType);
    out.i32(4, event.fldX);
    out.i32(8, event.fldY);
    out.f32(12, event.posX);
    out.f32(16, event.posY);
    return out.message();
}

message_t writeStatus(const status_t& status) noexcept {
    wire_out out(SM_STATUS, STATUS_WIRE_SZ);
    std::uint8_t image[STATUS_WIRE_SZ];
    statusToWire(status, image);
    out.bytes(0, image, sizeof image);
    return out.message();
}

bool sendMessage(const peer_t& peer, const std::uint8_t key[KEY_SZ], const message_t& message) noexcept {
    if (message.dataSZ > MAX_MESSAGE_DATA_SZ) return false;
    std::uint8_t packet[GENERIC_PACKET_SZ];
    if (!fillRandom(packet, sizeof packet)) return false;  // IV and filler never predictable
    std::uint8_t* body = packet + IV_SZ;
    body[0] = message.type;
    std::memcpy(body + MESSAGE_DATA_OFFSET, message.data, message.dataSZ);
    if (!encryptPayload(key, packet, body, body, GENERIC_PAYLOAD_SZ)) return false;
    return sendBytes(peer, packet, sizeof packet);
}

bool sendSegment(const peer_t& peer, const std::uint8_t key[KEY_SZ], const field_t& field, zint_t zone,
                 std::uint8_t posX) noexcept {
    if (posX % 2 != 0 || posX > FIELD_SIZE - 2) return false;
    std::uint8_t packet[SEGMENT_PACKET_SZ] = {};
    if (!fillRandom(packet, IV_SZ)) return false;
    std::uint8_t* body = packet + IV_SZ;
    putLE(body + 0, zone, 2);
    putLE(body + 4, static_cast<std::uint32_t>(field.fldX), 4);
    putLE(body + 8, static_cast<std::uint32_t>(field.fldY), 4);
    body[12] = posX;
    std::uint8_t* blocks = body + SEGMENT_BLOCK_OFFSET;
    for (int k = 0; k < 2; ++k)
        for (int y = 0; y < FIELD_SIZE; ++y)
            for (int layer = 0; layer < 2; ++layer) {
                const std::size_t at = ((static_cast<std::size_t>(k) * FIELD_SIZE + y) * 2 + layer) * 2;
                putLE(blocks + at, field.block[posX + k][y][layer], 2);
            }
    if (!encryptPayload(key, packet, body, body, SEGMENT_CIPHER_SZ)) return false;
    return sendBytes(peer, packet, sizeof packet);
}

bool sendClear(const peer_t& peer, const std::uint8_t* bytes, std::size_t size) noexcept {
    return sendBytes(peer, bytes, size);
}

bool sendTickValue(const peer_t& peer, std::int32_t micros) noexcept {
    std::uint8_t packet[VALUE_PACKET_SZ];
    putLE(packet, static_cast<std::uint32_t>(micros), 4);
    return sendBytes(peer, packet, sizeof packet);
}

}  // namespace zven::server
