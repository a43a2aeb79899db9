// Server message writers and senders; layouts in server_wire.h and net/wire_reader.h.
#include "server_wire.h"

#include <bit>
#include <cstring>

#include "net/wire_writer.h"

namespace zven::server {

namespace {

// Refuses a peer whose socket was never set (-1) or whose address length is zero or larger than
// sockaddr_storage. MSG_NOSIGNAL keeps a send error from raising SIGPIPE, and MSG_DONTWAIT makes a
// full socket buffer fail at once instead of blocking. True only when sendto reports the whole
// datagram as sent.
bool sendBytes(const peer_t& peer, const std::uint8_t* bytes, std::size_t size) noexcept {
    if (peer.sock < 0 || peer.addrSZ == 0 || peer.addrSZ > sizeof(sockaddr_storage)) return false;
    return sendto(peer.sock, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&peer.addr),
                  peer.addrSZ) == static_cast<ssize_t>(size);
}

}  // namespace

message_t writeClose() noexcept { return emptyMessage(SM_CLOSE, 0); }

message_t writeRemoveEntity(eint_t slot) noexcept {
    message_t m = emptyMessage(SM_REMOVE_ENTITY, 2);
    wire_out out(m);
    out.u16(0, static_cast<std::uint16_t>(slot));
    return m;
}

// Each field sits at a fixed offset in the TRUNCATED_ENTITY data. Bytes 17, 21 to 23, 60 to 63 and
// 74 to 79 are never written here and stay as emptyMessage made them.
message_t writeEntity(std::uint8_t type, const truncated_entity_pk& e) noexcept {
    message_t m = emptyMessage(type, TRUNCATED_ENTITY);
    wire_out out(m);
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
    // The 24 bytes from offset 80 take one of two layouts, chosen by subType. A sheep writes only
    // bytes 80 to 88, and any other subtype writes nothing there.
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
    return m;
}

message_t writeBlock(const block_l& c) noexcept {
    message_t m = emptyMessage(SM_BLOCK, 24);
    wire_out out(m);
    out.u16(0, c.block);
    out.u16(2, c.zone);
    out.i32(4, c.fldX);
    out.i32(8, c.fldY);
    out.i32(12, c.posX);
    out.i32(16, c.posY);
    out.u16(20, c.layer);
    return m;
}

message_t writeCriterion(std::int32_t criterionSL, std::uint32_t value) noexcept {
    message_t m = emptyMessage(SM_CRITERION, 8);
    wire_out out(m);
    out.i32(0, criterionSL);
    out.u32(4, value);
    return m;
}

message_t writeHour(std::uint8_t hour) noexcept {
    message_t m = emptyMessage(SM_HOUR, 1);
    wire_out out(m);
    out.u8(0, hour);
    return m;
}

message_t writeSeed(std::int32_t seed) noexcept {
    message_t m = emptyMessage(SM_SEED, 4);
    wire_out out(m);
    out.i32(0, seed);
    return m;
}

message_t writeGenerateField() noexcept { return emptyMessage(SM_GENERATE_FIELD, 0); }
message_t writeRequestAgain() noexcept { return emptyMessage(SM_REQUEST_AGAIN, 0); }

// strnlen stops at STREAM_LINE_SZ - 1, so the text never reaches the last byte of the line. A
// 70-character text keeps its first 59 characters, and a null text writes nothing.
message_t writeStream(const char* text) noexcept {
    message_t m = emptyMessage(SM_STREAM, STREAM_LINE_SZ);
    wire_out out(m);
    if (text != nullptr) out.bytes(0, text, strnlen(text, STREAM_LINE_SZ - 1));
    return m;
}

// The image is zeroed first, so any byte the layout skips is zero in what the store keeps.
void statusToWire(const status_t& status, std::uint8_t out[STATUS_WIRE_SZ]) noexcept {
    std::memset(out, 0, STATUS_WIRE_SZ);
    wire_out image(out, STATUS_WIRE_SZ);
    writeStatusLayout(image, status);
}

// The layout is read first, so `s` may already be partly filled when this returns false. A buffer
// of any size other than STATUS_WIRE_SZ is refused, even one that reads without failure.
bool statusFromWire(const std::uint8_t* bytes, std::size_t size, status_t& s) noexcept {
    wire_in in(bytes, size);
    readStatusLayout(in, s);
    return !in.failed() && size == STATUS_WIRE_SZ;
}

message_t writeEffect(const effect_t& effect) noexcept {
    message_t m = emptyMessage(SM_EFFECT, 12);
    wire_out out(m);
    out.i32(0, effect.entitySL);
    out.f32(4, effect.remainTM);
    out.u16(8, effect.subType);
    return m;
}

message_t writeEvent(const event_t& event) noexcept {
    message_t m = emptyMessage(SM_EVENT, 20);
    wire_out out(m);
    out.u16(0, event.subType);
    out.i32(4, event.fldX);
    out.i32(8, event.fldY);
    out.f32(12, event.posX);
    out.f32(16, event.posY);
    return m;
}

message_t writeStatus(const status_t& status) noexcept {
    message_t m = emptyMessage(SM_STATUS, STATUS_WIRE_SZ);
    wire_out out(m);
    writeStatusLayout(out, status);
    return m;
}

// Every message goes out as a full GENERIC_PACKET_SZ packet, whatever dataSZ is. The random fill
// covers the IV and the bytes after the message data. The type byte and the data then overwrite
// the start of the body, which is encrypted in place while the IV stays clear ahead of it.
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
    // posX must be even and at most FIELD_SIZE - 2 so that column posX + 1 is still inside the
    // field. posX = FIELD_SIZE - 2 sends the last two columns.
    if (posX % 2 != 0 || posX > FIELD_SIZE - 2) return false;
    // Only the IV is randomised. The rest of the buffer starts at zero, so unwritten bytes of the
    // body are zero before encryption.
    std::uint8_t packet[SEGMENT_PACKET_SZ] = {};
    if (!fillRandom(packet, IV_SZ)) return false;
    std::uint8_t* body = packet + IV_SZ;
    wire_out out(body, SEGMENT_CIPHER_SZ);
    out.u16(SEGMENT_LOCATION_OFFSET + 0, zone);
    out.i32(SEGMENT_LOCATION_OFFSET + 4, field.fldX);
    out.i32(SEGMENT_LOCATION_OFFSET + 8, field.fldY);
    out.u8(SEGMENT_LOCATION_OFFSET + 12, posX);
    for (int k = 0; k < 2; ++k)
        for (int y = 0; y < FIELD_SIZE; ++y)
            for (int layer = 0; layer < 2; ++layer) {
                // Two bytes per block, ordered by column, then row, then layer. For k = 1, y = 0,
                // layer = 1 this gives ((FIELD_SIZE + 0) * 2 + 1) * 2 = 4 * FIELD_SIZE + 2.
                const std::size_t at = ((static_cast<std::size_t>(k) * FIELD_SIZE + y) * 2 + layer) * 2;
                out.u16(SEGMENT_BLOCK_OFFSET + at, field.block[posX + k][y][layer]);
            }
    if (!encryptPayload(key, packet, body, body, SEGMENT_CIPHER_SZ)) return false;
    return sendBytes(peer, packet, sizeof packet);
}

bool sendClear(const peer_t& peer, const std::uint8_t* bytes, std::size_t size) noexcept {
    return sendBytes(peer, bytes, size);
}

// Sent without a key, like the handshake's challenge.
bool sendTickValue(const peer_t& peer, std::int32_t micros) noexcept {
    std::uint8_t packet[VALUE_PACKET_SZ];
    wire_out out(packet, sizeof packet);
    out.i32(0, micros);
    return sendBytes(peer, packet, sizeof packet);
}

}  // namespace zven::server
