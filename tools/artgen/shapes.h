// Shared shading helpers for sprites described as masks: a mask is a pixel grid whose letters
// name colour ramps; each pixel is lit on its upper-left edges and shaded on its lower-right
// edges, which gives every sprite the same soft bevel and light direction.
#pragma once

#include <map>
#include <vector>
#include <string>

#include "canvas.h"

namespace zven::art {

struct Ramp {
    Rgba light, base, dark;
};
Ramp ramp(std::uint32_t light, std::uint32_t base, std::uint32_t dark);

using RampSet = std::map<char, Ramp>;

// Draws a mask at (x, y): a pixel of ramp R whose upper or left neighbour is not R gets R.light,
// one whose lower or right neighbour is not R gets R.dark, else R.base. Upper-case letters in the
// palette of `flat` are drawn as they are.
void bevel(Canvas& c, int x, int y, const std::vector<std::string>& mask, const RampSet& ramps,
           const Palette& flat = {});

// A 16 × 16 sprite from a mask, with the shared dark outline around it.
Canvas sprite16(const std::vector<std::string>& mask, const RampSet& ramps, const Palette& flat = {},
                bool withOutline = true);

// Deterministic hash noise in [0, 1) for texture variation.
float hash01(int x, int y, int seed);

}  // namespace zven::art
