// Small, careful file access for the few files the programs own: whole-or-nothing writes and
// bounded reads of regular files.
//
// Writes go to PATH.tmp and are renamed over PATH, so a crash or a full disk never leaves a short
// file behind: readers see the old file or the new one. The temporary name is fixed so a stale one
// from a crash is found and removed; it is then created exclusively and without following a
// symbolic link, so a link planted at PATH.tmp can neither redirect the write nor lend its mode.
//
// Reads refuse what is not a regular file (a FIFO would block, a directory reads as nothing) and
// files above a limit given by the caller, before any byte is read.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace zven {

// Writes `size` bytes to `path` through PATH.tmp, created with `mode` (less the umask), flushed to
// disk and renamed into place. False when anything fails; PATH is then unchanged, PATH.tmp is
// removed and, if `error` is not null, it says what failed (with the system's reason).
//
// Two processes writing one PATH at once would remove each other's PATH.tmp. A writer that may run
// twice at once (a build step started twice by a parallel build) gives a suffix of its own, such as
// ".tmp" and its process id, instead.
bool writeFileAtomically(const std::string& path, const void* bytes, std::size_t size, mode_t mode,
                         std::string* error = nullptr, const std::string& temporarySuffix = ".tmp");

enum readFile_e : int {
    READ_FILE_OK = 0,
    READ_FILE_MISSING = 1,      // no such file
    READ_FILE_NOT_REGULAR = 2,  // a directory, FIFO, device or socket
    READ_FILE_TOO_LARGE = 3,    // larger than the caller's limit
    READ_FILE_FAILED = 4,       // open or read failed otherwise (permissions, I/O error)
};

// Reads the whole regular file `path` into `out` if it holds at most `maxSize` bytes. Opening never
// blocks. On anything but READ_FILE_OK `out` is empty.
readFile_e readSmallFile(const std::string& path, std::size_t maxSize, std::vector<unsigned char>& out);

// A short English phrase for a result ("not a regular file", …), for messages.
const char* readFileReason(readFile_e result) noexcept;

}  // namespace zven
