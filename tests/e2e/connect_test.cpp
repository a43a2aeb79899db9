// End to end through a connection: the real client under its own Xvfb is driven from the start
// screen to the server list, a server address is typed into the first slot and Enter connects to a
// scripted peer on 127.0.14.1. The client connects under the default name with a new identity
// (one per server, as the settings have it by default),
// fetches its whole window (the peer answers "generate it yourself"), slides east when its own
// entity moves, asks again for an answer the peer leaves out, and on closing the window says
// goodbye and saves the default name in its settings.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/client_process.h"
#include "support/scripted_peer.h"
#include "support/window_input.h"
#include "support/x_session.h"

using namespace zven::e2e;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using zven::test::FieldRequest;
using zven::test::OwnEntity;
using zven::test::ScriptedPeer;

namespace {

constexpr const char* SERVER = "127.0.14.1";

std::vector<unsigned char> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(Connect, FromTheServerMenuToAFullWindowThatSlides) {
    ScriptedPeer peer(SERVER);
    ASSERT_TRUE(peer.ok()) << "could not bind " << SERVER;
    PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb could not be started";
    const std::string dir = makeTempDir("connect");
    ClientProcess client(ZVEN_CLIENT_PATH, dir);
    ASSERT_TRUE(client.waitForOutput("> Graphical Environment running\n", 60s)) << client.output();
    const std::string id = findWindow(client.pid(), "zVen-111.S", 20s);
    ASSERT_FALSE(id.empty());
    settle(id);

    clickAt(id, 0.0, 0.2);      // "Play": the server list
    clickAt(id, 0.0, 0.74);     // the text box of the first slot
    typeText(id, SERVER);
    pressKey(id, "Return");     // connect with that slot

    OwnEntity own;
    own.fldX = 3;
    own.fldY = -2;
    ASSERT_TRUE(peer.serveHandshake({.own = own}, dir + "/player/identity/Default111.127.0.14.1.zid", 20000ms))
        << "request from " << peer.requestName() << "\n" << runCommand("ls -la " + dir + "/player/identity") << client.output();
    EXPECT_EQ(peer.requestName(), "Default111");
    EXPECT_TRUE(peer.responseMatched());
    ASSERT_TRUE(client.waitForOutput("> Connection Succeeded\n", 10s)) << client.output();

    // The whole window, one "generate it yourself" per field.
    peer.sendGeneric(17, {1, 2, 3, 4});
    std::set<std::pair<int, int>> fields;
    auto answer = [&](const FieldRequest& request) {
        fields.insert({request.fldX, request.fldY});
        peer.sendGeneric(18);
    };
    EXPECT_TRUE(peer.serveFields(answer, [&] { return fields.size() == 9; }, 60000ms));
    EXPECT_EQ(peer.requests().front(), (FieldRequest{0, 3, -2, 0}));
    EXPECT_EQ(*fields.begin(), std::make_pair(2, -3));
    EXPECT_EQ(*fields.rbegin(), std::make_pair(4, -1));
    EXPECT_FALSE(peer.next(1500ms).has_value()) << "a complete window asks for more";

    // Walking east: three fields enter; the first answer is lost and asked for again.
    own.fldX = 4;
    peer.sendEntity(4, own);
    auto lost = peer.waitFor(5, 10000ms);
    ASSERT_TRUE(lost.has_value());
    EXPECT_EQ(zven::test::fieldRequestOf(*lost), (FieldRequest{0, 5, -3, 0}));
    auto again = peer.waitFor(5, 10000ms);
    ASSERT_TRUE(again.has_value()) << "the window stalled after a lost answer";
    EXPECT_EQ(zven::test::fieldRequestOf(*again), (FieldRequest{0, 5, -3, 0}));
    peer.sendGeneric(18);
    const std::size_t before = peer.requests().size();
    EXPECT_TRUE(peer.serveFields([&](const FieldRequest&) { peer.sendGeneric(18); },
                                 [&] { return peer.requests().size() - before == 2; }, 30000ms));
    EXPECT_EQ(peer.requests()[before], (FieldRequest{0, 5, -2, 0}));
    EXPECT_EQ(peer.requests()[before + 1], (FieldRequest{0, 5, -1, 0}));

    const fs::path shot = fs::current_path() / "e2e_connected.png";
    runCommand("import -window " + id + " " + shot.string() + " 2>/dev/null");

    // Closing the window ends the connection with a goodbye; the default name is kept.
    ASSERT_TRUE(requestWindowClose(id));
    EXPECT_EQ(client.waitExit(60s), 0) << client.output();
    EXPECT_TRUE(peer.waitFor(1, 5000ms).has_value()) << "no goodbye";  // sent before the client ends
    const auto settings = readFile(fs::path(dir) / "player" / "settings.dat");
    ASSERT_EQ(settings.size(), 664u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(settings.data())), "Default111");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(settings.data() + 16)), SERVER);
    fs::remove_all(dir);
}
