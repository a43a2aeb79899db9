// The generator's private srand/rand sequence equals glibc's srand/rand, and is independent of
// the process-wide generator.
#include <gtest/gtest.h>

#include <cstdlib>

#include "worldgen/glibc_random.h"

using namespace zven;

TEST(GlibcRandom, SameSequenceAsSrandRand) {
    const unsigned int seeds[] = {0u, 1u, 2u, 42u, 12345u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu,
                                  static_cast<unsigned int>(-987654321)};
    glibc_random ours;
    for (unsigned int seed : seeds) {
        std::srand(seed);
        ours.seed(seed);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(ours.next(), std::rand()) << "seed " << seed << " draw " << i;
    }
}

TEST(GlibcRandom, UnseededStartsLikeSeedOne) {
    glibc_random fresh;
    std::srand(1);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(fresh.next(), std::rand());
}

TEST(GlibcRandom, PrivateFromTheProcessGenerator) {
    glibc_random a, b;
    a.seed(7);
    b.seed(7);
    std::srand(7);
    for (int i = 0; i < 10; ++i) {
        std::rand();  // someone else drawing must not shift ours
        EXPECT_EQ(a.next(), b.next());
    }
    // And ours must not shift theirs.
    std::srand(99);
    const int first = std::rand();
    std::srand(99);
    for (int i = 0; i < 10; ++i) a.next();
    EXPECT_EQ(std::rand(), first);
}
