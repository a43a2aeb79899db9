/*
 * Helpers for end-to-end tests of a windowed client: they run shell commands, poll xdotool until a
 * given process shows a window with a given title, and make fresh temporary directories.
 */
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

// Reads everything the command prints through popen; an empty string when popen fails.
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
        // The title goes into an anchored pattern, so only a whole-title match counts; polls every
        // 100 ms.
        std::string ids = runCommand("xdotool search --all --onlyvisible --pid " + std::to_string(pid) +
                                     " --name '^" + title + "$' 2>/dev/null");
        if (!ids.empty()) return ids.substr(0, ids.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}

std::string makeTempDir(const std::string& tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("zven_" + tag + "_XXXXXX")).string();
    // mkdtemp replaces the trailing XXXXXX in place and creates the directory, which is why the
    // edited pattern is returned.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

}  // namespace zven::e2e
