// Logs a bot into a server that the benchmark drives from its own thread: the server is polled
// between the handshake steps, as its loop would. Shared by the server benchmarks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "server.h"
#include "support/bot_client.h"

namespace zven::benchlogin {

// Null on success, else what failed ("no challenge", "login failed").
inline const char* loginBot(server::Server& server, bot::BotClient& bot, const char* name,
                            const std::array<std::uint8_t, 16>& key) {
    // The server rations challenges for all hosts together (a few hundred a second): a crowd of
    // bots logging in at once may meet that bound, and asks again as a client would.
    std::optional<bot::Bytes> challenge;
    for (int attempt = 0; attempt < 5 && !challenge; ++attempt) {
        bot.sendRequest(name);
        server.pollOnce(100);
        challenge = bot.receiveRaw(500);
    }
    if (!challenge) return "no challenge";
    bot.sendResponse(*challenge, key.data());
    server.pollOnce(100);
    auto reply = bot.receiveRaw(500);
    truncated_entity_pk self{};
    if (!reply || !readHandshakeReply(reply->data(), reply->size(), key.data(), self)) return "login failed";
    bot.adopt(key.data(), self);
    return nullptr;
}

}  // namespace zven::benchlogin
