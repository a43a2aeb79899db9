// Runs the real zVenClient for end-to-end tests: in its own working directory, with its standard
// output captured, on the X display the test runs under (Xvfb in the test script).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "support/child_process.h"

namespace zven::e2e {

// The client's standard output only: its messages to standard error are not part of what the
// tests read.
class ClientProcess : public ChildProcess {
public:
    // Starts `program` with `workDir` (created if missing) as its working directory.
    ClientProcess(const std::string& program, const std::string& workDir)
        : ChildProcess({program}, workDir, OUTPUT_ONLY) {}
};

// Runs a shell command and returns its standard output (trailing newline removed).
std::string runCommand(const std::string& command);

// The X window id of the first visible window of process `pid` whose title is exactly `title`,
// or "" after the time-out.
std::string findWindow(pid_t pid, const std::string& title, std::chrono::milliseconds timeout);

// A fresh, empty directory below the system's temporary directory.
std::string makeTempDir(const std::string& tag);

}  // namespace zven::e2e
