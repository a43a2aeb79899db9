// The server's guards as plain objects: when saves that keep failing are told and when changes
// stop, how challenge requests are rationed per host and overall, the memory of IVs that refuses
// copies, and the advice logged for an unregistered name (pasted into a shell by operators).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "challenge_budget.h"
#include "identity_registry.h"
#include "replay_guard.h"
#include "save_alarm.h"

namespace {

using namespace zven::server;
using std::chrono::milliseconds;

// The first duration is how long a streak of failing saves must last before it is told, the second
// how long before edits are refused; both count from the first failing update and are inclusive,
// so the streak begun at 1000 is told at 3000 (2000 ms) and refuses at 11000 (10000 ms), while
// 10999 is still steady. Every other update reports SAVES_STEADY.
TEST(SaveAlarm, TellsThenRefusesThenTakesChangesAgain) {
    SaveAlarm alarm(milliseconds(2000), milliseconds(10000));
    // A default time point serves as zero; only the offsets added to it matter.
    const steady::time_point t0{};
    // One row per update: when it happens, whether that save failed, the change it must report and
    // whether edits are refused after it.
    const struct {
        int atMs;
        bool failing;
        SaveAlarm::change_e change;
        bool refused;
    } steps[] = {
        {0, false, SaveAlarm::SAVES_STEADY, false},
        {1000, true, SaveAlarm::SAVES_STEADY, false},  // the streak begins
        {2000, true, SaveAlarm::SAVES_STEADY, false},
        {3000, true, SaveAlarm::SAVES_FAILING, false},  // failing for 2 s
        {4000, true, SaveAlarm::SAVES_STEADY, false},   // told once
        {10999, true, SaveAlarm::SAVES_STEADY, false},
        {11000, true, SaveAlarm::EDITS_REFUSED, true},  // failing for 10 s
        {12000, true, SaveAlarm::SAVES_STEADY, true},
        {13000, false, SaveAlarm::EDITS_BACK, false},
        {14000, false, SaveAlarm::SAVES_STEADY, false},
        {15000, true, SaveAlarm::SAVES_STEADY, false},  // a new streak starts from nothing
        {17000, true, SaveAlarm::SAVES_FAILING, false},
        {18000, false, SaveAlarm::SAVES_BACK, false},
        {19000, true, SaveAlarm::SAVES_STEADY, false},  // one failure alone is never told
        {20000, false, SaveAlarm::SAVES_STEADY, false},
    };
    // The alarm keeps its streak between rows, so the rows must run in this order.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.atMs);
        EXPECT_EQ(alarm.update(step.failing, t0 + milliseconds(step.atMs)), step.change);
        EXPECT_EQ(alarm.editsRefused(), step.refused);
    }
}

// The storage is value-initialized, so every byte past the sockaddr_in is zero; the port goes in
// with htons.
sockaddr_storage v4(const char* text, std::uint16_t port) {
    sockaddr_storage s{};
    auto& a = reinterpret_cast<sockaddr_in&>(s);
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, text, &a.sin_addr);
    return s;
}

// Same as v4 for IPv6, with the address in sin6_addr.
sockaddr_storage v6(const char* text, std::uint16_t port) {
    sockaddr_storage s{};
    auto& a = reinterpret_cast<sockaddr_in6&>(s);
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(port);
    inet_pton(AF_INET6, text, &a.sin6_addr);
    return s;
}

// The key ignores the port and takes an IPv6 host by its first 64 bits, but an IPv4-mapped address
// counts as the plain IPv4 host: the last row shares a /64 yet gives two keys, and the third row
// matches a v4 address.
TEST(ChallengeBudget, AHostIsItsPortsAndAnIPv6HostItsSlash64) {
    const auto key = [](const sockaddr_storage& s) {
        // The length passed is that of the family's own struct, so hostKey sees no more than that
        // family's bytes.
        return hostKey(s, s.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
    };
    const struct {
        sockaddr_storage a, b;
        bool same;
    } cases[] = {
        {v4("192.0.2.7", 1000), v4("192.0.2.7", 2000), true},
        {v4("192.0.2.7", 1000), v4("192.0.2.8", 1000), false},
        {v4("192.0.2.7", 1000), v6("::ffff:192.0.2.7", 3000), true},  // the dual-stack socket's view
        {v6("2001:db8:1:2::1", 1000), v6("2001:db8:1:2:ffff::9", 1000), true},
        {v6("2001:db8:1:2::1", 1000), v6("2001:db8:1:3::1", 1000), false},
        {v6("::ffff:192.0.2.7", 1), v6("::ffff:192.0.2.9", 1), false},
    };
    // Rows are numbered from 1 so that a failure names its case.
    int row = 0;
    for (const auto& c : cases) {
        ++row;
        // An empty key means no host, so each case must give a real key before two keys are
        // compared.
        ASSERT_FALSE(key(c.a).empty()) << row;
        EXPECT_EQ(key(c.a) == key(c.b), c.same) << row;
    }
    // A family with no host address, here AF_UNIX, gets the empty key.
    sockaddr_storage unix{};
    unix.ss_family = AF_UNIX;
    EXPECT_TRUE(hostKey(unix, sizeof unix).empty());
}

TEST(ChallengeBudget, OneHostSpendsOnlyItsOwnShare) {
    const steady::time_point t0{};
    ChallengeBudget budget(t0);
    // Keys are built by hand, a "4" and four bytes, so the test does not depend on hostKey.
    const std::string flooder = "4\x01\x02\x03\x04", player = "4\x05\x06\x07\x08";
    int taken = 0;
    // All 6000 tries fall at t0, so nothing refills and only the HOST_BURST first ones are taken.
    for (int i = 0; i < 6000; ++i) taken += budget.take(flooder, t0) == ChallengeBudget::TAKEN ? 1 : 0;
    EXPECT_EQ(taken, static_cast<int>(ChallengeBudget::HOST_BURST));
    EXPECT_EQ(budget.take(flooder, t0), ChallengeBudget::HOST_SPENT);
    // The player has its own bucket, untouched by the flooder's spending.
    EXPECT_EQ(budget.take(player, t0), ChallengeBudget::TAKEN) << "another host is untouched";
    // HOST_RATE a second: one more every half second.
    EXPECT_EQ(budget.take(flooder, t0 + milliseconds(499)), ChallengeBudget::HOST_SPENT);
    // At 500 ms the flooder's bucket has refilled one challenge; at 499 ms it had not.
    EXPECT_EQ(budget.take(flooder, t0 + milliseconds(500)), ChallengeBudget::TAKEN);
}

TEST(ChallengeBudget, HostsThatLoggedInBeforeComeFirstAtTheCeiling) {
    const steady::time_point t0{};
    ChallengeBudget budget(t0);
    // host(i) puts the four bytes of i after the "4", so each i gives a different key.
    const auto host = [](int i) { return "4" + std::string(reinterpret_cast<const char*>(&i), 4); };
    budget.remember(host(-1));
    int unknownTaken = 0;
    // Each of the 1000 hosts tries once at t0, so the per-host burst is never what stops them;
    // only CEILING - RESERVED succeed because the reserve is kept back for remembered hosts.
    for (int i = 0; i < 1000; ++i) unknownTaken += budget.take(host(i), t0) == ChallengeBudget::TAKEN ? 1 : 0;
    EXPECT_EQ(unknownTaken, static_cast<int>(ChallengeBudget::CEILING - ChallengeBudget::RESERVED));
    EXPECT_EQ(budget.take(host(5000), t0), ChallengeBudget::CEILING_SPENT);
    EXPECT_EQ(budget.take(host(-1), t0), ChallengeBudget::TAKEN) << "a known host takes from the reserve";
    // The ceiling refills at CEILING a second; unknown hosts get nothing until it is above the reserve.
    EXPECT_EQ(budget.take(host(5001), t0 + milliseconds(4)), ChallengeBudget::CEILING_SPENT);
    EXPECT_EQ(budget.take(host(5002), t0 + milliseconds(20)), ChallengeBudget::TAKEN);
}

TEST(ChallengeBudget, RefilledBudgetsAreForgottenAndTheTableStaysBounded) {
    const steady::time_point t0{};
    ChallengeBudget budget(t0);
    const auto host = [](int i) { return "4" + std::string(reinterpret_cast<const char*>(&i), 4); };
    // Every 100 new hosts arrive one millisecond later, so MAX_HOSTS + 500 distinct hosts fill the
    // table past its bound.
    for (int i = 0; i < static_cast<int>(ChallengeBudget::MAX_HOSTS) + 500; ++i)
        budget.take(host(i), t0 + milliseconds(i / 100));
    EXPECT_EQ(budget.hosts(), ChallengeBudget::MAX_HOSTS);
    // At 100 ms no host's bucket has refilled yet, so none may be dropped; after 60 s all have
    // refilled and are forgotten.
    budget.forget(t0 + milliseconds(100));
    EXPECT_EQ(budget.hosts(), ChallengeBudget::MAX_HOSTS) << "nobody has refilled yet";
    budget.forget(t0 + milliseconds(60000));
    EXPECT_EQ(budget.hosts(), 0u);
}

std::array<std::uint8_t, 16> ivOf(std::uint32_t n) {
    std::array<std::uint8_t, 16> iv{};
    // Bytes 0 to 3 hold n's four bytes, each XORed with a fixed value per position, so distinct n
    // give distinct IVs.
    for (int i = 0; i < 16; ++i) iv[i] = static_cast<std::uint8_t>((n >> (8 * (i % 4))) ^ (i * 37));
    return iv;
}

// fresh is true only the first time an identity shows an IV; each identity has its own memory.
TEST(ReplayGuard, ACopyIsRefusedPerIdentityWithinABoundedMemory) {
    ReplayGuard guard;
    EXPECT_TRUE(guard.fresh("alice", ivOf(1).data()));
    EXPECT_FALSE(guard.fresh("alice", ivOf(1).data()));
    EXPECT_FALSE(guard.fresh("alice", ivOf(1).data()));
    EXPECT_TRUE(guard.fresh("bob", ivOf(1).data())) << "another identity's IVs are its own";
    // Fill alice's memory with two whole generations more: the first IV is forgotten, the newest
    // generation is all still known.
    const std::uint32_t sent = 2 * ReplayGuard::GENERATION + 1;
    for (std::uint32_t n = 2; n <= sent; ++n) ASSERT_TRUE(guard.fresh("alice", ivOf(n).data())) << n;
    // This range holds exactly GENERATION IVs, the newest generation, every one still refused.
    for (std::uint32_t n = sent - ReplayGuard::GENERATION + 1; n <= sent; ++n)
        EXPECT_FALSE(guard.fresh("alice", ivOf(n).data())) << n;
    // ivOf(1) was older than the two generations, so it is taken as fresh again.
    EXPECT_TRUE(guard.fresh("alice", ivOf(1).data()));
    EXPECT_EQ(guard.identities(), 2u);
    // The bound allows 64 KiB plus 256 bytes for each of the two identities.
    EXPECT_LE(guard.memoryBytes(), 2u * (64u * 1024u + 256u));
}

// The caller passes the script as a single quoted shell word, since the command popen hands to a
// shell is built by plain concatenation; standard error is merged into the output, and the output
// is empty if popen fails.
std::string shell(const std::string& script) {
    std::string out;
    FILE* p = popen(("/bin/sh -c " + script + " 2>&1").c_str(), "r");
    if (p == nullptr) return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
    pclose(p);
    return out;
}

// A register command is offered only for names of letters, digits, "_" and "-" and for a folder
// without a newline; any other name is shown percent-encoded, as .zid file names, with no command.
TEST(UnknownNameAdvice, ACommandOnlyForPlainNamesAndNeverWithReceivedBytesInside) {
    const struct {
        std::string name, folder;
        bool command;
        const char* says;
    } cases[] = {
        {"alice", "/srv/ids", true, "zven-server register alice FILE --identities /srv/ids"},
        {"Bob_7-x", "ids", true, "zven-server register Bob_7-x FILE --identities ids"},
        {"';id>x;'", "/srv/ids", false, "%27%3Bid%3Ex%3B%27.zid"},
        {"a b", "/srv/ids", false, "a%20b.zid or a%20b.SERVER.zid, into /srv/ids"},
        {"bob\xff", "/srv/ids", false, "bob%FF.zid"},  // shown as "bob?" it would name another player
        {"$(id)", "/srv/ids", false, "%24%28id%29.zid"},
        {"alice", "/srv/my ids/it's", true, "--identities '/srv/my ids/it'\\''s'"},
        {"alice", "/srv/i\nds", false, "alice.zid"},
    };
    for (const auto& c : cases) {
        const std::string advice = unknownNameAdvice(c.name, c.folder);
        SCOPED_TRACE(advice);
        EXPECT_NE(advice.find(c.says), std::string::npos);
        EXPECT_EQ(advice.find("zven-server register") != std::string::npos, c.command);
        // For names holding shell-special bytes, spaces or the 0xff byte, the raw name must not
        // appear anywhere in the advice.
        if (c.name.find_first_of("';$()> \xff") != std::string::npos) {
            EXPECT_EQ(advice.find(c.name), std::string::npos) << "the received bytes themselves";
        }
        if (!c.command) continue;
        // The folder word, pasted into a shell, is the folder again and runs nothing.
        const std::size_t from = advice.find("--identities ") + 13, to = advice.find(" (FILE:");
        ASSERT_LT(from, to);
        const std::string word = advice.substr(from, to - from);
        std::string quoted = "'printf %s ";
        // The whole word is wrapped in single quotes for the outer shell, with each ' turned into
        // '\'', so the inner /bin/sh parses the word exactly as an operator's shell would:
        // '/srv/my ids/it'\''s' prints /srv/my ids/it's.
        for (char ch : word) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        // printf %s adds no newline, so the output must equal the folder byte for byte.
        EXPECT_EQ(shell(quoted + "'"), c.folder);
    }
}

}  // namespace
