// libFuzzer target: "decrypt and read any datagram" through the client's one gate for server input.
//
// The first input byte picks how the rest is used:
//   even: the rest is a received datagram as it is, of any length, decrypted with a fixed key
//         (so the cipher output is arbitrary, as with a wrong key or a hostile peer);
//   odd:  the rest is a plaintext payload that the harness encrypts first (112 bytes or fewer make
//         a generic packet, more make a segment packet), so the fuzzer steers the type byte and
//         the message data directly.
// Beyond crashes and sanitizer reports, the harness traps when something the gate accepted breaks
// its promise: an index outside its table, a non-finite float, an unterminated text.
//
// Built and run by scripts/fuzz.sh (clang, -fsanitize=fuzzer,address,undefined), not by CMake.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "net/packet.h"
#include "net/wire_reader.h"

using namespace zven;

namespace {

const std::uint8_t fuzzKey[KEY_SZ] = {0x3c, 0x11, 0xa7, 0x52, 0x09, 0xee, 0x41, 0x7d,
                                      0x90, 0x2b, 0xc4, 0x66, 0x18, 0xf3, 0x5a, 0x07};
const std::uint8_t fuzzIV[IV_SZ] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                    0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};

void require(bool condition) {
    if (!condition) __builtin_trap();
}

bool slotOk(std::int64_t slot) { return slot >= 0 && slot < MAX_ENTITY; }

void checkEntity(const truncated_entity_pk& e) {
    require(slotOk(e.slot));
    require(e.subType < MAX_ENTITY_TYPE);
    require(std::memchr(e.name, 0, sizeof e.name) != nullptr);
    require(std::isfinite(e.posX) && std::isfinite(e.posY) && std::isfinite(e.speed));
    require(std::isfinite(e.dirX) && std::isfinite(e.dirY) && std::isfinite(e.damageTM));
    if (e.subType == PLAYER) require(e.player.role < MAX_ROLE);
    // Applying it must be safe too; a record kept across inputs sees every shape in turn.
    static entity_t target{};
    storeTruncatedEntity(e, target);
}

void checkAccepted(const incoming_t& in) {
    if (in.kind == IN_SEGMENT) {
        require(in.segment.location.posX <= FIELD_SIZE - 2 && in.segment.location.posX % 2 == 0);
        return;
    }
    if (in.kind != IN_MESSAGE) return;
    const server_message_t& m = in.message;
    require(serverMessage(m.type).name != nullptr && serverMessage(m.type).session);
    switch (m.type) {
        case SM_REMOVE_ENTITY: require(slotOk(m.removeSL)); break;
        case SM_ENTITY:
        case SM_ENTITY_RELOAD: checkEntity(m.entity); break;
        case SM_BLOCK:
            require(m.block.posX >= 0 && m.block.posX < FIELD_SIZE);
            require(m.block.posY >= 0 && m.block.posY < FIELD_SIZE && m.block.layer <= 1);
            break;
        case SM_CRITERION: require(m.criterion.Template >= 0 && m.criterion.Template < MAX_CRITERION); break;
        case SM_EFFECT:
            require(slotOk(m.effect.entitySL) && m.effect.subType < MAX_EFFECT);
            require(std::isfinite(m.effect.remainTM));
            break;
        case SM_STREAM: require(std::memchr(m.stream, 0, STREAM_LINE_SZ) != nullptr); break;
        case SM_EVENT:
            require(m.event.subType > NO_EVENT && m.event.subType < MAX_EVENT);
            require(std::isfinite(m.event.posX) && std::isfinite(m.event.posY));
            break;
        case SM_STATUS: require(std::isfinite(m.status.priv.portTM)); break;
        default: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool plaintext = data[0] & 1;
    data += 1;
    size -= 1;

    incoming_t in{};
    truncated_entity_pk self{};
    if (!plaintext) {
        readDatagram(data, size, fuzzKey, in);
        checkAccepted(in);
        if (readHandshakeReply(data, size, fuzzKey, self)) checkEntity(self);
        return 0;
    }

    // Encrypt the plaintext as the server would, then read it back through the gate.
    static std::uint8_t datagram[SEGMENT_PACKET_SZ];
    std::memset(datagram, 0, sizeof datagram);
    std::memcpy(datagram, fuzzIV, IV_SZ);
    std::size_t length;
    if (size <= GENERIC_PAYLOAD_SZ) {
        std::uint8_t plain[GENERIC_PAYLOAD_SZ] = {};
        std::memcpy(plain, data, size);
        require(encryptPayload(fuzzKey, fuzzIV, plain, datagram + IV_SZ, GENERIC_PAYLOAD_SZ));
        length = GENERIC_PACKET_SZ;
    } else {
        std::uint8_t plain[SEGMENT_PAYLOAD_SZ] = {};
        std::memcpy(plain, data, size < SEGMENT_PAYLOAD_SZ ? size : SEGMENT_PAYLOAD_SZ);
        require(encryptPayload(fuzzKey, fuzzIV, plain, datagram + IV_SZ, SEGMENT_CIPHER_SZ));
        std::memcpy(datagram + IV_SZ + SEGMENT_CIPHER_SZ, plain + SEGMENT_CIPHER_SZ, 8);  // clear tail
        length = SEGMENT_PACKET_SZ;
    }
    readDatagram(datagram, length, fuzzKey, in);
    checkAccepted(in);
    if (readHandshakeReply(datagram, length, fuzzKey, self)) checkEntity(self);
    return 0;
}
