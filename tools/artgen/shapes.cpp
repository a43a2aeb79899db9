// Bevel shading, mask sprites and hash noise.
#include "shapes.h"

#include <cstdio>
#include <cstdlib>

#include "sprites.h"

namespace zven::art {

Ramp ramp(std::uint32_t light, std::uint32_t base, std::uint32_t dark) {
    return Ramp{hex(light), hex(base), hex(dark)};
}

void bevel(Canvas& c, int x, int y, const std::vector<std::string>& mask, const RampSet& ramps,
           const Palette& flat) {
    // Reads outside the mask, including past the end of a shorter row, count as '.', so pixels on
    // a sprite's border always see a different neighbour and get lit or shaded there.
    auto at = [&](int i, int j) -> char {
        if (j < 0 || j >= int(mask.size()) || i < 0 || i >= int(mask[j].size())) return '.';
        return mask[j][i];
    };
    for (int j = 0; j < int(mask.size()); ++j)
        for (int i = 0; i < int(mask[j].size()); ++i) {
            char ch = mask[j][i];
            // '.' and ' ' leave the canvas pixel untouched, so they stay transparent or keep
            // whatever was drawn before.
            if (ch == '.' || ch == ' ') continue;
            // The flat palette is checked before the ramps, so a letter present in both is drawn
            // flat, without bevel.
            if (auto f = flat.find(ch); f != flat.end()) {
                c.set(x + i, y + j, f->second);
                continue;
            }
            auto r = ramps.find(ch);
            // An unknown letter stops the whole run rather than leaving a gap in the sprite.
            if (r == ramps.end()) {
                std::fprintf(stderr, "zven-artgen: no ramp for '%c'\n", ch);
                std::abort();
            }
            Rgba col = r->second.base;
            if (at(i, j + 1) != ch || at(i + 1, j) != ch) col = r->second.dark;
            // Tested after the dark rule, so a pixel bordered on both sides, such as a
            // one-pixel-wide stroke, ends up light.
            if (at(i, j - 1) != ch || at(i - 1, j) != ch) col = r->second.light;
            c.set(x + i, y + j, col);
        }
}

Canvas sprite16(const std::vector<std::string>& mask, const RampSet& ramps, const Palette& flat,
                bool withOutline) {
    Canvas c(16, 16);
    bevel(c, 0, 0, mask, ramps, flat);
    if (withOutline) c.outline(kInk);
    return c;
}

float hash01(int x, int y, int seed) {
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Keeps the low 24 bits and divides by 2^24, so the result lies in [0, 1) and equal inputs
    // give the same value on every run.
    return (h & 0xffffff) / float(0x1000000);
}

}  // namespace zven::art
