// The seam through which the catalogue loads its images.
//
// Catalogue builders hand every entity frame, artifact icon and effect icon to the installed
// loader. The client installs one that uploads the image into a GL texture; headless programs
// (server, tools, tests) install one that only records what was asked for. The catalogue code does
// not know which one it has.
#pragma once

#include <cstdint>

#include "bridge/element.h"

namespace zven {

// Loads `file` and stores the texture name through `texture`.
using texture_loader_fp = void (*)(std::uint32_t* texture, const element_t* file);

// Installs the loader used from now on; null uninstalls it.
void setTextureLoader(texture_loader_fp loader) noexcept;

// Loads through the installed loader; with none installed, stores 0.
void loadCatalogueTexture(std::uint32_t* texture, const element_t* file);

}  // namespace zven
