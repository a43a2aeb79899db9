// Shared records and helpers: enumeration values that travel on the wire, clampInt, and the exact
// bytes of the nonsense and debug reports. (Record layouts are pinned by static_asserts.)
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "bridge/zven_types.h"
#include "bridge/zven_util.h"

using namespace zven;

TEST(Enumerations, WireValues) {
    struct Case { int actual, expected; const char* what; };
    const Case cases[] = {
        {LIT_SNOW_LAMP, 123, "LIT_SNOW_LAMP"},
        {MAX_ENTITY_TYPE, 24, "MAX_ENTITY_TYPE"},
        {NO_CRITERION, 50, "NO_CRITERION"},
        {MAX_CRITERION, 49, "MAX_CRITERION"},
        {NO_EFFECT, 7, "NO_EFFECT"},
        {MAX_EFFECT, 6, "MAX_EFFECT"},
        {SNOW, 23, "SNOW"},
        {WEAVER_NEST, 17, "WEAVER_NEST"},
        {CAVERN_PORTAL, 15, "CAVERN_PORTAL"},
        {GRANITE_WALL, 108, "GRANITE_WALL"},
        {LAVA_ARROW, 23, "LAVA_ARROW"},
        {KILL_WEAVER, 48, "KILL_WEAVER"},
        {DIAMOND_SHORTSWORD, 20, "DIAMOND_SHORTSWORD"},
        {DIAMOND_PORTSTONE_ARTIFACT, 47, "DIAMOND_PORTSTONE_ARTIFACT"},
        {PERIDOT_HOE, 26, "PERIDOT_HOE"},
        {JUNGLEGEM_TREE_ARTIFACT, 4, "JUNGLEGEM_TREE_ARTIFACT"},
        {FLAMMABLE, 9, "FLAMMABLE"},
        {PORTSTONE_FORMAT, 7, "PORTSTONE_FORMAT"},
        {WEST_STOP, 7, "WEST_STOP"},
        {OPEN_STREAM, 6, "OPEN_STREAM"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(ClampInt, Table) {
    struct Case { std::int32_t lo, value, hi, expected; };
    const Case cases[] = {
        {0, 150, 100, 100}, {0, -3, 100, 0}, {0, 42, 100, 42},
        {0, 0, 100, 0}, {0, 100, 100, 100},
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN}, {-5, -5, -5, -5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clampInt(c.lo, c.value, c.hi), c.expected) << c.lo << " " << c.value << " " << c.hi;
    EXPECT_EQ(sizeMin(3, 7), 3u);
    EXPECT_EQ(sizeMin(7, 3), 3u);
}

TEST(Reports, NonsenseAndDebugBytes) {
    testing::internal::CaptureStdout();
    nonsense(1988);
    debug(-4);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "\x1b[0;31m> Nonsensical Operation at Line 1988\x1b[0;37m\n"
              "\x1b[0;32m> Code Reached at Line -4\x1b[0;37m\n");
}

// clearNonZero zeroes every byte of its range and nothing outside it, and writes only the blocks
// that held data: every other page is made read-only first, so a write there would crash the test.
// (A page that is only read stays the shared zero page of an untouched table: nothing resident.)
TEST(ClearNonZero, ZeroesEverythingAndWritesOnlyWhatHeldData) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t pages = 64;
    void* region = mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(region, MAP_FAILED);
    auto* bytes = static_cast<unsigned char*>(region);
    // Data on pages 3 and 40: at a page's last byte, and two bytes inside one. The range starts
    // and ends off a page edge.
    struct Case { std::size_t at; unsigned char value; };
    const Case writes[] = {{3 * page + page - 1, 0xFF}, {40 * page + 17, 0x01}, {40 * page + 18, 0x80}};
    for (const Case& w : writes) bytes[w.at] = w.value;
    bytes[4] = 7;                  // before the range
    bytes[pages * page - 1] = 9;  // after it
    ASSERT_EQ(mprotect(region, pages * page, PROT_READ), 0);
    for (std::size_t p : {3u, 40u})
        ASSERT_EQ(mprotect(bytes + p * page, page, PROT_READ | PROT_WRITE), 0);

    clearNonZero(bytes + 5, pages * page - 5 - 3);
    for (const Case& w : writes) EXPECT_EQ(bytes[w.at], 0) << "byte " << w.at;
    std::size_t nonZero = 0;
    for (std::size_t i = 5; i < pages * page - 3; ++i) nonZero += bytes[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    EXPECT_EQ(bytes[4], 7);
    EXPECT_EQ(bytes[pages * page - 1], 9);

    clearNonZero(bytes, 0);  // an empty range touches nothing
    EXPECT_EQ(bytes[4], 7);
    munmap(region, pages * page);
}
