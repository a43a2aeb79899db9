// The client record, the connect request and the reset; see session_state.h for the guarding.
#include "net/session_state.h"

#include <cstring>
#include <mutex>

#include "bridge/shared_state.h"
#include "world/field_window.h"

namespace zven {

client_t clientSelf{};
char serverCT[SERVER_ADDRESS_SZ] = {};
char connectName[PLAYER_NAME_SZ] = {};
bool connectDerivative = false;

// Refused while a connection runs or a request is already pending, so the network thread never
// reads the request fields while they are rewritten.
bool requestConnect(const char* server, const char* name, bool derivative) {
    if (pConnection->load() != OFFLINE_NET || pConnectButton->load()) return false;
    std::memset(serverCT, 0, sizeof serverCT);
    // strnlen stops at sizeof - 1, so after the memset the last byte stays zero: a 50-character
    // address keeps its first 38 characters and the terminator.
    if (server != nullptr) std::memcpy(serverCT, server, strnlen(server, sizeof serverCT - 1));
    std::memset(connectName, 0, sizeof connectName);
    if (name != nullptr) std::memcpy(connectName, name, strnlen(name, sizeof connectName - 1));
    connectDerivative = derivative;
    // Stored last, after every request field is written, so the network thread that takes the flag
    // sees the finished request.
    pConnectButton->store(true);
    return true;
}

void sendToServer(const client_message_t& message) {
    client_t target;
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        target = clientSelf;
    }
    sendClientMessage(message, &target);
}

void resetLogicData() {
    std::lock_guard<std::mutex> lock(worldMutex);
    resetWorldState();
    clientSelf = client_t{};
}

}  // namespace zven
