/*
 * Starts a program with fork and execv, reading its standard input from /dev/null or a pipe and
 * sending its standard output, and standard error too unless asked otherwise, into a pipe. A
 * background thread copies that pipe into output_ under mutex_, and the test thread reads the same
 * buffer through output, count and waitForOutput. eof_ marks that the reader has stopped. waitExit
 * polls waitpid, keeps the status, and then waits briefly for eof_ so that the output is complete.
 * The destructor kills a child that was never reaped and joins the reader before it closes the
 * descriptors.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <stdexcept>

namespace zven::e2e {

// Throws std::invalid_argument for an empty argv, and std::runtime_error when a pipe, /dev/null or
// fork fails; create_directories throws if workDir cannot be made.
ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& workDir, capture_e capture,
                           input_e input) {
    if (argv.empty()) throw std::invalid_argument("no program");
    std::filesystem::create_directories(workDir);
    // Built before the fork: the child only calls async-signal-safe functions.
    std::vector<char*> args;
    // execv takes char* const[], so these pointers point into argv's own strings; the trailing
    // null ends the list.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int pipeFds[2];
    // O_CLOEXEC keeps these descriptors out of the started program; the copies that dup2 makes in
    // the child do not carry the flag, so only standard input, output and error survive the exec.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    int inputFds[2] = {-1, -1};
    // Writing to a child that has ended must fail with EPIPE, not end the test.
    if (input == INPUT_PIPE) ::signal(SIGPIPE, SIG_IGN);
    // With INPUT_NONE, inputFds[1] stays -1, so inFd_ becomes -1 and writeInput returns false at
    // once.
    if (input == INPUT_PIPE ? pipe2(inputFds, O_CLOEXEC) != 0
                            : (inputFds[0] = open("/dev/null", O_RDONLY | O_CLOEXEC)) < 0)
        throw std::runtime_error("no standard input for the child");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(inputFds[0], STDIN_FILENO);
        dup2(pipeFds[1], STDOUT_FILENO);
        if (capture == OUTPUT_AND_ERRORS) dup2(pipeFds[1], STDERR_FILENO);
        // 126 and 127 are what waitExit then reports when chdir or execv fails; execv does not
        // search PATH.
        if (chdir(workDir.c_str()) != 0) _exit(126);
        execv(args[0], args.data());
        _exit(127);
    }
    // The parent's copy of the write end must go, or readLoop would never see end of file after
    // the child exits.
    close(pipeFds[1]);
    close(inputFds[0]);
    inFd_ = inputFds[1];
    outFd_ = pipeFds[0];
    reader_ = std::thread(&ChildProcess::readLoop, this);
}

// The child is killed and reaped first, so the pipe reaches end of file and the join can return
// before outFd_ is closed.
ChildProcess::~ChildProcess() {
    if (!exited_) {
        kill(pid_, SIGKILL);
        waitExit(std::chrono::seconds(10));
    }
    if (reader_.joinable()) reader_.join();
    close(outFd_);
    closeInput();
}

bool ChildProcess::writeInput(const std::string& text) {
    std::size_t done = 0;
    // Repeats short writes until all of text is out; a failed write (EPIPE once the child is gone,
    // since SIGPIPE is ignored) returns false.
    while (inFd_ >= 0 && done < text.size()) {
        const ssize_t n = write(inFd_, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return inFd_ >= 0;
}

void ChildProcess::closeInput() {
    if (inFd_ >= 0) close(inFd_);
    inFd_ = -1;
}

// Runs on reader_ until read returns 0 (every writer has closed the pipe) or an error.
void ChildProcess::readLoop() {
    std::array<char, 4096> buffer;
    for (;;) {
        ssize_t n = read(outFd_, buffer.data(), buffer.size());
        if (n <= 0) break;
        std::lock_guard lock(mutex_);
        output_.append(buffer.data(), static_cast<std::size_t>(n));
    }
    std::lock_guard lock(mutex_);
    eof_ = true;
}

std::string ChildProcess::output() const {
    std::lock_guard lock(mutex_);
    return output_;
}

namespace {
// Counts matches that do not overlap: "aaaa" holds "aa" twice. An empty needle counts 0.
std::size_t occurrences(const std::string& haystack, const std::string& needle) {
    if (needle.empty()) return 0;
    std::size_t n = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + needle.size()))
        ++n;
    return n;
}
}  // namespace

std::size_t ChildProcess::count(const std::string& text) const {
    std::lock_guard lock(mutex_);
    return occurrences(output_, text);
}

// Polls every 20 ms. The count is checked before eof_, so text that arrived just before the end
// still succeeds; a zero timeout returns false without checking.
bool ChildProcess::waitForOutput(const std::string& text, std::chrono::milliseconds timeout, std::size_t times) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(mutex_);
            if (occurrences(output_, text) >= times) return true;
            if (eof_) return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// After the child has been reaped its pid may belong to another process, so nothing is sent then.
void ChildProcess::signal(int sig) {
    if (!exited_) kill(pid_, sig);
}

// A zero timeout makes waitExit try waitpid once.
bool ChildProcess::running() { return waitExit(std::chrono::milliseconds(0)) == -1; }

int ChildProcess::waitExit(std::chrono::milliseconds timeout) {
    // Once reaped, the same status is returned on every call.
    if (exited_) return status_;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int raw = 0;
        pid_t got = waitpid(pid_, &raw, WNOHANG);
        if (got == pid_) {
            exited_ = true;
            // A child killed by SIGKILL (9) reports 128 + 9 = 137.
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            // What the child wrote last may still be in the pipe: output() after the exit holds
            // all of it (bounded, in case something the child started keeps the pipe open).
            const auto drained = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (std::chrono::steady_clock::now() < drained) {
                {
                    std::lock_guard lock(mutex_);
                    if (eof_) break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return status_;
        }
        // -1 means still running; a reaped child never gives -1.
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace zven::e2e
