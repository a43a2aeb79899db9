// The network thread (connection, packets, field window).
//
// Depends on: bridge/shared_state.h (run flag).
#include "net/worker_threads.h"

#include <unistd.h>

#include "bridge/shared_state.h"

namespace zven {

// Until the connection code exists the network thread only keeps the shutdown contract: it
// notices the cleared run flag within one wait and returns.
void thread_network() {
    while (pRun->load()) usleep(50000);
}

}  // namespace zven
