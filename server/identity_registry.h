// The registry of player identities: a directory of 16-byte key files named as the client names
// them, NAME.zid and NAME.SERVER.zid (bridge/identity_name.h escapes both parts). A name may have
// several keys (one per server string the player has used); a handshake response is accepted when
// it matches any of them. The directory is read afresh on each look-up, so files that the client
// or `zven-server register` add are seen without a restart.
//
// Keys are never printed. Files that are not regular, not exactly 16 bytes, or unreadable are
// skipped. At most MAX_KEYS_PER_NAME keys are taken per name and at most MAX_SCANNED entries of the
// directory are looked at per look-up, so a huge or hostile directory cannot stall the server.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zven::server {

using identity_key = std::array<std::uint8_t, 16>;

inline constexpr std::size_t MAX_KEYS_PER_NAME = 32;
inline constexpr std::size_t MAX_SCANNED = 100000;

// Every key registered for `name` in `directory` (empty when none or when the directory is missing).
std::vector<identity_key> registeredKeys(const std::string& directory, std::string_view name);

// The paths of every key file of `name` in `directory` (NAME.zid first when present), whatever
// their contents; at most MAX_SCANNED directory entries are looked at.
std::vector<std::string> identityFiles(const std::string& directory, std::string_view name);

// Bans `name`: moves every key file of the name out of the registry into the folder `banned`
// beside it (created with mode 0700), so no key of the name logs in any more and `register NAME
// banned/FILE` brings one back. A file whose name is taken there gets ".1", ".2", … appended.
// Returns how many files were moved; -1 with `error` set when one could not be (those moved stay
// moved).
int banIdentity(const std::string& directory, std::string_view name, std::string& error);
// The folder a ban moves key files to: `banned` beside the registry `directory`.
std::string bannedDirectory(const std::string& directory);

// `zven-server register NAME FILE`: copies the 16-byte identity in `file` to DIR/NAME.zid (mode
// 0600, written atomically), creating the directory if needed. False with `error` set otherwise.
bool registerIdentity(const std::string& directory, std::string_view name, const std::string& file,
                      std::string& error);

// What the log tells the operator about a request for `name` (the received bytes, unregistered),
// without the name itself. The operator may paste a suggested command into a shell, so one is
// given only for a name made of letters, digits, '-' and '_', never with received bytes inside
// quotes; for any other name it gives the escaped file name the player's own identity file has,
// to be copied into `directory` as it is.
std::string unknownNameAdvice(std::string_view name, const std::string& directory);

}  // namespace zven::server
