// Whole-or-nothing writes and bounded reads against real files, links, FIFOs and folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bridge/file_io.h"
#include "support/temp_dir.h"

namespace zven {
namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode;
}

TEST(WriteFileAtomically, ReplacesTheFileWithTheRequestedMode) {
    test::TempDir dir;
    const std::string path = dir.file("data.bin");
    ASSERT_TRUE(writeFileAtomically(path, "old", 3, 0644));
    ASSERT_TRUE(writeFileAtomically(path, "new bytes", 9, 0600));
    EXPECT_EQ(contents(path), "new bytes");
    EXPECT_EQ(modeOf(path) & 0777, 0600u);
    EXPECT_NE(access((path + ".tmp").c_str(), F_OK), 0);
}

TEST(WriteFileAtomically, StaleTemporaryFilesNeitherRedirectNorLendTheirMode) {
    test::TempDir dir;
    const std::string path = dir.file("settings.dat");
    const std::string victim = dir.file("victim");
    {
        std::ofstream(victim) << "keep";
    }
    // A planted link at the temporary name must not be written through.
    ASSERT_EQ(symlink(victim.c_str(), (path + ".tmp").c_str()), 0);
    ASSERT_TRUE(writeFileAtomically(path, "fresh", 5, 0600));
    EXPECT_EQ(contents(victim), "keep");
    EXPECT_TRUE(S_ISREG(modeOf(path)));
    EXPECT_EQ(contents(path), "fresh");

    // A stale world-writable temporary file is replaced, not reused with its mode.
    {
        std::ofstream(path + ".tmp") << "stale";
    }
    ASSERT_EQ(chmod((path + ".tmp").c_str(), 0666), 0);
    ASSERT_TRUE(writeFileAtomically(path, "again", 5, 0600));
    EXPECT_EQ(modeOf(path) & 0777, 0600u);
}

TEST(WriteFileAtomically, AFailedWriteKeepsTheOldFile) {
    test::TempDir dir;
    const std::string path = dir.file("data.bin");
    ASSERT_TRUE(writeFileAtomically(path, "old", 3, 0600));
    // The temporary file cannot be made where a folder of its name stands.
    ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0700), 0);
    std::string error;
    EXPECT_FALSE(writeFileAtomically(path, "new", 3, 0600, &error));
    EXPECT_NE(error.find("data.bin.tmp"), std::string::npos) << error;
    EXPECT_EQ(contents(path), "old");
}

TEST(WriteFileAtomically, AWriterOfItsOwnSuffixLeavesTheSharedTemporaryNameAlone) {
    test::TempDir dir;
    const std::string path = dir.file("elements.h");
    // Another writer's temporary file, still being written under the shared name.
    {
        std::ofstream(path + ".tmp") << "half";
    }
    const std::string suffix = ".tmp" + std::to_string(getpid());
    ASSERT_TRUE(writeFileAtomically(path, "whole", 5, 0644, nullptr, suffix));
    EXPECT_EQ(contents(path), "whole");
    EXPECT_EQ(contents(path + ".tmp"), "half");
    EXPECT_NE(access((path + suffix).c_str(), F_OK), 0);
}

TEST(ReadSmallFile, RefusesWhatIsNotASmallRegularFile) {
    test::TempDir dir;
    const std::string regular = dir.file("regular"), fifo = dir.file("fifo"), big = dir.file("big");
    {
        std::ofstream(regular) << "0123456789";
        std::ofstream(big) << std::string(11, 'x');
    }
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink(dir.file("nowhere").c_str(), dir.file("dangling").c_str()), 0);
    struct Case {
        std::string path;
        readFile_e expected;
        std::size_t size;
    };
    const Case cases[] = {
        {regular, READ_FILE_OK, 10},            // exactly at the limit
        {big, READ_FILE_TOO_LARGE, 0},          // one byte over it
        {dir.path().string(), READ_FILE_NOT_REGULAR, 0},
        {fifo, READ_FILE_NOT_REGULAR, 0},       // must not block waiting for a writer
        {dir.file("absent"), READ_FILE_MISSING, 0},
        {dir.file("dangling"), READ_FILE_MISSING, 0},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes{1, 2, 3};
        EXPECT_EQ(readSmallFile(c.path, 10, bytes), c.expected) << c.path;
        EXPECT_EQ(bytes.size(), c.size) << c.path;
    }
}

}  // namespace
}  // namespace zven
