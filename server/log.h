// The server's log: one line per event on standard output, with a UTC time stamp and the
// "[zven-server]" tag. Any thread may write a line (each is one printf and a flush).
#pragma once

namespace zven::server {

// Writes one log line.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zven::server
