// Whole-or-nothing file writes (see atomic_file.h).
#include "atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zven {

// mkstemp fills in the six X's with a unique suffix, so the temporary file lands in the target's
// own directory and cannot clash with another writer's temporary file.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    std::string pattern = path + ".XXXXXX";
    // mkstemp writes the chosen name back into its argument, so it needs a mutable, NUL-terminated
    // buffer instead of the string's const data.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        *error = "cannot create a temporary file beside " + path + ": " + std::strerror(errno);
        return false;
    }
    auto failWith = [&](const std::string& what) {
        // errno is saved first because close and unlink may overwrite it before the message is
        // built.
        const int err = errno;
        close(fd);
        unlink(name.data());
        *error = what + ": " + std::strerror(err);
        return false;
    };
    std::size_t done = 0;
    // write may accept fewer bytes than asked; the loop advances done until every byte is out,
    // retrying after EINTR.
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failWith("cannot write " + path);
        }
        done += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file private; give it the usual permissions of a new file.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0) return failWith("cannot set the permissions of " + path);
    // close can report a write error that was deferred, so a failed close drops the file instead
    // of renaming it.
    if (close(fd) != 0) {
        const int err = errno;
        unlink(name.data());
        *error = "cannot write " + path + ": " + std::strerror(err);
        return false;
    }
    if (std::rename(name.data(), path.c_str()) != 0) {
        const int err = errno;
        unlink(name.data());
        *error = "cannot rename the temporary file to " + path + ": " + std::strerror(err);
        return false;
    }
    return true;
}

}  // namespace zven
