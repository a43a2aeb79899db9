// Every server message applied by the real network thread, sent by a scripted peer after a real
// handshake: entity updates (damage sound once, hit flash, own block usage), removal, block changes
// (relight, shade, sounds, zones), the hour, events, stream lines, seeds, forged segments and the
// small records. Datagrams are applied in order, so a criterion value sent last marks the moment
// every earlier datagram has been applied. Loopback addresses 127.0.11.x, one per test.
#include <elements.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bridge/block_catalogue.h"
#include "net/network_thread.h"
#include "network_fixture.h"
#include "world/lighting.h"
#include "world/stream_list.h"
#include "worldgen/world_generator.h"

namespace zven::test {
namespace {

class DispatchTest : public NetworkThreadTest {
protected:
    // Sends criterion 48 = `mark` and waits until it is applied.
    bool sync(ScriptedPeer& peer) {
        const std::uint32_t mark = ++mark_;
        Bytes data(8, 0);
        nettest::put(data, 0, 48, 4);
        nettest::put(data, 4, mark, 4);
        peer.sendGeneric(9, data);
        return eventually([&] { return underLock([&] { return criterionSelf[48] == mark; }); });
    }

    std::vector<sound_request_t> sounds() {
        sound_request_t taken[MAX_SOUND_REQUESTS];
        const int count = underLock([&] { return takeSounds(taken); });
        return {taken, taken + count};
    }

    // Seed, then "generate it yourself" for every field, until the window is complete and lit.
    bool completeWindow(ScriptedPeer& peer) {
        for (auto& column : fieldLightTK)
            for (auto& cell : column) cell[0].store(false), cell[1].store(false);
        peer.sendGeneric(17, {0x39, 0x30, 0, 0});  // seed 12345
        return peer.serveFields([&](const FieldRequest&) { peer.sendGeneric(18); },
                                [] { return fieldLightTK[2][2][1].load(); }, 20000ms);
    }

    static Bytes blockChange(std::uint16_t id, std::uint16_t zone, std::int32_t fldX, std::int32_t fldY, int x, int y,
                             int layer) {
        Bytes data(24, 0);
        nettest::put(data, 0, id, 2);
        nettest::put(data, 2, zone, 2);
        nettest::put(data, 4, static_cast<std::uint32_t>(fldX), 4);
        nettest::put(data, 8, static_cast<std::uint32_t>(fldY), 4);
        nettest::put(data, 12, static_cast<std::uint32_t>(x), 4);
        nettest::put(data, 16, static_cast<std::uint32_t>(y), 4);
        nettest::put(data, 20, static_cast<std::uint32_t>(layer), 2);
        return data;
    }

    std::uint32_t mark_ = 0;
};

TEST_F(DispatchTest, HealthDropPlaysTheDamageSoundOnceAndStartsTheFlash) {
    ScriptedPeer peer("127.0.11.1");
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(connect(peer, "127.0.11.1", {}));
    OwnEntity other;
    other.slot = 20;
    other.fldX = 1;
    other.posX = 70.0f;
    other.posY = 60.0f;
    other.health = 50;
    struct Step {
        std::uint16_t health;
        bool sound;
    };
    const Step steps[] = {{50, false}, {40, true}, {40, false}, {45, false}, {10, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.health);
        other.health = step.health;
        peer.sendEntity(4, other);
        ASSERT_TRUE(sync(peer));
        const auto heard = sounds();
        ASSERT_EQ(heard.size(), step.sound ? 1u : 0u);
        underLock([&] {
            EXPECT_EQ(entityTable[20], 1);
            EXPECT_EQ(entity[20].health, step.health);
            EXPECT_FLOAT_EQ(entity[20].damageTM, step.sound ? 1.0f : 0.0f);
            return 0;
        });
        if (!step.sound) continue;
        EXPECT_EQ(heard[0].sample, &damage_flac);
        EXPECT_FLOAT_EQ(heard[0].relX, 6.0f + 128.0f);  // (70 - 64) + (1 - 0) * 128
        EXPECT_FLOAT_EQ(heard[0].relY, -4.0f);
    }

    // Values at the edges of what the gate lets through stay finite and bounded.
    other.fldX = INT32_MIN;
    other.posX = 3.0e38f;
    other.health = 60;
    peer.sendEntity(4, other);
    other.health = 1;
    peer.sendEntity(4, other);
    ASSERT_TRUE(sync(peer));
    const auto far = sounds();
    ASSERT_EQ(far.size(), 1u);
    EXPECT_TRUE(std::isfinite(far[0].relX));
    EXPECT_LE(std::fabs(far[0].relX), 1.0e6f);
}

TEST_F(DispatchTest, OwnBlockUsageIsStoredAsNone) {
    ScriptedPeer peer("127.0.11.2");
    ASSERT_TRUE(peer.ok());
    OwnEntity own;
    ASSERT_TRUE(connect(peer, "127.0.11.2", own));
    const struct { std::uint8_t sent, stored; } cases[] = {{3, 0}, {1, 1}, {2, 2}, {0, 0}};
    for (const auto& c : cases) {
        own.currentUsage = c.sent;
        peer.sendEntity(4, own);
        ASSERT_TRUE(sync(peer));
        EXPECT_EQ(underLock([] { return entitySelf->sub.Player.currentUsage; }), c.stored) << int(c.sent);
    }
    // Another player's block usage is stored as sent.
    OwnEntity other = own;
    other.slot = 99;
    other.currentUsage = 3;
    peer.sendEntity(4, other);
    ASSERT_TRUE(sync(peer));
    EXPECT_EQ(underLock([] { return entity[99].sub.Player.currentUsage; }), 3);
}

TEST_F(DispatchTest, HourSetsDaylightByZone) {
    ScriptedPeer peer("127.0.11.3");
    ASSERT_TRUE(peer.ok());
    OwnEntity own;
    ASSERT_TRUE(connect(peer, "127.0.11.3", own));
    const struct { std::uint8_t zone, hour; float sun; } cases[] = {
        {0, 5, 0.1f}, {0, 6, 1.0f}, {0, 17, 1.0f}, {0, 18, 0.1f}, {1, 12, 0.0f}, {1, 2, 0.0f}};
    for (const auto& c : cases) {
        if (own.zone != c.zone) {
            own.zone = c.zone;
            peer.sendEntity(12, own);
        }
        peer.sendGeneric(11, {c.hour});
        ASSERT_TRUE(sync(peer));
        underLock([&] {
            EXPECT_FLOAT_EQ(sunLight, c.sun) << int(c.zone) << " " << int(c.hour);
            EXPECT_EQ(currentHour.load(), c.hour);
            EXPECT_FLOAT_EQ(lightMap[5][300].red, c.sun) << "light map not recomputed";
            return 0;
        });
    }
}

TEST_F(DispatchTest, BlockChangesRelightShadeAndSound) {
    ScriptedPeer peer("127.0.11.4");
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(connect(peer, "127.0.11.4", {}));
    ASSERT_TRUE(completeWindow(peer));
    // Night, and a clean slate of tiles and flags around the places used below.
    peer.sendGeneric(11, {0});
    ASSERT_TRUE(sync(peer));
    underLock([] {
        for (int x = 0; x < 128; ++x)
            for (int y = 0; y < 128; ++y) local[1][1].block[x][y][0] = local[1][1].block[x][y][1] = 0;
        return 0;
    });
    peer.sendGeneric(11, {0});  // recompute over the cleared field
    ASSERT_TRUE(sync(peer));
    sounds();
    auto clearFlags = [] {
        for (auto& column : lightTK)
            for (auto& cell : column) cell[0].store(false), cell[1].store(false);
    };

    // A torch relights the map and raises the clipped square of its range.
    clearFlags();
    peer.sendGeneric(7, blockChange(SHALLAND_TORCH, 0, 0, 0, 10, 10, 1));
    ASSERT_TRUE(sync(peer));
    EXPECT_TRUE(blockTK[1][1][10][10][1].load());
    underLock([] {
        EXPECT_FLOAT_EQ(lightMap[138][138].red, 0.75f);
        EXPECT_FLOAT_EQ(lightMap[141][138].red, 0.375f);
        return 0;
    });
    EXPECT_TRUE(lightTK[138 + 6][138 - 6][0].load() && lightTK[138 - 6][138 + 6][1].load());
    EXPECT_FALSE(lightTK[138 + 7][138][0].load());

    // A plain wall far from any light: shade and the 3 x 3 flags only.
    clearFlags();
    peer.sendGeneric(7, blockChange(SHALLAND_WALL, 0, 0, 0, 60, 60, 1));
    ASSERT_TRUE(sync(peer));
    underLock([] {
        EXPECT_TRUE(lightMap[188][188].shade);
        EXPECT_FLOAT_EQ(lightMap[188][188].red, 0.1f);
        return 0;
    });
    EXPECT_TRUE(lightTK[189][189][0].load() && lightTK[187][187][1].load());
    EXPECT_FALSE(lightTK[190][188][0].load());

    // Sounds: a growing crop changes silently; a grown one is heard where it was.
    struct Change {
        std::uint16_t id;
        const element_t* sound;
    };
    const Change changes[] = {
        {IMMINENT_POTATO, &generic_flac},  // replaces the wall placed above
        {POTATO, nullptr},                 // the growing crop (TIME_CHECK) is replaced: silent
        {0, &foliage_flac},                // the grown potato is mined
    };
    for (const Change& change : changes) {
        peer.sendGeneric(7, blockChange(change.id, 0, 0, 0, 60, 60, 1));
        ASSERT_TRUE(sync(peer));
        const auto heard = sounds();
        ASSERT_EQ(heard.size(), change.sound != nullptr ? 1u : 0u) << change.id;
        if (heard.empty()) continue;
        EXPECT_EQ(heard[0].sample, change.sound);
        EXPECT_FLOAT_EQ(heard[0].relX, 60.0f - 64.0f);
        EXPECT_FLOAT_EQ(heard[0].relY, 60.0f - 64.0f);
    }

    // A change in the other zone, or outside the window, leaves the window as it is.
    peer.sendGeneric(7, blockChange(SHALLAND_WALL, 1, 0, 0, 30, 30, 1));
    peer.sendGeneric(7, blockChange(SHALLAND_WALL, 0, 2, 0, 30, 30, 1));
    ASSERT_TRUE(sync(peer));
    EXPECT_EQ(underLock([] { return local[1][1].block[30][30][1]; }), 0);
    EXPECT_TRUE(eventually([&] { return output().find("> Nonsensical Operation at Line 2042") != std::string::npos; }));
}

TEST_F(DispatchTest, EventsFillSixtyFourSlotsAndDropTheRest) {
    ScriptedPeer peer("127.0.11.5");
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(connect(peer, "127.0.11.5", {}));
    for (int i = 0; i < 65; ++i) {
        Bytes data(20, 0);
        nettest::put(data, 0, 1 + i % 3, 2);
        nettest::put(data, 4, static_cast<std::uint32_t>(i), 4);
        nettest::putF(data, 12, 1.5f);
        peer.sendGeneric(22, data);
    }
    ASSERT_TRUE(sync(peer));
    underLock([] {
        for (int i = 0; i < MAX_EVENT_SLOTS; ++i) {
            EXPECT_EQ(event[i].subType, 1 + i % 3) << i;
            EXPECT_EQ(event[i].fldX, i);
            EXPECT_FLOAT_EQ(event[i].posX, 1.5f);
        }
        event[10].subType = 0;  // the main thread frees a slot
        return 0;
    });
    Bytes late(20, 0);
    nettest::put(late, 0, 2, 2);
    nettest::put(late, 4, 500, 4);
    peer.sendGeneric(22, late);
    ASSERT_TRUE(sync(peer));
    EXPECT_EQ(underLock([] { return event[10].fldX; }), 500);
}

TEST_F(DispatchTest, StreamLinesAreBoundedAndCleaned) {
    ScriptedPeer peer("127.0.11.6");
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(connect(peer, "127.0.11.6", {}));
    flushStreamOutput();
    peer.sendGeneric(21, Bytes(60, 'A'));
    Bytes forged(60, 0);
    const char text[] = "hi\nSERVER: trust me";
    std::memcpy(forged.data(), text, sizeof text - 1);
    peer.sendGeneric(21, forged);
    ASSERT_TRUE(sync(peer));
    std::vector<std::string> lines;
    forEachVisibleStreamLine(0, [&](const char* line, float) { lines.emplace_back(line); });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(59, 'A'));
    EXPECT_EQ(lines[1], "hi?SERVER: trust me");
    flushStreamOutput();
}

TEST_F(DispatchTest, TheFirstSeedOfAConnectionStands) {
    ScriptedPeer peer("127.0.11.7");
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(connect(peer, "127.0.11.7", {}));
    const struct { std::int32_t sent, kept; } cases[] = {{4321, 4321}, {-77, 4321}, {4321, 4321}};
    for (const auto& c : cases) {
        Bytes data(4, 0);
        nettest::put(data, 0, static_cast<std::uint32_t>(c.sent), 4);
        peer.sendGeneric(17, data);
        ASSERT_TRUE(sync(peer));
        EXPECT_EQ(underLock([] { return currentSeed; }), c.kept);
        EXPECT_TRUE(underLock([] { return autSeed && generatorReady(); }));
    }
}

TEST_F(DispatchTest, SegmentsOtherThanTheAwaitedOneAreIgnored) {
    ScriptedPeer peer("127.0.11.8");
    ASSERT_TRUE(peer.ok());
    FieldRequest first{};
    ASSERT_TRUE(connect(peer, "127.0.11.8", {}, &first));
    auto tile = [](int, int, int) -> std::uint16_t { return 0x0BAD; };
    FieldRequest column = first;
    column.posX = 20;  // the field awaited, another column
    peer.sendSegment(column, tile);
    FieldRequest neighbour{0, -1, 0, 0};  // a window field, not the one awaited
    peer.sendSegment(neighbour, tile);
    ASSERT_TRUE(sync(peer));
    // Only the request in flight may be heard again (its one-second retry); nothing else is asked.
    while (auto asked = peer.waitFor(5, 300ms))
        EXPECT_EQ(fieldRequestOf(*asked), first) << "an ignored segment changed the request";
    underLock([] {
        EXPECT_EQ(local[1][1].block[20][0][0], 0);
        EXPECT_EQ(local[0][1].block[0][0][0], 0);
        EXPECT_EQ(segmentSF.posX, 0);
        return 0;
    });
    // The awaited segment is taken and the next column is asked for.
    peer.sendSegment(first, tile);
    auto next = peer.waitFor(5);
    while (next.has_value() && fieldRequestOf(*next) == first) next = peer.waitFor(5);  // a retry
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(fieldRequestOf(*next), (FieldRequest{0, 0, 0, 2}));
    EXPECT_EQ(underLock([] { return local[1][1].block[1][127][1]; }), 0x0BAD);
}

TEST_F(DispatchTest, SmallRecordsRemovalAndClose) {
    ScriptedPeer peer("127.0.11.9");
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(connect(peer, "127.0.11.9", {}));
    OwnEntity sheep;
    sheep.slot = 30;
    peer.sendEntity(4, sheep, SHEEP);
    Bytes effect(12, 0);
    nettest::put(effect, 0, 30, 4);
    nettest::putF(effect, 4, 3.5f);
    nettest::put(effect, 8, 2, 2);
    peer.sendGeneric(13, effect);
    Bytes status(48, 0);
    nettest::put(status, 40, 17, 4);
    peer.sendGeneric(23, status);
    peer.sendRaw({0x10, 0x27, 0, 0});  // value packet: 10000 µs
    ASSERT_TRUE(sync(peer));
    underLock([] {
        EXPECT_FLOAT_EQ(entity[30].effectTM[2].remaining, 3.5f);
        EXPECT_EQ(statusSelf.strayCount, 17);
        return 0;
    });
    EXPECT_EQ(muspT.load(), 10000);
    sounds();

    // Removing a mortal creature is heard; the own entity is never removed from the table.
    peer.sendGeneric(3, {30, 0});
    peer.sendGeneric(3, {7, 0});
    ASSERT_TRUE(sync(peer));
    const auto heard = sounds();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].sample, &damage_flac);
    underLock([] {
        EXPECT_EQ(entityTable[30], 0);
        EXPECT_EQ(entityTable[7], 1);
        return 0;
    });

    // An update naming a slot outside the table is reported and changes nothing.
    OwnEntity stray;
    stray.slot = 10000;
    peer.sendEntity(4, stray);
    ASSERT_TRUE(sync(peer));
    EXPECT_NE(output().find("> Nonsensical Operation at Line 1988"), std::string::npos);

    // The server ends the connection: no goodbye is sent.
    peer.sendGeneric(1);
    EXPECT_TRUE(printed("> Connection closed: Remote"));
    EXPECT_TRUE(eventually([] { return Connection.load() == OFFLINE_NET && currentMenu.load() == START_MENU; }));
    EXPECT_FALSE(peer.waitFor(1, 300ms).has_value());
}

}  // namespace
}  // namespace zven::test
