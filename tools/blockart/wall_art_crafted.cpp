// Crafted and magical walls: the zone portals, torches, fences, the clay oven, dishes, bottles,
// potted plants, the wisp lamp and the tiny wisp. Portals swirl, torch flames flicker and wisps
// float and pulse through the four frames; the rest is still.
#include <cmath>
#include <cstdlib>

#include "wall_art.h"

namespace zven::blockart {

namespace {

// A 2 × 2 portal: a ring of dark violet stone around a swirl that turns an eighth of a band per
// frame. The portal is centred on its tile, so the swirl's centre is the sprite's centre.
void portal(Sprite& s, int frame) {
    const Rgba bands[4] = {hex(0x3a1a6a), hex(0x6a2ab0), hex(0xa45ae6), hex(0xe2b4ff)};
    const Rgba stoneL = hex(0x8e7ea6), stone = hex(0x64567a), stoneD = hex(0x3c3250), core = hex(0xfaeeff);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            float dx = x + 0.5f - 8.0f, dy = y + 0.5f - 8.0f;
            float r = std::sqrt(dx * dx + dy * dy);
            if (r > 7.9f) continue;
            if (r > 5.6f) {
                // Stone ring lit from the upper left; notches every eighth of the circle.
                float lightSide = (-dx - dy) / r;
                Rgba c = lightSide > 0.5f ? stoneL : (lightSide < -0.5f ? stoneD : stone);
                if (r > 7.1f) c = scale(c, 0.8f);
                if (noise01(x, y, 14) < 0.12f) c = scale(c, 0.85f);
                s.set(x, y, c);
                continue;
            }
            float angle = std::atan2(dy, dx) / 6.2831853f + 0.5f;  // 0..1 around
            float t = angle * 2.0f + r * 0.2f + frame * 0.25f;
            int band = static_cast<int>(std::floor((t - std::floor(t)) * 4.0f)) & 3;
            Rgba c = bands[band];
            if (r < 1.6f) c = core;
            else if (r < 2.6f) c = mix(c, core, 0.5f);
            s.set(x, y, c);
        }
}

// A standing torch: a wooden stick in an iron band, and a flame that changes shape every frame.
// The torch is a tile and a half high, so the lower cell (the block's icon) still shows the band
// and the base of the flame.
void torch(Sprite& s, Rgba stick, Rgba stickDark, Rgba outer, Rgba core, Rgba base, int frame) {
    static const char* flames[4][7] = {
        {"...Y....", "...YY...", "..YWY...", "..YWWY..", "..OYWO..", "...OO...", "........"},
        {"....Y...", "...YY...", "...YWY..", "..YWWY..", "..OWYO..", "...OO...", "........"},
        {"........", "...Y....", "..YYY...", "..YWWY..", "..OWWO..", "...OO...", "........"},
        {"..Y.....", "...Y.Y..", "..YWYY..", "..YWWY..", "..OYWO..", "...OO...", "........"},
    };
    const Palette p{{'Y', outer}, {'W', core}, {'O', base}};
    const int top = 4;  // first row of the flame
    for (int y = 0; y < 7; ++y) paint(s, 0, top + y, {flames[frame][y]}, p);
    const Rgba band = hex(0x4a4a54), bandL = hex(0x7a7a88);
    s.rect(3, top + 6, 2, 16 - top - 6, stick);
    s.rect(4, top + 6, 1, 16 - top - 6, stickDark);
    s.rect(2, top + 6, 4, 2, band);
    s.rect(2, top + 6, 1, 2, bandL);
    s.set(3, 15, stickDark);
}

// A fence: a centre post and two rails running the whole width, so fences in a row join up.
void fence(Sprite& s, const Rgba light, const Rgba mid, const Rgba dark) {
    const Palette p{{'L', light}, {'m', mid}, {'d', dark}};
    paint(s, 0, 0,
          {"...LL...",
           "...Lm...",
           "LLLLmLLL",
           "mmmLmmmm",
           "...Lm...",
           "LLLLmLLL",
           "mmmLmmmm",
           "...dd..."},
          p);
}

// A ceramic bowl, rim at row 4, with the dish in rows 2–4 drawn by the caller first.
void bowl(Sprite& s) {
    const Palette p{{'W', hex(0xf2ece0)}, {'w', hex(0xc4b8a6)}, {'b', hex(0x6a8ac8)}, {'k', hex(0x8a7e6e)}};
    paint(s, 0, 4,
          {"WWWWWWWW",
           "wWbbbbWw",
           ".wwWWww.",
           "..kkkk.."},
          p);
}

// A corked glass bottle; `inside` paints the contents (rows 3–6, columns 2–5).
void bottle(Sprite& s, const std::function<void(Sprite&)>& inside) {
    const Palette p{{'c', hex(0xb0804e)}, {'C', hex(0xd4a470)}, {'g', hex(0xd8f0ff, 220)}, {'G', hex(0xa8c8e0, 220)},
                    {'i', hex(0xe8f6ff, 90)}};
    paint(s, 0, 0,
          {"...Cc...",
           "...cc...",
           "...gG...",
           "..giiG..",
           ".giiiiG.",
           ".giiiiG.",
           ".giiiiG.",
           "..GGGG.."},
          p);
    inside(s);
}

// The clay pot of the potted plants: 8 × 6 pixels standing at the bottom of a 1 × 2 block.
void pot(Sprite& s) {
    const Palette p{{'L', hex(0xe8986a)}, {'R', hex(0xcc6c40)}, {'r', hex(0xa85630)}, {'d', hex(0x6e3418)}};
    paint(s, 0, 10,
          {"LRRRRRRr",
           ".ddddddd",
           ".LRRRrd.",
           ".LRRRrd.",
           "..LRrd..",
           "..dddd.."},
          p);
}

// A green wisp: a bright core with a soft halo, bobbing and pulsing with the frame.
void wisp(Sprite& s, int cx, int cy, int frame) {
    static const int bob[4] = {0, -1, 0, 1};
    static const std::uint8_t halo[4] = {110, 150, 190, 150};
    const Rgba core = hex(0xeaffea), bright = hex(0x8cff78), haloC = hex(0x52e84a, halo[frame]);
    cy += bob[frame];
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x) {
            int d = std::abs(x) + std::abs(y);
            if (d <= 3 && !(std::abs(x) == 2 && std::abs(y) == 2)) s.set(cx + x, cy + y, haloC);
        }
    s.rect(cx - 1, cy - 1, 2, 2, bright);
    s.set(cx - 1, cy - 1, core);
    // A spark circling the wisp, one quarter turn per frame.
    static const int spark[4][2] = {{2, -2}, {2, 1}, {-3, 1}, {-3, -2}};
    s.set(cx + spark[frame][0], cy + spark[frame][1], hex(0xd8ffd0));
}

}  // namespace

void addCraftedWalls(std::vector<BlockArt>& v) {
    auto still = [&](const char* name, std::function<void(Sprite&)> draw) {
        v.push_back(wall(name, false, [draw](Sprite& s, int) { draw(s); }));
    };

    v.push_back(wall("OVERWORLD_PORTAL", true, portal));
    v.push_back(sharedWall("CAVERN_PORTAL"));

    struct Torch {
        const char* name;
        Rgba stick, stickDark, outer, core, base;
    };
    const Torch torches[] = {
        {"SHALLAND_TORCH", hex(0xc08c50), hex(0x8a5a30), hex(0xffc840), hex(0xfff6d0), hex(0xf07a20)},
        {"REDWOOD_TORCH", hex(0xb04c30), hex(0x6a2a1a), hex(0x72e85e), hex(0xe0ffd4), hex(0x2a9a3a)},
        {"COFFEE_TORCH", hex(0x7a4c2c), hex(0x3e2414), hex(0xffeaa0), hex(0xffffff), hex(0xf0a840)},
    };
    for (const Torch& t : torches) {
        Torch c = t;
        v.push_back(wall(t.name, true, [c](Sprite& s, int f) {
            torch(s, c.stick, c.stickDark, c.outer, c.core, c.base, f);
        }));
    }

    still("SHALLAND_FENCE", [](Sprite& s) { fence(s, hex(0xdcae70), hex(0xaa7c44), hex(0x6e4828)); });
    still("ARIDIS_FENCE", [](Sprite& s) { fence(s, hex(0xeadcb4), hex(0xb8a47a), hex(0x7e6e4e)); });
    still("REDWOOD_FENCE", [](Sprite& s) { fence(s, hex(0xd06a48), hex(0x94402a), hex(0x55200f)); });
    still("COFFEE_FENCE", [](Sprite& s) { fence(s, hex(0x94643e), hex(0x5e3a20), hex(0x2e1a0c)); });

    still("CLAY_OVEN", [](Sprite& s) {
        // A domed clay oven with embers glowing in its mouth.
        const Palette p{{'L', hex(0xe08a5a)}, {'R', hex(0xc0663c)}, {'r', hex(0x984a2a)}, {'d', hex(0x5e2c18)},
                        {'k', hex(0x2a1410)}, {'F', hex(0xff8a2a)}, {'Y', hex(0xffe070)}};
        paint(s, 0, 0,
              {"........",
               "..LRRR..",
               ".LLRRRr.",
               "LRRRRRrr",
               "LRkkkkrr",
               "RrkFYFkr",
               "RrFYYFrd",
               "dddddddd"},
              p);
    });

    // Dishes.
    still("POTATO_SALAD", [](Sprite& s) {
        const Palette p{{'Y', hex(0xf6dc7a)}, {'y', hex(0xd0ae4a)}, {'g', hex(0x5ab040)}, {'w', hex(0xfff8e0)}};
        paint(s, 0, 1,
              {"...g....",
               "..YwYy..",
               ".YyYgYyY"},
              p);
        bowl(s);
    });
    still("MUTTON_CURRY", [](Sprite& s) {
        const Palette p{{'C', hex(0xe08a24)}, {'c', hex(0xb0601a)}, {'m', hex(0x6e3418)}, {'g', hex(0x5ab040)}};
        paint(s, 0, 1,
              {"....g...",
               "..CmCc..",
               ".CcCmCmC"},
              p);
        bowl(s);
    });
    still("MUSHROOM_STEW", [](Sprite& s) {
        const Palette p{{'B', hex(0xa87a4e)}, {'b', hex(0x7a5030)}, {'M', hex(0xf0e4cc)}, {'m', hex(0xc8b496)}};
        paint(s, 0, 1,
              {"........",
               "..BMmB..",
               ".BbBMmbB"},
              p);
        bowl(s);
    });
    still("COOKED_SALMON", [](Sprite& s) {
        // A seared salmon fillet on a white plate.
        const Palette p{{'O', hex(0xf8966a)}, {'o', hex(0xd86a44)}, {'s', hex(0xffd4bc)}, {'c', hex(0x9a4a26)},
                        {'W', hex(0xf4f0ea)}, {'w', hex(0xc8c0b4)}, {'g', hex(0x5ab040)}};
        paint(s, 0, 1,
              {"........",
               "......g.",
               "..cccc..",
               ".cOsOsOc",
               ".oOsOsOo",
               "WWooooWW",
               ".wWWWWw."},
              p);
    });

    // Bottles.
    still("WATER_BOTTLE", [](Sprite& s) {
        bottle(s, [](Sprite& b) {
            b.rect(2, 5, 4, 2, hex(0x3a7ae0));
            b.rect(2, 4, 4, 1, hex(0x7ab4f8));
            b.set(2, 4, hex(0xc0e0ff));
        });
    });
    still("HONEY_BOTTLE", [](Sprite& s) {
        bottle(s, [](Sprite& b) {
            b.rect(2, 4, 4, 3, hex(0xe09a18));
            b.rect(2, 3, 4, 1, hex(0xffc848));
            b.set(2, 4, hex(0xffe090));
        });
    });
    v.push_back(wall("WISP_BOTTLE", true, [](Sprite& s, int f) {
        bottle(s, [f](Sprite& b) {
            static const std::uint8_t glow[4] = {120, 170, 220, 170};
            b.rect(2, 3, 4, 4, hex(0x52e84a, glow[f]));
            static const int at[4][2] = {{3, 4}, {4, 4}, {4, 5}, {3, 5}};
            b.set(at[f][0], at[f][1], hex(0xeaffea));
        });
    }));

    // Potted plants: a clay pot with the plant above it.
    still("POTTED_AGAVE", [](Sprite& s) {
        const Palette p{{'L', hex(0x9ad6c0)}, {'l', hex(0x5e9e8c)}, {'d', hex(0x3a6a5c)}};
        paint(s, 0, 2,
              {"...L....",
               "L..Ll..L",
               ".L.Ll.L.",
               ".Ll.LLl.",
               "..LlLll.",
               "LLlLllLl",
               ".LLllLl.",
               "..dddd.."},
              p);
        pot(s);
    });
    still("POTTED_SPINACH", [](Sprite& s) {
        const Palette p{{'G', hex(0x4cb458)}, {'g', hex(0x2a8a3a)}, {'d', hex(0x1a5a28)}, {'v', hex(0x9ae09a)}};
        paint(s, 0, 3,
              {"..G..G..",
               ".GgG.gG.",
               "GgvgGvgg",
               ".gvggvgG",
               "gGgvgGgd",
               ".dgddgd.",
               "..dddd.."},
              p);
        pot(s);
    });
    still("POTTED_KOBATINE_MUSHROOM", [](Sprite& s) {
        const Palette p{{'B', hex(0x4a6af0)}, {'b', hex(0x7a9aff)}, {'L', hex(0xc8e4ff)}, {'d', hex(0x2a3aa0)},
                        {'w', hex(0xdce4f4)}, {'s', hex(0xa0aac8)}};
        paint(s, 0, 2,
              {"..BBBB..",
               ".BbLbBB.",
               "BbbbbLbB",
               "dBLBBBBd",
               ".dd.wdd.",
               "...ws...",
               "...ws...",
               "..wwss.."},
              p);
        pot(s);
    });

    // Wisps.
    v.push_back(wall("WISP_LAMP", true, [](Sprite& s, int f) {
        // An iron lantern holding a captured wisp.
        const Palette p{{'k', hex(0x3e3e48)}, {'K', hex(0x6e6e7c)}, {'i', hex(0xc8ffc8, 70)}};
        paint(s, 0, 0,
              {"...kk...",
               "..KKKk..",
               ".k....k.",
               ".kiiiik.",
               ".kiiiik.",
               ".kiiiik.",
               ".KKKKKk.",
               "..kkkk.."},
              p);
        static const int at[4][2] = {{3, 3}, {4, 3}, {4, 4}, {3, 4}};
        static const std::uint8_t a[4] = {200, 240, 200, 160};
        for (int y = 2; y <= 5; ++y)
            for (int x = 2; x <= 5; ++x) s.set(x, y, hex(0x60f050, a[(f + x + y) % 4]));
        s.set(at[f][0], at[f][1], hex(0xf0fff0));
        s.set(at[(f + 1) % 4][0], at[(f + 1) % 4][1], hex(0xa0ff90));
    }));
    v.push_back(wall("TINY_WISP", true, [](Sprite& s, int f) { wisp(s, 4, 4, f); }));
}

}  // namespace zven::blockart
