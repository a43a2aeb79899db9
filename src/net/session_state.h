// The player's own session: the own entity, the client record of the current server and the
// address being connected to.
//
// Guarding: `entitySelf` and every field of the entity it points to, and `clientSelf`, are world
// state and are read and written under worldMutex (bridge/shared_state.h). The main thread writes
// `serverCT` before it raises ConnectButton (an atomic store), and the network thread reads it
// only after it has taken that request, so the atomic orders the hand-over.
//
// Depends on: bridge/zven_types.h, bridge/shared_state.h, net/packet.h.
#pragma once

#include <cstddef>

#include "bridge/zven_types.h"
#include "net/packet.h"

namespace zven {

inline constexpr std::size_t SERVER_ADDRESS_SZ = 39;

// Stand-in own entity used while no server has given us one; the movement and usage fields the
// input callbacks write land here when offline.
extern entity_t entityDF;

// The own entity: &entityDF until the server's reply names a slot. Guarded by worldMutex.
extern entity_t* entitySelf;

// The client record of the current server: address, identity (AES key). Guarded by worldMutex.
extern client_t clientSelf;

// The address the network thread connects to, 38 characters and a terminating zero.
extern char serverCT[SERVER_ADDRESS_SZ];

// Sends one client message to the current server. The client record is copied under worldMutex
// and the packet is sent after the lock is released, so a send never holds the world lock.
void sendToServer(const client_message_t& message);

}  // namespace zven
