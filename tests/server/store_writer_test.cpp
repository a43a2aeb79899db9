// Saving off the tick thread: the writer thread writes what the tick hands over, keeps the newest
// copy of everything, loses nothing when a write fails, and the server never reads back from the
// store anything older than what it handed over. A store held busy by a third connection stands in
// for a slow or failing disk. Loopback addresses 127.0.63.x.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "bridge/block_catalogue.h"
#include "server_harness.h"
#include "store_writer.h"
#include "world.h"
#include "world_store.h"

namespace {

using namespace servertest;
using namespace zven;
using namespace zven::server;

// A third connection that takes the database's write lock and holds it until release().
class BusyStore {
public:
    explicit BusyStore(const std::string& worldDir) {
        if (sqlite3_open((worldDir + "/world.sqlite").c_str(), &db_) != SQLITE_OK) return;
        held_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~BusyStore() {
        release();
        sqlite3_close(db_);
    }
    bool held() const { return held_; }
    void release() {
        if (held_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        held_ = false;
    }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

stored_player playerAt(const char* name, float posX) {
    stored_player p;
    p.name = name;
    p.fldX = 3;
    p.posX = posX;
    p.health = 5;
    return p;
}

std::vector<unsigned char> fieldBlob(zint_t wall) {
    auto f = std::make_unique<field_t>();
    for (int x = 0; x < FIELD_SIZE; ++x)
        for (int y = 0; y < FIELD_SIZE; ++y) {
            f->block[x][y][0] = SHALLAND_FLATGRASS;
            f->block[x][y][1] = wall;
        }
    return WorldStore::encodeField(*f);
}

TEST(SaveBatch, TheNewerCopyOfEachThingWins) {
    save_batch older;
    older.clock = 100;
    older.fields[{OVERWORLD, 0, 0}] = {1};
    older.fields[{CAVERN, 0, 0}] = {2};
    older.players["ann"] = playerAt("ann", 1);
    older.players["bob"] = playerAt("bob", 2);
    save_batch newer;
    newer.fields[{OVERWORLD, 0, 0}] = {3};
    newer.timers = std::vector<stored_timer>{stored_timer{OVERWORLD, 1, 2, 1, 7, 900}};
    newer.players["bob"] = playerAt("bob", 20);
    older.absorb(std::move(newer));
    EXPECT_TRUE(newer.empty());
    ASSERT_TRUE(older.clock.has_value());
    EXPECT_EQ(*older.clock, 100) << "a batch without a clock keeps the older one";
    const struct {
        std::tuple<zint_t, std::int32_t, std::int32_t> key;
        unsigned char first;
    } fields[] = {{{OVERWORLD, 0, 0}, 3}, {{CAVERN, 0, 0}, 2}};
    ASSERT_EQ(older.fields.size(), 2u);
    for (const auto& f : fields) EXPECT_EQ(older.fields.at(f.key).at(0), f.first);
    ASSERT_TRUE(older.timers.has_value());
    EXPECT_EQ(older.timers->size(), 1u);
    EXPECT_EQ(older.players.at("ann").posX, 1);
    EXPECT_EQ(older.players.at("bob").posX, 20);
}

TEST(StoreWriterTest, WritesHandedOverBatchesAndKeepsAFailedOneUntilItIsWritten) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    WorldStore owner;
    std::string error;
    ASSERT_TRUE(owner.open(dir.file("w"), error)) << error;
    StoreWriter writer;
    ASSERT_TRUE(writer.start(owner, error)) << error;

    save_batch first;
    first.clock = 5000;
    first.fields[{OVERWORLD, -1, 2}] = fieldBlob(SHALLAND_WALL);
    first.players["ann"] = playerAt("ann", 10);
    writer.submit(std::move(first), 1);
    ASSERT_TRUE(writer.wait(1));
    EXPECT_EQ(writer.committed(), 1u);
    std::int64_t clock = 0;
    ASSERT_EQ(owner.readMeta("clock", clock), store_read_e::FOUND);
    EXPECT_EQ(clock, 5000);
    auto field = std::make_unique<field_t>();
    ASSERT_EQ(owner.readField(OVERWORLD, -1, 2, *field), store_read_e::FOUND);
    EXPECT_EQ(field->block[5][6][1], SHALLAND_WALL);

    // The disk is busy: the write fails after SQLite's busy wait, is kept, and the next hand-over
    // is merged into it; once the store is free both land, newest copies first.
    BusyStore busy(dir.file("w"));
    ASSERT_TRUE(busy.held());
    save_batch second;
    second.players["ann"] = playerAt("ann", 20);
    second.fields[{OVERWORLD, -1, 2}] = fieldBlob(NO_WALL);
    writer.submit(std::move(second), 2);
    EXPECT_FALSE(writer.wait(2)) << "the store was held by another connection";
    EXPECT_GE(writer.errors(), 1u);
    EXPECT_EQ(writer.committed(), 1u);
    save_batch third;
    third.players["bob"] = playerAt("bob", 30);
    writer.submit(std::move(third), 3);
    busy.release();
    // The retry comes within a second; wait(3) returns on its outcome.
    bool written = false;
    for (int attempt = 0; attempt < 5 && !written; ++attempt) written = writer.wait(3);
    ASSERT_TRUE(written);
    EXPECT_EQ(writer.committed(), 3u);
    stored_player back;
    ASSERT_EQ(owner.readPlayer("ann", back), store_read_e::FOUND);
    EXPECT_EQ(back.posX, 20);
    ASSERT_EQ(owner.readPlayer("bob", back), store_read_e::FOUND);
    EXPECT_EQ(back.posX, 30);
    ASSERT_EQ(owner.readField(OVERWORLD, -1, 2, *field), store_read_e::FOUND);
    EXPECT_EQ(field->block[5][6][1], NO_WALL);
    EXPECT_TRUE(writer.stop());
}

TEST(StoreWriterTest, StopWritesWhatIsWaiting) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    WorldStore owner;
    std::string error;
    ASSERT_TRUE(owner.open(dir.file("w"), error)) << error;
    {
        StoreWriter writer;
        ASSERT_TRUE(writer.start(owner, error)) << error;
        for (std::uint64_t g = 1; g <= 20; ++g) {
            const std::string name = "p" + std::to_string(g);
            save_batch b;
            b.players[name] = playerAt(name.c_str(), static_cast<float>(g));
            b.clock = static_cast<std::int64_t>(g);
            writer.submit(std::move(b), g);
        }
        EXPECT_TRUE(writer.stop());
        EXPECT_EQ(writer.committed(), 20u);
    }
    std::int64_t clock = 0;
    ASSERT_EQ(owner.readMeta("clock", clock), store_read_e::FOUND);
    EXPECT_EQ(clock, 20);
    stored_player back;
    for (int g = 1; g <= 20; ++g) EXPECT_EQ(owner.readPlayer("p" + std::to_string(g), back), store_read_e::FOUND) << g;
}

// A handed-over field stays cached until its write has committed: trimmed earlier, the next read
// would come from the store, which still holds the older blocks.
TEST(StoreWriterTest, AFieldStaysCachedUntilItsWriteCommitted) {
    buildCatalogueOnce();
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    WorldStore store;
    std::string error;
    ASSERT_TRUE(store.open(dir.file("w"), error)) << error;
    World world(&store, 0);  // keeps nothing it may drop
    ASSERT_TRUE(world.start(99));
    ASSERT_TRUE(world.setBlock(OVERWORLD, 10, 10, 1, SHALLAND_WALL));
    std::map<std::tuple<zint_t, std::int32_t, std::int32_t>, std::vector<unsigned char>> out;
    world.takeDirty(4, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(world.hasDirty());
    const struct {
        std::uint64_t committed;
        std::size_t cached;
    } steps[] = {{0, 1}, {3, 1}, {4, 0}};
    for (const auto& step : steps) {
        world.trim({}, step.committed);
        EXPECT_EQ(world.cachedFields(), step.cached) << "committed " << step.committed;
        if (step.cached == 1) {
            EXPECT_EQ(world.blockAt(OVERWORLD, 10, 10, 1), SHALLAND_WALL);
        }
    }
}

// A player who leaves and comes back while his last batch is not yet on disk comes back where he
// left, not where the store last had him; the store gets him once it is free.
TEST(ServerSaving, APlayerBackBeforeHisBatchIsWrittenStandsWhereHeLeft) {
    Harness h("127.0.63.1");
    registerKey(h.identities(), "alice.zid", keyOf(1));
    h.make();
    for (std::int64_t x = SPAWN_WORLD_X - 4; x <= SPAWN_WORLD_X + 4; ++x)
        for (std::int64_t y = SPAWN_WORLD_Y - 4; y <= SPAWN_WORLD_Y + 4; ++y) {
            h.server().world().setBlock(OVERWORLD, x, y, 0, SHALLAND_FLATGRASS);
            h.server().world().setBlock(OVERWORLD, x, y, 1, NO_WALL);
        }
    ASSERT_TRUE(h.server().saveNow());
    BotClient bot("127.0.63.101");
    h.aim(bot);
    ASSERT_EQ(h.login(bot, "alice", keyOf(1)), zven::bot::LOGIN_OK);
    const float arrived = bot.self().posX;
    ASSERT_TRUE(h.server().saveNow());  // the store knows her at the spawn

    BusyStore busy(h.options().worldDir);
    ASSERT_TRUE(busy.held());
    bot.send(writeMove(EAST));
    h.pump();
    h.ticks(50);
    bot.send(writeMove(EAST_STOP));
    bot.send(writeLeave());
    h.pump();
    h.ticks(1);
    ASSERT_EQ(h.server().sessionCount(), 0u);
    const float leftAt = arrived + 2.0f;  // one second east at 2 tiles a second
    EXPECT_FALSE(h.server().saveNow()) << "the store is held by another connection";
    stored_player stale;
    ASSERT_EQ(h.server().store().readPlayer("alice", stale), store_read_e::FOUND);
    EXPECT_EQ(stale.posX, arrived) << "nothing reached the store meanwhile";
    // More than a second has passed: this tick hands over again, without waiting.
    h.ticks(1);
    {
        BotClient again("127.0.63.102");
        h.aim(again);
        ASSERT_EQ(h.login(again, "alice", keyOf(1)), zven::bot::LOGIN_OK);
        EXPECT_NEAR(again.self().posX, leftAt, 0.05f);
        again.send(writeLeave());
        h.pump();
    }
    busy.release();
    bool saved = false;
    for (int attempt = 0; attempt < 5 && !saved; ++attempt) saved = h.server().saveNow();
    ASSERT_TRUE(saved);
    stored_player stored;
    ASSERT_EQ(h.server().store().readPlayer("alice", stored), store_read_e::FOUND);
    EXPECT_NEAR(stored.posX, leftAt, 0.05f);
}

}  // namespace
