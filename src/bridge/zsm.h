// ZSM: a minimal reader for small text files of tagged values.
//
// A value follows its tag, a name in angle brackets: `<name> "text"`, `<name> -42`, or `<name>`
// alone for a flag. Spaces (only 0x20) may stand between tag and value; a comment runs from one
// '/' to the next. A file is loaded whole and bound as the current instance; each zsm_getValue
// scans it from the start and the first tag of that name whose value has the asked-for form wins.
// Diagnostics go to standard output with the tag "[ZSM]".
//
// Limits: one instance is bound at a time for the whole process, so use it from one thread at a
// time. Integers must fit a signed 32-bit value; a longer run of digits does not count as an
// integer value. The client itself stores its settings as a raw record and does not call this.
//
// Only regular files of at most 1 MiB are read (a FIFO, a directory or a huge file is refused as
// unable to open, without blocking or reading it).
//
// Depends on: bridge/file_io.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zven {

struct zsm_instance_t {
    char* buffer;      // the file's bytes, owned by the instance; not zero-terminated
    std::size_t size;
};

using zsmtype_t = std::uint8_t;
inline constexpr zsmtype_t ZSM_FLAG = 0;     // the tag's presence; writes one bool
inline constexpr zsmtype_t ZSM_STRING = 1;   // a double-quoted string; writes at most outputSZ-1 chars and a zero
inline constexpr zsmtype_t ZSM_INTEGER = 2;  // an optional '-' and digits; writes a std::int32_t

// The bound instance, or null.
extern zsm_instance_t* instanceCT;

// Reads the whole file into a new buffer of `instance` and binds it. Opening the instance that is
// already bound releases its earlier buffer. On failure prints "[ZSM] Unable to open <path>",
// returns false and leaves the binding as it was.
bool zsm_openFile(const char* filePath, zsm_instance_t* instance);

// Looks `tag` up in the bound instance and writes its value to `output`; returns whether it was
// found. A missing flag is not an error and prints nothing; every other failure prints one line
// and leaves output untouched. A string longer than outputSZ-1 is cut and still found.
bool zsm_getValue(void* output, std::size_t outputSZ, zsmtype_t type, const char* tag);

// Releases the bound instance's buffer (buffer null, size 0) and unbinds it.
void zsm_finish();

}  // namespace zven
