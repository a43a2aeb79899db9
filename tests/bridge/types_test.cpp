// Shared records and helpers: enumeration values that travel on the wire, clampInt, and the exact
// bytes of the nonsense and debug reports. (Record layouts are pinned by static_asserts.)
#include <gtest/gtest.h>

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
