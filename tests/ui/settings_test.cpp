// The settings file: default bytes, short files, round trip and the atomic write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ui/settings.h"

using namespace zven;
namespace fs = std::filesystem;

namespace {

class SettingsFile : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zven_settings_" + std::to_string(getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "settings.dat").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<unsigned char> readAll() const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void writeBytes(const std::vector<unsigned char>& bytes) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    fs::path dir;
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
    ASSERT_TRUE(loadSettings(record, path.c_str()));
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
    ASSERT_TRUE(loadSettings(loaded, path.c_str()));
    EXPECT_EQ(std::memcmp(&loaded, &record, sizeof record), 0);
}

TEST_F(SettingsFile, MissingFileKeepsDefaults) {
    settings_t record;
    settingsDefaults(record);
    settings_t defaults = record;
    EXPECT_FALSE(loadSettings(record, (dir / "absent.dat").c_str()));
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
    ASSERT_TRUE(loadSettings(loaded, path.c_str()));
    EXPECT_STREQ(loaded.name, "Kept");
    EXPECT_EQ(readAll().size(), 664u);
}

TEST_F(SettingsFile, WriteLeavesNoTemporaryFile) {
    settings_t record;
    settingsDefaults(record);
    ASSERT_TRUE(saveSettings(record, path.c_str()));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_FALSE(saveSettings(record, (dir / "no_such_dir" / "settings.dat").c_str()));
}
