// The usage sender (cursor copy, repeated usage in game only) against a loopback peer, and the
// stream list: line placement and scrolling, the 1000-line bound, ".flush" and message 20, and
// appends from another thread while the panel walks the list.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bridge/shared_state.h"
#include "net/session_state.h"
#include "ui/usage_thread.h"
#include "ui/app.h"
#include "ui/input.h"
#include "support/loopback_server.h"
#include "ui/settings.h"
#include "ui/stream_input.h"
#include "net/network_thread.h"

using namespace zven;
using uitest::Received;

namespace {

// The usage the player holds, as the mouse callback leaves it.
void holdUsage(int usage) {
    {
        // Takes worldMutex because entitySelf is shared with the usage thread; resetting entityDF
        // and pointing entitySelf at it leaves no entity from an earlier test as the player's own.
        std::lock_guard<std::mutex> lock(worldMutex);
        entityDF = {};
        entitySelf = &entityDF;
    }
    // The held usage is stored after the lock is released, so a usage tick that runs meanwhile
    // sees the reset entity before it sees the new usage.
    heldUsage.store(static_cast<std::uint8_t>(usage));
}

TEST(UsageSender, CopiesTheCursorAndRepeatsAHeldUsageInGameOnly) {
    uitest::LoopbackServer server;
    // The cursor is set once for all cases; every tick must copy it to the synced pair whatever
    // the menu, so the synced values are zeroed before each tick.
    cursorX.store(1.0);
    cursorY.store(-0.5);
    struct Case {
        std::int32_t menu;
        int usage;
        bool sends;
    };
    const Case cases[] = {
        {INGAME_MENU, PRIMARY_USAGE, true},
        {INGAME_MENU, SECONDARY_USAGE, true},
        {INGAME_MENU, NO_USAGE, false},
        {SETTINGS_MENU, PRIMARY_USAGE, false},
        {ARTIFACT_MENU, PRIMARY_USAGE, false},
        {STREAM_MENU, SECONDARY_USAGE, false},
    };
    // A message goes out only when the menu is INGAME_MENU and the held usage is not NO_USAGE; a
    // held usage in any other menu sends nothing, but the cursor is still copied.
    for (const Case& c : cases) {
        currentMenu.store(c.menu);
        holdUsage(c.usage);
        syncedCursorX.store(0.0);
        syncedCursorY.store(0.0);
        usageTick();
        EXPECT_EQ(syncedCursorX.load(), 1.0);
        EXPECT_EQ(syncedCursorY.load(), -0.5);
        std::vector<Received> got = server.drain(100);
        if (!c.sends) {
            EXPECT_TRUE(got.empty()) << "menu " << c.menu << " usage " << c.usage;
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << "menu " << c.menu << " usage " << c.usage;
        EXPECT_EQ(got[0].type, 10);
        EXPECT_EQ(got[0].i32(0), c.usage);
        // The cursor is scaled in the message: x 1.0 becomes 32.0 and y -0.5 becomes -16.0, so one
        // cursor unit is 32.
        EXPECT_FLOAT_EQ(got[0].f32(4), 32.0f);  // right edge of the view
        EXPECT_FLOAT_EQ(got[0].f32(8), -16.0f);
    }
    // Menu and usage are restored so later tests start from the start menu with nothing held.
    currentMenu.store(START_MENU);
    holdUsage(NO_USAGE);
}

TEST(UsageSender, ThreadRepeatsUntilTheRunFlagClears) {
    uitest::LoopbackServer server;
    currentMenu.store(INGAME_MENU);
    holdUsage(PRIMARY_USAGE);
    // thread_usage repeats the held usage until zVenRun is cleared; each wait allows five seconds,
    // and a timeout ends the loop early so the count check fails instead of hanging.
    std::thread usage(thread_usage);
    int received = 0;
    while (received < 3) {
        auto m = server.next(5000);
        if (!m) break;
        EXPECT_EQ(m->type, 10);
        EXPECT_EQ(m->i32(0), PRIMARY_USAGE);
        ++received;
    }
    zVenRun.store(false);
    usage.join();
    // zVenRun is raised again after the join because later tests and threads expect it set.
    zVenRun.store(true);
    EXPECT_EQ(received, 3);
    currentMenu.store(START_MENU);
    holdUsage(NO_USAGE);
}

// The server echoes the own entity with the usage it last heard. An echo that crosses a quick
// release still carries the old usage; it must not start the repeat again, or the server goes on
// using with the button up.
TEST(UsageSender, AnEchoOfTheOldUsageAfterAReleaseRepeatsNothing) {
    uitest::LoopbackServer server;
    constexpr eint_t SLOT = 7;
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        entity[SLOT] = {};
        entity[SLOT].slot = SLOT;
        entity[SLOT].subType = PLAYER;
        entityTable[SLOT] = 1;
        entitySelf = &entity[SLOT];
    }
    // Connected and in game, so the mouse callback sends the usage at once: the press sends
    // PRIMARY_USAGE, the release NO_USAGE, two messages in all.
    Connection.store(CONNECTED_NET);
    currentMenu.store(INGAME_MENU);
    // beginEventPoll is called before each callback, as one event poll per button change.
    beginEventPoll();
    callback_mouse(nullptr, BUTTON_LEFT, KEY_PRESS, 0);
    beginEventPoll();
    callback_mouse(nullptr, BUTTON_LEFT, KEY_RELEASE, 0);
    std::vector<Received> got = server.drain(100);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].i32(0), NO_USAGE);

    incoming_t echo{};
    echo.kind = IN_MESSAGE;
    echo.message.type = SM_ENTITY;
    echo.message.entity.slot = SLOT;
    echo.message.entity.subType = PLAYER;
    echo.message.entity.health = 5;
    echo.message.entity.player.currentUsage = PRIMARY_USAGE;
    // The echo reaches the own entity, so the drawn state says PRIMARY_USAGE although the button
    // is up.
    ASSERT_TRUE(applyIncoming(echo));
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        EXPECT_EQ(entitySelf->sub.Player.currentUsage, PRIMARY_USAGE) << "the echo is what is drawn";
    }
    // Three ticks after the echo must send nothing: the repeat follows the usage the player holds,
    // not the usage the server echoed.
    for (int tick = 0; tick < 3; ++tick) usageTick();
    EXPECT_TRUE(server.drain(100).empty()) << "the usage thread repeats a usage the player let go";

    // A press after the echo is repeated as usual, and its release ends the repeat.
    beginEventPoll();
    callback_mouse(nullptr, BUTTON_RIGHT, KEY_PRESS, 0);
    // The callback sends one SECONDARY_USAGE message and the tick repeats it, hence two messages.
    usageTick();
    got = server.drain(100);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].i32(0), SECONDARY_USAGE);
    beginEventPoll();
    callback_mouse(nullptr, BUTTON_RIGHT, KEY_RELEASE, 0);
    // After the release only the callback's NO_USAGE goes out; the tick adds nothing.
    usageTick();
    got = server.drain(100);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].i32(0), NO_USAGE);

    Connection.store(OFFLINE_NET);
    currentMenu.store(START_MENU);
    // The guard stays held to the end of the test while the slot is freed and entitySelf points
    // back at entityDF.
    std::lock_guard<std::mutex> lock(worldMutex);
    entityTable[SLOT] = 0;
    entitySelf = &entityDF;
}

//-----------------------------------------------------------------------------
// Stream list
//-----------------------------------------------------------------------------

class StreamTest : public testing::Test {
protected:
    void SetUp() override {
        // Each test starts with an empty list, an empty input line and no connection, so nothing
        // is sent unless a test connects.
        flushStreamOutput();
        std::memset(streamInput, 0, sizeof streamInput);
        Connection.store(OFFLINE_NET);
    }
    // Flushing again keeps lines from leaking into the next test.
    void TearDown() override { flushStreamOutput(); }

    static void appendLines(int count, int first = 0) {
        for (int i = first; i < first + count; ++i) appendStreamLine(("line " + std::to_string(i)).c_str(), 200);
    }

    // (text, y) of every drawn line, in drawing order.
    static std::vector<std::pair<std::string, float>> drawn(std::int32_t scroll, float* top = nullptr) {
        std::vector<std::pair<std::string, float>> out;
        // The value returned is the y just above the oldest line; with three lines at -0.8, -0.85
        // and -0.9 it is -0.75.
        float t = forEachVisibleStreamLine(scroll, [&](const char* text, float y) { out.emplace_back(text, y); });
        if (top) *top = t;
        return out;
    }
};

TEST_F(StreamTest, ThreeLinesNewestAtTheBottom) {
    appendLines(3);
    float top = 0;
    auto lines = drawn(0, &top);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].first, "line 0");
    // Lines are 0.05 apart and the newest sits at -0.9 when scroll is 0, so three lines land at
    // -0.8, -0.85 and -0.9, oldest first.
    EXPECT_NEAR(lines[0].second, -0.8f, 1e-6);
    EXPECT_NEAR(lines[1].second, -0.85f, 1e-6);
    EXPECT_EQ(lines[2].first, "line 2");
    EXPECT_NEAR(lines[2].second, -0.9f, 1e-6);
    EXPECT_NEAR(top, -0.75f, 1e-6);
}

TEST_F(StreamTest, LinesAtTheEdgesAreSkipped) {
    appendLines(40);
    struct Case {
        std::int32_t scroll;
        std::size_t count;
        const char* oldestDrawn;
        const char* newestDrawn;
        float newestY;
    };
    const Case cases[] = {
        {0, 38, "line 2", "line 39", -0.9f},   // the two oldest would sit at 1.0 and 1.05
        {1, 39, "line 1", "line 39", -0.95f},
        {5, 36, "line 0", "line 35", -0.95f},  // the four newest fall below -1
        {40, 1, "line 0", "line 0", -0.95f},
        {41, 0, nullptr, nullptr, 0.0f},
    };
    for (const Case& c : cases) {
        auto lines = drawn(c.scroll);
        ASSERT_EQ(lines.size(), c.count) << "scroll " << c.scroll;
        if (c.count == 0) continue;
        EXPECT_EQ(lines.front().first, c.oldestDrawn) << "scroll " << c.scroll;
        EXPECT_EQ(lines.back().first, c.newestDrawn) << "scroll " << c.scroll;
        EXPECT_NEAR(lines.back().second, c.newestY, 1e-5) << "scroll " << c.scroll;
        for (std::size_t i = 1; i < lines.size(); ++i)
            EXPECT_NEAR(lines[i - 1].second - lines[i].second, 0.05f, 1e-5);
        for (const auto& line : lines) EXPECT_TRUE(line.second > -1.0f && line.second < 1.0f);
    }
    // The first argument counts back from the newest line: at scroll 0, 38 back is at -0.9 + 38 ×
    // 0.05 = 1.0 and hidden, 37 back at 0.95 shown; at scroll 5, 3 back is at -1.0 and hidden.
    EXPECT_FALSE(streamLineVisible(38, 0));
    EXPECT_TRUE(streamLineVisible(37, 0));
    EXPECT_FALSE(streamLineVisible(3, 5));
    EXPECT_TRUE(streamLineVisible(4, 5));
}

TEST_F(StreamTest, KeepsTheNewestThousandLines) {
    appendLines(1005);
    EXPECT_EQ(streamLineCount(), MAX_STREAM_LINES);
    auto lines = drawn(999);  // scrolled to the oldest kept line
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().first, "line 5");
    lines = drawn(0);
    EXPECT_EQ(lines.back().first, "line 1004");
}

TEST_F(StreamTest, AppendStopsAtTheGivenSize) {
    const char bytes[6] = {'a', 'b', 'c', 'd', 'e', 'f'};  // no terminating zero
    // Only the given count of bytes is taken, so six bytes without a terminating zero give "abcd";
    // a null text adds no line at all.
    appendStreamLine(bytes, 4);
    appendStreamLine(nullptr, 10);
    appendStreamLine("xy", 10);
    auto lines = drawn(0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, "abcd");
    EXPECT_EQ(lines[1].first, "xy");
}

TEST_F(StreamTest, FlushCommandEmptiesTheListAndSendsNothing) {
    uitest::LoopbackServer server;
    Connection.store(CONNECTED_NET);
    appendLines(3);
    std::strcpy(streamInput, ".flush");
    cursorPM = 6;
    // ".flush" empties the list, clears the input and resets the caret, and sends nothing even
    // while connected.
    submitStreamInput();
    EXPECT_EQ(streamLineCount(), 0u);
    EXPECT_EQ(cursorPM, 0u);
    for (char c : streamInput) ASSERT_EQ(c, '\0');
    EXPECT_TRUE(server.drain().empty());
    Connection.store(OFFLINE_NET);
}

TEST_F(StreamTest, SubmittedLinesGoOutOnlyWhileConnected) {
    uitest::LoopbackServer server;
    appendLines(2);
    struct Case {
        const char* line;
        bool connected;
        bool sent;
    };
    const Case cases[] = {
        {"hello", false, false},
        {"hello", true, true},
        {".flush ", true, true},  // only the whole line is the command
        {" .flush", true, true},
    };
    // Every submit clears the input; offline nothing is sent, and connected the line goes out as
    // type 20 with the text followed by zeros up to byte 60, even with a space before or after
    // ".flush".
    for (const Case& c : cases) {
        Connection.store(c.connected ? CONNECTED_NET : OFFLINE_NET);
        std::strcpy(streamInput, c.line);
        submitStreamInput();
        for (char ch : streamInput) ASSERT_EQ(ch, '\0');
        std::vector<Received> got = server.drain(100);
        if (!c.sent) {
            EXPECT_TRUE(got.empty()) << c.line;
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << c.line;
        EXPECT_EQ(got[0].type, 20);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(got[0].data.data())), c.line);
        for (std::size_t i = std::strlen(c.line); i < 60; ++i) EXPECT_EQ(got[0].data[i], 0) << "byte " << i;
    }
    // Submitted lines are sent, not added to the list, so it still holds the two appended lines.
    EXPECT_EQ(streamLineCount(), 2u);
    Connection.store(OFFLINE_NET);
}

// The open-stream key opens the panel; its own character arrives in the same poll, before the
// panel's first frame focuses the line, so it is not typed. What follows is.
TEST_F(StreamTest, OpeningThePanelFocusesItsLine) {
    settingsDefaults(settings);
    // Focus is cleared first so the typed 'c' has no line to land in before the panel's first
    // frame.
    clearFocus();
    currentMenu.store(START_MENU);
    std::strcpy(streamInput, "half");
    beginEventPoll();
    callback_keyboard(nullptr, 'C', 0, KEY_PRESS, 0);
    callback_typing(nullptr, 'c');
    ASSERT_EQ(currentMenu.load(), STREAM_MENU);
    focusStreamInput();  // the panel's first frame
    EXPECT_EQ(currentPM, streamInput);
    EXPECT_EQ(cursorPM, 4u) << "after the half-typed line";
    // Typing goes to the focused line at the caret, which stands after "half".
    for (char c : std::string(" done")) callback_typing(nullptr, static_cast<unsigned char>(c));
    EXPECT_STREQ(streamInput, "half done");

    // A caret the player moved stays where it is in later frames.
    cursorPM = 1;
    focusStreamInput();
    EXPECT_EQ(cursorPM, 1u);
    clearFocus();
    currentMenu.store(START_MENU);
}

TEST_F(StreamTest, AppendsFromAnotherThreadWhileThePanelDrawsAndFlushes) {
    std::atomic<bool> done{false};
    std::thread network([&] {
        for (int i = 0; i < 3000; ++i) appendStreamLine("from the server", 60);
        done.store(true);
    });
    // Every line the panel sees while the other thread appends is whole.
    for (int frame = 0; !done.load() || frame < 10; ++frame) {
        for (const auto& line : drawn(frame % 50)) ASSERT_EQ(line.first, "from the server");
        if (frame % 20 == 19) flushStreamOutput();
    }
    network.join();
    EXPECT_LE(streamLineCount(), MAX_STREAM_LINES);
    appendLines(MAX_STREAM_LINES);
    EXPECT_EQ(streamLineCount(), MAX_STREAM_LINES);
    EXPECT_EQ(drawn(0).back().first, "line 999");
}

}  // namespace
