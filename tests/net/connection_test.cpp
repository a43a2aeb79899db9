// The handshake and the identity, against the real network thread and a scripted peer: success,
// every failure line, the default name, identity files (created, reused, per server, hostile
// names, mode, short files), the address choice, and connect requests refused while an attempt
// runs. Loopback addresses 127.0.10.x, one per test.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "net/identity.h"
#include "net/network_thread.h"
#include "network_fixture.h"

namespace zven::test {
namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

using ConnectionTest = NetworkThreadTest;

// The own entity is sent with slot 321 at field (-4, 9) in zone 1; the checks below find it at
// entity[321] and around that field.
TEST_F(ConnectionTest, HandshakeEntersTheGameWithTheOwnEntity) {
    ScriptedPeer peer("127.0.10.1");
    ASSERT_TRUE(peer.ok());
    OwnEntity own;
    own.slot = 321;
    own.fldX = -4;
    own.fldY = 9;
    own.zone = 1;
    FieldRequest first{};
    // `first` receives the first field request the client makes once it is in the game.
    ASSERT_TRUE(connect(peer, "127.0.10.1", own, &first));
    EXPECT_EQ(peer.requestName(), "tester");
    EXPECT_TRUE(peer.responseMatched()) << "the challenge was not encrypted with the identity under its IV";
    EXPECT_TRUE(printed("> Connection Succeeded"));
    EXPECT_EQ(currentMenu.load(), INGAME_MENU);
    EXPECT_GT(lastDatagramUs.load(), 0) << "the server's reply counts as heard";
    // The first field request carries the own zone 1 and field -4, 9 as sent, with 0 as its last
    // value.
    EXPECT_EQ(first, (FieldRequest{1, -4, 9, 0}));
    underLock([&] {
        EXPECT_EQ(entitySelf, &entity[321]);
        EXPECT_EQ(entityTable[321], 1);
        EXPECT_EQ(entitySelf->sub.Player.criterion, criterionSelf);
        // The 3 x 3 window is centred on the own field, so local[0][2] lies one field lower in X
        // and one higher in Y: -4 - 1 = -5 and 9 + 1 = 10.
        EXPECT_EQ(local[0][2].fldX, -5);
        EXPECT_EQ(local[0][2].fldY, 10);
        // Window fields far from the centre also carry the own zone 1.
        EXPECT_EQ(local[2][0].zone, 1);
        return 0;
    });

    // Leaving sends the goodbye and returns everything to the unconnected state.
    Connection.store(OFFLINE_NET);
    // A datagram of type 1 is the goodbye.
    auto goodbye = peer.waitFor(1);
    EXPECT_TRUE(goodbye.has_value());
    // A negative sockSF means the socket has been closed.
    EXPECT_TRUE(eventually([] { return currentMenu.load() == START_MENU && sockSF->load() < 0; }));
    // The own slot is freed and the stored server address is cleared.
    EXPECT_TRUE(underLock([] { return entityTable[321] == 0 && clientSelf.addrSZ == 0; }));
}

// Each broken step of the handshake ends the attempt with its own line and returns to the start.
TEST_F(ConnectionTest, EveryFailureHasItsLine) {
    struct Case {
        const char* address;
        const char* server;  // what is typed; nullptr: the address
        HandshakeScript script;
        const char* line;
    };
    // Each script breaks one step: no challenge answer, no initialization answer, a reply from
    // another address, a reply of type 4, and slots 10000 and -1, which lie outside the entity
    // table.
    HandshakeScript silent;
    silent.answerChallenge = false;
    HandshakeScript mute;
    mute.answerInitialization = false;
    HandshakeScript elsewhere;
    elsewhere.replyFromElsewhere = true;
    HandshakeScript wrongType;
    wrongType.replyType = 4;
    HandshakeScript badSlot;
    badSlot.own.slot = 10000;
    HandshakeScript negativeSlot;
    negativeSlot.own.slot = -1;
    // The first case types a name that cannot resolve, so no peer serves it (see the check on
    // c.server below).
    const Case cases[] = {
        {"127.0.10.2", "bad host!", {}, "> Connection Failed: Unable to resolve Hostname"},
        {"127.0.10.3", nullptr, silent, "> Connection Failed: Timed Out (Challenge)"},
        {"127.0.10.4", nullptr, mute, "> Connection Failed: Timed Out (Initialization)"},
        {"127.0.10.5", nullptr, elsewhere, "> Connection Failed: Invalid pre-state source (Challenge)"},
        {"127.0.10.6", nullptr, wrongType, "> Connection Failed: Unexpected Packet"},
        {"127.0.10.7", nullptr, badSlot, "> Connection Failed: Unexpected Packet"},
        {"127.0.10.8", nullptr, negativeSlot, "> Connection Failed: Unexpected Packet"},
    };
    // The identity for "tester" exists before any attempt, so each case fails at its own step and
    // not at the identity.
    writeIdentity("tester");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptedPeer peer(c.address);
        ASSERT_TRUE(peer.ok());
        // The previous attempt must have ended and the button been released first, because a
        // request made during an attempt is refused; the wait runs up to 15 s.
        ASSERT_TRUE(eventually([] { return Connection.load() == OFFLINE_NET && !ConnectButton.load(); }, 15000ms));
        // The last argument false asks for the shared per-name identity, not one per server.
        ASSERT_TRUE(requestConnect(c.server != nullptr ? c.server : c.address, "tester", false));
        if (c.server == nullptr) {
            EXPECT_TRUE(peer.serveHandshake(c.script));
        }
        // Up to 8 s, which covers the handshake timeouts.
        EXPECT_TRUE(printed(c.line, 8000ms));
        EXPECT_TRUE(eventually([] { return Connection.load() == OFFLINE_NET && currentMenu.load() == START_MENU; }));
        EXPECT_EQ(output().find("> Connection Succeeded"), std::string::npos);
        EXPECT_LT(sockSF->load(), 0);
        char shown[FAILURE_LINE_SZ];
        // The same line is read back as the start screen keeps it, within a 60'000'000 µs window.
        EXPECT_TRUE(recentFailureLine(shown, sizeof shown, steadyMicros(), 60'000'000));
        // An unanswered challenge is also how a server meets an identity it does not know: a
        // hint follows, naming the identity file to send to the host.
        const bool unknownIdentity = std::string(c.line) == "> Connection Failed: Timed Out (Challenge)";
        // For the unresolved case the path is built from the typed name, because no address was
        // ever found.
        const std::string hint = "The server may not know you yet: send its host\nyour file " +
                                 identityPath("tester", c.server != nullptr ? c.server : c.address, false);
        // On screen the hint follows the failure line after a newline.
        EXPECT_EQ(std::string(shown), unknownIdentity ? std::string(c.line) + "\n" + hint : std::string(c.line))
            << "the start screen shows another line";
        if (unknownIdentity) {
            std::string printedHint = "> " + hint;
            // In the printed output the newline becomes a space.
            std::replace(printedHint.begin(), printedHint.end(), '\n', ' ');
            EXPECT_TRUE(printed(printedHint, 1000ms)) << output();
        }
    }
}

TEST_F(ConnectionTest, EmptyNameConnectsAsDefault111WithAPrivateNewIdentity) {
    ScriptedPeer peer("127.0.10.9");
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(requestConnect("127.0.10.9", "", false));
    // The peer takes the key from this file to check the encrypted challenge.
    ASSERT_TRUE(peer.serveHandshake({}, "player/identity/Default111.zid"));
    EXPECT_EQ(peer.requestName(), "Default111");
    EXPECT_TRUE(peer.responseMatched());
    EXPECT_TRUE(printed("> Connection Succeeded"));
    struct stat info {};
    ASSERT_EQ(stat("player/identity/Default111.zid", &info), 0);
    // Only the owner may read or write the new identity.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A created identity is exactly 16 bytes, the one size accepted below.
    EXPECT_EQ(info.st_size, 16);
    // No .tmp file is left beside it.
    EXPECT_FALSE(fs::exists("player/identity/Default111.zid.tmp"));
}

// A created identity is reused by the next connection; with DERIVATIVE each server has its own.
TEST_F(ConnectionTest, IdentityFilesPerNameAndPerServer) {
    struct Step {
        const char* address;
        bool derivative;
        const char* file;
    };
    // With derivative set the file name carries the server address; without it only the name is
    // used.
    const Step steps[] = {
        {"127.0.10.10", true, "player/identity/walker.127.0.10.10.zid"},
        {"127.0.10.11", true, "player/identity/walker.127.0.10.11.zid"},
        {"127.0.10.10", true, "player/identity/walker.127.0.10.10.zid"},  // reused
        {"127.0.10.11", false, "player/identity/walker.zid"},
    };
    std::vector<std::vector<unsigned char>> keys;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.file);
        ScriptedPeer peer(step.address);
        ASSERT_TRUE(peer.ok());
        ASSERT_TRUE(requestConnect(step.address, "walker", step.derivative));
        ASSERT_TRUE(peer.serveHandshake({}, step.file));
        EXPECT_TRUE(peer.responseMatched());
        // A field request (type 5) shows that the client is in the game.
        ASSERT_TRUE(peer.waitFor(5).has_value());
        keys.push_back(fileBytes(step.file));
        Connection.store(OFFLINE_NET);
        // The goodbye is awaited so that each step starts from the unconnected state.
        ASSERT_TRUE(peer.waitFor(1).has_value());
        ASSERT_TRUE(eventually([] { return currentMenu.load() == START_MENU; }));
    }
    // Keys 0 and 1 belong to two servers and differ, key 2 is key 0 reused, and the plain file 3
    // differs from both per-server keys.
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_EQ(keys[0], keys[2]);
    EXPECT_NE(keys[3], keys[0]);
    EXPECT_NE(keys[3], keys[1]);
}

TEST_F(ConnectionTest, HostileNamesStayInsideTheIdentityFolder) {
    // Covers parent steps, a separator, a leading dot and percent-encoded dots.
    const char* names[] = {"../../escape", "a/b", ".hidden", "%2E%2E"};
    const char* address = "127.0.10.12";
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ScriptedPeer peer(address);
        ASSERT_TRUE(peer.ok());
        ASSERT_TRUE(requestConnect(address, name, true));
        // The peer reads the key from whatever path identityPath maps the name to.
        ASSERT_TRUE(peer.serveHandshake({}, identityPath(name, address, true)));
        EXPECT_EQ(peer.requestName(), name);
        EXPECT_TRUE(peer.waitFor(5).has_value());
        Connection.store(OFFLINE_NET);
        ASSERT_TRUE(eventually([] { return currentMenu.load() == START_MENU && Connection.load() == OFFLINE_NET; }, 8000ms));
    }
    // Every file made lies directly in player/identity, and four names made four files.
    std::size_t made = 0;
    // The whole working directory is walked; stdout.txt is not an identity file.
    for (const auto& entry : fs::recursive_directory_iterator(fs::current_path())) {
        if (!entry.is_regular_file() || entry.path().filename() == "stdout.txt") continue;
        EXPECT_EQ(entry.path().parent_path(), fs::current_path() / "player" / "identity") << entry.path();
        ++made;
    }
    // Four files for four names means no two names collapsed onto one file.
    EXPECT_EQ(made, 4u);
}

// Only a file of exactly 16 bytes is an identity, as the server's registry takes it; any other
// size is refused with the size in the line, and the file is left as it is.
TEST_F(ConnectionTest, IdentityFilesOfAnyOtherSizeThan16AreRefusedAndKept) {
    ScriptedPeer peer("127.0.10.13");
    ASSERT_TRUE(peer.ok());
    struct Case {
        std::size_t size;
        const char* why;
    };
    const Case cases[] = {
        {5, "5 bytes; an identity file holds exactly 16"},
        {0, "0 bytes; an identity file holds exactly 16"},
        {17, "17 bytes; an identity file holds exactly 16"},
        {4096, "4096 bytes; an identity file holds exactly 16"},
        {4097, "more than 4096 bytes; an identity file holds exactly 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // The content never matters, because the size alone decides.
        const std::vector<unsigned char> bytes(c.size, 's');
        {
            // The stream closes at the end of this block, so the bytes are on disk before the
            // connect request.
            std::ofstream out("player/identity/tester.zid", std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        ASSERT_TRUE(eventually([] { return Connection.load() == OFFLINE_NET && !ConnectButton.load(); }, 15000ms));
        ASSERT_TRUE(requestConnect("127.0.10.13", "tester", false));
        // A size above 4096 is reported only as "more than 4096", as the 4097 case shows.
        EXPECT_TRUE(printed(std::string("> Connection Failed: Identity file player/identity/tester.zid is unusable (") +
                            c.why + ")"));
        // No datagram may reach the peer within 300 ms.
        EXPECT_FALSE(peer.next(300ms).has_value()) << "a challenge was requested with an unusable key";
        // A refused file is left unchanged.
        EXPECT_EQ(fileBytes("player/identity/tester.zid"), bytes);
        EXPECT_TRUE(eventually([] { return currentMenu.load() == START_MENU; }));
    }
}

TEST_F(ConnectionTest, ConnectIsRefusedWhileAnAttemptRuns) {
    ScriptedPeer peer("127.0.10.14");
    ASSERT_TRUE(peer.ok());
    writeIdentity("tester");
    ASSERT_TRUE(requestConnect("127.0.10.14", "tester", false));
    // This one is refused while the first request is still pending, before the attempt starts.
    EXPECT_FALSE(requestConnect("127.0.10.15", "other", true)) << "pending request rewritten";
    ASSERT_TRUE(eventually([] { return Connection.load() == WAITING_NET; }));
    // This one is refused while the attempt waits.
    EXPECT_FALSE(requestConnect("127.0.10.15", "other", true)) << "running attempt's request rewritten";
    // The first request's server and name are still in place.
    EXPECT_STREQ(serverCT, "127.0.10.14");
    EXPECT_STREQ(connectName, "tester");
    HandshakeScript script;
    ASSERT_TRUE(peer.serveHandshake(script));
    EXPECT_EQ(peer.requestName(), "tester");
    ASSERT_TRUE(peer.waitFor(5).has_value());
    // A request is refused in a connected session too.
    EXPECT_FALSE(requestConnect("127.0.10.15", "other", true)) << "connected session's request rewritten";
}

// A datagram from another address than the server is dropped before it is read.
TEST_F(ConnectionTest, DatagramsFromElsewhereAreDropped) {
    ScriptedPeer peer("127.0.10.16");
    ScriptedPeer stranger("127.0.10.17");
    ASSERT_TRUE(peer.ok() && stranger.ok());
    ASSERT_TRUE(connect(peer, "127.0.10.16", {}));
    // The stranger learns the client's address by hearing from it once: the same socket sends.
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(38652);
        inet_pton(AF_INET, "127.0.10.17", &at.sin_addr);
        // clientSelf is copied so that only the destination changes, and the reply goes out on the
        // client's own socket.
        client_t toStranger = clientSelf;
        std::memcpy(&toStranger.addr, &at, sizeof at);
        toStranger.addrSZ = sizeof at;
        // A type-14 datagram with no payload, only so the stranger hears from the client.
        send_encrypted(14, nullptr, 0, &toStranger);
    }
    // The stranger must have received it before it answers.
    ASSERT_TRUE(stranger.next().has_value());
    stranger.sendGeneric(9, {5, 0, 0, 0, 77, 0, 0, 0});  // criterion 5 = 77, from the wrong source
    peer.sendGeneric(9, {6, 0, 0, 0, 88, 0, 0, 0});      // criterion 6 = 88, from the server
    // The server's datagram is sent after the stranger's, so once criterion 6 is 88 the stranger's
    // datagram has had its turn.
    ASSERT_TRUE(eventually([] { return underLock([] { return criterionSelf[6] == 88u; }); }));
    // Criterion 5 stays 0, so the stranger's value was not applied.
    EXPECT_EQ(underLock([] { return criterionSelf[5]; }), 0u);
}

TEST(ChooseAddress, FirstIpv6ElseTheLastEntry) {
    addrinfo entries[4]{};
    // Builds a linked list in `entries`, one node per family in order, clearing each node first
    // and linking it from the one before.
    auto chain = [&](std::initializer_list<int> families) {
        int i = 0;
        for (int family : families) {
            entries[i] = addrinfo{};
            entries[i].ai_family = family;
            entries[i].ai_next = nullptr;
            if (i > 0) entries[i - 1].ai_next = &entries[i];
            ++i;
        }
        return &entries[0];
    };
    struct Case {
        std::initializer_list<int> families;
        int chosen;  // index
    };
    // The first IPv6 entry wins (index 1 in the first case); with none, the last entry is chosen
    // (index 2); a single entry is chosen whatever its family.
    const Case cases[] = {
        {{AF_INET, AF_INET6, AF_INET, AF_INET6}, 1},
        {{AF_INET, AF_INET, AF_INET}, 2},
        {{AF_INET6}, 0},
        {{AF_INET}, 0},
    };
    for (const Case& c : cases) {
        const addrinfo* list = chain(c.families);
        EXPECT_EQ(chooseAddress(list), &entries[c.chosen]);
    }
    // An empty list yields no address.
    EXPECT_EQ(chooseAddress(nullptr), nullptr);
}

}  // namespace
}  // namespace zven::test
