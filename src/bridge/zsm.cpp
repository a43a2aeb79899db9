// ZSM tag-file reader (see zsm.h).

#include "bridge/zsm.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zven {

zsm_instance_t* instanceCT = nullptr;

namespace {

// Reads a regular file whole; on success the caller owns *buffer (null for an empty file).
bool readWholeFile(const char* filePath, char** buffer, std::size_t* size) {
    std::FILE* file = std::fopen(filePath, "rb");
    if (!file) return false;
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        std::fclose(file);
        return false;
    }
    const std::size_t length = static_cast<std::size_t>(info.st_size);
    char* bytes = nullptr;
    if (length > 0) {
        bytes = static_cast<char*>(std::malloc(length));
        if (!bytes || std::fread(bytes, 1, length, file) != length) {
            std::free(bytes);
            std::fclose(file);
            return false;
        }
    }
    std::fclose(file);
    *buffer = bytes;
    *size = length;
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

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
    const char* buffer = instanceCT->buffer;
    const std::size_t size = buffer ? instanceCT->size : 0;
    const std::size_t tagLength = std::strlen(tagName);

    std::size_t p = 0;
    while (p < size) {
        if (buffer[p] == '<') {
            const std::size_t nameStart = p + 1;
            std::size_t close = nameStart;
            while (close < size && buffer[close] != '>') ++close;
            if (close >= size) {
                std::printf("[ZSM] Reading from %s: Tag has only one Bracket\n", tagName);
                return false;
            }
            p = close + 1;
            const std::size_t nameLength = close - nameStart;
            if (nameLength != tagLength || std::memcmp(buffer + nameStart, tagName, tagLength) != 0) continue;

            if (type == ZSM_FLAG) {
                *static_cast<bool*>(output) = true;
                return true;
            }
            while (p < size && buffer[p] == ' ') ++p;
            if (p >= size) {
                std::printf("[ZSM] Reading from %s: Tag is missing requested value\n", tagName);
                return false;
            }
            if (type == ZSM_STRING && buffer[p] == '"') {
                char* out = static_cast<char*>(output);
                std::size_t from = p + 1;
                std::size_t n = 0;
                while (from + n < size && buffer[from + n] != '"' && n < outputSZ - 1) ++n;
                std::memcpy(out, buffer + from, n);
                out[n] = '\0';
                return true;
            }
            if (type == ZSM_INTEGER) {
                std::size_t q = p;
                const bool negative = buffer[q] == '-';
                if (negative) ++q;
                if (q < size && isDigit(buffer[q])) {
                    // Accumulate as a magnitude and stop as soon as it cannot fit 32 bits.
                    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
                    std::int64_t magnitude = 0;
                    bool fits = true;
                    while (q < size && isDigit(buffer[q])) {
                        magnitude = magnitude * 10 + (buffer[q] - '0');
                        if (magnitude > limit) {
                            fits = false;
                            magnitude = limit + 1;  // stays put: no overflow on longer runs
                        }
                        ++q;
                    }
                    if (fits) {
                        const std::int64_t value = negative ? -magnitude : magnitude;
                        *static_cast<std::int32_t*>(output) = static_cast<std::int32_t>(value);
                        return true;
                    }
                    p = q;  // a number too long for 32 bits is no integer value; look further
                }
            }
            // The value has another form: scan on from where this tag's value was looked for.
            continue;
        }
        if (buffer[p] == '/') {
            ++p;
            while (p < size && buffer[p] != '/') ++p;  // an unclosed comment runs to the end
        }
        ++p;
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
