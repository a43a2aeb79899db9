// Runs the real zVenClient for end-to-end tests: in its own working directory, with its standard
// output captured, on the X display the test runs under (Xvfb in the test script).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace zven::e2e {

class ClientProcess {
public:
    // Starts `program` with `workDir` (created if missing) as its working directory.
    ClientProcess(const std::string& program, const std::string& workDir);
    ~ClientProcess();  // kills the client if it still runs

    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    // Everything the client wrote to standard output so far.
    std::string output() const;

    // Waits until the output contains `text`; false on time-out or when the client has ended.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout);

    // Sends a signal; waits for the client to end and returns its exit status (-1 on time-out,
    // 128 + signal when it was killed).
    void signal(int sig);
    int waitExit(std::chrono::milliseconds timeout);

    pid_t pid() const { return pid_; }

private:
    void readLoop();

    pid_t pid_ = -1;
    int outFd_ = -1;
    int status_ = -1;
    bool exited_ = false;
    mutable std::mutex mutex_;
    std::string output_;
    bool eof_ = false;
    std::thread reader_;
};

// Runs a shell command and returns its standard output (trailing newline removed).
std::string runCommand(const std::string& command);

// The X window id of the first visible window of process `pid` whose title is exactly `title`,
// or "" after the time-out.
std::string findWindow(pid_t pid, const std::string& title, std::chrono::milliseconds timeout);

// A fresh, empty directory below the system's temporary directory.
std::string makeTempDir(const std::string& tag);

}  // namespace zven::e2e
