// The two worker threads of the client. Both loop while the run flag is set and end by themselves
// once shutdown clears it.
#pragma once

namespace zven {

// Network thread: connection, handshake, server packets, field window.
void thread_network();

// Usage thread: samples the cursor every 100 ms and repeats a held artifact use to the server.
void thread_usage();

// One turn of the usage thread after its 100 ms wait: copies cursorX/cursorY to the synced copies
// and, while the in-game screen is shown and the own entity holds a usage, sends message 10 with
// that usage and the cursor's offset in tiles.
void usageTick();

}  // namespace zven
