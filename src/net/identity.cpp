// Identity files; see identity.h.
#include "net/identity.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "bridge/file_io.h"
#include "bridge/identity_name.h"

namespace zven {

namespace {
// An identity file holds 16 bytes; anything far larger is not one.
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
        if (bytes.size() < KEY_SZ) {
            problem = "shorter than 16 bytes";
            return IDENTITY_REFUSED;
        }
        std::memcpy(uuid, bytes.data(), KEY_SZ);
        return IDENTITY_LOADED;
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
