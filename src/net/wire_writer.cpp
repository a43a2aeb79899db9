// Client message writers: explicit little-endian writes at the offsets listed in wire_writer.h.
#include "net/wire_writer.h"

#include <bit>
#include <cstring>

namespace zven {

namespace {

// Writes into a zeroed message; dataSZ is the fixed size of the layout, set up front.
class wire_out {
public:
    wire_out(std::uint8_t type, std::uint8_t dataSZ) noexcept : message_{} {
        message_.type = type;
        message_.dataSZ = dataSZ;
    }

    void u8(std::size_t offset, std::uint8_t value) noexcept { put(offset, value, 1); }
    void u16(std::size_t offset, std::uint16_t value) noexcept { put(offset, value, 2); }
    void u32(std::size_t offset, std::uint32_t value) noexcept { put(offset, value, 4); }
    void i32(std::size_t offset, std::int32_t value) noexcept { put(offset, static_cast<std::uint32_t>(value), 4); }
    void f32(std::size_t offset, float value) noexcept { put(offset, std::bit_cast<std::uint32_t>(value), 4); }
    void bytes(std::size_t offset, const void* from, std::size_t size) noexcept {
        if (offset <= message_.dataSZ && size <= message_.dataSZ - offset) std::memcpy(message_.data + offset, from, size);
    }

    const client_message_t& message() const noexcept { return message_; }

private:
    // Writes stay inside the layout's size; a write past it is a bug of this file and is skipped.
    void put(std::size_t offset, std::uint64_t value, std::size_t width) noexcept {
        if (offset > message_.dataSZ || width > message_.dataSZ - offset) return;
        for (std::size_t i = 0; i < width; ++i) message_.data[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }

    client_message_t message_;
};

}  // namespace

client_message_t writeLeave() noexcept { return wire_out(CM_LEAVE, 0).message(); }

client_message_t writeMove(std::int32_t direction) noexcept {
    wire_out out(CM_MOVE, 4);
    out.i32(0, direction);
    return out.message();
}

client_message_t writeFieldRequest(const segment_t& segment) noexcept {
    wire_out out(CM_FIELD_REQUEST, sizeof(segment_t));
    out.u16(0, segment.zone);
    out.i32(4, segment.fldX);
    out.i32(8, segment.fldY);
    out.u8(12, segment.posX);
    return out.message();
}

client_message_t writeChooseArtifact(std::int32_t role, std::int32_t artifact) noexcept {
    wire_out out(CM_CHOOSE_ARTIFACT, 8);
    out.i32(0, role);
    out.i32(4, artifact);
    return out.message();
}

client_message_t writeUsage(const usage_t& usage) noexcept {
    wire_out out(CM_USAGE, sizeof(usage_t));
    out.i32(0, usage.usage);
    out.f32(4, usage.useRelX);
    out.f32(8, usage.useRelY);
    return out.message();
}

client_message_t writeMenuOpened() noexcept { return wire_out(CM_MENU_OPENED, 0).message(); }

client_message_t writeReturnToPort() noexcept { return wire_out(CM_RETURN_TO_PORT, 0).message(); }

client_message_t writeStreamLine(const char* text) noexcept {
    wire_out out(CM_STREAM, CLIENT_STREAM_SZ);
    if (text != nullptr) out.bytes(0, text, strnlen(text, CLIENT_STREAM_SZ - 1));
    return out.message();
}

}  // namespace zven
