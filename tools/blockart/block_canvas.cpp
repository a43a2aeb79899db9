// Drawing primitives of the block-art generator (see block_canvas.h).
#include "block_canvas.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace zven::blockart {

// Mixes the three inputs with odd multipliers and XOR, then xorshift-multiply rounds; uint32_t
// arithmetic wraps, so negative coordinates and seeds are well defined.
float noise01(int x, int y, int seed) {
    // Integer avalanche hash (xorshift-multiply); the same on every host.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(y) * 0xd8163841u ^
                      static_cast<std::uint32_t>(seed) * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    // The top 24 bits over 2^24 give a value in [0, 1) that is exact in a float: 0xFFFFFF maps to
    // just under 1.
    return static_cast<float>(h >> 8) / 16777216.0f;
}

Rgba Palette::at(char letter) const {
    for (const auto& [k, c] : entries)
        if (k == letter) return c;
    std::fprintf(stderr, "zven-blockart: letter '%c' is not in the palette\n", letter);
    std::exit(2);
}

void paint(Sprite& s, int ox, int oy, std::initializer_list<std::string_view> rows, const Palette& pal) {
    int y = oy;
    for (std::string_view row : rows) {
        int x = ox;
        for (char c : row) {
            // x advances on skipped letters too, so later letters keep their columns.
            if (c != '.' && c != ' ') s.set(x, y, pal.at(c));
            ++x;
        }
        ++y;
    }
}

void speckle(Sprite& s, int x, int y, int w, int h, Rgba base, Rgba dark, Rgba light, float pDark,
             float pLight, int seed) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            float n = noise01(i, j, seed);
            // For pDark 0.16 and pLight 0.14, n < 0.16 is dark and n > 0.86 is light; dark wins if
            // the two ranges overlap.
            s.set(i, j, n < pDark ? dark : (n > 1.0f - pLight ? light : base));
        }
}

}  // namespace zven::blockart
