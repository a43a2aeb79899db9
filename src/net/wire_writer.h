// The one writer of the wire format, used by the client and the server alike: wire_out, explicit
// little-endian writes at fixed offsets (the mirror of wire_in in wire_reader.h), and the status
// layout's writer. Then the writers of every client message: each builds the type byte and the
// message data, ready for sendClientMessage (packet.h). Padding bytes are written as zero.
// Nothing here sends or allocates.
//
// | type | name            | data | layout                                                    | sent when
// |------|-----------------|------|-----------------------------------------------------------|----------------------------
// | 1    | leave           | 0    | -                                                         | the player leaves the game
// | 2    | move            | 4    | direction i32 @0 (direction_e: 0..3 press, 4..7 release)  | a movement key changes
// | 5    | field request   | 16   | segment_t: zone u16 @0, pad 2, fldX i32 @4, fldY i32 @8,  | a field (segment) is wanted
// |      |                 |      | posX u8 @12, pad 3                                        |
// | 8    | choose artifact | 8    | role i32 @0, artifact i32 @4                              | chosen in the artifact menu
// | 10   | usage           | 12   | usage_t: usage i32 @0, useRelX f32 @4, useRelY f32 @8     | mouse/interact, held usage
// | 14   | menu opened     | 0    | -                                                         | an in-game menu opens
// | 16   | return to port  | 0    | -                                                         | the return-to-port key
// | 20   | stream line     | 60   | text, zero-filled after its end, byte 59 always 0         | a stream line is submitted
//
// The handshake's two datagrams are not messages of this table and are not built here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bridge/zven_types.h"
#include "net/packet.h"
#include "net/wire_reader.h"

namespace zven {

// Writes into a buffer at explicit offsets, little-endian. Every write checks offset + width
// against the size without overflow; a write past the end is a fault of the layout that asks for
// it, is skipped and marks the view failed.
class wire_out {
public:
    wire_out(std::uint8_t* bytes, std::size_t size) noexcept : bytes_(bytes), size_(size) {}
    // The data of `message`: its dataSZ bytes.
    explicit wire_out(client_message_t& message) noexcept : wire_out(message.data, message.dataSZ) {}

    void u8(std::size_t offset, std::uint8_t value) noexcept { put(offset, value, 1); }
    void u16(std::size_t offset, std::uint16_t value) noexcept { put(offset, value, 2); }
    void u32(std::size_t offset, std::uint32_t value) noexcept { put(offset, value, 4); }
    void i32(std::size_t offset, std::int32_t value) noexcept { put(offset, static_cast<std::uint32_t>(value), 4); }
    void u64(std::size_t offset, std::uint64_t value) noexcept { put(offset, value, 8); }
    void f32(std::size_t offset, float value) noexcept;  // IEEE single
    void bytes(std::size_t offset, const void* from, std::size_t size) noexcept;

    bool failed() const noexcept { return failed_; }

private:
    bool fits(std::size_t offset, std::size_t width) noexcept;
    void put(std::size_t offset, std::uint64_t value, std::size_t width) noexcept;

    std::uint8_t* bytes_;
    std::size_t size_;
    bool failed_ = false;
};

// A message of `type` with `dataSZ` bytes of zeroed data, for wire_out to fill; a size above
// MAX_MESSAGE_DATA_SZ (a layout no generic packet holds) gets no data at all.
client_message_t emptyMessage(std::uint8_t type, std::size_t dataSZ) noexcept;

// Writes status_t at the start of `out` in the layout wire_reader.h lists (STATUS_WIRE_SZ bytes,
// padding zero): the status message (23) and the form the server's store keeps.
void writeStatusLayout(wire_out& out, const status_t& status) noexcept;

enum clientMessage_e : std::uint8_t {
    CM_LEAVE = 1,
    CM_MOVE = 2,
    CM_FIELD_REQUEST = 5,
    CM_CHOOSE_ARTIFACT = 8,
    CM_USAGE = 10,
    CM_MENU_OPENED = 14,
    CM_RETURN_TO_PORT = 16,
    CM_STREAM = 20,
};

inline constexpr std::size_t CLIENT_STREAM_SZ = 60;

client_message_t writeLeave() noexcept;
client_message_t writeMove(std::int32_t direction) noexcept;  // direction_e
client_message_t writeFieldRequest(const segment_t& segment) noexcept;
client_message_t writeChooseArtifact(std::int32_t role, std::int32_t artifact) noexcept;
client_message_t writeUsage(const usage_t& usage) noexcept;
client_message_t writeMenuOpened() noexcept;
client_message_t writeReturnToPort() noexcept;
// `text` is read up to its terminating zero or 59 characters, whichever comes first; null sends an
// empty line.
client_message_t writeStreamLine(const char* text) noexcept;

}  // namespace zven
