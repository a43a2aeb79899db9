#include "support/client_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace zven::e2e {

ClientProcess::ClientProcess(const std::string& program, const std::string& workDir) {
    std::filesystem::create_directories(workDir);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        if (chdir(workDir.c_str()) != 0) _exit(126);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    outFd_ = pipeFds[0];
    reader_ = std::thread(&ClientProcess::readLoop, this);
}

ClientProcess::~ClientProcess() {
    if (!exited_) {
        kill(pid_, SIGKILL);
        waitExit(std::chrono::seconds(10));
    }
    if (reader_.joinable()) reader_.join();
    close(outFd_);
}

void ClientProcess::readLoop() {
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

std::string ClientProcess::output() const {
    std::lock_guard lock(mutex_);
    return output_;
}

bool ClientProcess::waitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(mutex_);
            if (output_.find(text) != std::string::npos) return true;
            if (eof_) return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void ClientProcess::signal(int sig) { kill(pid_, sig); }

int ClientProcess::waitExit(std::chrono::milliseconds timeout) {
    if (exited_) return status_;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int raw = 0;
        pid_t got = waitpid(pid_, &raw, WNOHANG);
        if (got == pid_) {
            exited_ = true;
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            return status_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

std::string runCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 512> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::string findWindow(pid_t pid, const std::string& title, std::chrono::milliseconds timeout) {
    // Searching by process as well as by title keeps two clients started by tests running side by
    // side from seeing each other's windows.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string ids = runCommand("xdotool search --all --onlyvisible --pid " + std::to_string(pid) +
                                     " --name '^" + title + "$' 2>/dev/null");
        if (!ids.empty()) return ids.substr(0, ids.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}

std::string makeTempDir(const std::string& tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("zven_" + tag + "_XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

}  // namespace zven::e2e
