// The settings file: default bytes, short files, round trip, the atomic write, damaged and hostile
// files and what may lie at the temporary name when saving.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "ui/settings.h"

using namespace zven;
namespace fs = std::filesystem;

namespace {

class SettingsFile : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        path = dir.file("settings.dat");
    }

    std::vector<unsigned char> readAll() const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void writeBytes(const std::vector<unsigned char>& bytes) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    zven::test::TempDir dir;
    std::string path;
};

}  // namespace

TEST_F(SettingsFile, DefaultsImage) {
    settings_t record;
    settingsDefaults(record);
    ASSERT_TRUE(saveSettings(record, path.c_str()));
    std::vector<unsigned char> bytes = readAll();
    ASSERT_EQ(bytes.size(), 664u);
    for (std::size_t i = 0; i < 640; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
    const std::vector<unsigned char> tail = {
        0x01, 0x01, 0x01, 0x00,                    // VSYNC CSYNC DERIVATIVE VERBOSE_DEBUG
        0xCD, 0xCC, 0x4C, 0x3E,                    // EFFECT_REFRESH 0.2
        0x00, 0x00, 0x80, 0x3F,                    // VOLUME 1.0
        0x00, 0x00, 0x80, 0x3F,                    // ZOOM 1.0
        0x57, 0x41, 0x53, 0x44, 0x20, 0x50, 0x43,  // W A S D space P C
        0x01,                                      // STRAY_STATUS
    };
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 640, bytes.end()), tail);
}

TEST_F(SettingsFile, ShortFileOverridesOnlyItsBytes) {
    std::vector<unsigned char> name(16, 0);
    std::memcpy(name.data(), "Wanderer", 8);
    writeBytes(name);
    settings_t record;
    settingsDefaults(record);
    settings_t defaults = record;
    ASSERT_EQ(loadSettings(record, path.c_str()), READ_FILE_OK);
    EXPECT_STREQ(record.name, "Wanderer");
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&record) + 16,
                          reinterpret_cast<const char*>(&defaults) + 16, 664 - 16), 0);
}

TEST_F(SettingsFile, LongFileIgnoresExtraBytesAndRoundTrips) {
    settings_t record;
    settingsDefaults(record);
    std::strcpy(record.name, "Fifteen_Letters");
    std::strcpy(record.server[15], "a-server-name-of-thirty-eight-letters.");
    record.VSYNC = false;
    record.EFFECT_REFRESH = 0.7f;
    record.keybind[MOVE_NORTH] = 'F';
    ASSERT_TRUE(saveSettings(record, path.c_str()));

    std::vector<unsigned char> bytes = readAll();
    bytes.resize(700, 0xAB);
    writeBytes(bytes);

    settings_t loaded;
    settingsDefaults(loaded);
    ASSERT_EQ(loadSettings(loaded, path.c_str()), READ_FILE_OK);
    EXPECT_EQ(std::memcmp(&loaded, &record, sizeof record), 0);
}

TEST_F(SettingsFile, MissingFileKeepsDefaults) {
    settings_t record;
    settingsDefaults(record);
    settings_t defaults = record;
    EXPECT_EQ(loadSettings(record, dir.file("absent.dat").c_str()), READ_FILE_MISSING);
    EXPECT_EQ(std::memcmp(&record, &defaults, sizeof record), 0);
    EXPECT_TRUE(record.VSYNC && record.CSYNC && record.DERIVATIVE && !record.VERBOSE_DEBUG);
}

TEST_F(SettingsFile, FailedWriteKeepsEarlierFile) {
    settings_t record;
    settingsDefaults(record);
    std::strcpy(record.name, "Kept");
    ASSERT_TRUE(saveSettings(record, path.c_str()));

    // A directory in the temporary file's place makes the new write fail before the rename.
    fs::create_directory(path + ".tmp");
    settings_t other = record;
    std::strcpy(other.name, "Lost");
    EXPECT_FALSE(saveSettings(other, path.c_str()));

    settings_t loaded;
    settingsDefaults(loaded);
    ASSERT_EQ(loadSettings(loaded, path.c_str()), READ_FILE_OK);
    EXPECT_STREQ(loaded.name, "Kept");
    EXPECT_EQ(readAll().size(), 664u);
}

TEST_F(SettingsFile, WriteLeavesNoTemporaryFile) {
    settings_t record;
    settingsDefaults(record);
    ASSERT_TRUE(saveSettings(record, path.c_str()));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_FALSE(saveSettings(record, dir.file("no_such_dir/settings.dat").c_str()));
}

namespace {

// Offsets of the fields in the file image.
constexpr std::size_t AT_SERVER7 = 16 + 39 * 7, AT_VSYNC = 640, AT_CSYNC = 641, AT_DERIVATIVE = 642,
                      AT_DEBUG = 643, AT_REFRESH = 644, AT_VOLUME = 648, AT_ZOOM = 652, AT_STRAY = 663;

std::vector<unsigned char> defaultImage() {
    settings_t record;
    settingsDefaults(record);
    std::vector<unsigned char> image(sizeof record);
    std::memcpy(image.data(), &record, sizeof record);
    return image;
}

void putFloat(std::vector<unsigned char>& image, std::size_t at, float value) {
    std::memcpy(image.data() + at, &value, sizeof value);
}

// One hostile or damaged file at the settings path: how it is made, what the loader must answer
// and what the record must hold afterwards (built from the defaults).
struct HostileCase {
    const char* what;
    std::function<void(const std::string& path)> make;
    readFile_e result;
    std::function<void(settings_t& expected)> expect;
};

void writeImage(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The default image with `edit` applied, written to the path.
std::function<void(const std::string&)> imageWith(std::function<void(std::vector<unsigned char>&)> edit) {
    return [edit](const std::string& path) {
        std::vector<unsigned char> image = defaultImage();
        edit(image);
        writeImage(path, image);
    };
}

// A file of `size` bytes of 'z' (0x7A), each byte a valid character, bool (true) and key.
std::function<void(const std::string&)> filledFile(std::size_t size) {
    return [size](const std::string& path) { writeImage(path, std::vector<unsigned char>(size, 'z')); };
}

// What a file of 'z' bytes makes of the first `size` bytes of the record.
void zBytes(settings_t& e, std::size_t size) {
    const std::size_t textEnd = size < 640 ? size : 640;
    std::vector<unsigned char> image(sizeof e);
    std::memcpy(image.data(), &e, sizeof e);
    std::memset(image.data(), 'z', textEnd);
    std::memcpy(&e, image.data(), sizeof e);
    if (size > 15) e.name[15] = '\0';
    for (std::size_t slot = 0; slot < 16; ++slot)
        if (size > 16 + 39 * slot + 38) e.server[slot][38] = '\0';
    if (size > AT_VSYNC) e.VSYNC = true;
    if (size > AT_CSYNC) e.CSYNC = true;
    if (size > AT_DERIVATIVE) e.DERIVATIVE = true;
    if (size > AT_DEBUG) e.VERBOSE_DEBUG = true;
    // 'zzzz' is a finite float of about 3.2e35: the refresh is clamped to 1 s, the others kept.
    float z;
    std::memset(&z, 'z', sizeof z);
    if (size >= AT_REFRESH + 4) e.EFFECT_REFRESH = 1.0f;
    if (size >= AT_VOLUME + 4) e.VOLUME = z;
    if (size >= AT_ZOOM + 4) e.ZOOM = z;
    for (std::size_t k = 0; k < MAX_KEYBIND; ++k)
        if (size > 656 + k) e.keybind[k] = 'z';
    if (size > AT_STRAY) e.STRAY_STATUS = true;
}

}  // namespace

// The loader against damaged and hostile files: it must never read past a field, never store a
// bool other than true or false, never keep a float that is not finite, never hang or read a huge
// file, and refuse what is not a regular file with the one line the client prints.
TEST(SettingsHostileFiles, LoaderAnswersAndRecord) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const HostileCase cases[] = {
        {"name without its zero", imageWith([](auto& im) { std::memset(im.data(), 'N', 16); }), READ_FILE_OK,
         [](settings_t& e) { std::memset(e.name, 'N', 15); }},
        {"server slot without its zero",
         imageWith([](auto& im) { std::memset(im.data() + AT_SERVER7, 'S', 39); }), READ_FILE_OK,
         [](settings_t& e) { std::memset(e.server[7], 'S', 38); }},
        {"control bytes in the name", imageWith([](auto& im) { std::memcpy(im.data(), "ab\ncd\x07\x7f\t", 9); }),
         READ_FILE_OK, [](settings_t& e) { std::strcpy(e.name, "ab?cd???"); }},
        {"control bytes in a server slot, and bytes after its zero left alone",
         imageWith([](auto& im) { std::memcpy(im.data() + AT_SERVER7, "\x1b[31mhost\r\0\n", 13); }), READ_FILE_OK,
         [](settings_t& e) { std::memcpy(e.server[7], "?[31mhost?\0\n", 13); }},
        {"bool bytes 2, 65, 0 and 255",
         imageWith([](auto& im) { im[AT_VSYNC] = 65, im[AT_CSYNC] = 2, im[AT_DERIVATIVE] = 0, im[AT_DEBUG] = 255, im[AT_STRAY] = 2; }),
         READ_FILE_OK,
         [](settings_t& e) { e.VSYNC = true, e.CSYNC = true, e.DERIVATIVE = false, e.VERBOSE_DEBUG = true; }},
        {"bool byte 0 switches vsync off", imageWith([](auto& im) { im[AT_VSYNC] = 0; }), READ_FILE_OK,
         [](settings_t& e) { e.VSYNC = false; }},
        {"NaN and infinite floats",
         imageWith([&](auto& im) { putFloat(im, AT_REFRESH, nan), putFloat(im, AT_VOLUME, inf), putFloat(im, AT_ZOOM, -nan); }),
         READ_FILE_OK, [](settings_t&) {}},
        {"refresh above the slider", imageWith([](auto& im) { putFloat(im, AT_REFRESH, 3.4e38f); }), READ_FILE_OK,
         [](settings_t& e) { e.EFFECT_REFRESH = 1.0f; }},
        {"refresh below the slider", imageWith([](auto& im) { putFloat(im, AT_REFRESH, -0.5f); }), READ_FILE_OK,
         [](settings_t& e) { e.EFFECT_REFRESH = 0.0f; }},
        {"refresh inside the slider and finite volume kept",
         imageWith([](auto& im) { putFloat(im, AT_REFRESH, 0.7f), putFloat(im, AT_VOLUME, -2.5f); }), READ_FILE_OK,
         [](settings_t& e) { e.EFFECT_REFRESH = 0.7f, e.VOLUME = -2.5f; }},
        {"empty file", filledFile(0), READ_FILE_OK, [](settings_t&) {}},
        // A settings path that is a link to some text file: lines of text over the texts.
        {"a text file of short lines",
         [](const std::string& p) { writeImage(p, std::vector<unsigned char>(200, '\n')); }, READ_FILE_OK,
         [](settings_t& e) {
             std::memset(e.name, '?', 15);
             for (std::size_t slot = 0; slot < 5; ++slot)
                 for (std::size_t i = 0; i < 38 && 16 + 39 * slot + i < 200; ++i) e.server[slot][i] = '?';
         }},
        {"1 byte", filledFile(1), READ_FILE_OK, [](settings_t& e) { zBytes(e, 1); }},
        {"663 bytes", filledFile(663), READ_FILE_OK, [](settings_t& e) { zBytes(e, 663); }},
        {"664 bytes", filledFile(664), READ_FILE_OK, [](settings_t& e) { zBytes(e, 664); }},
        {"665 bytes", filledFile(665), READ_FILE_OK, [](settings_t& e) { zBytes(e, 665); }},
        {"1 MB", filledFile(1 << 20), READ_FILE_TOO_LARGE, [](settings_t&) {}},
        {"a directory", [](const std::string& p) { fs::create_directory(p); }, READ_FILE_NOT_REGULAR,
         [](settings_t&) {}},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, READ_FILE_NOT_REGULAR,
         [](settings_t&) {}},
        {"a dangling symbolic link", [](const std::string& p) { fs::create_symlink(p + ".gone", p); },
         READ_FILE_MISSING, [](settings_t&) {}},
        // A regular file whose read fails: the first page of the process's own memory is unmapped.
        {"a file whose read fails", [](const std::string& p) { fs::create_symlink("/proc/self/mem", p); },
         READ_FILE_FAILED, [](settings_t&) {}},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        zven::test::TempDir dir;
        ASSERT_TRUE(dir.ok());
        const std::string path = dir.file("settings.dat");
        c.make(path);

        settings_t record, expected;
        settingsDefaults(record);
        settingsDefaults(expected);
        c.expect(expected);
        const readFile_e result = loadSettings(record, path.c_str());
        EXPECT_EQ(result, c.result) << readFileReason(result);
        EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0);

        // The record is sound whatever the file held: texts terminated, no control byte drawn.
        EXPECT_EQ(strnlen(record.name, sizeof record.name), std::strlen(record.name));
        auto noControlBytes = [](const char* text) {
            for (const char* at = text; *at != '\0'; ++at)
                if (static_cast<unsigned char>(*at) < 0x20 || *at == 0x7F) return false;
            return true;
        };
        EXPECT_TRUE(noControlBytes(record.name));
        for (const auto& slot : record.server) EXPECT_TRUE(noControlBytes(slot));
        for (const auto& slot : record.server) EXPECT_LT(strnlen(slot, sizeof slot), sizeof slot);
        for (bool flag : {record.VSYNC, record.CSYNC, record.DERIVATIVE, record.VERBOSE_DEBUG, record.STRAY_STATUS}) {
            unsigned char byte;
            std::memcpy(&byte, &flag, 1);
            EXPECT_LE(byte, 1);
        }
        EXPECT_TRUE(record.EFFECT_REFRESH >= 0.0f && record.EFFECT_REFRESH <= 1.0f) << record.EFFECT_REFRESH;
        EXPECT_TRUE(std::isfinite(record.VOLUME) && std::isfinite(record.ZOOM));

        const std::string line = settingsRefusal(result, path.c_str());
        if (c.result == READ_FILE_OK || c.result == READ_FILE_MISSING) {
            EXPECT_EQ(line, "");
        } else {
            EXPECT_EQ(line, "> Settings could not be read from " + path + " (" + readFileReason(c.result) +
                                "), the defaults hold\n");
        }
    }
}

// Permissions do not stop the superuser, so this case runs only for other users.
TEST_F(SettingsFile, UnreadableFileIsRefused) {
    if (geteuid() == 0) GTEST_SKIP() << "the superuser reads any file";
    writeBytes(std::vector<unsigned char>(664, 'z'));
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    settings_t record, defaults;
    settingsDefaults(record);
    settingsDefaults(defaults);
    EXPECT_EQ(loadSettings(record, path.c_str()), READ_FILE_FAILED);
    EXPECT_EQ(std::memcmp(&record, &defaults, sizeof record), 0);
}

// What lies at the temporary name before a save: the save replaces the settings file with a private
// regular file and leaves everything the temporary name pointed at alone.
struct StaleTemporaryCase {
    const char* what;
    std::function<void(const zven::test::TempDir& dir, const std::string& temporary)> plant;
};

TEST_F(SettingsFile, SaveIgnoresWhatLiesAtTheTemporaryName) {
    const StaleTemporaryCase cases[] = {
        {"nothing", [](const auto&, const std::string&) {}},
        {"a symbolic link to another file",
         [](const auto& d, const std::string& tmp) {
             std::ofstream(d.file("victim")) << "victim";
             fs::create_symlink(d.file("victim"), tmp);
         }},
        {"a dangling symbolic link", [](const auto& d, const std::string& tmp) { fs::create_symlink(d.file("nowhere"), tmp); }},
        {"a stale file of mode 0666",
         [](const auto&, const std::string& tmp) {
             std::ofstream(tmp) << "stale";
             ASSERT_EQ(chmod(tmp.c_str(), 0666), 0);
         }},
    };
    settings_t record;
    settingsDefaults(record);
    std::strcpy(record.name, "Saved");
    const mode_t oldMask = umask(022);
    for (const StaleTemporaryCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path);
        fs::remove(dir.file("victim"));
        const std::string temporary = path + ".tmp";
        c.plant(dir, temporary);
        ASSERT_TRUE(saveSettings(record, path.c_str()));

        struct stat info {};
        ASSERT_EQ(lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_EQ(readAll().size(), 664u);
        EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
        if (fs::exists(dir.file("victim"))) {
            std::ifstream in(dir.file("victim"));
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "victim");
        }
        settings_t loaded;
        settingsDefaults(loaded);
        ASSERT_EQ(loadSettings(loaded, path.c_str()), READ_FILE_OK);
        EXPECT_STREQ(loaded.name, "Saved");
    }
    umask(oldMask);
}
