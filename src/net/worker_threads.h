// The two worker threads of the client. Both loop while the run flag is set and end by themselves
// once shutdown clears it.
#pragma once

namespace zven {

// Network thread: connection, handshake, server packets, field window.
void thread_network();

// Usage thread: samples the cursor every 100 ms and repeats a held artifact use to the server.
void thread_usage();

}  // namespace zven
