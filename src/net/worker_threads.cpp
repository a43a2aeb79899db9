// The network thread: waits for a connect request, then runs one connection attempt at a time.
//
// Depends on: bridge/shared_state.h (run, connection, menu and connect flags), net/network_thread.h.
#include "net/worker_threads.h"

#include <signal.h>
#include <unistd.h>

#include "bridge/shared_state.h"
#include "net/network_thread.h"

namespace zven {

void thread_network() {
    // A send to a vanished peer must not end the program.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);

    while (pRun->load()) {
        if (!pConnectButton->load()) {
            usleep(1000);
            continue;
        }
        // The state leaves "offline" before the request is taken, so the main thread refuses any
        // further connect click while this attempt reads the request (session_state.h).
        pConnection->store(WAITING_NET);
        pMenu->store(CONNECTING_MENU);
        pConnectButton->store(false);
        runConnection();
    }
}

}  // namespace zven
