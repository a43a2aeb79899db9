/*
 * Checks how an identity's name and server become a ".zid" file name. A table pins exact names for
 * awkward inputs, including path pieces, '%', colons, spaces and high bytes, all escaped as %XX. A
 * second test runs every pairing of ten similar names and checks that none share a file and that
 * each escaped part unescapes back. A third checks that broken percent escapes are refused.
 */
#include "bridge/identity_name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zven {
namespace {

struct FileCase {
    std::string name, server;
    bool derivative;
    std::string file;
};

TEST(IdentityName, FileNames) {
    const FileCase cases[] = {
        {"Default111", "ignored", false, "Default111.zid"},
        {"Default111", "localhost", true, "Default111.localhost.zid"},
        {"max_power-2", "play.example.org", true, "max_power-2.play.example.org.zid"},
        {"../x", "", false, "%2E%2E%2Fx.zid"},
        {"a/b", "..", true, "a%2Fb.%2E..zid"},
        {"a.b", "c", true, "a%2Eb.c.zid"},
        {"a", "b.c", true, "a.b.c.zid"},
        {"100%", "::1", true, "100%25.%3A%3A1.zid"},
        {"", "", false, ".zid"},
        {"\xff\x01 ", "x/../../etc", true, "%FF%01%20.x%2F..%2F..%2Fetc.zid"},
    };
    // Besides the exact match, each result must hold no slash and must not start with "..", so
    // inputs such as "../x" cannot name a file outside the folder it is joined to.
    for (const FileCase& c : cases) {
        const std::string file = identityFileName(c.name, c.server, c.derivative);
        EXPECT_EQ(file, c.file) << c.name << " / " << c.server;
        EXPECT_EQ(file.find('/'), std::string::npos);
        EXPECT_NE(file.substr(0, 2), "..");
    }
}

// The two parts are separated by the only unescaped dot a NAME can produce, so different
// (name, server) pairs never meet in one file, and each part can be read back.
TEST(IdentityName, DistinctAndReversible) {
    const std::string names[] = {"a", "a.b", "a%2Eb", "a.", ".a", "a%", "%", "A", "a b", "a.b.c"};
    std::set<std::string> files;
    int pairs = 0;
    for (const std::string& n : names) {
        for (const std::string& s : names) {
            files.insert(identityFileName(n, s, true));
            ++pairs;
            std::string back;
            ASSERT_TRUE(unescapeIdentityPart(escapeIdentityName(n), back));
            EXPECT_EQ(back, n);
            ASSERT_TRUE(unescapeIdentityPart(escapeIdentityServer(s), back));
            EXPECT_EQ(back, s);
        }
        // Plain files go into the same set, so a clash between kinds is caught too: name "a.b"
        // plain gives "a%2Eb.zid", while name "a" with server "b" gives "a.b.zid". Ten names by
        // ten servers plus ten plain files make pairs 110.
        files.insert(identityFileName(n, "", false));
        ++pairs;
    }
    EXPECT_EQ(files.size(), static_cast<std::size_t>(pairs));
}

TEST(IdentityName, MalformedEscapesRefused) {
    std::string out;
    for (const char* bad : {"%", "%4", "%G0", "ab%2", "%zz"}) EXPECT_FALSE(unescapeIdentityPart(bad, out)) << bad;
    // The escape takes exactly two hex digits, so "%41" becomes 'A' and the 'b' after it stays
    // literal.
    EXPECT_TRUE(unescapeIdentityPart("%41b", out));
    EXPECT_EQ(out, "Ab");
}

}  // namespace
}  // namespace zven
