// Shared floor and wall materials of the block-art generator (see block_materials.h).
#include "block_materials.h"

namespace zven::blockart {

void bevel(Sprite& s, int ox, int oy, float lightGain, float darkGain) {
    for (int i = 0; i < 8; ++i) {
        s.set(ox + i, oy, scale(s.get(ox + i, oy), lightGain));
        if (i > 0) s.set(ox, oy + i, scale(s.get(ox, oy + i), lightGain));
        s.set(ox + i, oy + 7, scale(s.get(ox + i, oy + 7), darkGain));
        if (i < 7) s.set(ox + 7, oy + i, scale(s.get(ox + 7, oy + i), darkGain));
    }
}

void planksFloor(Sprite& s, const Tones& t, int seed) {
    // Two long boards per cell, three rows each with a dark gap under each. Only the upper board
    // has a butt joint inside the cell, so the boards read as long planks rather than bricks.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            int row = y % 4;
            Rgba c = row == 3 ? t.dark : (row == 0 ? t.light : t.mid);
            if (row != 3 && noise01(x / 2, y, seed) < 0.22f) c = t.accent;  // two-pixel grain streaks
            if (y < 3 && x == 5) c = t.dark;
            s.set(x, y, c);
        }
}

void woodWall(Sprite& s, const Tones& t, int seed) {
    // Two round logs stacked, each four pixels high and shaded as a cylinder, with knots.
    static const int shadeOf[4] = {0, 1, 1, 2};  // light, mid, mid, dark
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            int k = shadeOf[y % 4];
            Rgba c = k == 0 ? t.light : (k == 1 ? t.mid : t.dark);
            if (k == 1 && noise01(x / 2, y, seed) < 0.25f) c = t.accent;
            s.set(x, y, c);
        }
    s.set(2, 1, t.dark);  // knots
    s.set(6, 6, t.dark);
    bevel(s, 0, 0, 1.18f, 0.6f);
}

void rockFloor(Sprite& s, const Tones& t, int seed) {
    speckle(s, 0, 0, 8, 8, t.mid, t.dark, t.light, 0.16f, 0.14f, seed);
    // A few accent grains (minerals) on the flat stone.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (noise01(x, y, seed + 77) < 0.05f) s.set(x, y, t.accent);
}

void rockWall(Sprite& s, const Tones& t, int seed) {
    // Lumpy rock: larger patches than the floor, from noise averaged over 2 × 2 cells.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            float n = 0.6f * noise01(x / 2, y / 2, seed) + 0.4f * noise01(x, y, seed + 1);
            Rgba c = n < 0.3f ? t.dark : (n > 0.72f ? t.light : t.mid);
            if (noise01(x, y, seed + 2) < 0.06f) c = t.accent;
            s.set(x, y, c);
        }
    bevel(s, 0, 0, 1.15f, 0.68f);
}

void brickWall(Sprite& s, const Tones& t, Rgba mortar, int seed) {
    // Two courses of bricks three pixels high with mortar under each; the vertical joints of the
    // courses are staggered by half a brick. Each brick is lit on its top row and shaded at its
    // right end.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            int row = y % 4;
            int joint = (y < 4) ? 3 : 7;
            Rgba c = t.mid;
            if (row == 3 || x == joint) c = mortar;
            else if (x == (joint + 7) % 8) c = t.dark;
            else if (row == 0) c = t.light;
            else if (noise01(x, y, seed) < 0.15f) c = t.accent;
            s.set(x, y, c);
        }
}

void tileFloor(Sprite& s, const Tones& t, Rgba grout, int seed) {
    // Four square tiles of 3 × 3 pixels with grout on the right and bottom of each.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            int tx = x % 4, ty = y % 4;
            Rgba c;
            if (tx == 3 || ty == 3) c = grout;
            else if (tx == 0 && ty == 0) c = t.light;
            else if (tx == 2 || ty == 2) c = t.dark;
            else c = t.mid;
            if (tx != 3 && ty != 3 && noise01(x, y, seed) < 0.1f) c = t.accent;
            s.set(x, y, c);
        }
}

void grassFloor(Sprite& s, const Tones& t, int seed) {
    speckle(s, 0, 0, 8, 8, t.mid, t.dark, t.mid, 0.18f, 0.0f, seed);
    // Short upright blades: a light pixel with its shadow underneath.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (noise01(x, y, seed + 5) < 0.14f) {
                s.set(x, y, t.light);
                s.set(x, (y + 1) % 8, t.accent);
            }
}

}  // namespace zven::blockart
