// zven-server: the zVen game server. See server/README.md for how to run it and what it answers.
#include <csignal>
#include <cstdio>
#include <string>

#include "bridge/catalogue.h"
#include "identity_registry.h"
#include "log.h"
#include "options.h"
#include "server.h"

namespace {

// Set by SIGINT and SIGTERM; the loop sees it within one tick, saves and exits 0.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is written from a signal handler");

void onStopSignal(int) { stopRequested.store(true, std::memory_order_relaxed); }

}  // namespace

int main(int argc, char** argv) {
    using namespace zven::server;
    const command_line line = parseCommandLine(argc, argv);
    switch (line.command) {
        case COMMAND_ERROR:
            std::fprintf(stderr, "zven-server: %s\n", line.error.c_str());
            return 2;
        case COMMAND_HELP:
            std::fputs(helpText(), stdout);
            return 0;
        case COMMAND_REGISTER: {
            std::string error;
            if (!registerIdentity(line.options.identitiesDir, line.registerName, line.registerFile, error)) {
                std::fprintf(stderr, "zven-server: %s\n", error.c_str());
                return 1;
            }
            std::printf("zven-server: registered \"%s\" in %s\n", line.registerName.c_str(),
                        line.options.identitiesDir.c_str());
            return 0;
        }
        case COMMAND_RUN:
            break;
    }

    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    zven::libMain();
    Server server(line.options);
    std::string error;
    if (!server.start(error)) {
        log("cannot start: %s", error.c_str());
        return 1;
    }
    server.run(stopRequested);
    return 0;
}
