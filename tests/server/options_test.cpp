// Command line and identity registry of zven-server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/file_io.h"
#include "bridge/identity_name.h"
#include "identity_registry.h"
#include "options.h"
#include "support/temp_dir.h"

namespace {

using namespace zven::server;

// Builds the argv that main would receive by putting the program name first, so parseCommandLine
// reads the real arguments from index 1 on; args is a by-value copy, so the insert leaves the
// caller's vector alone.
command_line parse(std::vector<std::string> args) {
    args.insert(args.begin(), "zven-server");
    // argv holds c_str pointers into args, which is not changed after this loop and outlives the
    // parse call.
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// One command line that must be refused, paired with a piece of text its error line has to
// contain.
struct BadCase {
    std::vector<std::string> args;
    const char* mentions;  // the error line names what is wrong
};

// Every case must give COMMAND_ERROR and a single-line error naming the faulty part; for example
// "--seed 2147483648" is one past INT32_MAX, while "-2147483648" is accepted further down.
TEST(ServerOptions, BadArgumentsGiveOneClearLine) {
    // The cases test both edges of each range (port 0 and 65536, max-players 0 and 100000,
    // backup-every 0 and 10081), non-numbers, trailing junk, empty values, five --bind options,
    // and subcommands given too few arguments or options they do not take.
    const BadCase cases[] = {
        {{"--port"}, "--port"},
        {{"--port", "0"}, "--port"},
        {{"--port", "65536"}, "--port"},
        {{"--port", "12ab"}, "--port"},
        {{"--seed", "2147483648"}, "--seed"},
        {{"--seed", "x"}, "--seed"},
        {{"--max-players", "0"}, "--max-players"},
        {{"--max-players", "100000"}, "--max-players"},
        {{"--hour-seconds", "nan"}, "--hour-seconds"},
        {{"--hour-seconds", "-1"}, "--hour-seconds"},
        {{"--duration-scale", "0"}, "--duration-scale"},
        {{"--duration-scale", "1.5"}, "--duration-scale"},
        {{"--duration-scale", "inf"}, "--duration-scale"},
        {{"--duration-scale", "0.5x"}, "--duration-scale"},
        {{"--duration-scale", ""}, "--duration-scale"},
        {{"--world", ""}, "--world"},
        {{"--frobnicate"}, "--frobnicate"},
        {{"--bind", "a", "--bind", "b", "--bind", "c", "--bind", "d", "--bind", "e"}, "--bind"},
        {{"register", "alice"}, "register"},
        {{"register", "sixteen-chars-xx", "f"}, "name"},
        {{"register", "alice", "f", "--port", "1"}, "register"},
        {{"register", "alice", "f", "--new-world"}, "register"},
        {{"--admins", ""}, "--admins"},
        {{"--backup-every", "0"}, "--backup-every"},
        {{"--backup-every", "10081"}, "--backup-every"},
        {{"--backup-every", "1.5"}, "--backup-every"},
        {{"--backup-dir", ""}, "--backup-dir"},
        {{"--backup-keep", "0"}, "--backup-keep"},
        {{"backup"}, "backup needs"},
        {{"backup", ""}, "backup needs"},
        {{"backup", "out", "--identities", "x"}, "backup takes only --world"},
        {{"backup", "out", "--verbose"}, "backup takes only --world"},
        {{"verify"}, "verify needs"},
        {{"verify", "f", "--world", "w"}, "verify takes no options"},
        {{"restore"}, "restore needs"},
        {{"restore", "f", "--seed", "3"}, "restore takes only --world"},
        {{"restore", "f", "--bogus"}, "--bogus"},
    };
    for (const BadCase& c : cases) {
        const command_line line = parse(c.args);
        // c.args[0] in the failure message shows which case went wrong.
        EXPECT_EQ(line.command, COMMAND_ERROR) << c.args[0];
        EXPECT_NE(line.error.find(c.mentions), std::string::npos) << line.error;
        // The error must not contain a newline anywhere, so it prints as exactly one line.
        EXPECT_EQ(line.error.find('\n'), std::string::npos) << line.error;
    }
}

TEST(ServerOptions, GoodArgumentsAreTaken) {
    // With no arguments: run, port 38652, 64 players, no bind addresses, and a seed left unset.
    command_line line = parse({});
    EXPECT_EQ(line.command, COMMAND_RUN);
    EXPECT_EQ(line.options.port, 38652);
    EXPECT_EQ(line.options.maxPlayers, 64);
    EXPECT_TRUE(line.options.binds.empty());
    EXPECT_FALSE(line.options.seed.has_value());

    // The seed -2147483648 is INT32_MIN, the lowest value accepted.
    line = parse({"--bind", "127.0.0.1", "--bind", "::1", "--port", "4000", "--world", "w", "--identities", "ids",
                  "--seed", "-2147483648", "--max-players", "3", "--hour-seconds", "0.5",
                  "--duration-scale", "0.001", "--verbose"});
    ASSERT_EQ(line.command, COMMAND_RUN) << line.error;
    EXPECT_EQ(line.options.binds, (std::vector<std::string>{"127.0.0.1", "::1"}));
    EXPECT_EQ(line.options.port, 4000);
    EXPECT_EQ(line.options.worldDir, "w");
    EXPECT_EQ(line.options.identitiesDir, "ids");
    EXPECT_EQ(line.options.seed, INT32_MIN);
    EXPECT_EQ(line.options.maxPlayers, 3);
    EXPECT_EQ(line.options.hourSeconds, 0.5);
    EXPECT_EQ(line.options.durationScale, 0.001);
    EXPECT_TRUE(line.options.verbose);
    EXPECT_FALSE(line.options.newWorld) << "a new world only when asked for";
    EXPECT_TRUE(parse({"--new-world"}).options.newWorld);

    // register takes its name and key file as positional arguments and still accepts --identities.
    line = parse({"register", "alice", "key.zid", "--identities", "reg"});
    ASSERT_EQ(line.command, COMMAND_REGISTER) << line.error;
    EXPECT_EQ(line.registerName, "alice");
    EXPECT_EQ(line.registerFile, "key.zid");
    EXPECT_EQ(line.options.identitiesDir, "reg");

    // --backup-every is given in minutes and stored in seconds, so 90 becomes 5400.
    line = parse({"--admins", "ops.txt", "--backup-every", "90", "--backup-dir", "bk", "--backup-keep", "7"});
    ASSERT_EQ(line.command, COMMAND_RUN) << line.error;
    EXPECT_EQ(line.options.adminsFile, "ops.txt");
    EXPECT_EQ(line.options.backupEverySeconds, 90 * 60);
    EXPECT_EQ(line.options.backupDir, "bk");
    EXPECT_EQ(line.options.backupKeep, 7);
    line = parse({});
    EXPECT_EQ(line.options.backupEverySeconds, 0) << "no backups unless asked for";
    EXPECT_EQ(line.options.backupKeep, DEFAULT_BACKUP_KEEP);
    EXPECT_TRUE(line.options.adminsFile.empty());

    struct FileCase {
        std::vector<std::string> args;
        command_e command;
        const char* file;
        const char* world;
    };
    // backup, verify and restore put their file in line.file; without --world the world directory
    // stays "zven-world".
    const FileCase files[] = {
        {{"backup", "out.sqlite"}, COMMAND_BACKUP, "out.sqlite", "zven-world"},
        {{"backup", "out.sqlite", "--world", "w"}, COMMAND_BACKUP, "out.sqlite", "w"},
        {{"verify", "b.sqlite"}, COMMAND_VERIFY, "b.sqlite", "zven-world"},
        {{"restore", "b.sqlite", "--world", "w"}, COMMAND_RESTORE, "b.sqlite", "w"},
    };
    for (const FileCase& c : files) {
        line = parse(c.args);
        EXPECT_EQ(line.command, c.command) << c.args[0] << ": " << line.error;
        EXPECT_EQ(line.file, c.file);
        EXPECT_EQ(line.options.worldDir, c.world);
    }

    // --help gives COMMAND_HELP even when it comes after a valid option.
    EXPECT_EQ(parse({"--seed", "1", "--help"}).command, COMMAND_HELP);
    const std::string help = helpText();
    // The help text has to mention every option and subcommand, and also /ban.
    for (const char* option : {"--bind", "--port", "--world", "--identities", "--seed", "--max-players",
                               "--hour-seconds", "--verbose", "--new-world", "register", "--admins", "--backup-every",
                               "--backup-dir", "--backup-keep", "backup OUT", "verify FILE", "restore FILE", "/ban"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

// Writes size bytes, all equal to fill, readable and writable by the owner only; later checks tell
// the files apart by that first byte. Because this helper returns void, a failed ASSERT only ends
// the helper, not the test.
void writeBytes(const std::string& path, std::size_t size, std::uint8_t fill) {
    std::vector<std::uint8_t> bytes(size, fill);
    ASSERT_TRUE(zven::writeFileAtomically(path, bytes.data(), bytes.size(), S_IRUSR | S_IWUSR));
}

// Only regular files of exactly 16 bytes named NAME.zid or NAME.SERVER.zid count as keys of NAME.
TEST(IdentityRegistry, FindsEveryKeyOfTheNameAndNoOther) {
    zven::test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    writeBytes(dir.file("alice.zid"), 16, 1);
    writeBytes(dir.file("alice.localhost.zid"), 16, 2);
    writeBytes(dir.file("alice.10.0.0.1.zid"), 16, 3);
    // The 15-byte and 17-byte files fail the size check even though their names match.
    writeBytes(dir.file("alice.short.zid"), 15, 4);             // wrong size: skipped
    writeBytes(dir.file("alice.long.zid"), 17, 5);              // wrong size: skipped
    writeBytes(dir.file("alicex.zid"), 16, 6);                  // another name
    writeBytes(dir.file(zven::identityFileName("a.b", "", false)), 16, 7);  // "a%2Eb.zid"
    // The dot in "a.b" is escaped in its own file name, so this plain "a.b.zid" belongs to name
    // "a" and server "b".
    writeBytes(dir.file("a.b.zid"), 16, 8);                     // name "a" on server "b"
    std::filesystem::create_directory(dir.file("alice.dir.zid"));  // not a regular file

    struct Case {
        const char* name;
        std::vector<std::uint8_t> fills;
    };
    const Case cases[] = {
        {"alice", {1, 2, 3}},
        {"alicex", {6}},
        {"a.b", {7}},
        {"a", {8}},
        {"bob", {}},
        {"", {}},
    };
    // Each key's first byte is its fill value; sorting the fills makes the result independent of
    // directory listing order.
    for (const Case& c : cases) {
        auto keys = registeredKeys(dir.path().string(), c.name);
        std::vector<std::uint8_t> fills;
        for (auto& k : keys) fills.push_back(k[0]);
        std::sort(fills.begin(), fills.end());
        EXPECT_EQ(fills, c.fills) << c.name;
    }
    // A registry directory that does not exist gives no keys instead of an error.
    EXPECT_TRUE(registeredKeys(dir.file("missing"), "alice").empty());
}

// registerIdentity copies only a regular file of exactly 16 bytes and creates the registry path,
// here registry/sub, when it is missing.
TEST(IdentityRegistry, RegisterCopiesOnlyAWholeIdentity) {
    zven::test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    writeBytes(dir.file("good.zid"), 16, 9);
    writeBytes(dir.file("bad.zid"), 20, 9);
    const std::string registry = dir.file("registry/sub");
    std::string error;
    EXPECT_FALSE(registerIdentity(registry, "carol", dir.file("bad.zid"), error));
    // The error for a wrongly sized file mentions the expected size, 16.
    EXPECT_NE(error.find("16"), std::string::npos) << error;
    EXPECT_FALSE(registerIdentity(registry, "carol", dir.file("none.zid"), error));
    // A directory given as the source is refused.
    EXPECT_FALSE(registerIdentity(registry, "carol", dir.path().string(), error));  // a directory
    ASSERT_TRUE(registerIdentity(registry, "carol.x", dir.file("good.zid"), error)) << error;
    auto keys = registeredKeys(registry, "carol.x");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0][15], 9);
    struct stat info {};
    ASSERT_EQ(stat((registry + "/" + zven::identityFileName("carol.x", "", false)).c_str(), &info), 0);
    // The copied key file must have mode 0600.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace

namespace {

// banIdentity moves every key of a name out of the registry into the "banned" directory next to it
// and returns how many keys it moved.
TEST(IdentityRegistry, ABanMovesEveryKeyOfTheNameAsideAndRegisterBringsOneBack) {
    zven::test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string registry = dir.file("identities");
    std::filesystem::create_directories(registry);
    writeBytes(registry + "/bob.zid", 16, 1);
    writeBytes(registry + "/bob.example.org.zid", 16, 2);
    writeBytes(registry + "/bobby.zid", 16, 3);  // another name
    writeBytes(registry + "/alice.zid", 16, 4);
    std::filesystem::create_directories(dir.file("banned"));
    writeBytes(dir.file("banned/bob.zid"), 16, 9);  // an earlier ban of bob

    std::string error;
    // bannedDirectory gives the sibling "banned" of the registry, with or without a trailing
    // slash.
    EXPECT_EQ(bannedDirectory(registry), dir.file("banned"));
    EXPECT_EQ(bannedDirectory(registry + "/"), dir.file("banned"));
    // Both of bob's keys are moved; bobby.zid and alice.zid stay where they are.
    EXPECT_EQ(banIdentity(registry, "bob", error), 2) << error;
    EXPECT_TRUE(registeredKeys(registry, "bob").empty());
    EXPECT_EQ(registeredKeys(registry, "bobby").size(), 1u);
    EXPECT_EQ(registeredKeys(registry, "alice").size(), 1u);
    // The earlier banned key stays; the new one gets a name of its own.
    const auto banned = registeredKeys(dir.file("banned"), "bob");
    std::vector<std::uint8_t> fills;
    for (const auto& key : banned) fills.push_back(key[0]);
    std::sort(fills.begin(), fills.end());
    EXPECT_EQ(fills, (std::vector<std::uint8_t>{2, 9})) << "bob.zid and bob.example.org.zid in banned/";
    // banned/bob.zid already held an earlier ban (fill 9), so the new bob.zid (fill 1) is stored
    // as bob.zid.1 rather than overwriting it; it does not end in .zid, which is why the lookup
    // above finds only fills 2 and 9.
    EXPECT_TRUE(std::filesystem::exists(dir.file("banned/bob.zid.1")));
    struct stat info {};
    ASSERT_EQ(stat(dir.file("banned").c_str(), &info), 0);
    // The test created banned/ itself before the ban, yet its mode is still expected to be 0700
    // afterwards.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A second ban of the same name finds nothing left to move and returns 0.
    EXPECT_EQ(banIdentity(registry, "bob", error), 0) << "nothing left to move";
    // A renamed banned file is still a normal 16-byte key, so registering it brings back bob's key
    // with fill 1.
    ASSERT_TRUE(registerIdentity(registry, "bob", dir.file("banned/bob.zid.1"), error)) << error;
    const auto back = registeredKeys(registry, "bob");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0][0], 1);
}

}  // namespace

namespace {

// The service unit's ExecStart names options this server takes (a renamed option would leave a
// unit that never starts).
TEST(ServerOptions, TheServiceUnitStartsTheServerWithOptionsItTakes) {
    // ZVEN_SERVICE_FILE is a macro holding the path to the unit file.
    std::ifstream unit(ZVEN_SERVICE_FILE);
    ASSERT_TRUE(unit.good()) << ZVEN_SERVICE_FILE;
    std::string text, line;
    // Joins lines that end in a backslash so a split ExecStart reads as one line; every other line
    // keeps its newline, so settings can be matched as whole lines.
    while (std::getline(unit, line)) {
        if (!line.empty() && line.back() == '\\') {
            line.pop_back();
            text += line;
        } else {
            text += line + "\n";
        }
    }
    // Each setting is searched with a newline on both sides, so it must fill a whole line; a
    // setting on the very first line would not match, because the text does not start with a
    // newline.
    for (const char* key :
         {"\nUser=zven\n", "\nKillSignal=SIGTERM\n", "\nRestart=on-failure\n", "\nStateDirectory=zven\n"})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    const std::size_t start = text.find("\nExecStart=");
    ASSERT_NE(start, std::string::npos);
    // 11 is the length of "\nExecStart="; the value runs from there up to the next newline.
    std::istringstream exec(text.substr(start + 11, text.find('\n', start + 1) - start - 11));
    std::vector<std::string> args;
    // Words are split on whitespace, so a quoted argument that contains spaces would come out as
    // several words.
    for (std::string word; exec >> word;) args.push_back(word);
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args.front(), "/usr/local/bin/zven-server");
    args.erase(args.begin());
    // The remaining words go through the same parser as a real command line, so a renamed option
    // would give COMMAND_ERROR here.
    const command_line parsed = parse(args);
    ASSERT_EQ(parsed.command, COMMAND_RUN) << parsed.error;
    EXPECT_EQ(parsed.options.worldDir, "/var/lib/zven/world");
    EXPECT_EQ(parsed.options.identitiesDir, "/var/lib/zven/identities");
    // The unit has to turn on scheduled backups.
    EXPECT_GT(parsed.options.backupEverySeconds, 0);
}

}  // namespace
