// The network thread of the client: connection, handshake, server packets, field window. It loops
// while the run flag is set and ends by itself once shutdown clears it.
#pragma once

namespace zven {

// Network thread: connection, handshake, server packets, field window.
void thread_network();

}  // namespace zven
