#include "launcher/local_game.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace zven::launcher {

namespace {

using clock_type = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A new world's first start creates its store; a sanitizer build starts slowly. Both fit well in this.
constexpr auto SERVER_START_LIMIT = 60s;
// The server saves what changed in the last second and exits; a minute means it hangs.
constexpr auto SERVER_STOP_LIMIT = 60s;
constexpr auto POLL_STEP = 50ms;

// The signals the launcher waits for instead of handling them: children ending, and the requests
// to stop (terminal, session end, kill).
sigset_t launcherSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGCHLD, SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
    return set;
}

bool isStopSignal(int sig) { return sig == SIGINT || sig == SIGTERM || sig == SIGHUP; }

// Waits at most `step` for one of `set`; the signal number, or 0 when none came.
int waitSignal(const sigset_t& set, std::chrono::milliseconds step) {
    const timespec timeout{static_cast<time_t>(step.count() / 1000), static_cast<long>(step.count() % 1000) * 1000000L};
    const int sig = sigtimedwait(&set, nullptr, &timeout);
    return sig > 0 ? sig : 0;
}

// The exit status of a wait status: the code, or 128 + the signal.
int exitStatusOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

// True (and `status` set) when `pid` has ended; reaps it.
bool ended(pid_t pid, int& status) {
    int raw = 0;
    const pid_t got = waitpid(pid, &raw, WNOHANG);
    if (got != pid) return false;
    status = exitStatusOf(raw);
    return true;
}

struct child_setup {
    int output = -1;         // standard output and error go here (standard input from /dev/null); -1 keeps the launcher's
    bool ownGroup = false;   // a process group of its own
    sigset_t mask{};         // the signal mask to run with (the launcher's original one)
};

// Starts argv[0] in `dir`. Everything the child runs before exec is prepared here, so the child
// only calls async-signal-safe functions.
pid_t spawn(const std::vector<std::string>& args, const std::string& dir, const child_setup& setup) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;

    if (setup.ownGroup) setpgid(0, 0);
    // If the launcher dies the child is told to stop; a launcher gone before this line is caught by
    // the parent check.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    if (setup.output >= 0) {
        const int input = open("/dev/null", O_RDONLY);
        if (input < 0 || dup2(input, 0) < 0 || dup2(setup.output, 1) < 0 || dup2(setup.output, 2) < 0) _exit(127);
    }
    if (chdir(dir.c_str()) != 0) _exit(127);
    // The launcher ignores SIGPIPE; the programs start with the usual disposition.
    signal(SIGPIPE, SIG_DFL);
    sigprocmask(SIG_SETMASK, &setup.mask, nullptr);
    execv(argv[0], argv.data());
    const char message[] = "zven: cannot run the program\n";
    if (write(2, message, sizeof message - 1) < 0) {}
    _exit(127);
}

// Everything the log gained after `offset`.
std::string logSince(const std::string& path, long long offset) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    in.seekg(offset);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The last `count` lines of `text`.
std::string lastLines(const std::string& text, int count) {
    std::size_t start = text.size();
    if (start > 0 && text[start - 1] == '\n') --start;
    for (; count > 0; --count) {
        const std::size_t newline = start == 0 ? std::string::npos : text.rfind('\n', start - 1);
        if (newline == std::string::npos) return text;
        start = newline;
    }
    return text.substr(start + 1);
}

// Opens the server's log for appending, after moving an oversized one aside; -1 on failure.
int openServerLog(const std::string& path, long long& offset) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && info.st_size > SERVER_LOG_LIMIT_BYTES)
        std::rename(path.c_str(), (path + ".1").c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    offset = fstat(fd, &info) == 0 ? info.st_size : 0;
    return fd;
}

// ::1 is there when the loopback interface carries it (IPv6 may be off on this machine).
bool hasIpv6Loopback() {
    std::ifstream in("/proc/net/if_inet6");
    std::string address, rest;
    while (in >> address && std::getline(in, rest))
        if (address == "00000000000000000000000000000001") return true;
    return false;
}

enum start_e { STARTED, SERVER_ENDED, TIMED_OUT, STOP_REQUESTED };

// Waits for the server's start line in its log.
start_e waitForStart(pid_t server, const std::string& log, long long offset, const sigset_t& signals,
                     int& serverStatus) {
    const auto deadline = clock_type::now() + SERVER_START_LIMIT;
    while (clock_type::now() < deadline) {
        if (logSince(log, offset).find(SERVER_START_LINE) != std::string::npos) return STARTED;
        if (ended(server, serverStatus)) return SERVER_ENDED;
        if (isStopSignal(waitSignal(signals, POLL_STEP))) return STOP_REQUESTED;
    }
    return TIMED_OUT;
}

// SIGTERM, then the wait for the server to save and exit; SIGKILL after the limit.
void stopServer(pid_t server, const sigset_t& signals, const std::string& log) {
    kill(server, SIGTERM);
    const auto deadline = clock_type::now() + SERVER_STOP_LIMIT;
    int status = 0;
    while (clock_type::now() < deadline) {
        if (ended(server, status)) {
            if (status != 0)
                std::fprintf(stderr, "zven: the local server ended with status %d; see %s\n", status, log.c_str());
            return;
        }
        waitSignal(signals, POLL_STEP);  // a further stop request changes nothing: it is stopping
    }
    std::fprintf(stderr, "zven: the local server did not stop within %lld s; killed (see %s)\n",
                 static_cast<long long>(SERVER_STOP_LIMIT.count()), log.c_str());
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
}

}  // namespace

std::string localServerName() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    addrinfo* list = nullptr;
    if (getaddrinfo("localhost", nullptr, &hints, &list) != 0) return "127.0.0.1";
    // The entry the client connects to: the first IPv6 one, else the last. (The client's own choice
    // lives with its network thread, which the launcher does not link.)
    const addrinfo* chosen = nullptr;
    for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        chosen = entry;
        if (entry->ai_family == AF_INET6) break;
    }
    bool listened = false;
    if (chosen != nullptr) {
        if (chosen->ai_family == AF_INET) {
            const auto* address = reinterpret_cast<const sockaddr_in*>(chosen->ai_addr);
            listened = address->sin_addr.s_addr == htonl(INADDR_LOOPBACK);
        } else if (chosen->ai_family == AF_INET6) {
            const auto* address = reinterpret_cast<const sockaddr_in6*>(chosen->ai_addr);
            listened = IN6_IS_ADDR_LOOPBACK(&address->sin6_addr) && hasIpv6Loopback();
        }
    }
    freeaddrinfo(list);
    return listened ? "localhost" : "127.0.0.1";
}

int playLocalGame(const data_folder& folder, const game_programs& programs) {
    const sigset_t signals = launcherSignals();
    child_setup setup;
    sigprocmask(SIG_BLOCK, &signals, &setup.mask);

    long long offset = 0;
    setup.output = openServerLog(folder.log, offset);
    if (setup.output < 0) {
        std::fprintf(stderr, "zven: cannot write %s: %s\n", folder.log.c_str(), std::strerror(errno));
        return 1;
    }
    // Loopback only: a game on this machine opens no port to the network.
    std::vector<std::string> serverArgs{programs.server, "--bind", "127.0.0.1"};
    if (hasIpv6Loopback()) serverArgs.insert(serverArgs.end(), {"--bind", "::1"});
    serverArgs.insert(serverArgs.end(), {"--world", folder.world, "--identities", folder.identity});
    setup.ownGroup = true;
    const pid_t server = spawn(serverArgs, folder.root, setup);
    close(setup.output);
    if (server < 0) {
        std::fprintf(stderr, "zven: cannot start %s: %s\n", programs.server.c_str(), std::strerror(errno));
        return 1;
    }

    int serverStatus = 0;
    switch (waitForStart(server, folder.log, offset, signals, serverStatus)) {
        case STARTED:
            break;
        case STOP_REQUESTED:
            stopServer(server, signals, folder.log);
            return 1;
        case SERVER_ENDED:
        case TIMED_OUT: {
            std::fprintf(stderr, "zven: the local server did not start; the end of %s:\n", folder.log.c_str());
            const std::string tail = lastLines(logSince(folder.log, offset), 5);
            std::fputs(tail.c_str(), stderr);
            if (!tail.empty() && tail.back() != '\n') std::fputc('\n', stderr);
            if (kill(server, 0) == 0) stopServer(server, signals, folder.log);
            return 1;
        }
    }

    std::printf("zven: local server started on %s (world and log in %s)\n",
                serverArgs.size() > 5 ? "127.0.0.1 and ::1" : "127.0.0.1", folder.root.c_str());
    std::fflush(stdout);
    setup.output = -1;
    setup.ownGroup = false;
    const pid_t client = spawn({programs.client}, folder.root, setup);
    if (client < 0) {
        std::fprintf(stderr, "zven: cannot start %s: %s\n", programs.client.c_str(), std::strerror(errno));
        stopServer(server, signals, folder.log);
        return 1;
    }

    bool serverRunning = true;
    int clientStatus = 0;
    // The children are looked at before each wait: a SIGCHLD taken while waiting for the start
    // line (the server may have ended since) comes no second time.
    for (;;) {
        if (ended(client, clientStatus)) break;
        if (serverRunning && ended(server, serverStatus)) {
            serverRunning = false;
            std::fprintf(stderr, "zven: the local server ended while the game runs (status %d); see %s\n",
                         serverStatus, folder.log.c_str());
        }
        if (isStopSignal(sigwaitinfo(&signals, nullptr))) kill(client, SIGTERM);
    }
    if (serverRunning) stopServer(server, signals, folder.log);
    return clientStatus;
}

}  // namespace zven::launcher
