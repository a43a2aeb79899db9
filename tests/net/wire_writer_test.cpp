// Every client message writer against its byte layout, written out by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "support/net_test_util.h"
#include "net/wire_writer.h"

using namespace zven;
using nettest::Bytes;

namespace {

struct WriterCase {
    const char* name;
    client_message_t message;
    std::uint8_t type;
    Bytes data;  // exactly dataSZ bytes
};

Bytes bytesOf(const client_message_t& m) { return Bytes(m.data, m.data + m.dataSZ); }

TEST(ClientMessage, LayoutsByteForByte) {
    const segment_t segment{CAVERN, -2, 70000, 126};
    const usage_t usage{BLOCK_USAGE, 32.0f, -0.5f};
    const WriterCase cases[] = {
        {"leave", writeLeave(), 1, {}},
        {"move east", writeMove(EAST), 2, {1, 0, 0, 0}},
        {"move west stop", writeMove(WEST_STOP), 2, {7, 0, 0, 0}},
        {"field request", writeFieldRequest(segment), 5,
         {1, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff, 0x70, 0x11, 0x01, 0x00, 126, 0, 0, 0}},
        {"choose artifact", writeChooseArtifact(BUILDER, 47), 8, {2, 0, 0, 0, 47, 0, 0, 0}},
        // 32.0f = 0x42000000, -0.5f = 0xbf000000
        {"usage", writeUsage(usage), 10, {3, 0, 0, 0, 0, 0, 0, 0x42, 0, 0, 0, 0xbf}},
        {"menu opened", writeMenuOpened(), 14, {}},
        {"return to port", writeReturnToPort(), 16, {}},
    };
    for (const WriterCase& c : cases) {
        EXPECT_EQ(c.message.type, c.type) << c.name;
        EXPECT_EQ(bytesOf(c.message), c.data) << c.name;
    }
}

TEST(ClientMessage, StreamLineIsSixtyBytesZeroFilled) {
    client_message_t m = writeStreamLine("hi there");
    EXPECT_EQ(m.type, 20);
    ASSERT_EQ(m.dataSZ, 60);
    Bytes expected(60, 0);
    std::memcpy(expected.data(), "hi there", 8);
    EXPECT_EQ(bytesOf(m), expected);

    // A line without its terminator within 60 bytes still goes out terminated.
    const std::string longLine(70, 'q');
    m = writeStreamLine(longLine.c_str());
    Bytes truncated(59, 'q');
    truncated.push_back(0);
    EXPECT_EQ(bytesOf(m), truncated);

    EXPECT_EQ(bytesOf(writeStreamLine(nullptr)), Bytes(60, 0));
}

// The one writer both sides use: a write that does not fit its buffer is skipped whole and marks
// the view failed; bytes beyond the buffer are never touched, offsets near the top of the range
// included.
TEST(WireOut, WritesThatDoNotFitAreSkippedWhole) {
    struct Case {
        const char* name;
        void (*write)(wire_out&);
        bool fits;
    };
    const Case cases[] = {
        {"u8 at the last byte", [](wire_out& o) { o.u8(7, 0xab); }, true},
        {"u8 past the end", [](wire_out& o) { o.u8(8, 0xab); }, false},
        {"u32 ending at the end", [](wire_out& o) { o.u32(4, 0xdeadbeef); }, true},
        {"u32 one byte over", [](wire_out& o) { o.u32(5, 0xdeadbeef); }, false},
        {"u64 filling it", [](wire_out& o) { o.u64(0, ~0ull); }, true},
        {"u64 one byte over", [](wire_out& o) { o.u64(1, ~0ull); }, false},
        {"f32 over", [](wire_out& o) { o.f32(6, 1.5f); }, false},
        {"no bytes at the end", [](wire_out& o) { o.bytes(8, "x", 0); }, true},
        {"bytes over", [](wire_out& o) { o.bytes(7, "xy", 2); }, false},
        {"an offset that would wrap", [](wire_out& o) { o.u16(SIZE_MAX, 1); }, false},
    };
    for (const Case& c : cases) {
        std::uint8_t buffer[12];
        std::memset(buffer, 0x5a, sizeof buffer);
        wire_out out(buffer, 8);
        c.write(out);
        EXPECT_EQ(out.failed(), !c.fits) << c.name;
        for (std::size_t i = 8; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 0x5a) << c.name << ": byte " << i;
        if (c.fits) continue;
        for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(buffer[i], 0x5a) << c.name << ": a partial write at " << i;
    }
    // A layout that asks for more data than a generic payload holds gets none at all.
    const client_message_t huge = emptyMessage(CM_STREAM, MAX_MESSAGE_DATA_SZ + 1);
    EXPECT_EQ(huge.dataSZ, 0);
    EXPECT_EQ(emptyMessage(CM_STREAM, MAX_MESSAGE_DATA_SZ).dataSZ, MAX_MESSAGE_DATA_SZ);
}

}  // namespace
