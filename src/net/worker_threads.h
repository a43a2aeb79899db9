// The network thread of the client: connection, handshake, server packets, field window. It loops
// while the run flag is set and ends by itself once shutdown clears it.
#pragma once

namespace zven {

// Network thread: waits for ConnectButton (1 ms steps), then runs one connection attempt
// (network_thread.h) and waits again.
void thread_network();

}  // namespace zven
