// zven-world, run as a program: argument errors (message, status 2, no file), the dump's bytes
// against the library's field, the map's size and orientation, and no partial or stray files.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "support/temp_dir.h"
#include "worldgen/world_fixtures.h"

using namespace zven;
using namespace zven::test;

namespace {

class WorldTool : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp_.ok()); }

    // Runs zven-world with `args`; returns the exit status and keeps standard error.
    int run(const std::string& args) {
        const std::string cmd = std::string(ZVEN_WORLD_TOOL) + " " + args + " >/dev/null 2>" + dir_ + "/stderr.txt";
        const int status = std::system(cmd.c_str());
        std::ifstream err(dir_ + "/stderr.txt");
        std::stringstream text;
        text << err.rdbuf();
        stderr_ = text.str();
        std::remove((dir_ + "/stderr.txt").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir_.c_str())) {
            while (dirent* e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }

    std::string read(const std::string& name) const {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TempDir temp_;  // removed with everything in it after the test
    const std::string dir_ = temp_.path().string();
    std::string stderr_;
};

}  // namespace

TEST_F(WorldTool, BadArgumentsAreRefusedWithoutOutput) {
    const std::string out = dir_ + "/out";
    const std::vector<std::string> bad = {
        "",
        "draw 1 0 0 0 " + out,
        "dump 1 0 0 " + out,
        "dump 1 0 0 0 " + out + " extra",
        "dump 12x 0 0 0 " + out,
        "dump 2147483648 0 0 0 " + out,
        "dump 1 2 0 0 " + out,
        "dump 1 -1 0 0 " + out,
        "dump 1 0 0 '' " + out,
        "dump 1 0 0 0 ''",
        "map 1 0 0 0 0 " + out,
        "map 1 0 1 0 0 0 " + out,
        "map 1 0 0 0 32 0 " + out,
        "map 1 0 0 0 0 0x1 " + out,
    };
    for (const std::string& args : bad) {
        EXPECT_EQ(run(args), 2) << args;
        EXPECT_NE(stderr_.find("zven-world: "), std::string::npos) << args;
        EXPECT_NE(stderr_.find("usage:"), std::string::npos) << args;
        EXPECT_TRUE(entries().empty()) << args;
    }
}

TEST_F(WorldTool, DumpMatchesTheGeneratedField) {
    ASSERT_EQ(run("dump 12345 1 -1 0 " + dir_ + "/field.bin"), 0) << stderr_;
    const std::string bytes = read("field.bin");
    ASSERT_EQ(bytes.size(), 98304u);
    seeded_generator gen;
    auto f = generated(CAVERN, -1, 0);
    auto at = [&bytes](std::size_t i) { return static_cast<zint_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                                                   (static_cast<unsigned char>(bytes[2 * i + 1]) << 8)); };
    std::size_t i = 0;
    for (int x = 0; x < FIELD_SIZE; ++x)
        for (int y = 0; y < FIELD_SIZE; ++y) ASSERT_EQ(at(i++), f->biome[x][y]) << x << "," << y;
    for (int x = 0; x < FIELD_SIZE; ++x)
        for (int y = 0; y < FIELD_SIZE; ++y)
            for (int layer = 0; layer < 2; ++layer) ASSERT_EQ(at(i++), f->block[x][y][layer]) << x << "," << y;
    EXPECT_EQ(entries(), std::vector<std::string>{"field.bin"});  // no temporary file left
}

TEST_F(WorldTool, MapIsNorthUpOnePixelPerTile) {
    // Two fields side by side, the surface temple in the eastern one.
    const std::int32_t fx = SURFACE_TEMPLE_FIELD[0], fy = SURFACE_TEMPLE_FIELD[1];
    ASSERT_EQ(run("map 12345 0 " + std::to_string(fx - 1) + " " + std::to_string(fy) + " " + std::to_string(fx) + " " +
                  std::to_string(fy) + " " + dir_ + "/map.png"),
              0)
        << stderr_;
    const std::string png = read("map.png");
    int w = 0, h = 0, n = 0;
    unsigned char* rgb = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()), static_cast<int>(png.size()),
                                               &w, &h, &n, 3);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 128);
    auto pixel = [&](int tileX, int tileY) {  // tile of the eastern field
        const unsigned char* p = rgb + ((FIELD_SIZE - 1 - tileY) * w + FIELD_SIZE + tileX) * 3;
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    const int portal = pixel(63, 62), lamp = pixel(52, 51), northLamp = pixel(52, 73);
    EXPECT_EQ(portal, 0xFF00FF);            // the portal (magenta) at its tile, y counted upwards
    EXPECT_EQ(lamp, northLamp);             // two lamps, same colour
    EXPECT_NE(pixel(63, 65), portal);       // the tile mirrored about the field's middle row differs
    EXPECT_NE(pixel(53, 51), lamp);         // beside the lamp: sand
    stbi_image_free(rgb);
    EXPECT_EQ(entries(), std::vector<std::string>{"map.png"});
}

TEST_F(WorldTool, FailedWriteLeavesNothing) {
    EXPECT_EQ(run("dump 1 0 0 0 " + dir_ + "/missing-dir/field.bin"), 1);
    EXPECT_NE(stderr_.find("zven-world: "), std::string::npos);
    EXPECT_TRUE(entries().empty());
    // An existing file survives a refused call untouched.
    { std::ofstream(dir_ + "/keep.bin") << "old"; }
    EXPECT_EQ(run("dump 1 7 0 0 " + dir_ + "/keep.bin"), 2);
    EXPECT_EQ(read("keep.bin"), "old");
}
