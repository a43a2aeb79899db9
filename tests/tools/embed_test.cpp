// The asset embedder: names from paths, exact byte counts, bytes, and the trailing zero.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "elements.h"

using namespace zven;

TEST(EmbedAssets, NamesComeFromPathsAndBytesAreExact) {
    ASSERT_EQ(elementCount, 2u);
    const element_t* shader = findElement("shader_glsl");
    const element_t* raw = findElement("sub_raw_data_bin");
    ASSERT_EQ(shader, &shader_glsl);
    ASSERT_EQ(raw, &sub_raw_data_bin);
    EXPECT_EQ(findElement("missing_png"), nullptr);

    EXPECT_EQ(shader_glsl.size, 15u);
    EXPECT_STREQ(shader_glsl.text(), "void main() {}\n");  // readable as a C string

    ASSERT_EQ(sub_raw_data_bin.size, 4u);
    const unsigned char expected[] = {0x00, 0x01, 0x02, 0xff, 0x00};  // with the uncounted zero
    EXPECT_EQ(std::memcmp(sub_raw_data_bin.data(), expected, sizeof expected), 0);
}

TEST(EmbedAssets, ElementsAreAlignedCountThenBytes) {
    // The count is the first 8 bytes of the element and the bytes follow directly.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&shader_glsl) % 8, 0u);
    EXPECT_EQ(shader_glsl.data(), reinterpret_cast<const unsigned char*>(&shader_glsl) + 8);
}
