/*
 * Turns typed player names and server names into parts that can go in a file name, by writing each
 * byte outside a small set as percent and hex. It then joins those parts into identity key file
 * names and can also undo the escape. Both escapers share isPlain and appendEscaped and differ
 * only in whether the server part may keep '.'. unescapeIdentityPart reads back the upper-case hex
 * they write.
 */
#include "bridge/identity_name.h"

namespace zven {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool isPlain(unsigned char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

void appendEscaped(std::string& out, unsigned char c) {
    out += '%';
    // The high nibble comes first and then the low one, so '.' (0x2E) becomes "%2E" and a byte
    // 0xC3 becomes "%C3".
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}

int hexValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string escapeIdentityName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (isPlain(c))
            out += ch;
        else
            appendEscaped(out, c);
    }
    return out;
}

std::string escapeIdentityServer(std::string_view server) {
    std::string out;
    out.reserve(server.size());
    for (std::size_t i = 0; i < server.size(); ++i) {
        const auto c = static_cast<unsigned char>(server[i]);
        // A '.' at position 0 is escaped and later ones are kept, so ".." becomes "%2E.".
        if (isPlain(c) || (c == '.' && i > 0))
            out += server[i];
        else
            appendEscaped(out, c);
    }
    return out;
}

std::string identityFileName(std::string_view name, std::string_view server, bool derivative) {
    std::string file = escapeIdentityName(name);
    if (derivative) {
        file += '.';
        file += escapeIdentityServer(server);
    }
    file += ".zid";
    return file;
}

bool unescapeIdentityPart(std::string_view escaped, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '%') {
            out += escaped[i];
            continue;
        }
        // Two characters must follow '%': "a%4" fails while "a%41" gives "aA", and lower-case hex
        // such as "%4a" fails through hexValue.
        if (i + 2 >= escaped.size()) return false;
        const int hi = hexValue(escaped[i + 1]);
        const int lo = hexValue(escaped[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

}  // namespace zven
