// libFuzzer target over the server's gate for client datagrams: any bytes, any length, decrypted
// with a fixed key and read. Beyond the sanitizers' checks it enforces the gate's promises: what
// passes has a known type and every value in its range. Built and run by scripts/fuzz.sh.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "client_gate.h"
#include "net/wire_writer.h"

namespace {

const std::uint8_t fuzzKey[16] = {7, 1, 4, 9, 2, 8, 3, 6, 5, 0, 11, 13, 12, 15, 14, 10};

void require(bool promise) {
    if (!promise) __builtin_trap();
}

void checkAccepted(const zven::server::client_request_t& r) {
    using namespace zven;
    switch (r.type) {
        case CM_LEAVE:
        case CM_MENU_OPENED:
        case CM_RETURN_TO_PORT:
            break;
        case CM_MOVE:
            require(r.direction >= 0 && r.direction <= 7);
            break;
        case CM_FIELD_REQUEST:
            require(r.segment.zone <= 1 && r.segment.posX % 2 == 0 && r.segment.posX <= 126);
            break;
        case CM_CHOOSE_ARTIFACT:
            require(server::validArtifact(r.choice.role, r.choice.artifact));
            break;
        case CM_USAGE:
            require(r.usage.usage >= 0 && r.usage.usage <= 3);
            require(std::isfinite(r.usage.useRelX) && std::fabs(r.usage.useRelX) <= server::MAX_USAGE_REACH);
            require(std::isfinite(r.usage.useRelY) && std::fabs(r.usage.useRelY) <= server::MAX_USAGE_REACH);
            break;
        case CM_STREAM: {
            const std::size_t length = strnlen(r.stream, sizeof r.stream);
            require(length < sizeof r.stream);
            for (std::size_t i = 0; i < length; ++i)
                require(static_cast<unsigned char>(r.stream[i]) >= 0x20 && r.stream[i] != 0x7f);
            break;
        }
        default:
            require(false);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zven::server::client_request_t request;
    if (zven::server::readClientDatagram(data, size, fuzzKey, request) == zven::server::GATE_OK)
        checkAccepted(request);
    // The plain payload reader, fed directly, so the fuzzer steers the type and data bytes.
    if (size >= zven::GENERIC_PAYLOAD_SZ &&
        zven::server::readClientPayload(data, request) == zven::server::GATE_OK)
        checkAccepted(request);
    return 0;
}
