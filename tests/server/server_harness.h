// A server driven from the test's own thread: the test calls pollOnce and tick itself, so time in
// the game is exact (50 ticks are one second) and nothing runs beside the test. Bots talk to it
// over loopback; every wait is bounded.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "bridge/catalogue.h"
#include "bridge/file_io.h"
#include "bridge/identity_name.h"
#include "server.h"
#include "support/bot_client.h"
#include "support/temp_dir.h"

namespace servertest {

using zven::bot::BotClient;
using zven::server::Server;
using zven::server::server_options;

inline void buildCatalogueOnce() {
    static bool built = false;
    if (!built) {
        zven::libMain();
        built = true;
    }
}

// Keys of the test players: byte i of player p is p * 31 + i.
inline std::array<std::uint8_t, 16> keyOf(int player) {
    std::array<std::uint8_t, 16> key{};
    for (int i = 0; i < 16; ++i) key[i] = static_cast<std::uint8_t>(player * 31 + i);
    return key;
}

inline void registerKey(const std::string& dir, const std::string& fileName, const std::array<std::uint8_t, 16>& key) {
    ASSERT_TRUE(zven::writeFileAtomically(dir + "/" + fileName, key.data(), key.size(), S_IRUSR | S_IWUSR));
}

// How long a login step waits for the server's answer. The answer normally comes within a
// millisecond; the bound only matters on a machine busy with other test processes, where a short
// one made logins fail now and then.
inline constexpr int LOGIN_WAIT_MS = 3000;

class Harness {
public:
    // serverAddress: a loopback address of the test's own; the server listens on it, port 38652.
    explicit Harness(const std::string& serverAddress, std::int32_t seed = 1234) : address_(serverAddress) {
        buildCatalogueOnce();
        options_.binds = {serverAddress};
        options_.worldDir = dir_.file("world");
        options_.identitiesDir = dir_.file("identities");
        options_.seed = seed;
        std::filesystem::create_directories(options_.identitiesDir);
    }

    // Makes the server (call prepare hooks on world() between make and the first login).
    void make() {
        server_ = std::make_unique<Server>(options_);
        std::string error;
        ASSERT_TRUE(server_->start(error)) << error;
    }

    // Stops the server as SIGTERM would (everyone saved) and starts a new one on the same world.
    void restart() {
        server_->shutdown();
        server_.reset();
        make();
    }

    Server& server() { return *server_; }
    server_options& options() { return options_; }
    const std::string& identities() const { return options_.identitiesDir; }
    const std::string& address() const { return address_; }

    // Lets the server handle what has arrived (one bounded poll).
    void pump(int waitMs = 100) { server_->pollOnce(waitMs); }
    void ticks(int count) {
        for (int i = 0; i < count; ++i) server_->tick();
    }

    // Connects a bot to this server.
    void aim(BotClient& bot) { ASSERT_TRUE(bot.ok() && bot.setServer(address_, options_.port)); }

    // The handshake with the server pumped between the steps. Returns the bot's login result.
    zven::bot::login_e login(BotClient& bot, const char* name, const std::array<std::uint8_t, 16>& key) {
        if (!bot.sendRequest(name)) return zven::bot::LOGIN_SOCKET;
        pump();
        auto challenge = bot.receiveRaw(LOGIN_WAIT_MS);
        if (!challenge) return zven::bot::LOGIN_NO_CHALLENGE;
        if (!bot.sendResponse(*challenge, key.data())) return zven::bot::LOGIN_SOCKET;
        pump();
        auto reply = bot.receiveRaw(LOGIN_WAIT_MS);
        if (!reply) return zven::bot::LOGIN_NO_REPLY;
        // Hand the reply to the bot's own login state through a second, local decode.
        zven::truncated_entity_pk self{};
        if (!zven::readHandshakeReply(reply->data(), reply->size(), key.data(), self)) return zven::bot::LOGIN_BAD_REPLY;
        bot.adopt(key.data(), self);
        return zven::bot::LOGIN_OK;
    }

private:
    zven::test::TempDir dir_;
    std::string address_;
    server_options options_;
    std::unique_ptr<Server> server_;
};

}  // namespace servertest
