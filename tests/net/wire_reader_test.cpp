// The readers of every server message from hand-built payloads, their range checks (a table of
// boundary cases), the ignored types and lengths, and the gate's handling of whole datagrams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "support/net_test_util.h"
#include "net/wire_reader.h"

using namespace zven;
using nettest::Bytes;
using nettest::put;
using nettest::putF;

namespace {

// A valid data block per message type, built byte by byte at the documented offsets.
Bytes playerEntity() {
    // Zero-filled, so any byte not set below reads as zero. The name takes the first 16 bytes (the
    // terminator test fills exactly 16), and the last field written here ends at byte 100 of the
    // 104.
    Bytes d(104, 0);
    // Only the eight letters are copied; the zero bytes after them in the 16-byte name field end
    // the string.
    std::memcpy(d.data(), "Wanderer", 8);
    put(d, 16, 1, 1);           // active
    put(d, 17, 0xee, 1);        // padding: carries nothing
    put(d, 18, 9999, 2);        // slot
    put(d, 20, CAVERN, 1);      // zone
    // Stored as the 32-bit two's complement of -3. The test expects fldX to be -3, so the reader
    // must treat this field as signed.
    put(d, 24, static_cast<std::uint32_t>(-3), 4);
    put(d, 28, 17, 4);
    putF(d, 32, 64.5f);
    putF(d, 36, 0.25f);
    putF(d, 40, 4.0f);
    putF(d, 44, -1.0f);
    putF(d, 48, 0.5f);
    // 0xff read as a signed byte gives -1, which the test checks in tendX.
    put(d, 52, 0xff, 1);        // tendX -1
    put(d, 53, 1, 1);
    put(d, 54, 333, 2);
    putF(d, 56, 0.75f);
    // Each byte differs, so a read with the wrong byte order or a shifted offset gives a different
    // number. WireIn's u32 test shows the order is little-endian.
    put(d, 64, 0x0102030405060708ull, 8);
    // The subtype at 72 decides which part of the entity's sub area the reader fills. With PLAYER,
    // bytes 80 to 99 are read as the player part.
    put(d, 72, PLAYER, 2);
    put(d, 80, WIZARD, 1);
    put(d, 82, WISP_SPELL, 2);
    put(d, 84, SECONDARY_USAGE, 1);
    putF(d, 88, 1.5f);
    putF(d, 92, -31.0f);
    putF(d, 96, 8.125f);
    return d;
}

// posX 127 and layer 1 sit at the top of their accepted ranges, as the range table shows. posY is
// 0, at the bottom of its range.
Bytes blockChange() {
    Bytes d(24, 0);
    put(d, 0, CAVERN_PORTAL, 2);
    put(d, 2, OVERWORLD, 2);
    put(d, 4, static_cast<std::uint32_t>(-1), 4);
    put(d, 8, 2, 4);
    put(d, 12, 127, 4);
    put(d, 16, 0, 4);
    put(d, 20, 1, 2);
    return d;
}

// 4000000000 is above the signed 32-bit maximum, so the value passes only if the reader keeps it
// unsigned.
Bytes criterion() {
    Bytes d(8, 0);
    put(d, 0, KILL_WEAVER, 4);
    put(d, 4, 4000000000u, 4);
    return d;
}

// The effect's slot is a 4-byte field at offset 0, whereas a removal slot is 2 bytes; the same
// limit of 9999 applies to both.
Bytes effect() {
    Bytes d(12, 0);
    put(d, 0, 42, 4);
    putF(d, 4, 9.5f);
    put(d, 8, SHATTERED, 2);
    return d;
}

// Bytes 2 and 3 stay zero between the 2-byte subtype and the 4-byte fldX at offset 4.
Bytes event() {
    Bytes d(20, 0);
    put(d, 0, IGNITE_EVENT, 2);
    put(d, 4, 5, 4);
    put(d, 8, static_cast<std::uint32_t>(-6), 4);
    putF(d, 12, 10.5f);
    putF(d, 16, 127.75f);
    return d;
}

Bytes status() {
    Bytes d(48, 0);
    putF(d, 0, 2.5f);
    putF(d, 4, 3.75f);
    put(d, 8, 123456789012ull, 8);
    put(d, 16, QUARTZ_PORTSTONE, 2);
    // This byte is read as portZone and expected back as 1.
    put(d, 18, 1, 1);
    put(d, 20, static_cast<std::uint32_t>(-100), 4);
    put(d, 24, 200, 4);
    put(d, 28, 64, 1);
    put(d, 29, 65, 1);
    putF(d, 32, 0.5f);
    put(d, 36, 7, 1);
    put(d, 37, 9, 1);
    put(d, 38, 5, 1);  // a bool sent as 5: read as true
    // strayCount is read as signed, so these bytes must come back as -2.
    put(d, 40, static_cast<std::uint32_t>(-2), 4);
    return d;
}

// The decrypted 112-byte payload of a message: type, data, then filler that must not be read.
Bytes payloadOf(std::uint8_t type, const Bytes& data) {
    // Every byte after the data is 0xa5. A reader that goes past its type's data size sees these
    // nonzero bytes and breaks the expected values. The type goes in byte 0, so data offset n
    // lands at payload offset n + 1.
    Bytes p(112, 0xa5);
    p[0] = type;
    std::copy(data.begin(), data.end(), p.begin() + 1);
    return p;
}

// Only the payload pointer is passed and no length is given, so the reader relies on the fixed
// 112-byte payload built above.
read_e read(std::uint8_t type, const Bytes& data, server_message_t& out) {
    return readServerMessage(payloadOf(type, data).data(), out);
}

TEST(ServerMessage, EntityOfAPlayer) {
    // These three types share the entity layout. Each must decode the same block identically and
    // still report its own type in m.type.
    for (std::uint8_t type : {SM_ENTITY, SM_OWN_ENTITY, SM_ENTITY_RELOAD}) {
        server_message_t m{};
        ASSERT_EQ(read(type, playerEntity(), m), READ_OK) << int(type);
        const truncated_entity_pk& e = m.entity;
        EXPECT_EQ(m.type, type);
        EXPECT_STREQ(e.name, "Wanderer");
        EXPECT_TRUE(e.active);
        EXPECT_EQ(e.slot, 9999);
        EXPECT_EQ(e.zone, CAVERN);
        EXPECT_EQ(e.fldX, -3);
        EXPECT_EQ(e.fldY, 17);
        EXPECT_EQ(e.posX, 64.5f);
        EXPECT_EQ(e.posY, 0.25f);
        EXPECT_EQ(e.speed, 4.0f);
        EXPECT_EQ(e.dirX, -1.0f);
        EXPECT_EQ(e.dirY, 0.5f);
        EXPECT_EQ(e.tendX, -1);
        EXPECT_EQ(e.tendY, 1);
        EXPECT_EQ(e.health, 333);
        EXPECT_EQ(e.damageTM, 0.75f);
        EXPECT_EQ(e.zEnergy, 0x0102030405060708ull);
        EXPECT_EQ(e.subType, PLAYER);
        EXPECT_EQ(e.player.role, WIZARD);
        EXPECT_EQ(e.player.artifact, WISP_SPELL);
        EXPECT_EQ(e.player.currentUsage, SECONDARY_USAGE);
        EXPECT_EQ(e.player.useTM, 1.5f);
        EXPECT_EQ(e.player.useRelX, -31.0f);
        EXPECT_EQ(e.player.useRelY, 8.125f);
    }
}

TEST(ServerMessage, EntityOfASheepAndOfATypeWithServerPointers) {
    Bytes d = playerEntity();
    // Switching the subtype to SHEEP makes bytes 80 to 88 hold the sheep part: woolTM is 8 bytes
    // at 80 and a flag at 88.
    put(d, 72, SHEEP, 2);
    put(d, 80, 0x1122334455667788ull, 8);
    // The flag is sent as 3, and the test expects isWoolGrown to be true, so any nonzero byte
    // reads as true.
    put(d, 88, 3, 1);
    server_message_t m{};
    ASSERT_EQ(read(SM_ENTITY, d, m), READ_OK);
    EXPECT_EQ(m.entity.sheep.woolTM, 0x1122334455667788ull);
    EXPECT_TRUE(m.entity.sheep.isWoolGrown);
    EXPECT_EQ(m.entity.player.role, 0) << "player part is not read for a sheep";

    // A projectile's sub carries a server pointer at 96; the client takes nothing of it.
    put(d, 72, ARROW_COLLECTIBLE, 2);
    // Every sub byte from 80 to 103 becomes 0xff. m still holds the sheep's values from the first
    // read, so the zero checks below show that the reader clears the sub part for this type rather
    // than leaving old values or copying wire bytes.
    for (std::size_t i = 80; i < 104; ++i) d[i] = 0xff;
    ASSERT_EQ(read(SM_ENTITY, d, m), READ_OK);
    EXPECT_EQ(m.entity.sheep.woolTM, 0u);
    EXPECT_EQ(m.entity.player.useTM, 0.0f);
}

TEST(ServerMessage, NameIsAlwaysTerminated) {
    Bytes d = playerEntity();
    // All 16 name bytes are nonzero and there is no terminator. The reader keeps 15 and ends the
    // string itself.
    std::memset(d.data(), 'x', 16);
    server_message_t m{};
    ASSERT_EQ(read(SM_ENTITY, d, m), READ_OK);
    EXPECT_EQ(std::string(m.entity.name), std::string(15, 'x'));
}

TEST(ServerMessage, StoredEntityKeepsTheClientsOwnPart) {
    entity_t target{};
    // The uuid, the criterion pointer, spawnTM, the burning effect time and despawnTM are not
    // filled from the wire. They are set here so the checks after storing show that
    // storeTruncatedEntity leaves them alone.
    std::memset(target.uuid, 0x42, sizeof target.uuid);
    std::uint32_t criteria[MAX_CRITERION] = {};
    // The pointer targets a local array; the test later expects the very same pointer, not a copy
    // or null.
    target.sub.Player.criterion = criteria;
    target.sub.Player.spawnTM = 5.0f;
    target.effectTM[BURNING].remaining = 2.0f;
    target.despawnTM = 1.25f;

    Bytes d = playerEntity();
    server_message_t m{};
    ASSERT_EQ(read(SM_ENTITY, d, m), READ_OK);
    // This call overwrites only the fields that come from the wire. Compare name, slot, health and
    // the player part with the client-only fields checked after them.
    storeTruncatedEntity(m.entity, target);
    EXPECT_STREQ(target.name, "Wanderer");
    EXPECT_EQ(target.slot, 9999);
    EXPECT_EQ(target.health, 333);
    EXPECT_EQ(target.zEnergy, 0x0102030405060708ull);
    EXPECT_EQ(target.sub.Player.artifact, WISP_SPELL);
    EXPECT_EQ(target.sub.Player.useRelY, 8.125f);
    EXPECT_EQ(target.sub.Player.criterion, criteria);
    EXPECT_EQ(target.sub.Player.spawnTM, 5.0f);
    EXPECT_EQ(target.effectTM[BURNING].remaining, 2.0f);
    EXPECT_EQ(target.despawnTM, 1.25f);
    EXPECT_EQ(target.uuid[15], 0x42);

    // A hostile creature's first 24 sub bytes hold a path pointer on the server; whatever the
    // wire says, the stored record has none.
    put(d, 72, SCORPION, 2);
    // As in the sheep test, the whole sub area is filled with 0xff so that any byte taken from the
    // wire would show up.
    for (std::size_t i = 80; i < 104; ++i) d[i] = 0xff;
    ASSERT_EQ(read(SM_ENTITY, d, m), READ_OK);
    // The same target is reused from the player store above. The stored path step must be null and
    // targetXPR zero whatever the wire held.
    storeTruncatedEntity(m.entity, target);
    EXPECT_EQ(target.subType, SCORPION);
    EXPECT_EQ(target.sub.Hostile.path.step, nullptr);
    EXPECT_EQ(target.sub.Hostile.targetXPR, 0.0f);
}

TEST(ServerMessage, SmallRecords) {
    // One message is reused across reads; each read is checked only on the part its type fills.
    server_message_t m{};
    Bytes slot;
    put(slot, 0, 1234, 2);
    ASSERT_EQ(read(SM_REMOVE_ENTITY, slot, m), READ_OK);
    EXPECT_EQ(m.removeSL, 1234);

    ASSERT_EQ(read(SM_BLOCK, blockChange(), m), READ_OK);
    EXPECT_EQ(m.block.block, CAVERN_PORTAL);
    EXPECT_EQ(m.block.zone, OVERWORLD);
    EXPECT_EQ(m.block.fldX, -1);
    EXPECT_EQ(m.block.fldY, 2);
    EXPECT_EQ(m.block.posX, 127);
    EXPECT_EQ(m.block.posY, 0);
    EXPECT_EQ(m.block.layer, 1);

    ASSERT_EQ(read(SM_CRITERION, criterion(), m), READ_OK);
    EXPECT_EQ(m.criterion.Template, KILL_WEAVER);
    EXPECT_EQ(m.criterion.value, 4000000000u);

    // The hour is a single data byte.
    ASSERT_EQ(read(SM_HOUR, Bytes{23}, m), READ_OK);
    EXPECT_EQ(m.hour, 23);

    ASSERT_EQ(read(SM_EFFECT, effect(), m), READ_OK);
    EXPECT_EQ(m.effect.entitySL, 42);
    EXPECT_EQ(m.effect.remainTM, 9.5f);
    EXPECT_EQ(m.effect.subType, SHATTERED);

    Bytes seed;
    // The top bit is set, so the expected seed is a negative int32 with the same bits.
    put(seed, 0, 0x80000001u, 4);
    ASSERT_EQ(read(SM_SEED, seed, m), READ_OK);
    EXPECT_EQ(m.seed, static_cast<std::int32_t>(0x80000001u));

    ASSERT_EQ(read(SM_EVENT, event(), m), READ_OK);
    EXPECT_EQ(m.event.subType, IGNITE_EVENT);
    EXPECT_EQ(m.event.fldX, 5);
    EXPECT_EQ(m.event.fldY, -6);
    EXPECT_EQ(m.event.posX, 10.5f);
    EXPECT_EQ(m.event.posY, 127.75f);

    // These types carry no data. Their payload is the type byte followed by 0xa5 filler only, and
    // they must still read as OK.
    for (std::uint8_t type : {SM_CLOSE, SM_GENERATE_FIELD, SM_REQUEST_AGAIN}) {
        ASSERT_EQ(read(type, {}, m), READ_OK) << int(type);
        EXPECT_EQ(m.type, type);
    }
}

TEST(ServerMessage, Status) {
    server_message_t m{};
    // Status packs several 1-byte fields (portPosX and portPosY at 28 and 29, kills, arrows and
    // the bool at 36 to 38) between 4-byte ones, so each offset is checked separately.
    ASSERT_EQ(read(SM_STATUS, status(), m), READ_OK);
    const status_t& s = m.status;
    EXPECT_EQ(s.priv.roleTM, 2.5f);
    EXPECT_EQ(s.priv.boostTM, 3.75f);
    EXPECT_EQ(s.priv.zEnergyMax, 123456789012ull);
    EXPECT_EQ(s.priv.portStone, QUARTZ_PORTSTONE);
    EXPECT_EQ(s.priv.portZone, 1);
    EXPECT_EQ(s.priv.portFldX, -100);
    EXPECT_EQ(s.priv.portFldY, 200);
    EXPECT_EQ(s.priv.portPosX, 64);
    EXPECT_EQ(s.priv.portPosY, 65);
    EXPECT_EQ(s.priv.portTM, 0.5f);
    EXPECT_EQ(s.priv.enemyKills, 7);
    EXPECT_EQ(s.priv.arrows, 9);
    EXPECT_TRUE(s.priv.isSynced);
    EXPECT_EQ(s.strayCount, -2);
}

TEST(ServerMessage, StreamLineKeepsAtMost59Characters) {
    server_message_t m{};
    // Sixty bytes with no terminator. As with the name, the reader keeps one byte fewer and ends
    // the string itself.
    Bytes full(60, 'z');
    ASSERT_EQ(read(SM_STREAM, full, m), READ_OK);
    EXPECT_EQ(std::string(m.stream), std::string(59, 'z'));
    // Zero bytes after the text end the line at seven characters.
    Bytes hello(60, 0);
    std::memcpy(hello.data(), "> hello", 7);
    ASSERT_EQ(read(SM_STREAM, hello, m), READ_OK);
    EXPECT_STREQ(m.stream, "> hello");
}

// Boundary cases: each changes one field of a valid data block of its type.
struct RangeCase {
    // The base function builds a valid block; value is then written at offset over width bytes,
    // and expected is the result the reader must give.
    const char* name;
    std::uint8_t type;
    Bytes (*base)();
    std::size_t offset;
    std::uint64_t value;
    std::size_t width;
    read_e expected;
};

// A 2-byte removal slot of 0, the valid base for the removal cases.
Bytes slotData() {
    Bytes d;
    put(d, 0, 0, 2);
    return d;
}

// These are bit patterns: -1 in 16 and in 32 bits, then an IEEE single-precision quiet NaN,
// positive infinity and negative infinity.
constexpr std::uint64_t NEG1_16 = 0xffff, NEG1_32 = 0xffffffff;
constexpr std::uint64_t NAN_BITS = 0x7fc00000, INF_BITS = 0x7f800000, NEG_INF_BITS = 0xff800000;

// Each accepted case sits on a limit and each rejected case one step past it. Out-of-range
// integers give READ_OUT_OF_RANGE, while non-finite floats give READ_MALFORMED. NO_CRITERION,
// NO_EFFECT and NO_EVENT are rejected like any other out-of-range value.
const RangeCase rangeCases[] = {
    {"remove slot 0", SM_REMOVE_ENTITY, slotData, 0, 0, 2, READ_OK},
    {"remove slot 9999", SM_REMOVE_ENTITY, slotData, 0, 9999, 2, READ_OK},
    {"remove slot 10000", SM_REMOVE_ENTITY, slotData, 0, 10000, 2, READ_OUT_OF_RANGE},
    {"remove slot -1", SM_REMOVE_ENTITY, slotData, 0, NEG1_16, 2, READ_OUT_OF_RANGE},
    {"entity slot 0", SM_ENTITY, playerEntity, 18, 0, 2, READ_OK},
    {"entity slot 10000", SM_ENTITY, playerEntity, 18, 10000, 2, READ_OUT_OF_RANGE},
    {"entity slot -1", SM_ENTITY, playerEntity, 18, NEG1_16, 2, READ_OUT_OF_RANGE},
    {"reload slot -32768", SM_ENTITY_RELOAD, playerEntity, 18, 0x8000, 2, READ_OUT_OF_RANGE},
    {"own entity slot 10000", SM_OWN_ENTITY, playerEntity, 18, 10000, 2, READ_OUT_OF_RANGE},
    {"entity type 23", SM_ENTITY, playerEntity, 72, LAVA_ARROW, 2, READ_OK},
    {"entity type 24", SM_ENTITY, playerEntity, 72, MAX_ENTITY_TYPE, 2, READ_OUT_OF_RANGE},
    {"entity type 65535", SM_ENTITY, playerEntity, 72, 0xffff, 2, READ_OUT_OF_RANGE},
    {"player role 6", SM_ENTITY, playerEntity, 80, MAX_ROLE, 1, READ_OUT_OF_RANGE},
    {"wizard artifact 4", SM_ENTITY, playerEntity, 82, MAX_WIZARD_ARTIFACT - 1, 2, READ_OK},
    {"wizard artifact 5", SM_ENTITY, playerEntity, 82, MAX_WIZARD_ARTIFACT, 2, READ_OUT_OF_RANGE},
    {"entity posX NaN", SM_ENTITY, playerEntity, 32, NAN_BITS, 4, READ_MALFORMED},
    {"entity dirY inf", SM_ENTITY, playerEntity, 48, INF_BITS, 4, READ_MALFORMED},
    {"player useRelX -inf", SM_ENTITY, playerEntity, 92, NEG_INF_BITS, 4, READ_MALFORMED},
    {"block posX 0", SM_BLOCK, blockChange, 12, 0, 4, READ_OK},
    {"block posX 128", SM_BLOCK, blockChange, 12, 128, 4, READ_OUT_OF_RANGE},
    {"block posX -1", SM_BLOCK, blockChange, 12, NEG1_32, 4, READ_OUT_OF_RANGE},
    {"block posY 127", SM_BLOCK, blockChange, 16, 127, 4, READ_OK},
    {"block posY 128", SM_BLOCK, blockChange, 16, 128, 4, READ_OUT_OF_RANGE},
    {"block posY -2^31", SM_BLOCK, blockChange, 16, 0x80000000, 4, READ_OUT_OF_RANGE},
    {"block layer 0", SM_BLOCK, blockChange, 20, 0, 2, READ_OK},
    {"block layer 2", SM_BLOCK, blockChange, 20, 2, 2, READ_OUT_OF_RANGE},
    {"criterion 0", SM_CRITERION, criterion, 0, 0, 4, READ_OK},
    {"criterion 49", SM_CRITERION, criterion, 0, MAX_CRITERION, 4, READ_OUT_OF_RANGE},
    {"criterion 50 (none)", SM_CRITERION, criterion, 0, NO_CRITERION, 4, READ_OUT_OF_RANGE},
    {"criterion -1", SM_CRITERION, criterion, 0, NEG1_32, 4, READ_OUT_OF_RANGE},
    {"effect slot 9999", SM_EFFECT, effect, 0, 9999, 4, READ_OK},
    {"effect slot 10000", SM_EFFECT, effect, 0, 10000, 4, READ_OUT_OF_RANGE},
    {"effect slot -1", SM_EFFECT, effect, 0, NEG1_32, 4, READ_OUT_OF_RANGE},
    {"effect 0", SM_EFFECT, effect, 8, HEALING, 2, READ_OK},
    {"effect 6", SM_EFFECT, effect, 8, MAX_EFFECT, 2, READ_OUT_OF_RANGE},
    {"effect 7 (none)", SM_EFFECT, effect, 8, NO_EFFECT, 2, READ_OUT_OF_RANGE},
    {"effect time NaN", SM_EFFECT, effect, 4, NAN_BITS, 4, READ_MALFORMED},
    {"event 1", SM_EVENT, event, 0, DECAY_EVENT, 2, READ_OK},
    {"event 0 (free slot)", SM_EVENT, event, 0, NO_EVENT, 2, READ_OUT_OF_RANGE},
    {"event 4", SM_EVENT, event, 0, MAX_EVENT, 2, READ_OUT_OF_RANGE},
    {"event posY inf", SM_EVENT, event, 16, INF_BITS, 4, READ_MALFORMED},
    {"status portTM NaN", SM_STATUS, status, 32, NAN_BITS, 4, READ_MALFORMED},
};

// Each case starts from a fresh valid block and a fresh message, so only the single changed field
// can cause the result.
TEST(ServerMessage, RangeChecksAtTheBoundaries) {
    for (const RangeCase& c : rangeCases) {
        Bytes d = c.base();
        put(d, c.offset, c.value, c.width);
        server_message_t m{};
        EXPECT_EQ(read(c.type, d, m), c.expected) << c.name;
    }
}

TEST(ServerMessage, UnlistedTypesAreIgnored) {
    const Bytes data = playerEntity();  // plausible data must not make them readable
    // None of these types is read. Even with valid entity data after them they give
    // READ_IGNORED_TYPE, and their descriptor has no name.
    for (int type : {0, 2, 5, 8, 10, 14, 15, 16, 20, 24, 100, 200, 255}) {
        server_message_t m{};
        EXPECT_EQ(read(static_cast<std::uint8_t>(type), data, m), READ_IGNORED_TYPE) << type;
        EXPECT_EQ(serverMessage(static_cast<std::uint8_t>(type)).name, nullptr) << type;
    }
    // For listed types the descriptor carries a name, the data size and a session flag.
    // SM_OWN_ENTITY's flag is false, which matches the gate dropping it in session below.
    EXPECT_STREQ(serverMessage(SM_STATUS).name, "status");
    EXPECT_EQ(serverMessage(SM_ENTITY).dataSZ, TRUNCATED_ENTITY);
    EXPECT_FALSE(serverMessage(SM_OWN_ENTITY).session);
}

TEST(WireIn, ReadsPastTheEndFailWithoutOverflow) {
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    wire_in in(bytes, sizeof bytes);
    // The bytes 1, 2, 3, 4 give 0x04030201, so reads are little-endian.
    EXPECT_EQ(in.u32(0), 0x04030201u);
    EXPECT_FALSE(in.failed());
    // A u16 at offset 3 needs bytes 3 and 4, one past the end. It returns 0 and sets the failed
    // flag.
    EXPECT_EQ(in.u16(3), 0);
    EXPECT_TRUE(in.failed());
    wire_in huge(bytes, sizeof bytes);
    // An offset of SIZE_MAX - 2 plus 8 bytes would wrap around. The bounds check must still see it
    // as past the end rather than as a small offset.
    EXPECT_EQ(huge.u64(std::numeric_limits<std::size_t>::max() - 2), 0u);
    EXPECT_TRUE(huge.failed());
}

//-----------------------------------------------------------------------------
// The gate over whole datagrams
//-----------------------------------------------------------------------------

incoming_t gate(const Bytes& datagram) {
    incoming_t in{};
    // Because kind is preset to IN_MESSAGE, a readDatagram that left kind untouched would pass for
    // acceptance. The drop tests would catch that.
    in.kind = IN_MESSAGE;  // must be overwritten
    readDatagram(datagram.data(), datagram.size(), nettest::testKey, in);
    return in;
}

TEST(Gate, AcceptsAnEncryptedMessage) {
    incoming_t in = gate(nettest::genericDatagram(SM_CRITERION, criterion()));
    ASSERT_EQ(in.kind, IN_MESSAGE);
    EXPECT_EQ(in.message.type, SM_CRITERION);
    EXPECT_EQ(in.message.criterion.Template, KILL_WEAVER);
}

TEST(Gate, ValuePacketIsReadWithoutDecryption) {
    Bytes value;
    // A 4-byte datagram is taken as a value packet, and its bytes are read as a signed 32-bit
    // number.
    put(value, 0, static_cast<std::uint32_t>(-12345), 4);
    incoming_t in = gate(value);
    ASSERT_EQ(in.kind, IN_VALUE);
    EXPECT_EQ(in.value, -12345);
}

TEST(Gate, OtherLengthsAreIgnoredWhateverTheyHold) {
    const Bytes valid = nettest::genericDatagram(SM_HOUR, Bytes{6});
    ASSERT_EQ(gate(valid).kind, IN_MESSAGE);
    // Each length is one byte off a length the gate accepts (3 and 5 around the 4-byte value, 127
    // and 129, 1063 and 1065) or far from any. The valid datagram is cut or zero-padded, so only
    // its length differs. A report code of 0 means the drop is silent.
    for (std::size_t length : {0u, 3u, 5u, 16u, 127u, 129u, 1063u, 1065u, 4096u}) {
        Bytes d = valid;
        d.resize(length, 0);
        incoming_t in = gate(d);
        EXPECT_EQ(in.kind, IN_DROPPED) << length;
        EXPECT_EQ(in.reportCode, 0) << length;
    }
}

TEST(Gate, UnknownTypeAndHandshakeReplyAreDroppedInSession) {
    // Type 200 is unlisted, so the message is dropped silently even with plausible data.
    incoming_t in = gate(nettest::genericDatagram(200, playerEntity()));
    EXPECT_EQ(in.kind, IN_DROPPED);
    EXPECT_EQ(in.reportCode, 0);
    in = gate(nettest::genericDatagram(SM_OWN_ENTITY, playerEntity()));
    EXPECT_EQ(in.kind, IN_DROPPED);
}

TEST(Gate, EntityUpdateWithABadSlotIsReported) {
    Bytes d = playerEntity();
    // Slot 10000 is the first slot past the limit. For both types the gate drops the message and
    // sets the one report code checked here.
    put(d, 18, 10000, 2);
    for (std::uint8_t type : {SM_ENTITY, SM_ENTITY_RELOAD}) {
        incoming_t in = gate(nettest::genericDatagram(type, d));
        EXPECT_EQ(in.kind, IN_DROPPED);
        EXPECT_EQ(in.reportCode, 1988) << int(type);
    }
    // Other rejections stay silent: a bad entity type, a bad removal slot.
    Bytes badType = playerEntity();
    // 500 is past MAX_ENTITY_TYPE. This is a rejection too, but it gets no report code.
    put(badType, 72, 500, 2);
    EXPECT_EQ(gate(nettest::genericDatagram(SM_ENTITY, badType)).reportCode, 0);
    Bytes badRemove;
    put(badRemove, 0, 10000, 2);
    incoming_t in = gate(nettest::genericDatagram(SM_REMOVE_ENTITY, badRemove));
    EXPECT_EQ(in.kind, IN_DROPPED);
    EXPECT_EQ(in.reportCode, 0);
}

TEST(Gate, SegmentColumnsOutsideTheFieldAreMisfits) {
    for (int column : {0, 2, 126, 1, 125, 127, 128, 255}) {
        // The column is the byte at offset 12 of the 1040-byte plain segment. A column fits only
        // when it is even and at most 126: 127 is odd and 128 is too far, so both are misfits.
        // posX carries the column in either case.
        Bytes plain(1040, 0x11);
        put(plain, 12, static_cast<std::uint64_t>(column), 1);
        incoming_t in = gate(nettest::segmentDatagram(plain, 0));
        const bool fits = column % 2 == 0 && column <= 126;
        EXPECT_EQ(in.kind, fits ? IN_SEGMENT : IN_MISFIT_SEGMENT) << column;
        EXPECT_EQ(in.segment.location.posX, column);
    }
}

TEST(Gate, HandshakeReplyMustBeAValidOwnEntity) {
    truncated_entity_pk self{};
    Bytes d = nettest::genericDatagram(SM_OWN_ENTITY, playerEntity());
    // Only a correctly keyed own-entity message with a valid slot fills self and returns true; the
    // calls after this each break one of these conditions.
    ASSERT_TRUE(readHandshakeReply(d.data(), d.size(), nettest::testKey, self));
    EXPECT_EQ(self.slot, 9999);
    EXPECT_STREQ(self.name, "Wanderer");

    Bytes other = nettest::genericDatagram(SM_ENTITY, playerEntity());
    EXPECT_FALSE(readHandshakeReply(other.data(), other.size(), nettest::testKey, self));
    Bytes badSlot = playerEntity();
    put(badSlot, 18, 10000, 2);
    Bytes bad = nettest::genericDatagram(SM_OWN_ENTITY, badSlot);
    EXPECT_FALSE(readHandshakeReply(bad.data(), bad.size(), nettest::testKey, self));
    const std::uint8_t wrongKey[16] = {};
    // A different key must fail.
    EXPECT_FALSE(readHandshakeReply(d.data(), d.size(), wrongKey, self)) << "another identity";
    // 127 bytes, one short of the full datagram, must fail.
    EXPECT_FALSE(readHandshakeReply(d.data(), 127, nettest::testKey, self));
}

}  // namespace
