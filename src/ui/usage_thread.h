// The usage thread: samples the cursor every 100 ms for the overlays and repeats a held artifact
// use to the server, so the server keeps following the cursor while a button is held. It loops
// while the run flag is set and ends by itself once shutdown clears it.
#pragma once

namespace zven {

// Usage thread body: usageTick every 100 ms until the run flag is cleared.
void thread_usage();

// One turn of the usage thread after its 100 ms wait: copies cursorX/cursorY to the synced copies
// and, while the in-game screen is shown and the player holds a usage (heldUsage), sends message
// 10 with that usage and the cursor's offset in tiles.
void usageTick();

}  // namespace zven
