// The world store, alone and through the real zven-server process: an edit and a walk survive
// SIGTERM exactly, and after SIGKILL the store opens intact and holds everything older than the
// last batch (at most a second old).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "bridge/file_io.h"
#include "identity_registry.h"
#include "server.h"
#include "support/bot_client.h"
#include "support/child_process.h"
#include "server_process.h"
#include "support/temp_dir.h"
#include "world.h"
#include "world_store.h"

namespace {

using namespace servertest::process;

// Writes one field, one player and one meta value in a single transaction, reopens the directory
// and checks that each comes back exactly, that lookups match the key exactly, and that a second
// open is refused while the first store is live.
TEST(WorldStoreTest, FieldsPlayersAndMetaRoundTrip) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    auto field = std::make_unique<field_t>();
    field->zone = CAVERN;
    // A negative fldX and a fldY of a million check that signed and large field coordinates
    // survive as part of the key.
    field->fldX = -3;
    field->fldY = 1000000;
    // The value mixes x, y and layer with different weights, so a block written to or read from
    // the wrong place would likely differ and fail the memcmp below.
    for (int x = 0; x < FIELD_SIZE; ++x)
        for (int y = 0; y < FIELD_SIZE; ++y)
            for (int l = 0; l < 2; ++l) field->block[x][y][l] = static_cast<zint_t>(x * 509 + y * 7 + l * 65000);
    stored_player p;
    // The non-ASCII name pairs with the lookup of "zoe" further down, which must miss: names match
    // exactly, with no folding of the ë.
    p.name = "zoë";
    p.zone = CAVERN;
    p.fldX = -9;
    p.fldY = 4;
    p.posX = 127.5f;
    p.posY = 0.25f;
    p.role = WIZARD;
    p.artifact = 4;
    // 2^50 does not fit in 32 bits, so this checks that zEnergy keeps all 64 bits.
    p.zEnergy = 1ull << 50;
    p.health = 3;
    p.criteria[0] = 1;
    // 4000000000 is above the signed 32-bit maximum, so any signed handling would change it; index
    // 48 also checks an entry far from the start of the array.
    p.criteria[48] = 4000000000u;
    p.status.priv.portFldX = -77;
    p.status.priv.portPosY = 200;
    {
        // This store lives only inside the braces, so its destructor closes it before the reopen
        // below; everything read back has to come through a fresh open.
        WorldStore store;
        std::string error;
        ASSERT_TRUE(store.open(dir.file("w"), error)) << error;
        // begin and commit bracket all three writes; nothing is read back until commit has
        // returned true.
        ASSERT_TRUE(store.begin());
        ASSERT_TRUE(store.writeField(*field));
        ASSERT_TRUE(store.writePlayer(p));
        ASSERT_TRUE(store.writeMeta("seed", -5));
        ASSERT_TRUE(store.commit());
    }
    WorldStore store;
    std::string error;
    ASSERT_TRUE(store.open(dir.file("w"), error)) << error;
    auto back = std::make_unique<field_t>();
    ASSERT_EQ(store.readField(CAVERN, -3, 1000000, *back), store_read_e::FOUND);
    EXPECT_EQ(std::memcmp(back->block, field->block, sizeof field->block), 0);
    // Same field coordinates in another zone: the zone is part of the key, so this must be MISSING
    // and must not return the cavern field.
    EXPECT_EQ(store.readField(OVERWORLD, -3, 1000000, *back), store_read_e::MISSING);
    stored_player q;
    ASSERT_EQ(store.readPlayer("zoë", q), store_read_e::FOUND);
    EXPECT_EQ(q.zone, CAVERN);
    EXPECT_EQ(q.fldX, -9);
    EXPECT_EQ(q.posX, 127.5f);
    EXPECT_EQ(q.posY, 0.25f);
    EXPECT_EQ(q.role, WIZARD);
    EXPECT_EQ(q.artifact, 4);
    EXPECT_EQ(q.zEnergy, 1ull << 50);
    EXPECT_EQ(q.criteria, p.criteria);
    EXPECT_EQ(q.status.priv.portFldX, -77);
    EXPECT_EQ(q.status.priv.portPosY, 200);
    EXPECT_EQ(store.readPlayer("zoe", q), store_read_e::MISSING);
    std::int64_t seed = 0;
    ASSERT_EQ(store.readMeta("seed", seed), store_read_e::FOUND);
    EXPECT_EQ(seed, -5);
    std::vector<field_place> places;
    // storedFields lists what is on disk; after one writeField it holds exactly one place.
    ASSERT_TRUE(store.storedFields(places));
    ASSERT_EQ(places.size(), 1u);
    // While it is open nobody else opens the same world; once closed, it opens again.
    WorldStore second;
    // The first store is still open, so this open must fail and its error must say the world is
    // "in use".
    EXPECT_FALSE(second.open(dir.file("w"), error));
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
    // Once close releases the world, the same object that was refused can open it.
    store.close();
    EXPECT_TRUE(second.open(dir.file("w"), error)) << error;
}

// A row that is there but no longer what the server wrote is a failure, never "not stored": the
// server would otherwise generate the field or start the player anew.
TEST(WorldStoreTest, RowsThatAreNotAsWrittenFailToRead) {
    // Each case is a damage made by raw SQL, whether it hits the field row or the player row, and
    // a fragment that the store's lastError must contain.
    const struct {
        const char* what;
        const char* sql;
        bool field;  // else the player
        const char* says;
    } cases[] = {
        {"a short field", "UPDATE fields SET blocks = zeroblob(100)", true, "100 bytes instead of 65536"},
        {"a field without blocks", "UPDATE fields SET blocks = x''", true, "0 bytes instead of 65536"},
        {"short criteria", "UPDATE players SET criteria = zeroblob(10)", false, "criteria (10 bytes)"},
        {"no status", "UPDATE players SET status = NULL", false, "status (0 bytes)"},
    };
    // Every case gets a fresh directory and store, so a damaged row never carries over into the
    // next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        ASSERT_TRUE(dir.ok());
        WorldStore store;
        std::string error;
        ASSERT_TRUE(store.open(dir.file("w"), error)) << error;
        // A default field_t and a player with only a name are enough, since the cases only shorten
        // or empty the stored blobs.
        auto field = std::make_unique<field_t>();
        stored_player p;
        p.name = "ann";
        ASSERT_TRUE(store.begin());
        ASSERT_TRUE(store.writeField(*field));
        ASSERT_TRUE(store.writePlayer(p));
        ASSERT_TRUE(store.commit());
        sqlite3* hand = nullptr;  // a hand edit beside the server's connection
        // The store keeps its database as world.sqlite inside the directory given to open; this
        // second, raw sqlite connection edits it while the WorldStore stays open.
        ASSERT_EQ(sqlite3_open(dir.file("w/world.sqlite").c_str(), &hand), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(hand, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(hand);
        // The read uses the key that was just written. It must give FAILED, not MISSING, with a
        // message stating the byte count found, e.g. 100 against the 65536 a field row should
        // hold.
        const store_read_e read = c.field ? store.readField(field->zone, field->fldX, field->fldY, *field)
                                          : store.readPlayer("ann", p);
        EXPECT_EQ(read, store_read_e::FAILED);
        EXPECT_NE(store.lastError().find(c.says), std::string::npos) << store.lastError();
    }
}

// Edits a wall and walks alice south through a real server process, stops it with SIGTERM, starts
// it again on the same directory and checks that her position and the field come back exactly.
TEST(ServerProcessTest, EditAndWalkSurviveSigterm) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    prepareWorld(dir);
    ServerProcess server(dir, "127.0.22.1");
    ASSERT_TRUE(server.start()) << server.logText();

    auto before = std::make_unique<FieldBlocks>();
    truncated_entity_pk walked{};
    {
        BotClient bot("127.0.22.101");
        ASSERT_TRUE(bot.setServer("127.0.22.1", 38652));
        ASSERT_EQ(bot.login("alice", aliceKey().data()), zven::bot::LOGIN_OK) << server.logText();
        // The edit that must survive; the fetch below confirms it as the cleared wall at [66][64].
        ASSERT_TRUE(mine(bot, 2.0f));
        bot.send(writeMove(SOUTH));
        // tendY of -1 in the own slot's entity update shows the server accepted the move, so the
        // timed walk starts only once she is walking.
        ASSERT_TRUE(bot.waitFor(SM_ENTITY, 2000, [&](const server_message_t& m) {
            return m.entity.slot == bot.self().slot && m.entity.tendY == -1;
        }));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        bot.send(writeMove(SOUTH_STOP));
        // The entity update with tendY back at 0 carries the position where the server stopped
        // her; that record, not a client estimate, is what the restarted server must reproduce.
        auto stopped = bot.waitFor(SM_ENTITY, 2000, [&](const server_message_t& m) {
            return m.entity.slot == bot.self().slot && m.entity.tendY == 0;
        });
        ASSERT_TRUE(stopped.has_value());
        walked = stopped->entity;
        EXPECT_LT(walked.posY, bot.self().posY) << "walked south";
        ASSERT_EQ(bot.fetchField(segment_t{OVERWORLD, -1, -1, 0}, before->b), 0);
        // [66][64] lost its wall to the mining, while [62][64] still holds SHALLAND_WALL, so the
        // comparison after the restart also covers a wall nobody touched.
        EXPECT_EQ((before->b)[66][64][1], NO_WALL);
        EXPECT_EQ((before->b)[62][64][1], SHALLAND_WALL);
    }
    // SIGTERM must end the process with status 0, and its log must show that the world was saved.
    EXPECT_EQ(server.stop(SIGTERM), 0) << server.logText();
    EXPECT_NE(server.logText().find("stop: world saved"), std::string::npos);

    ASSERT_TRUE(server.start()) << server.logText();
    BotClient bot("127.0.22.102");
    ASSERT_TRUE(bot.setServer("127.0.22.1", 38652));
    ASSERT_EQ(bot.login("alice", aliceKey().data()), zven::bot::LOGIN_OK) << server.logText();
    // Exact float equality: the saved position must be the one the server held, with no rounding.
    EXPECT_EQ(bot.self().fldX, walked.fldX);
    EXPECT_EQ(bot.self().fldY, walked.fldY);
    EXPECT_EQ(bot.self().posX, walked.posX);
    EXPECT_EQ(bot.self().posY, walked.posY);
    auto after = std::make_unique<FieldBlocks>();
    ASSERT_EQ(bot.fetchField(segment_t{OVERWORLD, -1, -1, 0}, after->b), 0);
    // The whole field fetched after the restart must equal the one fetched before, byte for byte.
    EXPECT_EQ(std::memcmp(before->b, after->b, sizeof(FieldBlocks)), 0);
    // SIGINT is also a clean stop with status 0.
    EXPECT_EQ(server.stop(SIGINT), 0);
}

// Makes two edits more than two seconds apart, kills the process with SIGKILL, checks the database
// with SQLite's own integrity check, and checks after a restart that the earlier edit is still
// there.
TEST(ServerProcessTest, KillNineLosesAtMostTheLastSecond) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    prepareWorld(dir);
    ServerProcess server(dir, "127.0.22.2");
    ASSERT_TRUE(server.start()) << server.logText();
    {
        BotClient bot("127.0.22.103");
        ASSERT_TRUE(bot.setServer("127.0.22.2", 38652));
        ASSERT_EQ(bot.login("alice", aliceKey().data()), zven::bot::LOGIN_OK) << server.logText();
        ASSERT_TRUE(mine(bot, 2.0f));                               // older than the next batch
        // 2200 ms is more than two batch periods of at most a second, so at least one batch
        // commits after the first edit and before the second.
        std::this_thread::sleep_for(std::chrono::milliseconds(2200));  // at least one batch later
        // This edit may or may not reach disk before the kill, so nothing below checks its tile.
        ASSERT_TRUE(mine(bot, -2.0f));                              // may be lost
    }
    // 128 plus the signal number is the usual status for a process ended by a signal, so this
    // shows the kill, not an exit.
    EXPECT_EQ(server.stop(SIGKILL), 128 + SIGKILL);

    {
        sqlite3* db = nullptr;
        // The database is opened directly, without the server, so the check sees the file exactly
        // as the kill left it.
        ASSERT_EQ(sqlite3_open(dir.file("world/world.sqlite").c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        // integrity_check returns a single row reading "ok" when it finds no damage; any other
        // text fails the STREQ.
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    ASSERT_TRUE(server.start()) << server.logText();
    BotClient bot("127.0.22.104");
    ASSERT_TRUE(bot.setServer("127.0.22.2", 38652));
    ASSERT_EQ(bot.login("alice", aliceKey().data()), zven::bot::LOGIN_OK) << server.logText();
    auto blocks = std::make_unique<FieldBlocks>();
    ASSERT_EQ(bot.fetchField(segment_t{OVERWORLD, -1, -1, 0}, blocks->b), 0);
    EXPECT_EQ(blocks->b[66][64][1], NO_WALL) << "the edit older than a second survived";
    // A floor that neither edit aimed at must also read back unchanged after the crash.
    EXPECT_EQ(blocks->b[65][64][0], SHALLAND_FLATGRASS);
    EXPECT_EQ(server.stop(SIGTERM), 0);
}

// Runs the server binary with each argument list, checks its exit status and a fragment of its
// output, then reads the identities directory to see what registration left behind.
TEST(ServerProcessTest, CommandLineExitStatusesAndRegister) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const auto key = aliceKey();
    ASSERT_TRUE(writeFileAtomically(dir.file("alice.zid"), key.data(), key.size(), 0600));
    // Only the first 8 bytes of the key: register must refuse this file and say a key is 16 bytes.
    ASSERT_TRUE(writeFileAtomically(dir.file("short.zid"), key.data(), 8, 0600));
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    // Status 2 marks an unusable command line, 1 a failure while doing the work (a short key, a
    // bind name that cannot resolve even after a good one), 0 success, --help included.
    const Case cases[] = {
        {{"--port", "x"}, 2, "--port"},
        {{"--max-players", "-3"}, 2, "--max-players"},
        {{"--nonsense"}, 2, "--nonsense"},
        {{"--help"}, 0, "--identities DIR"},
        {{"register", "alice", dir.file("short.zid"), "--identities", dir.file("reg")}, 1, "16 bytes"},
        {{"register", "alice", dir.file("alice.zid"), "--identities", dir.file("reg")}, 0, "registered"},
        {{"--bind", "127.0.22.3", "--bind", "no-such-host.invalid", "--world", dir.file("w")}, 1, "no-such-host"},
    };
    // Cases run in order against the same dir, so the refused short key is tried on the "reg"
    // directory before the good one.
    for (const Case& c : cases) {
        auto [status, output] = runServer(dir, c.args);
        EXPECT_EQ(status, c.status) << c.args[0] << ": " << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }
    // The refused key left nothing behind: alice has exactly one registered key, and it is the
    // full key written to alice.zid.
    auto keys = registeredKeys(dir.file("reg"), "alice");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], key);
}

}  // namespace
