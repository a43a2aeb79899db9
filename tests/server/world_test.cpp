// Sessions in the world: field answers, movement, portals, time, the stream and leaving. The
// server is pumped and ticked by the test itself, so one second is exactly 50 ticks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "bridge/block_catalogue.h"
#include "server_harness.h"
#include "world.h"

namespace {

using namespace servertest;
using namespace zven;
using zven::server::SPAWN_WORLD_X;
using zven::server::SPAWN_WORLD_Y;

// Floor and wall of a square of tiles around (cx, cy), in world tiles.
void paint(Harness& h, zint_t zone, std::int64_t cx, std::int64_t cy, int radius, zint_t floor, zint_t wall) {
    for (std::int64_t x = cx - radius; x <= cx + radius; ++x)
        for (std::int64_t y = cy - radius; y <= cy + radius; ++y) {
            h.server().world().setBlock(zone, x, y, 0, floor);
            h.server().world().setBlock(zone, x, y, 1, wall);
        }
}

// A known player record, so a test can place a player anywhere before it logs in.
void placePlayer(Harness& h, const char* name, zint_t zone, std::int32_t fx, std::int32_t fy, float px, float py) {
    zven::server::stored_player p;
    p.name = name;
    p.zone = static_cast<std::uint8_t>(zone);
    p.fldX = fx;
    p.fldY = fy;
    p.posX = px;
    p.posY = py;
    p.health = 5;
    ASSERT_TRUE(h.server().store().writePlayer(p));
}

double worldY(const truncated_entity_pk& e) { return static_cast<double>(e.fldY) * FIELD_SIZE + e.posY; }
double worldX(const truncated_entity_pk& e) { return static_cast<double>(e.fldX) * FIELD_SIZE + e.posX; }

// The last state of entity `slot` among everything that arrives until the line is quiet.
std::optional<truncated_entity_pk> lastState(BotClient& bot, eint_t slot, bool* reload = nullptr) {
    std::optional<truncated_entity_pk> last;
    for (const incoming_t& in : bot.drain(150)) {
        if (in.kind != IN_MESSAGE) continue;
        const std::uint8_t t = in.message.type;
        if ((t == SM_ENTITY || t == SM_ENTITY_RELOAD) && in.message.entity.slot == slot) {
            last = in.message.entity;
            if (reload != nullptr && t == SM_ENTITY_RELOAD) *reload = true;
        }
    }
    return last;
}

// Presses a key, lets `ticks` ticks pass, releases it, and returns the final own state.
std::optional<truncated_entity_pk> walk(Harness& h, BotClient& bot, std::int32_t direction, int ticks,
                                        bool* reload = nullptr) {
    bot.drain(50);
    bot.send(writeMove(direction));
    h.pump();
    h.ticks(ticks);
    bot.send(writeMove(direction + 4));
    h.pump();
    h.ticks(1);
    return lastState(bot, bot.self().slot, reload);
}

TEST(Fields, UntouchedEditedAndOutsideTheWindow) {
    Harness h("127.0.21.1");
    registerKey(h.identities(), "alice.zid", keyOf(1));
    h.make();
    paint(h, OVERWORLD, SPAWN_WORLD_X, SPAWN_WORLD_Y, 6, SHALLAND_FLATGRASS, NO_WALL);
    h.server().world().setBlock(OVERWORLD, SPAWN_WORLD_X + 2, SPAWN_WORLD_Y, 1, SHALLAND_WALL);
    BotClient bot("127.0.21.101");
    h.aim(bot);
    ASSERT_EQ(h.login(bot, "alice", keyOf(1)), zven::bot::LOGIN_OK);
    const truncated_entity_pk self = bot.self();
    ASSERT_EQ(self.fldX, -1);
    ASSERT_EQ(self.fldY, -1);
    bot.drain(100);

    // The starting tool held at the wall two tiles east mines it after its 10 seconds (500
    // ticks); the change arrives as message 7.
    bot.send(writeUsage(usage_t{PRIMARY_USAGE, 2.0f, 0.0f}));
    h.pump();
    h.ticks(500);
    auto change = bot.waitFor(SM_BLOCK, 500);
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(change->block.block, NO_WALL);
    EXPECT_EQ(change->block.layer, 1);
    EXPECT_EQ(change->block.posX, 66);
    EXPECT_EQ(change->block.posY, 64);

    struct FieldCase {
        const char* what;
        segment_t field;
        int answer;  // 0: 64 segments, else the message type
    };
    const FieldCase cases[] = {
        {"edited own field", {OVERWORLD, -1, -1, 0}, 0},
        {"untouched neighbour", {OVERWORLD, 0, 0, 0}, SM_GENERATE_FIELD},
        {"untouched corner", {OVERWORLD, -2, -2, 0}, SM_GENERATE_FIELD},
        {"outside the window", {OVERWORLD, 1, -1, 0}, SM_REQUEST_AGAIN},
        {"far away", {OVERWORLD, 400, -9000, 0}, SM_REQUEST_AGAIN},
        {"the other zone", {CAVERN, -1, -1, 0}, SM_REQUEST_AGAIN},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.what);
        static zint_t blocks[FIELD_SIZE][FIELD_SIZE][2];
        std::memset(blocks, 0xff, sizeof blocks);
        bot.send(writeFieldRequest(c.field));
        // Pump while the bot fetches: the bot sends the next request after each segment.
        int answer = -1;
        segment_t want = c.field;
        for (int round = 0; round < 200 && answer < 0; ++round) {
            h.pump(20);
            auto in = bot.next(100);
            if (!in) continue;
            if (in->kind == IN_MESSAGE && (in->message.type == SM_GENERATE_FIELD || in->message.type == SM_REQUEST_AGAIN))
                answer = in->message.type;
            if (in->kind != IN_SEGMENT) continue;
            const segment_t& at = in->segment.location;
            ASSERT_EQ(at.fldX, want.fldX);
            ASSERT_EQ(at.fldY, want.fldY);
            ASSERT_EQ(at.posX, want.posX);
            for (int k = 0; k < 2; ++k)
                for (int y = 0; y < FIELD_SIZE; ++y)
                    for (int l = 0; l < 2; ++l) blocks[at.posX + k][y][l] = in->segment.block[k][y][l];
            if (at.posX == FIELD_SIZE - 2) {
                answer = 0;
            } else {
                want.posX = static_cast<std::uint8_t>(at.posX + 2);
                bot.send(writeFieldRequest(want));
            }
        }
        ASSERT_EQ(answer, c.answer);
        if (c.answer == 0) {
            const field_t* f = h.server().world().field(c.field.zone, c.field.fldX, c.field.fldY);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(std::memcmp(blocks, f->block, sizeof blocks), 0) << "the 64 segments are the field";
            EXPECT_EQ(blocks[66][64][1], NO_WALL);
            EXPECT_EQ(blocks[65][64][0], SHALLAND_FLATGRASS);
        }
    }
}

TEST(Movement, OneSecondNorthMovesBySpeedTimesFriction) {
    struct Case {
        zint_t floor;
        double distance;  // the player type's 2 tiles a second times the floor's friction
    };
    const Case cases[] = {{SHALLAND_FLATGRASS, 2.0}, {SAND, 1.8}, {WATER, 1.0}};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.floor);
        ++index;
        Harness h("127.0.21." + std::to_string(10 + index));
        registerKey(h.identities(), "alice.zid", keyOf(1));
        h.make();
        paint(h, OVERWORLD, SPAWN_WORLD_X, SPAWN_WORLD_Y, 8, c.floor, NO_WALL);
        BotClient bot("127.0.21." + std::to_string(110 + index));
        h.aim(bot);
        ASSERT_EQ(h.login(bot, "alice", keyOf(1)), zven::bot::LOGIN_OK);
        const double startY = worldY(bot.self()), startX = worldX(bot.self());
        auto end = walk(h, bot, NORTH, 50);
        ASSERT_TRUE(end.has_value());
        EXPECT_NEAR(worldY(*end) - startY, c.distance, 1e-3);
        EXPECT_NEAR(worldX(*end), startX, 1e-6);
        EXPECT_EQ(end->tendY, 0);
        EXPECT_EQ(end->dirY, 0.0f);
        EXPECT_NEAR(end->speed, 2.0 * block[0][c.floor].friction, 1e-6);
    }
}

TEST(Movement, WallsStopExceptTheOnesPlayersWalkThrough) {
    struct Case {
        zint_t wall;
        bool passes;
    };
    const Case cases[] = {{SHALLAND_WALL, false}, {REDWOOD_TREE, false}, {LIMESTONE_BRICKS, false},
                          {SHALLAND_GRASS, true}, {RED_POPPY, true},     {FERN, true}};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wall);
        ++index;
        Harness h("127.0.21." + std::to_string(20 + index));
        registerKey(h.identities(), "alice.zid", keyOf(1));
        h.make();
        paint(h, OVERWORLD, SPAWN_WORLD_X, SPAWN_WORLD_Y, 8, SHALLAND_FLATGRASS, NO_WALL);
        // A row of the wall two tiles north of the spawn tile.
        for (int dx = -3; dx <= 3; ++dx)
            h.server().world().setBlock(OVERWORLD, SPAWN_WORLD_X + dx, SPAWN_WORLD_Y + 2, 1, c.wall);
        BotClient bot("127.0.21." + std::to_string(120 + index));
        h.aim(bot);
        ASSERT_EQ(h.login(bot, "alice", keyOf(1)), zven::bot::LOGIN_OK);
        auto end = walk(h, bot, NORTH, 100);  // 4 tiles if nothing stops the player
        ASSERT_TRUE(end.has_value());
        const double y = worldY(*end);
        if (c.passes) {
            EXPECT_NEAR(y, static_cast<double>(SPAWN_WORLD_Y) + 0.5 + 4.0, 1e-3);
        } else {
            EXPECT_LT(y, static_cast<double>(SPAWN_WORLD_Y + 2));
            EXPECT_GE(y, static_cast<double>(SPAWN_WORLD_Y + 1));
        }
    }
}

TEST(Movement, CrossingIntoTheNextFieldAndThroughAPortal) {
    Harness h("127.0.21.30");
    registerKey(h.identities(), "alice.zid", keyOf(1));
    h.make();
    // Alice stands 1.5 tiles below the northern border of field (0, 0).
    placePlayer(h, "alice", OVERWORLD, 0, 0, 64.5f, 126.5f);
    paint(h, OVERWORLD, 64, 127, 4, SHALLAND_FLATGRASS, NO_WALL);
    BotClient bot("127.0.21.130");
    h.aim(bot);
    ASSERT_EQ(h.login(bot, "alice", keyOf(1)), zven::bot::LOGIN_OK);
    EXPECT_EQ(bot.self().fldY, 0);
    bool reload = false;
    auto end = walk(h, bot, NORTH, 50, &reload);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->fldY, 1) << "crossed into the next field";
    EXPECT_NEAR(end->posY, 0.5f, 1e-3);
    EXPECT_NEAR(worldY(*end), 128.5, 1e-3);
    EXPECT_FALSE(reload) << "a field crossing is continuous, no reload";

    // A cavern portal two tiles further north; the cavern side is made walkable.
    h.server().world().setBlock(OVERWORLD, 64, 130, 1, CAVERN_PORTAL);
    paint(h, CAVERN, 64, 130, 2, LIMESTONE_FLOOR, NO_WALL);
    reload = false;
    end = walk(h, bot, NORTH, 50, &reload);
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(reload) << "a portal jump arrives as message 12";
    EXPECT_EQ(end->zone, CAVERN);
    EXPECT_EQ(end->fldX, 0);
    EXPECT_EQ(end->fldY, 1);
}

TEST(Sessions, StreamJoinLeaveAndOthersInTheWindow) {
    Harness h("127.0.21.40");
    registerKey(h.identities(), "alice.zid", keyOf(1));
    registerKey(h.identities(), "bob.zid", keyOf(2));
    h.make();
    BotClient alice("127.0.21.140"), bob("127.0.21.141");
    h.aim(alice);
    h.aim(bob);
    ASSERT_EQ(h.login(alice, "alice", keyOf(1)), zven::bot::LOGIN_OK);
    ASSERT_EQ(h.login(bob, "bob", keyOf(2)), zven::bot::LOGIN_OK);
    // Each learns of the other (same spawn, same window).
    const eint_t aliceSL = alice.self().slot, bobSL = bob.self().slot;
    EXPECT_NE(aliceSL, bobSL);
    EXPECT_TRUE(alice.waitFor(SM_ENTITY, 500, [&](const server_message_t& m) { return m.entity.slot == bobSL; }));
    EXPECT_TRUE(bob.waitFor(SM_ENTITY, 500, [&](const server_message_t& m) { return m.entity.slot == aliceSL; }));
    EXPECT_TRUE(alice.waitFor(SM_STREAM, 500, [](const server_message_t& m) {
        return std::string(m.stream) == "bob joined";
    }));
    bob.drain(50);

    struct Line {
        std::string sent;
        std::string shown;
    };
    const Line lines[] = {
        {"hello there", "alice: hello there"},
        {std::string(59, 'x'), "alice: " + std::string(52, 'x')},  // 59 characters at most
    };
    for (const Line& l : lines) {
        alice.send(writeStreamLine(l.sent.c_str()));
        h.pump();
        auto got = bob.waitFor(SM_STREAM, 500);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(std::string(got->stream), l.shown);
    }
    // A burst of ten lines: the rate limit lets a few through and drops the rest.
    bob.drain(50);
    for (int i = 0; i < 10; ++i) alice.send(writeStreamLine(("burst " + std::to_string(i)).c_str()));
    h.pump();
    int relayed = 0;
    for (const incoming_t& in : bob.drain(150))
        if (in.kind == IN_MESSAGE && in.message.type == SM_STREAM) ++relayed;
    EXPECT_GE(relayed, 1);
    EXPECT_LE(relayed, 3);

    // Alice leaves: Bob is told to remove her entity and reads the leave line.
    alice.send(writeLeave());
    h.pump();
    EXPECT_TRUE(bob.waitFor(SM_REMOVE_ENTITY, 500, [&](const server_message_t& m) { return m.removeSL == aliceSL; }));
    EXPECT_TRUE(bob.waitFor(SM_STREAM, 500, [](const server_message_t& m) {
        return std::string(m.stream) == "alice left";
    }));
    EXPECT_EQ(h.server().sessionCount(), 1u);
}

TEST(Sessions, HourAndTickValue) {
    Harness h("127.0.21.50");
    registerKey(h.identities(), "alice.zid", keyOf(1));
    h.options().hourSeconds = 0.1;  // five ticks a game hour
    h.make();
    BotClient bot("127.0.21.150");
    h.aim(bot);
    ASSERT_EQ(h.login(bot, "alice", keyOf(1)), zven::bot::LOGIN_OK);
    h.pump();
    auto joined = bot.waitFor(SM_HOUR, 300);
    ASSERT_TRUE(joined.has_value()) << "the joining player is told the hour";
    const int first = joined->hour;
    bot.drain(50);
    std::vector<int> hours;
    for (int i = 0; i < 26; ++i) {
        h.ticks(5);
        auto m = bot.waitFor(SM_HOUR, 300);
        ASSERT_TRUE(m.has_value()) << i;
        hours.push_back(m->hour);
    }
    for (int i = 0; i < 26; ++i) EXPECT_EQ(hours[i], (first + i + 1) % 24) << "24 hours, then a new day";
    // Once a second every player gets the last tick's duration as a 4-byte value packet.
    std::this_thread::sleep_for(std::chrono::milliseconds(1050));
    h.ticks(1);
    bool value = false;
    for (const incoming_t& in : bot.drain(150)) value = value || in.kind == IN_VALUE;
    EXPECT_TRUE(value);
}

// The hour a player is told on joining.
int hourOnJoining(Harness& h, const char* botAddress) {
    BotClient bot(botAddress);
    h.aim(bot);
    if (h.login(bot, "alice", keyOf(1)) != zven::bot::LOGIN_OK) return -1;
    h.pump();
    auto m = bot.waitFor(SM_HOUR, 500);
    bot.send(writeLeave());
    h.pump();
    return m ? m->hour : -1;
}

// A newcomer's first minutes are in daylight: a new world's clock starts at the first hour of the
// day. A stored world keeps its clock, at midnight as at any other hour, across restarts.
TEST(Sessions, ANewWorldStartsInTheMorningAStoredOneKeepsItsClock) {
    struct Case {
        const char* what;
        bool stored;
        std::int64_t storedHour;  // the clock of the stored world, in hours
        int ticksBeforeRestart;   // five ticks a game hour
        int expectedHour, expectedAfterRestart;
    };
    const Case cases[] = {
        {"a new world", false, 0, 0, zven::server::MORNING_HOUR, zven::server::MORNING_HOUR},
        {"a new world played for three hours", false, 0, 15, 6, 9},
        {"a stored world at midnight", true, 0, 0, 0, 0},
        {"a stored world at 20 h", true, 20, 10, 20, 22},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string base = "127.0.21." + std::to_string(70 + 2 * n);
        const std::string botAddress = "127.0.21." + std::to_string(71 + 2 * n);
        ++n;
        Harness h(base);
        registerKey(h.identities(), "alice.zid", keyOf(1));
        h.options().hourSeconds = 0.1;
        if (c.stored) {
            zven::server::WorldStore store;
            std::string error;
            ASSERT_TRUE(store.open(h.options().worldDir, error)) << error;
            ASSERT_TRUE(store.writeMeta("seed", 1234));
            ASSERT_TRUE(store.writeMeta("clock", c.storedHour * 100));  // 0.1 s hours
        }
        h.make();
        EXPECT_EQ(hourOnJoining(h, botAddress.c_str()), c.expectedHour) << c.what;
        h.ticks(c.ticksBeforeRestart);
        h.restart();
        EXPECT_EQ(hourOnJoining(h, botAddress.c_str()), c.expectedAfterRestart) << c.what << ", after a restart";
    }
}

}  // namespace

namespace {

TEST(Sessions, AFloodIsCutByTheRateLimitAndTheSessionLives) {
    Harness h("127.0.21.60");
    registerKey(h.identities(), "alice.zid", keyOf(1));
    h.make();
    BotClient bot("127.0.21.160");
    h.aim(bot);
    ASSERT_EQ(h.login(bot, "alice", keyOf(1)), zven::bot::LOGIN_OK);
    for (int i = 0; i < 1200; ++i) bot.send(writeMenuOpened());
    for (int i = 0; i < 10; ++i) h.pump(20);
    EXPECT_GT(h.server().counters().rateDrops, 0u);
    EXPECT_LT(h.server().counters().rateDrops, 1200u);
    // Still a session: a stream line a moment later is relayed.
    bot.drain(50);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    bot.send(writeStreamLine("still here"));
    h.pump();
    auto line = bot.waitFor(SM_STREAM, 500);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(std::string(line->stream), "alice: still here");
}

}  // namespace

namespace {

TEST(Sessions, ASilentSessionIsDroppedAndTheOthersAreTold) {
    Harness h("127.0.21.61");
    registerKey(h.identities(), "alice.zid", keyOf(1));
    registerKey(h.identities(), "bob.zid", keyOf(2));
    h.options().idleSeconds = 1;
    h.make();
    BotClient alice("127.0.21.161"), bob("127.0.21.162");
    h.aim(alice);
    h.aim(bob);
    ASSERT_EQ(h.login(alice, "alice", keyOf(1)), zven::bot::LOGIN_OK);
    ASSERT_EQ(h.login(bob, "bob", keyOf(2)), zven::bot::LOGIN_OK);
    alice.drain(50);
    bob.drain(50);
    // Bob keeps talking, Alice says nothing for longer than the limit.
    for (int i = 0; i < 6; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        bob.send(writeMenuOpened());
        h.pump(10);
        h.ticks(1);
    }
    EXPECT_TRUE(alice.waitFor(SM_CLOSE, 500).has_value()) << "the silent session is ended with message 1";
    EXPECT_TRUE(bob.waitFor(SM_REMOVE_ENTITY, 500, [&](const server_message_t& m) {
        return m.removeSL == alice.self().slot;
    }));
    EXPECT_EQ(h.server().sessionCount(), 1u);
    EXPECT_NE(h.server().findSession("bob"), nullptr);
}

}  // namespace
