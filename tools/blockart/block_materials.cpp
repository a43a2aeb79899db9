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
    // Two boards per cell, three rows each, a dark gap under each; the butt joints are staggered.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            int row = y % 4;
            Rgba c = t.mid;
            if (row == 3) {
                c = t.dark;
            } else {
                int joint = (y < 4) ? 5 : 1;
                if (x == joint) c = t.dark;
                else if (row == 0) c = t.light;
                float n = noise01(x, y, seed);
                if (row != 0 && n < 0.18f) c = t.accent;  // grain
            }
            s.set(x, y, c);
        }
}

void woodWall(Sprite& s, const Tones& t, int seed) {
    // Vertical boards two pixels wide with a crossbeam, bevelled like every wall.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            Rgba c = (x % 3 == 2) ? t.dark : ((x % 3 == 0) ? t.light : t.mid);
            if (x % 3 != 2 && noise01(x, y, seed) < 0.15f) c = t.accent;
            s.set(x, y, c);
        }
    for (int x = 0; x < 8; ++x) {
        s.set(x, 3, t.light);
        s.set(x, 4, t.dark);
    }
    s.set(1, 3, t.accent);  // nail heads
    s.set(6, 3, t.accent);
    bevel(s, 0, 0, 1.12f, 0.7f);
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
    // Two courses of bricks three pixels high, mortar lines under each, joints staggered.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            int row = y % 4;
            int joint = (y < 4) ? 3 : 7;
            Rgba c;
            if (row == 3 || x == joint) c = mortar;
            else if (row == 0 || x == joint + 1 || (joint == 7 && x == 0)) c = t.light;
            else if (row == 2) c = t.dark;
            else c = t.mid;
            if (row != 3 && x != joint && noise01(x, y, seed) < 0.1f) c = t.accent;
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
