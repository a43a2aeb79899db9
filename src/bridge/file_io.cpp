// Whole-or-nothing writes and bounded reads; see file_io.h.
#include "bridge/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zven {

namespace {

// The message uses errno as it is at the call, so call this before anything else can change errno.
// It returns false so callers can return it directly.
bool fail(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}

bool writeAll(int fd, const unsigned char* bytes, std::size_t size) {
    // Loops because write may take only part of the buffer; EINTR retries, and a return of 0
    // counts as failure so the loop cannot spin forever.
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool writeFileAtomically(const std::string& path, const void* bytes, std::size_t size, mode_t mode,
                         std::string* error, const std::string& temporarySuffix) {
    // The temporary name is path with the suffix appended.
    const std::string temporary = path + temporarySuffix;
    // unlink removes a link itself, never its target.
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT)
        return fail(error, "cannot remove the stale " + temporary);
    // O_EXCL with O_NOFOLLOW creates a fresh file and fails if anything, a link included, is still
    // at that name; that is why the stale one is unlinked first.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return fail(error, "cannot create " + temporary);
    // fsync runs before rename, so the bytes are on disk before the new name can be seen.
    bool written = writeAll(fd, static_cast<const unsigned char*>(bytes), size) && ::fsync(fd) == 0;
    // The message is built while errno still holds the write or fsync error.
    if (!written) fail(error, "cannot write " + temporary);
    // A close error is reported only when writing succeeded, so the first error's message is kept.
    if (::close(fd) != 0 && written) written = fail(error, "cannot write " + temporary);
    if (!written) {
        ::unlink(temporary.c_str());
        return false;
    }
    // rename replaces path in one step: a reader sees either the old file or the complete new one.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        // fail runs before unlink so the message keeps rename's errno.
        fail(error, "cannot rename " + temporary + " to " + path);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

readFile_e readSmallFile(const std::string& path, std::size_t maxSize, std::vector<unsigned char>& out) {
    // Cleared first so every failure path leaves out empty.
    out.clear();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // Only ENOENT counts as missing; every other open error is FAILED.
    if (fd < 0) return errno == ENOENT ? READ_FILE_MISSING : READ_FILE_FAILED;
    struct stat info {};
    readFile_e result = READ_FILE_OK;
    if (::fstat(fd, &info) != 0) {
        result = READ_FILE_FAILED;
    } else if (!S_ISREG(info.st_mode)) {
        result = READ_FILE_NOT_REGULAR;
    } else if (static_cast<unsigned long long>(info.st_size) > maxSize) {
        result = READ_FILE_TOO_LARGE;
    } else {
        // The file may change while it is read: read until its end, never past the limit.
        out.resize(maxSize + 1);
        std::size_t got = 0;
        while (got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result = READ_FILE_FAILED;
                break;
            }
            // A read of 0 bytes means end of file.
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        // With maxSize 10, the buffer holds 11 bytes; reading all 11 means the file has more than
        // 10 bytes and is too large.
        if (result == READ_FILE_OK && got > maxSize) result = READ_FILE_TOO_LARGE;
        out.resize(result == READ_FILE_OK ? got : 0);
    }
    ::close(fd);
    // Also covers the fstat, non-regular and too-large paths, where out never grew.
    if (result != READ_FILE_OK) out.clear();
    return result;
}

const char* readFileReason(readFile_e result) noexcept {
    switch (result) {
        case READ_FILE_OK: return "read";
        case READ_FILE_MISSING: return "no such file";
        case READ_FILE_NOT_REGULAR: return "not a regular file";
        case READ_FILE_TOO_LARGE: return "too large";
        // FAILED, and any value outside the enum, reach the final return.
        case READ_FILE_FAILED: break;
    }
    return "cannot be read";
}

}  // namespace zven
