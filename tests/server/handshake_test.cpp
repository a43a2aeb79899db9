// The server's side of the handshake, one table: every case registers some key files, runs the
// exchange with a bot (the server pumped in between) and checks the outcome on both sides.
#include <gtest/gtest.h>

#include <thread>

#include "server_harness.h"

namespace {

using namespace servertest;
using zven::bot::login_e;

enum twist_e { PLAIN, FROM_OTHER_ADDRESS, AFTER_EXPIRY, SECOND_LOGIN };

struct HandshakeCase {
    const char* what;
    std::vector<std::pair<std::string, int>> files;  // registry file name, key number
    const char* name;
    int key;             // key the bot answers with
    twist_e twist;
    login_e expected;
    std::size_t sessions;  // sessions on the server afterwards
};

// The challenge life of the expiry case.
constexpr int EXPIRY_MS = 100;
// How long a step waits where nothing is to come (the server has answered within its pump).
constexpr int SILENCE_MS = 300;

TEST(Handshake, Table) {
    const HandshakeCase cases[] = {
        {"success", {{"alice.zid", 1}}, "alice", 1, PLAIN, zven::bot::LOGIN_OK, 1},
        {"success with a per-server key", {{"alice.zid", 1}, {"alice.localhost.zid", 2}}, "alice", 2, PLAIN,
         zven::bot::LOGIN_OK, 1},
        {"unknown name", {{"alice.zid", 1}}, "bob", 1, PLAIN, zven::bot::LOGIN_NO_CHALLENGE, 0},
        {"wrong key", {{"alice.zid", 1}}, "alice", 3, PLAIN, zven::bot::LOGIN_NO_REPLY, 0},
        {"response from another address", {{"alice.zid", 1}}, "alice", 1, FROM_OTHER_ADDRESS,
         zven::bot::LOGIN_NO_REPLY, 0},
        {"expired challenge", {{"alice.zid", 1}}, "alice", 1, AFTER_EXPIRY, zven::bot::LOGIN_NO_REPLY, 0},
        {"a second login replaces the first", {{"alice.zid", 1}}, "alice", 1, SECOND_LOGIN, zven::bot::LOGIN_OK, 1},
    };
    int index = 0;
    for (const HandshakeCase& c : cases) {
        SCOPED_TRACE(c.what);
        ++index;
        const std::string net = "127.0.20." + std::to_string(index);
        Harness h(net);
        for (auto& [file, key] : c.files) registerKey(h.identities(), file, keyOf(key));
        // Challenges live as long as in play (5 s), so a busy machine never lets one expire
        // between the steps of a login; the expiry case gets one that expires at once.
        if (c.twist == AFTER_EXPIRY) h.options().challengeMs = EXPIRY_MS;
        h.make();
        BotClient bot("127.0.20." + std::to_string(100 + index));
        h.aim(bot);
        BotClient first("127.0.20." + std::to_string(150 + index));
        h.aim(first);
        if (c.twist == SECOND_LOGIN) {
            ASSERT_EQ(h.login(first, c.name, keyOf(c.key)), zven::bot::LOGIN_OK);
        }

        login_e result;
        ASSERT_TRUE(bot.sendRequest(c.name));
        h.pump();
        auto challenge = bot.receiveRaw(c.expected == zven::bot::LOGIN_NO_CHALLENGE ? SILENCE_MS : LOGIN_WAIT_MS);
        if (!challenge) {
            result = zven::bot::LOGIN_NO_CHALLENGE;
        } else {
            EXPECT_EQ(challenge->size(), 128u);  // never larger than the request
            if (c.twist == AFTER_EXPIRY) std::this_thread::sleep_for(std::chrono::milliseconds(3 * EXPIRY_MS));
            BotClient* responder = c.twist == FROM_OTHER_ADDRESS ? &first : &bot;
            ASSERT_TRUE(responder->sendResponse(*challenge, keyOf(c.key).data()));
            h.pump();
            auto reply = responder->receiveRaw(c.expected == zven::bot::LOGIN_OK ? LOGIN_WAIT_MS : SILENCE_MS);
            zven::truncated_entity_pk self{};
            if (!reply) {
                result = zven::bot::LOGIN_NO_REPLY;
            } else if (!zven::readHandshakeReply(reply->data(), reply->size(), keyOf(c.key).data(), self)) {
                result = zven::bot::LOGIN_BAD_REPLY;
            } else {
                result = zven::bot::LOGIN_OK;
                bot.adopt(keyOf(c.key).data(), self);
                EXPECT_STREQ(self.name, c.name);
                EXPECT_EQ(self.subType, zven::PLAYER);
            }
        }
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(h.server().sessionCount(), c.sessions);

        if (c.twist == FROM_OTHER_ADDRESS) {
            // The stray response changed nothing: the rightful address can still answer.
            ASSERT_TRUE(challenge.has_value());
            ASSERT_TRUE(bot.sendResponse(*challenge, keyOf(c.key).data()));
            h.pump();
            auto reply = bot.receiveRaw(LOGIN_WAIT_MS);
            ASSERT_TRUE(reply.has_value());
            EXPECT_EQ(h.server().sessionCount(), 1u);
        }
        if (c.twist == SECOND_LOGIN) {
            auto closed = first.waitFor(zven::SM_CLOSE, LOGIN_WAIT_MS);
            EXPECT_TRUE(closed.has_value()) << "the older session is told it is over";
            ASSERT_NE(h.server().findSession(c.name), nullptr);
        }
        if (result == zven::bot::LOGIN_OK) {
            // After the type-6 reply: seed, hour, status, then the join line.
            auto seed = bot.waitFor(zven::SM_SEED, LOGIN_WAIT_MS);
            ASSERT_TRUE(seed.has_value());
            EXPECT_EQ(seed->seed, 1234);
            EXPECT_TRUE(bot.waitFor(zven::SM_HOUR, LOGIN_WAIT_MS).has_value());
            EXPECT_TRUE(bot.waitFor(zven::SM_STATUS, LOGIN_WAIT_MS).has_value());
            auto joined = bot.waitFor(zven::SM_STREAM, LOGIN_WAIT_MS);
            ASSERT_TRUE(joined.has_value());
            EXPECT_EQ(std::string(joined->stream), std::string(c.name) + " joined");
        }
        if (c.expected != zven::bot::LOGIN_OK) {
            EXPECT_GE(h.server().counters().refusedHandshakes, 1u);
        }
    }
}

TEST(Handshake, NothingButHandshakeTrafficWithoutASession) {
    Harness h("127.0.20.60");
    registerKey(h.identities(), "alice.zid", keyOf(1));
    h.make();
    BotClient bot("127.0.20.61");
    h.aim(bot);
    // An encrypted message from an address with no session, and datagrams of every other size.
    bot.adopt(keyOf(1).data(), zven::truncated_entity_pk{});
    ASSERT_TRUE(bot.send(zven::writeStreamLine("hello")));
    for (std::size_t size : {std::size_t{1}, std::size_t{4}, std::size_t{127}, std::size_t{1064}}) {
        std::vector<std::uint8_t> junk(size, 0x41);
        ASSERT_TRUE(bot.sendRaw(junk.data(), junk.size()));
    }
    h.pump();
    EXPECT_FALSE(bot.receiveRaw(200).has_value());
    EXPECT_EQ(h.server().sessionCount(), 0u);
    EXPECT_EQ(h.server().pendingCount(), 0u);
}

TEST(Handshake, OnePendingChallengePerAddress) {
    Harness h("127.0.20.62");
    registerKey(h.identities(), "alice.zid", keyOf(1));
    h.make();
    BotClient bot("127.0.20.63");
    h.aim(bot);
    ASSERT_TRUE(bot.sendRequest("alice"));
    h.pump();
    auto older = bot.receiveRaw(LOGIN_WAIT_MS);
    ASSERT_TRUE(older.has_value());
    // A second request is taken as the answer to the first challenge: it fails, and the table
    // never holds more than one entry for the address.
    ASSERT_TRUE(bot.sendRequest("alice"));
    h.pump();
    EXPECT_LE(h.server().pendingCount(), 1u);
    EXPECT_EQ(h.login(bot, "alice", keyOf(1)), zven::bot::LOGIN_OK);
    EXPECT_EQ(h.server().pendingCount(), 0u);
}

}  // namespace

namespace {

TEST(Handshake, AFullServerLetsNobodyElseIn) {
    Harness h("127.0.20.64");
    registerKey(h.identities(), "alice.zid", keyOf(1));
    registerKey(h.identities(), "bob.zid", keyOf(2));
    h.options().maxPlayers = 1;
    h.make();
    BotClient alice("127.0.20.65"), bob("127.0.20.66");
    h.aim(alice);
    h.aim(bob);
    ASSERT_EQ(h.login(alice, "alice", keyOf(1)), zven::bot::LOGIN_OK);
    EXPECT_EQ(h.login(bob, "bob", keyOf(2)), zven::bot::LOGIN_NO_REPLY);
    EXPECT_EQ(h.server().sessionCount(), 1u);
    // The one player may still come back from another address: it replaces its own session.
    BotClient again("127.0.20.67");
    h.aim(again);
    EXPECT_EQ(h.login(again, "alice", keyOf(1)), zven::bot::LOGIN_OK);
    EXPECT_EQ(h.server().sessionCount(), 1u);
}

}  // namespace

namespace {

TEST(Handshake, LoggingInAgainFromTheSameAddressGetsTheReplyFirst) {
    Harness h("127.0.20.68");
    registerKey(h.identities(), "alice.zid", keyOf(1));
    h.make();
    // A restarted client on the same address: the first thing after its response must be type 6,
    // not a goodbye meant for the session it replaces. Read with the old session's key, about one
    // response in 64 would pass for a message of that session, so the restart is tried from many
    // addresses (each has its own small budget of challenges), 127.0.23.1-128.
    for (int attempt = 0; attempt < 128; ++attempt) {
        SCOPED_TRACE("restart " + std::to_string(attempt));
        BotClient bot("127.0.23." + std::to_string(attempt + 1));
        h.aim(bot);
        ASSERT_EQ(h.login(bot, "alice", keyOf(1)), zven::bot::LOGIN_OK);
        // The server sent the login's datagrams from this thread, and loopback queues a datagram
        // before sendto returns: a short quiet means they are all read.
        bot.drain(10);
        ASSERT_TRUE(bot.sendRequest("alice"));
        h.pump();
        auto challenge = bot.receiveRaw(LOGIN_WAIT_MS);
        ASSERT_TRUE(challenge.has_value());
        ASSERT_TRUE(bot.sendResponse(*challenge, keyOf(1).data()));
        h.pump();
        auto reply = bot.receiveRaw(LOGIN_WAIT_MS);
        ASSERT_TRUE(reply.has_value());
        zven::truncated_entity_pk self{};
        ASSERT_TRUE(zven::readHandshakeReply(reply->data(), reply->size(), keyOf(1).data(), self));
        EXPECT_EQ(h.server().sessionCount(), 1u);
    }
}

}  // namespace
