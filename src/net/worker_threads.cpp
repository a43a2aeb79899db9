#include "net/worker_threads.h"

#include <unistd.h>

#include "bridge/shared_state.h"

namespace zven {

// Until the connection code exists the network thread only keeps the shutdown contract: it
// notices the cleared run flag within one wait and returns.
void thread_network() {
    while (pRun->load()) usleep(50000);
}

// The usage thread's 100 ms rhythm, without the sampling that needs the input and packet code.
void thread_usage() {
    while (pRun->load()) usleep(100000);
}

}  // namespace zven
