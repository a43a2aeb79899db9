// Tag-file reader: one table of lookups over small fixture files (strings, integers, flags,
// comments, cut strings, malformed tags, 32-bit bounds), then binding, reopening and release, and
// the files that are refused before a byte is read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "bridge/zsm.h"
#include "support/temp_dir.h"

using namespace zven;

namespace {

// Every test gets a temporary folder of its own for its fixture files, removed afterwards.
class Zsm : public testing::Test {
protected:
    // Stops the test before any fixture is written if the temporary folder could not be made.
    void SetUp() override { ASSERT_TRUE(dir.ok()); }

    // Writes a fixture file into the test's folder and returns its path.
    std::string writeFixture(const std::string& content, const std::string& suffix = "") {
        const std::string path = dir.file("fixture" + suffix + ".zsm");
        // "wb" truncates, so reusing a suffix overwrites the earlier fixture, while distinct
        // suffixes keep several files side by side, as ReopenReleasesAndFinishUnbinds needs for
        // _a, _b and _c.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        // A failed create is recorded but the path is still returned, so the later zsm_openFile
        // fails with its own message instead of the test stopping here.
        EXPECT_NE(file, nullptr) << path;
        if (file) {
            // Written as raw bytes with an explicit size, so no terminating zero reaches the file
            // and "size" counts only the content.
            std::fwrite(content.data(), 1, content.size(), file);
            std::fclose(file);
        }
        return path;
    }

    zven::test::TempDir dir;
};

// Besides absent tags, the table expects this message when the tag exists but its value has the
// wrong form, as with a quoted word read as an integer.
std::string notFound(const char* tag) { return std::string("[ZSM] Reading from ") + tag + ": Tag not found\n"; }

}  // namespace

TEST_F(Zsm, LookupsOverFixtureFiles) {
    // outputSZ matters only for strings and is 0 in every integer and flag row; printed is the
    // exact stdout the lookup must produce, empty where it must stay silent.
    struct Case {
        const char* what;
        std::string file;
        zsmtype_t type;
        const char* tag;
        std::size_t outputSZ;
        bool found;
        std::string value;  // string read, integer in decimal, or "true" for a flag
        std::string printed;
    };
    // Both messages name "n" because every row expecting them asks for that tag.
    const std::string missingValue = "[ZSM] Reading from n: Tag is missing requested value\n";
    const std::string oneBracket = "[ZSM] Reading from n: Tag has only one Bracket\n";
    // Rules these rows pin: a lookup moves past a tag whose value has the wrong form ("<n> \"x\"
    // <n> 3" gives 3), a line break ends the search for a value, text between slashes is skipped,
    // and integers outside the signed 32-bit range count as not found, so 4294967296 is passed
    // over for the later 7.
    const Case cases[] = {
        {"quoted word as string", "<name> \"word\"\n", ZSM_STRING, "name", 32, true, "word", ""},
        {"quoted word as integer", "<name> \"word\"\n", ZSM_INTEGER, "name", 0, false, "", notFound("name")},
        {"negative integer", "<n> -42\n", ZSM_INTEGER, "n", 0, true, "-42", ""},
        {"space after the sign", "<n> - 42\n", ZSM_INTEGER, "n", 0, false, "", notFound("n")},
        {"no space before the value", "<n>17", ZSM_INTEGER, "n", 0, true, "17", ""},
        {"several spaces", "<n>     8 ", ZSM_INTEGER, "n", 0, true, "8", ""},
        {"line break ends the value search", "<n>\n5\n", ZSM_INTEGER, "n", 0, false, "", notFound("n")},
        {"flag alone", "<fast>\n", ZSM_FLAG, "fast", 0, true, "true", ""},
        {"flag with a value after it", "<fast> 3\n", ZSM_FLAG, "fast", 0, true, "true", ""},
        {"missing flag prints nothing", "<slow>\n", ZSM_FLAG, "fast", 0, false, "", ""},
        {"first tag commented out", "/<n> 1/ <n> 2\n", ZSM_INTEGER, "n", 0, true, "2", ""},
        {"comment text holds no tags", "/ <n> \"a\" / <n> \"b\"", ZSM_STRING, "n", 32, true, "b", ""},
        {"unclosed comment stops at the end", "<m> 1 / <n> 5\n", ZSM_INTEGER, "n", 0, false, "", notFound("n")},
        {"string cut to outputSZ - 1", "<s> \"abcdefgh\"", ZSM_STRING, "s", 4, true, "abc", ""},
        {"string of exactly outputSZ - 1", "<s> \"abc\"", ZSM_STRING, "s", 4, true, "abc", ""},
        {"outputSZ 1 gives an empty string", "<s> \"abc\"", ZSM_STRING, "s", 1, true, "", ""},
        {"unterminated string ends with the file", "<s> \"abc", ZSM_STRING, "s", 32, true, "abc", ""},
        {"empty string", "<s> \"\"", ZSM_STRING, "s", 32, true, "", ""},
        {"wrong form first, right form later", "<n> \"x\" <n> 3", ZSM_INTEGER, "n", 0, true, "3", ""},
        {"integer first, string later", "<n> 3 <n> \"x\"", ZSM_STRING, "n", 32, true, "x", ""},
        {"names match in full", "<name2> 5 <nam> 6", ZSM_INTEGER, "name", 0, false, "", notFound("name")},
        {"names are case-sensitive", "<Name> 5", ZSM_INTEGER, "name", 0, false, "", notFound("name")},
        {"tag right after another tag", "<a><b>", ZSM_FLAG, "b", 0, true, "true", ""},
        {"value right after another tag", "<a><n> 9", ZSM_INTEGER, "n", 0, true, "9", ""},
        {"unclosed tag", "<n 5", ZSM_INTEGER, "n", 0, false, "", oneBracket},
        {"unclosed tag after the value", "<n> 5 <x", ZSM_INTEGER, "n", 0, true, "5", ""},
        {"unclosed tag before the value", "<x <n> 5", ZSM_INTEGER, "n", 0, false, "", notFound("n")},
        {"unclosed later tag", "<m> 1 <n", ZSM_INTEGER, "n", 0, false, "", oneBracket},
        {"tag at the very end", "<n>", ZSM_INTEGER, "n", 0, false, "", missingValue},
        {"only spaces after the tag", "<n>   ", ZSM_STRING, "n", 32, false, "", missingValue},
        {"largest 32-bit integer", "<n> 2147483647", ZSM_INTEGER, "n", 0, true, "2147483647", ""},
        {"smallest 32-bit integer", "<n> -2147483648", ZSM_INTEGER, "n", 0, true, "-2147483648", ""},
        {"one past the largest", "<n> 2147483648", ZSM_INTEGER, "n", 0, false, "", notFound("n")},
        {"one past the smallest", "<n> -2147483649", ZSM_INTEGER, "n", 0, false, "", notFound("n")},
        {"far too many digits", "<n> 99999999999999999999999", ZSM_INTEGER, "n", 0, false, "", notFound("n")},
        {"too long, then a fitting one", "<n> 4294967296 <n> 7", ZSM_INTEGER, "n", 0, true, "7", ""},
        {"leading zeros", "<n> 0000000000042", ZSM_INTEGER, "n", 0, true, "42", ""},
        {"minus zero", "<n> -0", ZSM_INTEGER, "n", 0, true, "0", ""},
        {"digits then letters", "<n> 12ab", ZSM_INTEGER, "n", 0, true, "12", ""},
        {"empty file", "", ZSM_INTEGER, "n", 0, false, "", notFound("n")},
        {"empty tag name", "<> 4", ZSM_INTEGER, "", 0, true, "4", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row opens its own instance, and zsm_finish at the end of the loop releases it and
        // unbinds before the next row opens.
        zsm_instance_t instance{};
        ASSERT_TRUE(zsm_openFile(writeFixture(c.file).c_str(), &instance));
        // The buffer is 64 bytes and no row asks for more than 32, so '#' bytes left beyond the
        // terminator show that nothing was written past it.
        char text[64];
        std::memset(text, '#', sizeof text);
        // 123456 is the expected value of no row, so a failed integer lookup that wrote anything
        // would show below.
        std::int32_t integer = 123456;
        bool flag = false;
        // One call shape serves all three forms: output points at the char buffer, the 32-bit
        // integer or the bool, chosen by the row's type.
        void* output = c.type == ZSM_STRING ? static_cast<void*>(text)
                       : c.type == ZSM_INTEGER ? static_cast<void*>(&integer)
                                               : static_cast<void*>(&flag);
        // Capturing only around the lookup makes printed an exact match, so silent rows such as a
        // missing flag must print nothing at all.
        testing::internal::CaptureStdout();
        const bool found = zsm_getValue(output, c.outputSZ, c.type, c.tag);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(found, c.found);
        if (c.found) {
            const std::string read = c.type == ZSM_STRING    ? std::string(text)
                                     : c.type == ZSM_INTEGER ? std::to_string(integer)
                                                             : (flag ? "true" : "false");
            EXPECT_EQ(read, c.value);
        } else {
            // A failure leaves output untouched.
            EXPECT_EQ(text[0], '#');
            EXPECT_EQ(integer, 123456);
            EXPECT_FALSE(flag);
        }
        if (c.type == ZSM_STRING && c.found) {
            // Nothing is written past the terminating zero.
            for (std::size_t i = c.value.size() + 1; i < sizeof text; ++i) ASSERT_EQ(text[i], '#') << i;
        }
        zsm_finish();
    }
}

TEST_F(Zsm, WithoutABoundInstance) {
    // The fixture opens no file, and the other tests all end with nothing bound, so instanceCT
    // starts null here.
    ASSERT_EQ(instanceCT, nullptr);
    std::int32_t value = 5;
    testing::internal::CaptureStdout();
    // Integer and flag lookups print the same message and write nothing, which is why value is
    // still 5 afterwards.
    EXPECT_FALSE(zsm_getValue(&value, 0, ZSM_INTEGER, "depth"));
    EXPECT_FALSE(zsm_getValue(&value, 0, ZSM_FLAG, "depth"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[ZSM] Reading from depth: There is currently no Instance bound\n"
              "[ZSM] Reading from depth: There is currently no Instance bound\n");
    EXPECT_EQ(value, 5);
    zsm_finish();  // nothing bound: nothing to do
    EXPECT_EQ(instanceCT, nullptr);
}

TEST_F(Zsm, OpenFailureKeepsTheBinding) {
    zsm_instance_t bound{};
    ASSERT_TRUE(zsm_openFile(writeFixture("<n> 1").c_str(), &bound));
    zsm_instance_t other{};
    const std::string missing = dir.file("no_such_file.zsm");
    // Both failures, an absent path and a folder, must print the same message, keep the earlier
    // binding and leave other's buffer null.
    for (const std::string& path : {missing, dir.path().string()}) {  // absent, and a directory
        testing::internal::CaptureStdout();
        EXPECT_FALSE(zsm_openFile(path.c_str(), &other));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ZSM] Unable to open " + path + "\n");
        EXPECT_EQ(instanceCT, &bound);
        EXPECT_EQ(other.buffer, nullptr);
    }
    std::int32_t value = 0;
    // Still reads the first fixture, so the failed opens neither unbound nor replaced it.
    EXPECT_TRUE(zsm_getValue(&value, 0, ZSM_INTEGER, "n"));
    EXPECT_EQ(value, 1);
    zsm_finish();
}

// Opening the bound instance again releases its earlier buffer (the leak checker of the
// sanitizer build fails the test otherwise); finishing releases and unbinds.
TEST_F(Zsm, ReopenReleasesAndFinishUnbinds) {
    zsm_instance_t instance{};
    ASSERT_TRUE(zsm_openFile(writeFixture("<n> 1", "_a").c_str(), &instance));
    ASSERT_TRUE(zsm_openFile(writeFixture("<n> 22", "_b").c_str(), &instance));
    EXPECT_EQ(instanceCT, &instance);
    // "<n> 22" is 6 bytes, so size reflects only the second file's contents.
    EXPECT_EQ(instance.size, 6u);
    std::int32_t value = 0;
    EXPECT_TRUE(zsm_getValue(&value, 0, ZSM_INTEGER, "n"));
    EXPECT_EQ(value, 22);

    // Binding another instance replaces the binding; the first keeps its buffer until it is
    // bound and finished again.
    zsm_instance_t second{};
    ASSERT_TRUE(zsm_openFile(writeFixture("<n> 333", "_c").c_str(), &second));
    EXPECT_EQ(instanceCT, &second);
    // Only the bound instance is released on reopen, so the first keeps its buffer once second
    // takes the binding.
    EXPECT_NE(instance.buffer, nullptr);
    EXPECT_TRUE(zsm_getValue(&value, 0, ZSM_INTEGER, "n"));
    EXPECT_EQ(value, 333);
    // zsm_finish acts on the bound instance alone: second drops to a null buffer and size 0, while
    // instance still holds its allocation.
    zsm_finish();
    EXPECT_EQ(second.buffer, nullptr);
    EXPECT_EQ(second.size, 0u);
    EXPECT_EQ(instanceCT, nullptr);

    instanceCT = &instance;  // bind the first again by hand to release it
    zsm_finish();
    EXPECT_EQ(instance.buffer, nullptr);
}

TEST_F(Zsm, StringWithNoRoomIsRefused) {
    zsm_instance_t instance{};
    ASSERT_TRUE(zsm_openFile(writeFixture("<s> \"abc\"").c_str(), &instance));
    char untouched = '#';
    testing::internal::CaptureStdout();
    // A string asked for with outputSZ 0 and an integer asked for with a null output both get the
    // same refusal.
    EXPECT_FALSE(zsm_getValue(&untouched, 0, ZSM_STRING, "s"));
    EXPECT_FALSE(zsm_getValue(nullptr, 8, ZSM_INTEGER, "s"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[ZSM] Reading from s: No room for the value\n[ZSM] Reading from s: No room for the value\n");
    // Still '#', so the zero-size case wrote not even a terminating zero.
    EXPECT_EQ(untouched, '#');
    zsm_finish();
}

// What is refused before a byte is read: nothing regular or larger than 1 MiB. A FIFO would block
// the open forever if it were opened for reading the ordinary way.
TEST_F(Zsm, OnlySmallRegularFilesAreOpened) {
    // make builds the fixture only when its row runs and can fail with EXPECT inside; size is the
    // byte count expected in the buffer for rows that open.
    struct Case {
        const char* what;
        std::function<std::string()> make;  // returns the path to open
        bool opens;
        std::size_t size;
    };
    // Pads a valid "<n> 7" tag with spaces up to the given length, so rows that open still find 7
    // while size equals the full length; the length in the suffix keeps each file apart.
    const auto sized = [this](std::size_t size) {
        return [this, size] {
            std::string content(size, ' ');
            content.replace(0, 5, "<n> 7");
            return writeFixture(content, std::to_string(size));
        };
    };
    // 1 << 20 is 1048576 bytes; the limit is inclusive, since exactly that opens while one byte
    // more is refused.
    const Case cases[] = {
        {"exactly 1 MiB", sized(1 << 20), true, 1 << 20},
        {"one byte over 1 MiB", sized((1 << 20) + 1), false, 0},
        {"300 MB, sparse", [this] {
             const std::string path = dir.file("huge.zsm");
             std::FILE* file = std::fopen(path.c_str(), "wb");
             EXPECT_NE(file, nullptr);
             if (file) {
                 // Sets the length to 300,000,000 bytes without writing data, giving a file far
                 // over the limit that takes almost no disk space.
                 EXPECT_EQ(ftruncate(fileno(file), 300L * 1000 * 1000), 0);
                 std::fclose(file);
             }
             return path;
         }, false, 0},
        {"a FIFO", [this] {
             const std::string path = dir.file("pipe.zsm");
             EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
             return path;
         }, false, 0},
        {"a symbolic link to a small file", [this] {
             const std::string target = writeFixture("<n> 7", "_target");
             const std::string path = dir.file("link.zsm");
             // The link is followed: the open succeeds and size 5 is the length of the target's
             // contents.
             std::filesystem::create_symlink(target, path);
             return path;
         }, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = c.make();
        zsm_instance_t instance{};
        testing::internal::CaptureStdout();
        const bool opened = zsm_openFile(path.c_str(), &instance);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(opened, c.opens);
        // Every refusal prints the same message as a missing file, binds nothing and allocates no
        // buffer, so the row skips zsm_finish as there is nothing to release.
        if (!opened) {
            EXPECT_EQ(printed, "[ZSM] Unable to open " + path + "\n");
            EXPECT_EQ(instanceCT, nullptr);
            EXPECT_EQ(instance.buffer, nullptr);
            continue;
        }
        // For the 1 MiB row this confirms the whole file was read, padding included, not just its
        // first tag.
        EXPECT_EQ(instance.size, c.size);
        std::int32_t value = 0;
        EXPECT_TRUE(zsm_getValue(&value, 0, ZSM_INTEGER, "n"));
        EXPECT_EQ(value, 7);
        zsm_finish();
    }
}
