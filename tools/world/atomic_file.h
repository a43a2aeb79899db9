// Writing a whole file or nothing: the bytes go to a temporary file beside the target, which is
// renamed over the target only once everything is written. A failure removes the temporary file
// and leaves any previous target untouched. Depends on POSIX (mkstemp, rename).
#pragma once

#include <string>
#include <string_view>

namespace zven {

// Writes `bytes` to `path`. Returns true on success; otherwise false with the reason in *error.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace zven
