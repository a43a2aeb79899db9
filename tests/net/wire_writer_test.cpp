// Every client message writer against its byte layout, written out by hand.
#include <gtest/gtest.h>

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

}  // namespace
