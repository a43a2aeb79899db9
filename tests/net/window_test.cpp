// The field window's fetch protocol through the real network thread and a scripted peer: the order
// of the first requests, a field streamed in 64 segments, misfit segments, generation before the
// seed, walking east and diagonally, the forced reload, the retry after a lost answer, and the
// reset. Loopback addresses 127.0.12.x, one per test.
#include <chrono>
#include <vector>

#include "network_fixture.h"
#include "world/field_window.h"

namespace zven::test {
namespace {

// Adds helpers for driving the fetch protocol to the network fixture; each test gets its own
// loopback address, so peers never share a port.
class WindowTest : public NetworkThreadTest {
protected:
    // Generic message 17 with a four-byte value; the first test shows that a "generate" answer
    // (18) only works after this has been sent.
    void sendSeed(ScriptedPeer& peer) { peer.sendGeneric(17, {0x39, 0x30, 0, 0}); }

    // True only when every sendTK flag is false, read under the world lock; generateAll combines
    // it with the corner light flag to decide the window is complete.
    static bool nothingPending() {
        return underLock([] {
            for (auto& column : sendTK)
                for (bool pending : column)
                    if (pending) return false;
            return true;
        });
    }

    // Answers every request with "generate it yourself" until the window is complete.
    bool generateAll(ScriptedPeer& peer) {
        // Clears both light flags of every cell first, so the stop condition waits for a fresh
        // lighting rather than one left from an earlier call.
        for (auto& column : fieldLightTK)
            for (auto& cell : column) cell[0].store(false), cell[1].store(false);
        // Every request gets an 18, and serving stops once cell (0,0) is lit and nothing is
        // pending, or after 20 seconds; the result is false on timeout.
        return peer.serveFields([&](const FieldRequest&) { peer.sendGeneric(18); },
                                [] { return fieldLightTK[0][0][0].load() && nothingPending(); }, 20000ms);
    }

    // The requests answered from `from` on.
    std::vector<FieldRequest> requestsSince(const ScriptedPeer& peer, std::size_t from) {
        // Callers record requests().size() before a step, so only the requests caused by that step
        // are compared.
        return {peer.requests().begin() + static_cast<std::ptrdiff_t>(from), peer.requests().end()};
    }
};

TEST_F(WindowTest, OwnFieldFirstThenScanOrderAndGenerationWaitsForTheSeed) {
    ScriptedPeer peer("127.0.12.1");
    ASSERT_TRUE(peer.ok());
    OwnEntity own;
    own.fldX = 5;
    own.fldY = -3;
    FieldRequest first{};
    ASSERT_TRUE(connect(peer, "127.0.12.1", own, &first));
    EXPECT_EQ(first, (FieldRequest{0, 5, -3, 0}));

    // Before the seed, "generate" is nonsense and changes nothing.
    peer.sendGeneric(18);
    // The substring is searched without a trailing newline, so a longer line with this prefix also
    // matches.
    EXPECT_TRUE(eventually([&] { return output().find("> Nonsensical Operation at Line 2101") != std::string::npos; }));
    // The own cell is still pending, so the 18 stored nothing.
    EXPECT_FALSE(underLock([] { return sendTK[1][1] == false; }));

    sendSeed(peer);
    peer.sendGeneric(18);
    auto next = peer.waitFor(5);
    while (next && fieldRequestOf(*next) == first) next = peer.waitFor(5);  // a retry of the first
    ASSERT_TRUE(next.has_value());
    // After the own field, fetching starts at window cell (0,0): own field minus one in x and y,
    // here (4, -4).
    EXPECT_EQ(fieldRequestOf(*next), (FieldRequest{0, 4, -4, 0}));
    underLock([] {
        EXPECT_FALSE(sendTK[1][1]);
        EXPECT_EQ(local[1][1].fldX, 5);
        // A nonzero label in the middle of the field is taken as proof that generation ran.
        EXPECT_NE(local[1][1].block[64][64][0], 0) << "the field was not generated";
        return 0;
    });
    EXPECT_TRUE(fieldBlockTK[1][1][0].load() && fieldBlockTK[1][1][1].load());
}

TEST_F(WindowTest, SixtyFourSegmentsMakeAFieldAndTheLastFieldLightsTheWindow) {
    ScriptedPeer peer("127.0.12.2");
    ASSERT_TRUE(peer.ok());
    FieldRequest first{};
    ASSERT_TRUE(connect(peer, "127.0.12.2", {}, &first));
    sendSeed(peer);
    // Distinct values per position and layer, e.g. tile(2, 3, 1) = 1000 + 6 + 15 + 1 = 1022, so a
    // segment stored in the wrong place shows up.
    auto tile = [](int x, int y, int layer) { return static_cast<std::uint16_t>(1000 + x * 3 + y * 5 + layer); };
    std::vector<std::uint8_t> columns;
    FieldRequest request = first;
    // The own field arrives in segments; the peer follows the client's requests column by column.
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(request.fldX, 0);
        columns.push_back(request.posX);
        peer.sendSegment(request, tile);
        auto next = peer.waitFor(5);
        ASSERT_TRUE(next.has_value());
        request = fieldRequestOf(*next);
        // A retry of the column just answered can arrive before the request for the next one; it
        // is skipped once.
        if (request == (FieldRequest{0, 0, 0, columns.back()})) {  // a retry crossed the answer
            next = peer.waitFor(5);
            ASSERT_TRUE(next.has_value());
            request = fieldRequestOf(*next);
        }
    }
    // Each segment carries two columns, so 64 segments cover columns 0, 2, ..., 126, i.e. the
    // whole 128-wide field.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(columns[i], 2 * i);
    // With the own cell done, the next request is window cell (0,0), field (-1, -1) for an own
    // field at (0, 0).
    EXPECT_EQ(request, (FieldRequest{0, -1, -1, 0})) << "after column 126 the next pending cell";
    underLock([&] {
        EXPECT_FALSE(sendTK[1][1]);
        bool same = true;
        for (int x = 0; x < 128; ++x)
            for (int y = 0; y < 128; ++y)
                for (int l = 0; l < 2; ++l) same = same && local[1][1].block[x][y][l] == tile(x, y, l);
        EXPECT_TRUE(same) << "the segments were not stored where they belong";
        return 0;
    });
    // The remaining eight are generated; the window is then lit once.
    peer.sendGeneric(18);
    EXPECT_TRUE(generateAll(peer));
    // The count of seven relies on the request answered just above not being among
    // peer.requests().
    EXPECT_EQ(peer.requests().size(), 7u) << "eight fields after the own one: one answered above";
}

TEST_F(WindowTest, MisfitSegmentsReissueTheFirstPendingRequest) {
    ScriptedPeer peer("127.0.12.3");
    ASSERT_TRUE(peer.ok());
    FieldRequest first{};
    ASSERT_TRUE(connect(peer, "127.0.12.3", {}, &first));
    // Three ways to misfit: another zone, another field, and an odd column.
    const FieldRequest misfits[] = {{1, 0, 0, 0}, {0, 5, 0, 0}, {0, 0, 0, 127}};
    for (const FieldRequest& misfit : misfits) {
        peer.sendSegment(misfit, [](int, int, int) { return std::uint16_t{0x77}; });
        auto again = peer.waitFor(5);
        ASSERT_TRUE(again.has_value());
        // Column 0 of the first pending cell in scan order, (0, 0) of the window.
        EXPECT_EQ(fieldRequestOf(*again), (FieldRequest{0, first.fldX - 1, first.fldY - 1, 0}));
    }
    underLock([] {
        // A rejected segment writes nothing and leaves the own cell pending.
        EXPECT_EQ(local[1][1].block[0][0][0], 0);
        EXPECT_TRUE(sendTK[1][1]);
        return 0;
    });
}

TEST_F(WindowTest, WalkingSlidesAndFetchesOnlyWhatEnters) {
    ScriptedPeer peer("127.0.12.4");
    ASSERT_TRUE(peer.ok());
    OwnEntity own;
    own.fldX = 10;
    own.fldY = 20;
    ASSERT_TRUE(connect(peer, "127.0.12.4", own));
    sendSeed(peer);
    peer.sendGeneric(18);
    ASSERT_TRUE(generateAll(peer));

    // The walks are applied in turn, each starting from where the previous one left the own
    // entity.
    struct Walk {
        const char* name;
        int dx, dy;
        std::vector<FieldRequest> requests;  // relative to the old own field, in the order asked
    };
    // Requests come in order of fldY, then fldX; e.g. north-east from (10, 20) asks x = 12 at y =
    // 20 and 21, then x = 10, 11, 12 at y = 22.
    const Walk walks[] = {
        {"east", 1, 0, {{0, 2, -1, 0}, {0, 2, 0, 0}, {0, 2, 1, 0}}},
        {"north-east", 1, 1, {{0, 2, 0, 0}, {0, 2, 1, 0}, {0, 0, 2, 0}, {0, 1, 2, 0}, {0, 2, 2, 0}}},
        {"south", 0, -1, {{0, -1, -2, 0}, {0, 0, -2, 0}, {0, 1, -2, 0}}},
    };
    for (const Walk& walk : walks) {
        SCOPED_TRACE(walk.name);
        const std::int32_t oldX = own.fldX, oldY = own.fldY;
        const zint_t keptLabel = underLock([] { return local[1][1].block[64][64][0]; });
        const std::size_t before = peer.requests().size();
        own.fldX += walk.dx;
        own.fldY += walk.dy;
        peer.sendEntity(4, own);
        ASSERT_TRUE(generateAll(peer));
        std::vector<FieldRequest> expected;
        for (FieldRequest r : walk.requests) expected.push_back({0, oldX + r.fldX, oldY + r.fldY, 0});
        EXPECT_EQ(requestsSince(peer, before), expected);
        underLock([&] {
            // The old own field now sits one cell against the walk, untouched.
            EXPECT_EQ(local[1 - walk.dx][1 - walk.dy].fldX, oldX);
            EXPECT_EQ(local[1 - walk.dx][1 - walk.dy].fldY, oldY);
            EXPECT_EQ(local[1 - walk.dx][1 - walk.dy].block[64][64][0], keptLabel);
            for (int x = 0; x < 3; ++x)
                for (int y = 0; y < 3; ++y) {
                    // The window rule after every slide: local[x][y] holds field own + (x - 1, y -
                    // 1).
                    EXPECT_EQ(local[x][y].fldX, own.fldX + x - 1);
                    EXPECT_EQ(local[x][y].fldY, own.fldY + y - 1);
                }
            return 0;
        });
    }
}

// Unlike walking, this message drops the whole window: all nine cells are asked again, the own
// field first, then in order from (39, -8) to (41, -6).
TEST_F(WindowTest, ReloadMessageRefetchesAllNineFromTheNewField) {
    ScriptedPeer peer("127.0.12.5");
    ASSERT_TRUE(peer.ok());
    OwnEntity own;
    ASSERT_TRUE(connect(peer, "127.0.12.5", own));
    sendSeed(peer);
    peer.sendGeneric(18);
    ASSERT_TRUE(generateAll(peer));
    const std::size_t before = peer.requests().size();
    own.fldX = 40;
    own.fldY = -7;
    peer.sendEntity(12, own);
    ASSERT_TRUE(generateAll(peer));
    const auto asked = requestsSince(peer, before);
    ASSERT_EQ(asked.size(), 9u);
    EXPECT_EQ(asked[0], (FieldRequest{0, 40, -7, 0}));
    EXPECT_EQ(asked[1], (FieldRequest{0, 39, -8, 0}));
    EXPECT_EQ(asked[8], (FieldRequest{0, 41, -6, 0}));
    sound_request_t queued[MAX_SOUND_REQUESTS];
    const int count = underLock([&] { return takeSounds(queued); });
    ASSERT_GE(count, 1);
    // The first queued request has a null sample.
    EXPECT_EQ(queued[0].sample, nullptr) << "the reload stops every sound";
}

TEST_F(WindowTest, LostAnswerIsAskedForAgainAfterASecond) {
    ScriptedPeer peer("127.0.12.6");
    ASSERT_TRUE(peer.ok());
    FieldRequest first{};
    ASSERT_TRUE(connect(peer, "127.0.12.6", {}, &first));
    // Timing starts once connect has already received the first request, so the measured wait is
    // the retry interval alone.
    const auto sent = std::chrono::steady_clock::now();
    // The answer is "lost": nothing is sent back.
    auto again = peer.waitFor(5, 6000ms);
    ASSERT_TRUE(again.has_value()) << "the window stalled";
    const auto waited = std::chrono::steady_clock::now() - sent;
    EXPECT_EQ(fieldRequestOf(*again), first);
    EXPECT_GE(waited, 900ms);
    // The wide upper bound keeps a slow machine from failing the test; the lower one rules out a
    // retry sooner than about a second.
    EXPECT_LE(waited, 4000ms);  // about a second, with room for a loaded machine
    // Answered now, the transfer goes on.
    sendSeed(peer);
    peer.sendGeneric(18);
    EXPECT_TRUE(generateAll(peer));
}

TEST_F(WindowTest, ResetTwiceEqualsOnce) {
    ScriptedPeer peer("127.0.12.7");
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(connect(peer, "127.0.12.7", {}));
    Connection.store(OFFLINE_NET);
    ASSERT_TRUE(eventually([] { return currentMenu.load() == START_MENU; }));
    resetLogicData();
    // Copies the raw bytes of the reset state under the world lock, so any field a reset leaves
    // out, or sets differently the second time, changes the snapshot.
    const auto snapshot = [] {
        return underLock([] {
            std::vector<unsigned char> bytes;
            auto add = [&](const void* p, std::size_t n) {
                bytes.insert(bytes.end(), static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
            };
            add(&entityDF, sizeof entityDF);
            add(&clientSelf, sizeof clientSelf);
            add(entityTable, sizeof entityTable);
            add(event, sizeof event);
            add(&statusSelf, sizeof statusSelf);
            add(sendTK, sizeof sendTK);
            add(&segmentSF, sizeof segmentSF);
            return bytes;
        });
    };
    const auto once = snapshot();
    resetLogicData();
    EXPECT_EQ(snapshot(), once);
    // With no server address recorded, a source check like isServerSource refuses every sender
    // until the next connect.
    EXPECT_EQ(underLock([] { return clientSelf.addrSZ; }), 0u);
}

}  // namespace
}  // namespace zven::test
