// The wire writer, the status layout and the client message writers; layouts in wire_writer.h and
// wire_reader.h.
#include "net/wire_writer.h"

#include <bit>
#include <cstring>

namespace zven {

// Checks `offset` against the size first, so `size_ - offset` cannot wrap; for example, size 4,
// offset 3, width 2 gives 2 > 1, which fails and marks the view failed.
bool wire_out::fits(std::size_t offset, std::size_t width) noexcept {
    // offset + width may overflow; compare against what is left instead.
    if (offset <= size_ && width <= size_ - offset) return true;
    failed_ = true;
    return false;
}

void wire_out::put(std::size_t offset, std::uint64_t value, std::size_t width) noexcept {
    // A write that does not fit is skipped whole, so no partial value reaches the buffer.
    if (!fits(offset, width)) return;
    // The low byte goes first: value 0x0102 at width 2 writes 02 then 01.
    for (std::size_t i = 0; i < width; ++i) bytes_[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// bit_cast keeps the exact bit pattern, NaN included, and the pattern is written like any u32.
void wire_out::f32(std::size_t offset, float value) noexcept { put(offset, std::bit_cast<std::uint32_t>(value), 4); }

void wire_out::bytes(std::size_t offset, const void* from, std::size_t size) noexcept {
    // A zero size copies nothing, so `from` is never touched in that case.
    if (fits(offset, size) && size > 0) std::memcpy(bytes_ + offset, from, size);
}

client_message_t emptyMessage(std::uint8_t type, std::size_t dataSZ) noexcept {
    // Value-initialization zeroes the data, so padding and bytes a writer skips go out as 0.
    client_message_t message{};
    message.type = type;
    message.dataSZ = static_cast<std::uint8_t>(dataSZ <= MAX_MESSAGE_DATA_SZ ? dataSZ : 0);
    return message;
}

// Bytes 19, 30, 31, 39 and 44..47 are not written and keep whatever the buffer held.
void writeStatusLayout(wire_out& out, const status_t& s) noexcept {
    out.f32(0, s.priv.roleTM);
    out.f32(4, s.priv.boostTM);
    out.u64(8, s.priv.zEnergyMax);
    out.u16(16, s.priv.portStone);
    out.u8(18, s.priv.portZone);
    out.i32(20, s.priv.portFldX);
    out.i32(24, s.priv.portFldY);
    out.u8(28, s.priv.portPosX);
    out.u8(29, s.priv.portPosY);
    out.f32(32, s.priv.portTM);
    out.u8(36, s.priv.enemyKills);
    out.u8(37, s.priv.arrows);
    // A bool is sent as 0 or 1, which the reader's non-zero test turns back into the same value.
    out.u8(38, s.priv.isSynced ? 1 : 0);
    out.i32(40, s.strayCount);
}

client_message_t writeLeave() noexcept { return emptyMessage(CM_LEAVE, 0); }

client_message_t writeMove(std::int32_t direction) noexcept {
    client_message_t m = emptyMessage(CM_MOVE, 4);
    wire_out out(m);
    out.i32(0, direction);
    return m;
}

client_message_t writeFieldRequest(const segment_t& segment) noexcept {
    client_message_t m = emptyMessage(CM_FIELD_REQUEST, sizeof(segment_t));
    wire_out out(m);
    out.u16(0, segment.zone);
    out.i32(4, segment.fldX);
    out.i32(8, segment.fldY);
    out.u8(12, segment.posX);
    return m;
}

client_message_t writeChooseArtifact(std::int32_t role, std::int32_t artifact) noexcept {
    client_message_t m = emptyMessage(CM_CHOOSE_ARTIFACT, 8);
    wire_out out(m);
    out.i32(0, role);
    out.i32(4, artifact);
    return m;
}

client_message_t writeUsage(const usage_t& usage) noexcept {
    client_message_t m = emptyMessage(CM_USAGE, sizeof(usage_t));
    wire_out out(m);
    out.i32(0, usage.usage);
    out.f32(4, usage.useRelX);
    out.f32(8, usage.useRelY);
    return m;
}

client_message_t writeMenuOpened() noexcept { return emptyMessage(CM_MENU_OPENED, 0); }

client_message_t writeReturnToPort() noexcept { return emptyMessage(CM_RETURN_TO_PORT, 0); }

client_message_t writeStreamLine(const char* text) noexcept {
    client_message_t m = emptyMessage(CM_STREAM, CLIENT_STREAM_SZ);
    wire_out out(m);
    // The 59-byte limit leaves byte 59 at the zero set by emptyMessage; an 80-character text sends
    // its first 59.
    if (text != nullptr) out.bytes(0, text, strnlen(text, CLIENT_STREAM_SZ - 1));
    return m;
}

}  // namespace zven
