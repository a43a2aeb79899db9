// zven-server: the zVen game server. See server/README.md for how to run it and what it answers.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bridge/catalogue.h"
#include "identity_registry.h"
#include "log.h"
#include "options.h"
#include "server.h"
#include "store_backup.h"

namespace {

// Set by SIGINT and SIGTERM; the loop sees it within one tick, saves and exits (0 when saved).
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is written from a signal handler");

void onStopSignal(int) { stopRequested.store(true, std::memory_order_relaxed); }

// Waits this long for a running server to confirm that it saved before a backup.
constexpr auto SAVE_WAIT = std::chrono::seconds(10);

int backupCommand(const zven::server::command_line& line) {
    using namespace zven::server;
    const std::string& world = line.options.worldDir;
    std::string out = line.file;
    std::error_code ec;
    if (std::filesystem::is_directory(out, ec))
        out = (std::filesystem::path(out) / backupFileName(std::chrono::system_clock::now())).string();
    if (worldInUse(world)) {
        if (requestSave(world, SAVE_WAIT) == SAVE_CONFIRMED)
            std::printf("zven-server: the server running on %s saved everything first\n", world.c_str());
        else
            std::printf(
                "zven-server: the server running on %s did not confirm a save within %lld s; the copy "
                "holds what it had saved (about a second behind play)\n",
                world.c_str(), static_cast<long long>(SAVE_WAIT.count()));
    }
    store_summary summary;
    std::string error;
    if (!backupStore(storePath(world), out, nullptr, summary, error)) {
        std::fprintf(stderr, "zven-server: backup failed: %s\n", error.c_str());
        return 1;
    }
    std::printf("zven-server: backed up %s to %s: %s\n", storePath(world).c_str(), out.c_str(),
                summaryText(summary).c_str());
    return 0;
}

int verifyCommand(const zven::server::command_line& line) {
    using namespace zven::server;
    store_summary summary;
    std::string error;
    if (!checkStoreFile(line.file, summary, error)) {
        std::printf("%s: NOT OK: %s\n", line.file.c_str(), error.c_str());
        return 1;
    }
    std::printf("%s: ok, %s\n", line.file.c_str(), summaryText(summary).c_str());
    return 0;
}

int restoreCommand(const zven::server::command_line& line) {
    using namespace zven::server;
    restore_report report;
    std::string error;
    if (!restoreStore(line.file, line.options.worldDir, report, error)) {
        std::fprintf(stderr, "zven-server: restore refused: %s\n", error.c_str());
        return 1;
    }
    const std::string before = report.keptAside.empty() ? "the world had no store before"
                                                        : "the replaced store is kept as " + report.keptAside;
    std::printf("zven-server: restored %s into %s (%s); %s\n", line.file.c_str(),
                storePath(line.options.worldDir).c_str(), summaryText(report.summary).c_str(), before.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zven::server;
    command_line line = parseCommandLine(argc, argv);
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
        case COMMAND_BACKUP: return backupCommand(line);
        case COMMAND_VERIFY: return verifyCommand(line);
        case COMMAND_RESTORE: return restoreCommand(line);
        case COMMAND_RUN:
            break;
    }

    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // The console reads standard input. A server started in the background of a shell would be
    // stopped by the terminal at its first read; ignored, the read fails instead and the server runs
    // on without a console.
    std::signal(SIGTTIN, SIG_IGN);
    line.options.consoleFd = fcntl(STDIN_FILENO, F_GETFD) != -1 ? STDIN_FILENO : -1;

    zven::libMain();
    Server server(line.options);
    std::string error;
    if (!server.start(error)) {
        log("cannot start: %s", error.c_str());
        return 1;
    }
    // Status 1 when something did not reach the disk or the store turned out damaged: whoever
    // runs the server (a script, a service manager) sees it without reading the log.
    return server.run(stopRequested) ? 0 : 1;
}
