// The network thread of the client and its work, in the order a connection goes through it: the
// wait for a connect request, the handshake that proves the identity and receives the own entity,
// the receive loop, and the application of every server message to the world state (dispatch),
// including the field window's fetch protocol. The thread loops while the run flag is set and ends
// by itself once shutdown clears it.
//
// Locking: each datagram is applied under worldMutex; the heavy parts (generating a field,
// recomputing the light map) run outside the lock into scratch memory and are copied or swapped
// in under it, and the redraw flags are raised after. The network thread is the only writer of
// clientSelf while it runs, so it sends with it without the lock.
//
// Waits: every wait is a select of bounded length that goes on after an interruption (EINTR) and
// gives up when the run flag is cleared, so shutdown never waits for a silent server.
//
// Depends on: net/packet.h, net/wire_reader.h, net/wire_writer.h, net/session_state.h,
// net/identity.h, world/*, worldgen (useGenerator, initGenerator).
#pragma once

#include <sys/socket.h>
#include <netdb.h>

#include <chrono>

#include "net/wire_reader.h"

namespace zven {

// The network thread: ignores SIGPIPE, then waits for ConnectButton (1 ms steps) and runs one
// connection attempt (runConnection) for each request, until the run flag is cleared.
void thread_network();

// The entry of the address list to use: the first IPv6 entry, else the last entry; null for an
// empty list.
const addrinfo* chooseAddress(const addrinfo* list) noexcept;

// One connection attempt for the request in serverCT, connectName and connectDerivative: the
// handshake, then the receive loop until either side ends it, then the clean-up. Prints each
// failure as one line. Returns after the clean-up (Connection and menu back to offline/start).
void runConnection();

// Applies one datagram that passed the gate. False when the server ended the connection.
bool applyIncoming(const incoming_t& incoming);

// A field request unanswered for this long is sent again (a datagram may be lost).
inline constexpr std::chrono::milliseconds FIELD_RETRY_AFTER{1000};

}  // namespace zven
