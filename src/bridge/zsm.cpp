// ZSM tag-file reader (see zsm.h).

#include "bridge/zsm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "bridge/file_io.h"

namespace zven {

zsm_instance_t* instanceCT = nullptr;

namespace {

// Tag files are small by nature; anything larger is not one and is never read into memory.
constexpr std::size_t ZSM_FILE_LIMIT = 1024 * 1024;

// Reads a regular file of at most ZSM_FILE_LIMIT bytes whole, without blocking on a FIFO; on
// success the caller owns *buffer (null for an empty file), to be released with std::free.
bool readWholeFile(const char* filePath, char** buffer, std::size_t* size) {
    std::vector<unsigned char> bytes;
    if (readSmallFile(filePath, ZSM_FILE_LIMIT, bytes) != READ_FILE_OK) return false;
    char* copy = nullptr;
    if (!bytes.empty()) {
        copy = static_cast<char*>(std::malloc(bytes.size()));
        if (!copy) return false;
        std::memcpy(copy, bytes.data(), bytes.size());
    }
    *buffer = copy;
    *size = bytes.size();
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A cursor over the bound buffer.
struct Scanner {
    const char* bytes;
    std::size_t size;
    std::size_t p;

    bool atEnd() const { return p >= size; }
    char current() const { return bytes[p]; }
};

// What looking at one matching tag's value gave.
enum class value_e { FOUND, OTHER_FORM, FAILED };

// With p on a '<': the name up to the next '>', p placed just after it. False, p unchanged, when
// the buffer ends before a '>'.
bool readTagName(Scanner& scan, std::string_view& name) {
    const std::size_t nameStart = scan.p + 1;
    std::size_t close = nameStart;
    while (close < scan.size && scan.bytes[close] != '>') ++close;
    if (close >= scan.size) return false;
    name = std::string_view(scan.bytes + nameStart, close - nameStart);
    scan.p = close + 1;
    return true;
}

// With p on a '/': p on the closing '/', or at the end of the buffer if the comment never closes.
void skipComment(Scanner& scan) {
    ++scan.p;
    while (!scan.atEnd() && scan.current() != '/') ++scan.p;
}

// With p on the value: a double-quoted string, cut at outputSZ - 1 bytes or the end of the buffer.
value_e readString(const Scanner& scan, char* out, std::size_t outputSZ) {
    if (scan.current() != '"') return value_e::OTHER_FORM;
    const std::size_t from = scan.p + 1;
    std::size_t n = 0;
    while (from + n < scan.size && scan.bytes[from + n] != '"' && n < outputSZ - 1) ++n;
    std::memcpy(out, scan.bytes + from, n);
    out[n] = '\0';
    return value_e::FOUND;
}

// With p on the value: an optional '-' and a run of digits that fits 32 bits. A run too long for
// 32 bits is no integer value; p is then left after it so the scan looks further.
value_e readInteger(Scanner& scan, std::int32_t* out) {
    std::size_t q = scan.p;
    const bool negative = scan.bytes[q] == '-';
    if (negative) ++q;
    if (q >= scan.size || !isDigit(scan.bytes[q])) return value_e::OTHER_FORM;
    // Accumulate as a magnitude and stop growing it as soon as it cannot fit 32 bits.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t magnitude = 0;
    for (; q < scan.size && isDigit(scan.bytes[q]); ++q) {
        magnitude = magnitude * 10 + (scan.bytes[q] - '0');
        if (magnitude > limit) magnitude = limit + 1;  // stays put: no overflow on longer runs
    }
    if (magnitude > limit) {
        scan.p = q;
        return value_e::OTHER_FORM;
    }
    *out = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return value_e::FOUND;
}

// With p just after a matching tag: its value in the asked-for form, if it has that form.
value_e readValue(Scanner& scan, void* output, std::size_t outputSZ, zsmtype_t type, const char* tagName) {
    if (type == ZSM_FLAG) {
        *static_cast<bool*>(output) = true;
        return value_e::FOUND;
    }
    while (!scan.atEnd() && scan.current() == ' ') ++scan.p;
    if (scan.atEnd()) {
        std::printf("[ZSM] Reading from %s: Tag is missing requested value\n", tagName);
        return value_e::FAILED;
    }
    if (type == ZSM_STRING) return readString(scan, static_cast<char*>(output), outputSZ);
    if (type == ZSM_INTEGER) return readInteger(scan, static_cast<std::int32_t*>(output));
    return value_e::OTHER_FORM;
}

}  // namespace

bool zsm_openFile(const char* filePath, zsm_instance_t* instance) {
    char* bytes = nullptr;
    std::size_t length = 0;
    if (!filePath || !instance || !readWholeFile(filePath, &bytes, &length)) {
        std::printf("[ZSM] Unable to open %s\n", filePath ? filePath : "(null)");
        return false;
    }
    // Reopening the bound instance would otherwise lose its earlier buffer. An instance that is
    // not bound is the caller's record and may hold anything, so it is not touched.
    if (instance == instanceCT) std::free(instance->buffer);
    instance->buffer = bytes;
    instance->size = length;
    instanceCT = instance;
    return true;
}

bool zsm_getValue(void* output, std::size_t outputSZ, zsmtype_t type, const char* tag) {
    const char* tagName = tag ? tag : "";
    if (!instanceCT) {
        std::printf("[ZSM] Reading from %s: There is currently no Instance bound\n", tagName);
        return false;
    }
    if (!output || (type == ZSM_STRING && outputSZ == 0)) {
        std::printf("[ZSM] Reading from %s: No room for the value\n", tagName);
        return false;
    }
    Scanner scan{instanceCT->buffer, instanceCT->buffer ? instanceCT->size : 0, 0};
    while (!scan.atEnd()) {
        if (scan.current() == '<') {
            std::string_view name;
            if (!readTagName(scan, name)) {
                std::printf("[ZSM] Reading from %s: Tag has only one Bracket\n", tagName);
                return false;
            }
            if (name != tagName) continue;
            const value_e value = readValue(scan, output, outputSZ, type, tagName);
            if (value != value_e::OTHER_FORM) return value == value_e::FOUND;
            continue;  // scan on from where this tag's value was looked for
        }
        if (scan.current() == '/') skipComment(scan);
        ++scan.p;
    }
    if (type == ZSM_STRING || type == ZSM_INTEGER)
        std::printf("[ZSM] Reading from %s: Tag not found\n", tagName);
    return false;
}

void zsm_finish() {
    if (!instanceCT) return;
    std::free(instanceCT->buffer);
    instanceCT->buffer = nullptr;
    instanceCT->size = 0;
    instanceCT = nullptr;
}

}  // namespace zven
