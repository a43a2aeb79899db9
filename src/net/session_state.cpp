// The client record and the connect address; see session_state.h for the guarding.
#include "net/session_state.h"

#include <mutex>

#include "bridge/shared_state.h"

namespace zven {

client_t clientSelf{};
char serverCT[SERVER_ADDRESS_SZ] = {};

void sendToServer(const client_message_t& message) {
    client_t target;
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        target = clientSelf;
    }
    sendClientMessage(message, &target);
}

}  // namespace zven
