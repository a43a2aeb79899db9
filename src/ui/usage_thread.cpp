// The usage thread; see usage_thread.h.
//
// Depends on: bridge/shared_state.h (run flag, menu), ui/input.h (cursor, held usage),
// net/session_state.h and net/wire_writer.h (sending).
#include "ui/usage_thread.h"

#include "bridge/shared_state.h"
#include "bridge/zven_util.h"
#include "net/session_state.h"
#include "net/wire_writer.h"
#include "ui/input.h"

namespace zven {

void usageTick() {
    double x = cursorX.load();
    double y = cursorY.load();
    syncedCursorX.store(x);
    syncedCursorY.store(y);

    if (currentMenu.load() != INGAME_MENU) return;
    // The usage the player holds, not the one the server last echoed: an echo that crosses a
    // release would otherwise start the repeat again with the button up.
    const std::int32_t held = heldUsage.load();
    if (held == NO_USAGE) return;
    sendToServer(writeUsage({held, static_cast<float>(32.0 * x), static_cast<float>(32.0 * y)}));
}

// Every 100 ms: publish the cursor copy and, in game with a button held, repeat the usage. At
// most ten messages a second.
void thread_usage() {
    while (pRun->load()) {
        sleepMicroseconds(100000);
        usageTick();
    }
}

}  // namespace zven
