// The player's session with the current server: the client record, the connect request and the
// return to the unconnected state. The own entity is world state (world/world_state.h).
//
// Guarding: `clientSelf` is read and written under worldMutex (bridge/shared_state.h); the network
// thread is its only writer once it runs, so it may read it without the lock. The connect request
// (`serverCT`, `connectName`, `connectDerivative`) is written by the main thread only while the
// connection is offline and no request is pending (requestConnect), and then handed over by the
// ConnectButton store; the network thread reads it only after it has taken that request, so the
// atomic orders the hand-over and the main thread never writes it while it is being read.
//
// Depends on: bridge/zven_types.h, bridge/shared_state.h, net/packet.h, world/world_state.h.
#pragma once

#include <cstddef>

#include "bridge/zven_types.h"
#include "net/packet.h"
#include "world/world_state.h"

namespace zven {

inline constexpr std::size_t SERVER_ADDRESS_SZ = 39;
inline constexpr std::size_t PLAYER_NAME_SZ = 16;

// The client record of the current server: address, identity (AES key). Guarded by worldMutex.
extern client_t clientSelf;

// The address the network thread connects to, 38 characters and a terminating zero.
extern char serverCT[SERVER_ADDRESS_SZ];

// The player name (15 characters and a terminating zero; empty means the default name) and the
// one-identity-per-server choice of the connect request, copied from the settings by the main
// thread before the request is raised.
extern char connectName[PLAYER_NAME_SZ];
extern bool connectDerivative;

// Raises a connect request for `server` (at most 38 characters are taken) under the player `name`
// (at most 15) with one identity per server when `derivative` is set. Refused (false, nothing
// written) unless the connection is offline and no request is pending: a click while an attempt
// runs must not rewrite what the network thread is reading. Main thread.
bool requestConnect(const char* server, const char* name, bool derivative);

// Sends one client message to the current server. The client record is copied under worldMutex
// and the packet is sent after the lock is released, so a send never holds the world lock.
void sendToServer(const client_message_t& message);

// Returns the client to its unconnected state (world state, see resetWorldState, and the whole
// client record including the identity), under worldMutex, so no send copies a half-cleared
// record. Idempotent. Called at start-up and at the end of every connection attempt.
void resetLogicData();

}  // namespace zven
