// The player's session with the current server: the client record and the address being
// connected to. The own entity is world state (world/world_state.h).
//
// Guarding: `clientSelf` is read and written under worldMutex (bridge/shared_state.h). The main thread writes
// `serverCT` before it raises ConnectButton (an atomic store), and the network thread reads it
// only after it has taken that request, so the atomic orders the hand-over.
//
// Depends on: bridge/zven_types.h, bridge/shared_state.h, net/packet.h, world/world_state.h.
#pragma once

#include <cstddef>

#include "bridge/zven_types.h"
#include "net/packet.h"
#include "world/world_state.h"

namespace zven {

inline constexpr std::size_t SERVER_ADDRESS_SZ = 39;

// The client record of the current server: address, identity (AES key). Guarded by worldMutex.
extern client_t clientSelf;

// The address the network thread connects to, 38 characters and a terminating zero.
extern char serverCT[SERVER_ADDRESS_SZ];

// Sends one client message to the current server. The client record is copied under worldMutex
// and the packet is sent after the lock is released, so a send never holds the world lock.
void sendToServer(const client_message_t& message);

}  // namespace zven
