// The player's identity: 16 random bytes kept per player name (and, when the player asks for it,
// per server) in player/identity. It is the AES key of every packet and never travels in the
// clear, so it is treated as a secret: a new one is written with mode 0600 through a temporary
// file and a rename, so a crash never leaves a short key behind.
//
// Depends on: bridge/identity_name.h (escaped file names), bridge/file_io.h, net/packet.h
// (fillRandom). Network thread only.
#pragma once

#include <cstdint>
#include <string>

#include "net/packet.h"

namespace zven {

inline constexpr const char* IDENTITY_DIRECTORY = "player/identity";

// "player/identity/NAME.zid", or "player/identity/NAME.SERVER.zid" with `derivative`; both parts
// escaped so that no typed text can reach outside the folder.
std::string identityPath(const char* name, const char* server, bool derivative);

enum identity_e : int {
    IDENTITY_LOADED = 0,   // read from the file
    IDENTITY_CREATED = 1,  // no file: a new identity was drawn and saved
    IDENTITY_UNSAVED = 2,  // no file: a new identity was drawn but could not be saved (`problem`)
    IDENTITY_REFUSED = 3,  // the file exists but is unusable (`problem`); nothing was written
};

// Loads the identity at `path` into `uuid`, or draws and saves a new one when there is no file.
// A file of any other size than exactly 16 bytes is refused and left as it is (a short one would
// make a key with known zero bytes; the server registers exactly 16). `problem` says what went
// wrong for IDENTITY_UNSAVED and IDENTITY_REFUSED; for a refused size it names the size found.
identity_e loadOrCreateIdentity(const std::string& path, std::uint8_t uuid[KEY_SZ], std::string& problem);

}  // namespace zven
