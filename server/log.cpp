// The server's log lines; see log.h.
#include "log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace zven::server {

void log(const char* format, ...) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // "YYYY-MM-DD HH:MM:SS" in UTC takes 19 characters, well within the 32-byte stamp.
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc);
    char line[512];
    va_list args;
    va_start(args, format);
    // A longer message is cut to 511 bytes.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::printf("%s [zven-server] %s\n", stamp, line);
    // Flushed so each line appears at once when output goes to a pipe or file.
    std::fflush(stdout);
}

}  // namespace zven::server
