// The server's gate for client datagrams and the writers of server messages. Client messages are
// built with the client's own writers (wire_writer.h) or by hand for hostile cases; server
// messages are read back with the client's own gate (wire_reader.h), so both sides of the wire
// are checked against each other.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "client_gate.h"
#include "net/wire_reader.h"
#include "net/wire_writer.h"
#include "server_wire.h"
#include "support/net_test_util.h"

namespace {

using namespace zven;
using namespace zven::server;
using nettest::Bytes;

// A decrypted payload: type byte, then data.
Bytes payloadOf(const client_message_t& m) {
    // Fills every byte past the message's data with 0x77, so a gate that reads beyond dataSZ sees
    // non-zero filler rather than zeros. The memcpy below needs dataSZ + 1 to fit within
    // GENERIC_PAYLOAD_SZ.
    Bytes p(GENERIC_PAYLOAD_SZ, 0x77);
    p[0] = m.type;
    std::memcpy(p.data() + 1, m.data, m.dataSZ);
    return p;
}

// Builds a payload by hand for cases the client's writers would never produce. The rest is
// zero-filled, and data must be at most GENERIC_PAYLOAD_SZ - 1 bytes, since std::copy writes past
// the type byte unchecked.
Bytes rawPayload(std::uint8_t type, const Bytes& data) {
    Bytes p(GENERIC_PAYLOAD_SZ, 0);
    p[0] = type;
    std::copy(data.begin(), data.end(), p.begin() + 1);
    return p;
}

// Packs each value as 4 bytes at offsets 0, 4, 8 and so on. Negative values pass through the
// uint32 cast as their two's-complement bits, so -1 goes out as 0xFFFFFFFF and tests the gate's
// signed range check.
Bytes i32s(std::initializer_list<std::int64_t> values) {
    Bytes b;
    std::size_t at = 0;
    for (auto v : values) {
        nettest::put(b, at, static_cast<std::uint32_t>(v), 4);
        at += 4;
    }
    return b;
}

// Lays out a usage the way the gate reads one: the usage number at offset 0, then the relative X
// and Y floats at 4 and 8.
Bytes usageBytes(std::int32_t usage, float x, float y) {
    Bytes b;
    nettest::put(b, 0, static_cast<std::uint32_t>(usage), 4);
    nettest::putF(b, 4, x);
    nettest::putF(b, 8, y);
    return b;
}

// Lays out a field request in 16 bytes: a 2-byte zone at 0, bytes 2 and 3 left zero, field X at 4,
// field Y at 8, the column byte at 12, and zero after it.
Bytes segmentBytes(std::uint16_t zone, std::int32_t fx, std::int32_t fy, std::uint8_t posX) {
    Bytes b(16, 0);
    nettest::put(b, 0, zone, 2);
    nettest::put(b, 4, static_cast<std::uint32_t>(fx), 4);
    nettest::put(b, 8, static_cast<std::uint32_t>(fy), 4);
    b[12] = posX;
    return b;
}

// One gate check: a label printed on failure, the decrypted payload, and the result the gate must
// return.
struct GateCase {
    const char* what;
    Bytes payload;
    gate_e expected;
};

TEST(ClientGate, AcceptsWhatTheClientSendsAndRefusesEverythingElse) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Messages from the client's own writers must pass. Each hand-built one sits just past a range
    // edge: direction 8 or -1, zone 2, odd column 3, column 128, an artifact equal to its role's
    // maximum, role 6, usage 4, a non-finite coordinate, or a reach of 65.
    const GateCase cases[] = {
        {"leave", payloadOf(writeLeave()), GATE_OK},
        {"move north", payloadOf(writeMove(NORTH)), GATE_OK},
        {"release west", payloadOf(writeMove(WEST_STOP)), GATE_OK},
        {"move 8", rawPayload(CM_MOVE, i32s({8})), GATE_RANGE},
        {"move -1", rawPayload(CM_MOVE, i32s({-1})), GATE_RANGE},
        {"field request", payloadOf(writeFieldRequest(segment_t{CAVERN, -3, 9, 126})), GATE_OK},
        {"field zone 2", rawPayload(CM_FIELD_REQUEST, segmentBytes(2, 0, 0, 0)), GATE_RANGE},
        {"field odd column", rawPayload(CM_FIELD_REQUEST, segmentBytes(0, 0, 0, 3)), GATE_RANGE},
        {"field column 128", rawPayload(CM_FIELD_REQUEST, segmentBytes(0, 0, 0, 128)), GATE_RANGE},
        {"artifact last builder", payloadOf(writeChooseArtifact(BUILDER, MAX_BUILDER_ARTIFACT - 1)), GATE_OK},
        {"artifact past engineer", rawPayload(CM_CHOOSE_ARTIFACT, i32s({ENGINEER, MAX_ENGINEER_ARTIFACT})), GATE_RANGE},
        {"artifact role 6", rawPayload(CM_CHOOSE_ARTIFACT, i32s({6, 0})), GATE_RANGE},
        {"artifact negative", rawPayload(CM_CHOOSE_ARTIFACT, i32s({0, -1})), GATE_RANGE},
        {"usage primary", payloadOf(writeUsage(usage_t{PRIMARY_USAGE, 32.0f, -32.0f})), GATE_OK},
        {"usage 4", rawPayload(CM_USAGE, usageBytes(4, 0, 0)), GATE_RANGE},
        {"usage NaN", rawPayload(CM_USAGE, usageBytes(1, nan, 0)), GATE_RANGE},
        {"usage infinite", rawPayload(CM_USAGE, usageBytes(1, 0, inf)), GATE_RANGE},
        {"usage far", rawPayload(CM_USAGE, usageBytes(1, 65.0f, 0)), GATE_RANGE},
        {"menu", payloadOf(writeMenuOpened()), GATE_OK},
        {"port", payloadOf(writeReturnToPort()), GATE_OK},
        {"stream", payloadOf(writeStreamLine("hello")), GATE_OK},
        {"type 0", rawPayload(0, {}), GATE_TYPE},
        {"type 6 (a server message)", rawPayload(6, {}), GATE_TYPE},
        {"type 21 (a server message)", rawPayload(21, {}), GATE_TYPE},
        {"type 255", rawPayload(255, {}), GATE_TYPE},
    };
    // Each case is read into a fresh request, so a field left over from the previous case cannot
    // make an expectation pass.
    for (const GateCase& c : cases) {
        client_request_t out;
        EXPECT_EQ(readClientPayload(c.payload.data(), out), c.expected) << c.what;
    }
}

TEST(ClientGate, DecodesTheValuesItAccepts) {
    client_request_t out;
    // A negative field X and the highest even column, 126, must survive the round trip with their
    // signs and values intact, not only be accepted.
    ASSERT_EQ(readClientPayload(payloadOf(writeFieldRequest(segment_t{CAVERN, -3, 9, 126})).data(), out), GATE_OK);
    EXPECT_EQ(out.segment.zone, CAVERN);
    EXPECT_EQ(out.segment.fldX, -3);
    EXPECT_EQ(out.segment.fldY, 9);
    EXPECT_EQ(out.segment.posX, 126);
    ASSERT_EQ(readClientPayload(payloadOf(writeUsage(usage_t{SECONDARY_USAGE, 1.5f, -2.25f})).data(), out), GATE_OK);
    EXPECT_EQ(out.usage.usage, SECONDARY_USAGE);
    EXPECT_EQ(out.usage.useRelX, 1.5f);
    EXPECT_EQ(out.usage.useRelY, -2.25f);
}

TEST(ClientGate, StreamLinesAreBoundedAndLoseControlBytes) {
    // 60 non-zero bytes with an escape sequence: at most 59 characters survive, without ESC.
    Bytes data(60, 'x');
    data[0] = 0x1b;
    data[1] = '[';
    client_request_t out;
    // The 60 data bytes carry no terminator, so the gate must cut the line to fit its buffer.
    ASSERT_EQ(readClientPayload(rawPayload(CM_STREAM, data).data(), out), GATE_OK);
    EXPECT_EQ(std::strlen(out.stream), 59u);
    // ESC comes back as '?' while the rest keeps its length of 59. Control bytes are therefore
    // replaced, not removed; removing the ESC would leave 58.
    EXPECT_EQ(out.stream[0], '?');
    EXPECT_EQ(out.stream[1], '[');
}

TEST(ClientGate, DatagramsOfOtherLengthsOrKeysAreRefused) {
    const Bytes good = nettest::genericDatagram(CM_MOVE, i32s({EAST}));
    client_request_t out;
    // A datagram built the way the client builds it, encrypted with the shared test key, is the
    // baseline that must pass and decode its direction.
    EXPECT_EQ(readClientDatagram(good.data(), good.size(), nettest::testKey, out), GATE_OK);
    EXPECT_EQ(out.direction, EAST);
    // Covers empty, short, near-miss and oversized lengths. Each is refused on length alone,
    // before any decryption.
    for (std::size_t length : {std::size_t{0}, std::size_t{4}, std::size_t{127}, std::size_t{129}, std::size_t{1064}}) {
        Bytes other(length, 0);
        EXPECT_EQ(readClientDatagram(other.data(), other.size(), nettest::testKey, out), GATE_LENGTH) << length;
    }
    // With another key the type byte is arbitrary: across many packets most are refused outright,
    // and none is taken as the message that was sent.
    std::uint8_t wrongKey[16];
    std::memcpy(wrongKey, nettest::testKey, 16);
    // Flipping a single bit of the key is enough to change the decrypted bytes.
    wrongKey[0] ^= 1;
    // EXPECT_NE against true asserts the whole conjunction is false. The datagram may be refused,
    // or read as something else, but never as a move east.
    EXPECT_NE(readClientDatagram(good.data(), good.size(), wrongKey, out) == GATE_OK && out.type == CM_MOVE &&
                  out.direction == EAST,
              true);
}

// Server writers, read back by the client's gate.
TEST(ServerWire, EveryWriterIsReadBackByTheClientsGate) {
    // Edge values: a negative field X, a position near the field's end, and a zEnergy of 2^40. A
    // value that large would come back wrong through any 32-bit field on the way.
    truncated_entity_pk e{};
    std::strcpy(e.name, "alice");
    e.active = true;
    e.slot = 9999;
    e.zone = CAVERN;
    e.fldX = -5;
    e.fldY = 7;
    e.posX = 12.5f;
    e.posY = 127.75f;
    e.speed = 1.8f;
    e.dirX = 0.6f;
    e.dirY = -0.8f;
    e.tendX = 1;
    e.tendY = -1;
    e.health = 5;
    e.zEnergy = 1ull << 40;
    e.subType = PLAYER;
    e.player.role = WIZARD;
    e.player.artifact = MAX_WIZARD_ARTIFACT - 1;
    e.player.currentUsage = PRIMARY_USAGE;
    e.player.useRelX = -3.0f;
    e.player.useRelY = 4.0f;
    server_message_t m;
    // The same entity goes through all three entity message types, and the type byte must come
    // back unchanged with each.
    for (std::uint8_t type : {std::uint8_t(SM_ENTITY), std::uint8_t(SM_OWN_ENTITY), std::uint8_t(SM_ENTITY_RELOAD)}) {
        ASSERT_EQ(readServerMessage(payloadOf(writeEntity(type, e)).data(), m), READ_OK) << int(type);
        EXPECT_EQ(m.type, type);
        EXPECT_STREQ(m.entity.name, "alice");
        EXPECT_EQ(m.entity.slot, 9999);
        EXPECT_EQ(m.entity.zone, CAVERN);
        EXPECT_EQ(m.entity.fldX, -5);
        EXPECT_EQ(m.entity.fldY, 7);
        EXPECT_EQ(m.entity.posY, 127.75f);
        EXPECT_EQ(m.entity.dirY, -0.8f);
        EXPECT_EQ(m.entity.tendY, -1);
        EXPECT_EQ(m.entity.zEnergy, 1ull << 40);
        EXPECT_EQ(m.entity.player.role, WIZARD);
        EXPECT_EQ(m.entity.player.artifact, MAX_WIZARD_ARTIFACT - 1);
        EXPECT_EQ(m.entity.player.useRelY, 4.0f);
    }
    ASSERT_EQ(readServerMessage(payloadOf(writeRemoveEntity(42)).data(), m), READ_OK);
    EXPECT_EQ(m.removeSL, 42);
    ASSERT_EQ(readServerMessage(payloadOf(writeBlock(block_l{LIT_SNOW_LAMP, CAVERN, -1, 2, 127, 0, 1})).data(), m),
              READ_OK);
    EXPECT_EQ(m.block.block, LIT_SNOW_LAMP);
    EXPECT_EQ(m.block.zone, CAVERN);
    EXPECT_EQ(m.block.fldX, -1);
    EXPECT_EQ(m.block.posX, 127);
    EXPECT_EQ(m.block.layer, 1);
    // 70000 is above 65535, so the criterion value must travel in more than 16 bits.
    ASSERT_EQ(readServerMessage(payloadOf(writeCriterion(48, 70000)).data(), m), READ_OK);
    EXPECT_EQ(m.criterion.Template, 48);
    EXPECT_EQ(m.criterion.value, 70000u);
    ASSERT_EQ(readServerMessage(payloadOf(writeHour(23)).data(), m), READ_OK);
    EXPECT_EQ(m.hour, 23);
    // A negative seed checks that the sign survives writing and reading.
    ASSERT_EQ(readServerMessage(payloadOf(writeSeed(-123456789)).data(), m), READ_OK);
    EXPECT_EQ(m.seed, -123456789);
    // These messages carry no data, so reading back the right type is all there is to check.
    for (auto [message, type] : {std::pair{writeClose(), SM_CLOSE}, std::pair{writeGenerateField(), SM_GENERATE_FIELD},
                                 std::pair{writeRequestAgain(), SM_REQUEST_AGAIN}}) {
        ASSERT_EQ(readServerMessage(payloadOf(message).data(), m), READ_OK);
        EXPECT_EQ(m.type, type);
    }
    ASSERT_EQ(readServerMessage(payloadOf(writeStream("bob: hi")).data(), m), READ_OK);
    EXPECT_STREQ(m.stream, "bob: hi");
    const std::string longLine(80, 'z');
    ASSERT_EQ(readServerMessage(payloadOf(writeStream(longLine.c_str())).data(), m), READ_OK);
    // An 80-character line comes back as 59 characters, the same bound the client's stream lines
    // meet at the gate.
    EXPECT_EQ(std::strlen(m.stream), 59u);

    status_t s{};
    s.priv.roleTM = 1.25f;
    s.priv.boostTM = 4.0f;
    // 123456789012 needs more than 32 bits, and the negative strayCount checks the sign, just as
    // in the entity case.
    s.priv.zEnergyMax = 123456789012ull;
    s.priv.portStone = DIAMOND_PORTSTONE;
    s.priv.portZone = CAVERN;
    s.priv.portFldX = -7;
    s.priv.portFldY = 8;
    s.priv.portPosX = 127;
    s.priv.portPosY = 3;
    s.priv.portTM = 2.5f;
    s.priv.arrows = 50;
    s.strayCount = -2;
    ASSERT_EQ(readServerMessage(payloadOf(writeStatus(s)).data(), m), READ_OK);
    EXPECT_EQ(m.status.priv.zEnergyMax, 123456789012ull);
    EXPECT_EQ(m.status.priv.portStone, DIAMOND_PORTSTONE);
    EXPECT_EQ(m.status.priv.portFldX, -7);
    EXPECT_EQ(m.status.priv.portPosX, 127);
    EXPECT_EQ(m.status.priv.portTM, 2.5f);
    EXPECT_EQ(m.status.priv.arrows, 50);
    EXPECT_EQ(m.status.strayCount, -2);

    std::uint8_t image[STATUS_WIRE_SZ];
    // Converts the status image directly, without the message framing, so the conversion pair is
    // checked on its own.
    statusToWire(s, image);
    status_t back{};
    ASSERT_TRUE(statusFromWire(image, sizeof image, back));
    // Compares the 4 bytes of portFldY bit for bit, not by value.
    EXPECT_EQ(std::memcmp(&back.priv.portFldY, &s.priv.portFldY, 4), 0);
    // An image one byte short of STATUS_WIRE_SZ must be refused rather than read partly.
    EXPECT_FALSE(statusFromWire(image, sizeof image - 1, back));
}

}  // namespace
