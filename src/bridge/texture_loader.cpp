#include "bridge/texture_loader.h"

namespace zven {

namespace {
// Written during single-threaded start-up only, before any loading happens.
texture_loader_fp installedLoader = nullptr;
}  // namespace

void setTextureLoader(texture_loader_fp loader) noexcept { installedLoader = loader; }

void loadCatalogueTexture(std::uint32_t* texture, const element_t* file) {
    if (installedLoader) {
        installedLoader(texture, file);
    } else {
        *texture = 0;
    }
}

}  // namespace zven
