// Identity files; see identity.h.
#include "net/identity.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "bridge/file_io.h"
#include "bridge/identity_name.h"

namespace zven {

namespace {
// An identity file holds exactly 16 bytes, as the server's registry takes it. A larger file is read
// only far enough to say how large it is not.
constexpr std::size_t IDENTITY_FILE_LIMIT = 4096;
}  // namespace

std::string identityPath(const char* name, const char* server, bool derivative) {
    return std::string(IDENTITY_DIRECTORY) + "/" +
           identityFileName(name != nullptr ? name : "", server != nullptr ? server : "", derivative);
}

identity_e loadOrCreateIdentity(const std::string& path, std::uint8_t uuid[KEY_SZ], std::string& problem) {
    std::vector<unsigned char> bytes;
    const readFile_e read = readSmallFile(path, IDENTITY_FILE_LIMIT, bytes);
    if (read == READ_FILE_OK) {
        // A short file would make a key with known zero bytes; a longer one is not what the server
        // registered (it takes exactly 16 bytes), so its first 16 bytes would only fail later.
        if (bytes.size() != KEY_SZ) {
            problem = std::to_string(bytes.size()) + " bytes; an identity file holds exactly 16";
            return IDENTITY_REFUSED;
        }
        std::memcpy(uuid, bytes.data(), KEY_SZ);
        return IDENTITY_LOADED;
    }
    if (read == READ_FILE_TOO_LARGE) {
        problem = "more than " + std::to_string(IDENTITY_FILE_LIMIT) + " bytes; an identity file holds exactly 16";
        return IDENTITY_REFUSED;
    }
    if (read != READ_FILE_MISSING) {
        problem = readFileReason(read);
        return IDENTITY_REFUSED;
    }
    if (!fillRandom(uuid, KEY_SZ)) {
        problem = "the random source failed";
        return IDENTITY_REFUSED;
    }
    std::string error;
    if (!writeFileAtomically(path, uuid, KEY_SZ, S_IRUSR | S_IWUSR, &error)) {
        problem = error;
        return IDENTITY_UNSAVED;
    }
    return IDENTITY_CREATED;
}

}  // namespace zven
