// Runs a program with arguments as a child for the tests (the game server, the client, the soak
// driver): in a working directory of its own, standard output captured (standard error with it,
// unless the caller keeps it apart), so a test can wait for a line, count lines, stop it politely
// or kill it hard. Its standard input is /dev/null, or a pipe the test writes to and closes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zven::e2e {

class ChildProcess {
public:
    enum capture_e { OUTPUT_AND_ERRORS, OUTPUT_ONLY };
    enum input_e { INPUT_NONE, INPUT_PIPE };

    // Starts argv[0] (a path) with the remaining arguments, `workDir` (created if missing) as its
    // working directory. With OUTPUT_ONLY standard error stays the test's own. With INPUT_PIPE its
    // standard input is a pipe fed by writeInput; otherwise /dev/null.
    ChildProcess(const std::vector<std::string>& argv, const std::string& workDir,
                 capture_e capture = OUTPUT_AND_ERRORS, input_e input = INPUT_NONE);
    ~ChildProcess();  // kills the child if it still runs

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Writes to the child's standard input (INPUT_PIPE); false when it cannot (closed, child gone).
    bool writeInput(const std::string& text);
    // Closes the child's standard input: it reads the end of its input.
    void closeInput();

    std::string output() const;
    // How often `text` occurs in the output so far.
    std::size_t count(const std::string& text) const;
    // Waits until the output holds at least `times` occurrences of `text`; false on time-out or
    // when the child has closed its output.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout, std::size_t times = 1);

    void signal(int sig);
    // Waits for the end; the exit status, 128 + signal when killed, -1 on time-out. After the end
    // output() holds everything the child wrote.
    int waitExit(std::chrono::milliseconds timeout);
    bool running();

    pid_t pid() const { return pid_; }

private:
    void readLoop();

    pid_t pid_ = -1;
    int outFd_ = -1;
    int inFd_ = -1;
    int status_ = -1;
    bool exited_ = false;
    mutable std::mutex mutex_;
    std::string output_;
    bool eof_ = false;
    std::thread reader_;
};

}  // namespace zven::e2e
