// Scaling the game's window icon to the sizes desktops ask for.
//
// Each output pixel is the area-weighted average of the source pixels it covers, taken with the
// colour premultiplied by alpha, so transparent pixels (whatever colour they hold) never darken or
// tint an edge. A whole-number enlargement is therefore an exact repetition of every pixel (pixel
// art stays crisp), a whole-number reduction the plain average of each block.
#pragma once

#include <cstdint>
#include <vector>

namespace zven::icons {

struct rgba_image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // straight (not premultiplied) RGBA, rows top to bottom
};

// `source` scaled to `width` × `height` (both at least 1).
rgba_image scaleIcon(const rgba_image& source, int width, int height);

}  // namespace zven::icons
