// Test fixture for the content catalogue: installs a texture loader that records which embedded
// asset each texture name stands for, and builds the catalogue once per test suite with libMain.
#pragma once

#include <elements.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bridge/catalogue.h"
#include "bridge/texture_loader.h"

namespace zven::test {

// Every load, in call order; texture name n stands for loads()[n - 1].
inline std::vector<const element_t*>& loads() {
    static std::vector<const element_t*> recorded;
    return recorded;
}

inline void recordLoad(std::uint32_t* texture, const element_t* file) {
    loads().push_back(file);
    *texture = static_cast<std::uint32_t>(loads().size());
}

// The asset a texture name was loaded from, or null for 0 or an unknown name.
inline const element_t* textureFile(std::uint32_t texture) {
    if (texture == 0 || texture > loads().size()) return nullptr;
    return loads()[texture - 1];
}

// The embedded name of an asset, or "" when the pointer is not an embedded asset.
inline std::string assetName(const element_t* file) {
    for (std::size_t i = 0; i < elementCount; ++i)
        if (elementTable[i].element == file) return elementTable[i].name;
    return "";
}

// Builds the catalogue from a clean state with the recording loader; returns what libMain printed.
inline std::string buildCatalogue() {
    loads().clear();
    setTextureLoader(recordLoad);
    testing::internal::CaptureStdout();
    libMain();
    return testing::internal::GetCapturedStdout();
}

class CatalogueTest : public testing::Test {
protected:
    static void SetUpTestSuite() { buildCatalogue(); }
    static void TearDownTestSuite() { setTextureLoader(nullptr); }
};

}  // namespace zven::test
