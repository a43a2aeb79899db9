// The two worker threads: the network thread (connection, packets, field window) and the usage
// thread (100 ms cursor sampler and repeater of a held artifact use).
//
// Depends on: bridge/shared_state.h (run flag, worldMutex), ui/app.h (menu state), ui/input.h
// (cursor), net/session_state.h and net/wire_writer.h (sending).
#include "net/worker_threads.h"

#include <unistd.h>

#include <mutex>

#include "bridge/shared_state.h"
#include "net/session_state.h"
#include "net/wire_writer.h"
#include "ui/app.h"
#include "ui/input.h"

namespace zven {

// Until the connection code exists the network thread only keeps the shutdown contract: it
// notices the cleared run flag within one wait and returns.
void thread_network() {
    while (pRun->load()) usleep(50000);
}

void usageTick() {
    double x = cursorX.load();
    double y = cursorY.load();
    syncedCursorX.store(x);
    syncedCursorY.store(y);

    if (currentMenu.load() != INGAME_MENU) return;
    std::int32_t held;
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        held = entitySelf->sub.Player.currentUsage;
    }
    if (held == NO_USAGE) return;
    sendToServer(writeUsage({held, static_cast<float>(32.0 * x), static_cast<float>(32.0 * y)}));
}

// Every 100 ms: publish the cursor copy and, in game with a button held, repeat the usage so the
// server keeps following the cursor. At most ten messages a second.
void thread_usage() {
    while (pRun->load()) {
        usleep(100000);
        usageTick();
    }
}

}  // namespace zven
