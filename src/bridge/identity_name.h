// File names of identity keys, shared by the client (which creates them) and the server (which
// reads the same folder or its own copy of it).
//
// A player's key lives in NAME.zid, or NAME.SERVER.zid when the player keeps one key per server.
// Both parts come from typed text, so each is escaped before it becomes part of a path: a byte
// outside the safe set becomes %XX (upper-case hex), '%' included. Ordinary names and host names
// keep exactly their plain file names, no name can reach outside the folder ("../x", "a/b"), and two
// different inputs never share a file.
//   NAME:   letters, digits, '-' and '_' stay; everything else is escaped, '.' too, so the dot
//           between NAME and SERVER is the only one that separates parts.
//   SERVER: letters, digits, '-', '_' and '.' stay, except a leading '.', so no name begins with
//           a dot ("..", hidden files).
#pragma once

#include <string>
#include <string_view>

namespace zven {

std::string escapeIdentityName(std::string_view name);
std::string escapeIdentityServer(std::string_view server);

// "NAME.zid", or "NAME.SERVER.zid" when `derivative` is set; both parts escaped.
std::string identityFileName(std::string_view name, std::string_view server, bool derivative);

// The inverse of either escape; false when `escaped` is not a well-formed escaped part.
bool unescapeIdentityPart(std::string_view escaped, std::string& out);

}  // namespace zven
