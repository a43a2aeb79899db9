// Client message gate: see client_gate.h for the table of types and checks.
#include "client_gate.h"

#include <cmath>
#include <cstring>

#include "bridge/criteria_roles_effects.h"
#include "net/wire_reader.h"
#include "net/wire_writer.h"

namespace zven::server {

namespace {

// Artifacts per role; the catalogue's own counts, fixed by the artifact enumerations.
constexpr std::int32_t artifactsOfRole[MAX_ROLE] = {
    MAX_WARRIOR_ARTIFACT, MAX_EXPLORER_ARTIFACT, MAX_BUILDER_ARTIFACT,
    MAX_GARDENER_ARTIFACT, MAX_ENGINEER_ARTIFACT, MAX_WIZARD_ARTIFACT};

// NaN and the infinities fail, as does any offset beyond MAX_USAGE_REACH tiles on either axis.
bool usableRel(float value) { return std::isfinite(value) && std::fabs(value) <= MAX_USAGE_REACH; }

}  // namespace

gate_e readClientPayload(const std::uint8_t payload[GENERIC_PAYLOAD_SZ], client_request_t& out) noexcept {
    // The whole request is zeroed, so unused union bytes and the rest of the stream text are 0.
    std::memset(&out, 0, sizeof out);
    // Message data starts at payload offset 1; reads are relative to it and bounded by 111 bytes.
    wire_in in(payload + MESSAGE_DATA_OFFSET, MAX_MESSAGE_DATA_SZ);
    // The type is byte 0 and lies outside the data window that `in` reads.
    out.type = payload[0];
    switch (out.type) {
        case CM_LEAVE:
        case CM_MENU_OPENED:
        case CM_RETURN_TO_PORT:
            // These types carry no data, so `in` is never consulted.
            return GATE_OK;
        case CM_MOVE:
            out.direction = in.i32(0);
            if (out.direction < NORTH || out.direction > WEST_STOP) return GATE_RANGE;
            break;
        case CM_FIELD_REQUEST:
            out.segment.zone = in.u16(0);
            out.segment.fldX = in.i32(4);
            out.segment.fldY = in.i32(8);
            out.segment.posX = in.u8(12);
            // posX must be even and at most FIELD_SIZE − 2. Example: 126 passes, 127 fails as odd,
            // and 128 fails both ways.
            if (out.segment.zone > CAVERN || out.segment.posX % 2 != 0 || out.segment.posX > FIELD_SIZE - 2)
                return GATE_RANGE;
            break;
        case CM_CHOOSE_ARTIFACT:
            out.choice.role = in.i32(0);
            out.choice.artifact = in.i32(4);
            // validArtifact checks the role before it indexes artifactsOfRole.
            if (!validArtifact(out.choice.role, out.choice.artifact)) return GATE_RANGE;
            break;
        case CM_USAGE:
            out.usage.usage = in.i32(0);
            out.usage.useRelX = in.f32(4);
            out.usage.useRelY = in.f32(8);
            if (out.usage.usage < NO_USAGE || out.usage.usage > BLOCK_USAGE || !usableRel(out.usage.useRelX) ||
                !usableRel(out.usage.useRelY))
                return GATE_RANGE;
            break;
        case CM_STREAM:
            in.text(0, out.stream, STREAM_TEXT_SZ);
            // Lines end up in other players' panels and in the server log: no terminal control.
            for (char& c : out.stream) {
                if (c == 0) break;
                // Bytes below 0x20 and DEL become '?'. Bytes from 0x80 up are kept, and the scan
                // stops at the first 0.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
            }
            break;
        default:
            return GATE_TYPE;
    }
    // A read that failed turns into GATE_RANGE even when the values read passed their checks.
    return in.failed() ? GATE_RANGE : GATE_OK;
}

gate_e readClientDatagram(const std::uint8_t* bytes, std::size_t length, const std::uint8_t key[KEY_SZ],
                          client_request_t& out) noexcept {
    // Only exactly GENERIC_PACKET_SZ bytes go on to decryption.
    if (bytes == nullptr || length != GENERIC_PACKET_SZ) return GATE_LENGTH;
    std::uint8_t payload[GENERIC_PAYLOAD_SZ];
    if (!decryptGeneric(bytes, key, payload)) return GATE_CIPHER;
    return readClientPayload(payload, out);
}

bool validArtifact(std::int32_t role, std::int32_t artifact) noexcept {
    // The role is range-checked before it indexes artifactsOfRole.
    return role >= 0 && role < MAX_ROLE && artifact >= 0 && artifact < artifactsOfRole[role];
}

const char* gateReason(gate_e result) noexcept {
    switch (result) {
        case GATE_OK: return "accepted";
        case GATE_LENGTH: return "wrong length";
        case GATE_CIPHER: return "cipher failure";
        case GATE_TYPE: return "unknown type";
        case GATE_RANGE: return "value out of range";
    }
    // Reached only for a value outside the enumeration.
    return "?";
}

}  // namespace zven::server
