// Copies of a player's datagrams sent again: a captured "leave" of an earlier session ends nothing
// in the next one, and a key press sent twice counts once. Loopback addresses 127.0.85.100–127.
#include <gtest/gtest.h>

#include "server_harness.h"

namespace {

using namespace servertest;
using namespace zven;

TEST(Replay, ACapturedLeaveFromAnEarlierSessionEndsNothing) {
    Harness h("127.0.85.100");
    registerKey(h.identities(), "alice.zid", keyOf(1));
    h.make();
    bot::Bytes leave;
    {
        BotClient first("127.0.85.101");
        h.aim(first);
        ASSERT_EQ(h.login(first, "alice", keyOf(1)), bot::LOGIN_OK);
        leave = first.seal(writeLeave());
        ASSERT_FALSE(leave.empty());
        ASSERT_TRUE(first.sendRaw(leave.data(), leave.size()));
        h.pump();
        ASSERT_EQ(h.server().sessionCount(), 0u) << "the leave itself was taken";
    }
    // The same player again, from the address the copy now comes from (a spoofed source or the
    // same router).
    BotClient second("127.0.85.102");
    h.aim(second);
    ASSERT_EQ(h.login(second, "alice", keyOf(1)), bot::LOGIN_OK);
    ASSERT_TRUE(second.sendRaw(leave.data(), leave.size()));
    h.pump();
    h.ticks(1);
    EXPECT_EQ(h.server().sessionCount(), 1u);
    EXPECT_EQ(h.server().counters().replayDrops, 1u);
    second.send(writeLeave());  // a leave of this session still ends it
    h.pump();
    EXPECT_EQ(h.server().sessionCount(), 0u);
}

TEST(Replay, AKeyPressSentTwiceCountsOnce) {
    Harness h("127.0.85.103");
    registerKey(h.identities(), "alice.zid", keyOf(1));
    h.make();
    BotClient bot("127.0.85.104");
    h.aim(bot);
    ASSERT_EQ(h.login(bot, "alice", keyOf(1)), bot::LOGIN_OK);
    const bot::Bytes east = bot.seal(writeMove(EAST)), stop = bot.seal(writeMove(EAST_STOP));
    ASSERT_FALSE(east.empty());
    ASSERT_FALSE(stop.empty());
    for (const bot::Bytes* datagram : {&east, &stop, &east}) {
        ASSERT_TRUE(bot.sendRaw(datagram->data(), datagram->size()));
        h.pump();
    }
    const server::session_t* s = h.server().findSession("alice");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->tendX(), 0) << "the copied press did not start the walk again";
    EXPECT_EQ(h.server().counters().replayDrops, 1u);
}

}  // namespace
