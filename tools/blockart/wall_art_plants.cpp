// Plant walls: grass tufts, weeds, bushes (plain, with berries, with beehives), trees, logs, agave,
// cactus, ferns, herbs, flowers, lily pads, the crops in their growing and ripe forms, the
// mushrooms and the calcium weavings. All are transparent around their shape and still, except the
// junglegem tree whose gems shimmer.
//
// Tall blocks stand on their tile: the lowest row of the sprite is the ground line, and the sprite
// reaches up into the tiles above.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "wall_art.h"

namespace zven::blockart {

namespace {

// Greens shared by the temperate plants, so the overworld reads as one palette.
const Palette leafy{{'G', hex(0x8fe060)}, {'g', hex(0x58b040)}, {'d', hex(0x347a2c)}, {'k', hex(0x225522)},
                    {'b', hex(0x6a4626)}, {'B', hex(0x8a5e34)}};

// Base bush that SHALLAND_BUSH uses directly and that BLUEBERRY_BUSH, BEEHIVE_BUSH and
// HONEY_BEEHIVE_BUSH draw first before painting over it. The sprite is 8 wide and 16 tall: foliage
// fills rows 4 to 12 and the brown trunk fills rows 13 to 15, so the bottom row is the ground
// line.
void shallandBush(Sprite& s) {
    paint(s, 0, 0,
          {"........",
           "........",
           "........",
           "........",
           "...GG...",
           "..GggG..",
           ".GgGggG.",
           ".gggGggd",
           "GgGgggGd",
           "ggggGgdd",
           "gGggggdd",
           "dgggGgdd",
           ".dgggdd.",
           "..kbbk..",
           "...bb...",
           "..bbbb.."},
          leafy);
}

// Shortcut for the IMMINENT_ sprouts, so every young crop shares the leafy greens and its dark 'k'
// soil marks.
void sprout(Sprite& s, std::initializer_list<std::string_view> rows) {
    paint(s, 0, 0, rows, leafy);
}

// Cap colours of the Kahri mushrooms (crimson with pale spots) and their cream stems.
const Palette kahri{{'C', hex(0xd8508c)}, {'c', hex(0x9a2a62)}, {'S', hex(0xf8d0e4)}, {'k', hex(0x5a1838)},
                    {'w', hex(0xf2e6d8)}, {'s', hex(0xc4b2a4)}};

// A conifer crown tier: rows top..bottom, half-width growing from wTop to wBottom around x = cx.
void tier(Sprite& s, float cx, int top, int bottom, float wTop, float wBottom, int seed) {
    // The four needle shades. Light sits on the left flank, dark on the right flank, and shadow on
    // each tier's lowest row.
    const Rgba light = hex(0x5c9c4a), mid = hex(0x3a7638), dark = hex(0x24502a), shadow = hex(0x1a3a20);
    // Each row's half-width is interpolated linearly from wTop to wBottom. For tier(s, 8, 0, 8,
    // 0.6, 4.5, ...) at y = 4, t = 0.5 and hw = 0.6 + 3.9 × 0.5 = 2.55.
    for (int y = top; y <= bottom; ++y) {
        // The guard for bottom == top avoids a division by zero. A one-row tier takes t = 1, which
        // is the full width wBottom.
        float t = bottom == top ? 1.0f : static_cast<float>(y - top) / static_cast<float>(bottom - top);
        float hw = wTop + (wBottom - wTop) * t;
        for (int x = 0; x < s.w; ++x) {
            // Pixel centres are measured from cx. With cx = 8 and hw = 2.55, x = 6 gives dx = -1.5
            // and is drawn, while x = 4 gives dx = -3.5 and is skipped. That makes the crown
            // symmetric about the line between columns 7 and 8.
            float dx = (static_cast<float>(x) + 0.5f) - cx;
            if (std::fabs(dx) > hw) continue;
            // The left 32.5% of the width (dx < -0.35·hw) is light, the right 30% (dx > 0.4·hw) is
            // dark, and the middle is mid. At hw = 2.55, x = 6 (dx = -1.5 < -0.89) is light.
            Rgba c = dx < -hw * 0.35f ? light : (dx > hw * 0.4f ? dark : mid);
            // The bottom row is always shadow, with no noise. This row is the dark underside that
            // separates one tier from the next.
            if (y == bottom) c = shadow;
            else if (noise01(x, y, seed) < 0.18f) c = (c == light) ? mid : dark;
            s.set(x, y, c);
        }
    }
}

}  // namespace

// Appends one wall entry to v for each plant, in the order written below.
void addPlantWalls(std::vector<BlockArt>& v) {
    // Adapts a drawing that ignores the frame number to the (Sprite&, int) form that wall expects,
    // passing false. JUNGLEGEM_TREE is the one entry below that passes true and reads the frame.
    // draw is captured by value because the stored lambda outlives this call.
    auto still = [&](const char* name, std::function<void(Sprite&)> draw) {
        v.push_back(wall(name, false, [draw](Sprite& s, int) { draw(s); }));
    };

    // ---- grass, weeds, herbs --------------------------------------------------------------------
    still("SHALLAND_GRASS", [](Sprite& s) {
        // Short tufts in the top 8 rows. The 'k' pixels at both ends of the last row use leafy's
        // darkest green.
        paint(s, 0, 0,
              {"........",
               "........",
               "..G...G.",
               ".Gg.G.g.",
               ".gGdg.gG",
               "..gdgGg.",
               ".Gdgdgd.",
               "kdgddgdk"},
              leafy);
    });
    // Same letter scheme as leafy ('G' light to 'k' darkest), but recoloured in straw yellows.
    still("ARIDIS_GRASS", [](Sprite& s) {
        const Palette p{{'G', hex(0xf0e69a)}, {'g', hex(0xcabc62)}, {'d', hex(0x908232)}, {'k', hex(0x6a5e24)}};
        paint(s, 0, 0,
              {"........",
               ".G......",
               ".g...G..",
               "..g.G..G",
               "..gGg.g.",
               "G.dgg.g.",
               ".gdgdgd.",
               "kdgddgdk"},
              p);
    });
    // The 'r' pixels are reddish tips scattered among the weeds.
    still("REDWOOD_WEEDS", [](Sprite& s) {
        const Palette p{{'G', hex(0x6eae4c)}, {'g', hex(0x3e7e36)}, {'d', hex(0x2a5a2a)}, {'r', hex(0xa04a2c)}};
        paint(s, 0, 0,
              {"........",
               "........",
               "..d..r..",
               ".dgd.gd.",
               "..gGdg.r",
               ".dgdgGd.",
               "dgGdgdgd",
               ".ddgddd."},
              p);
    });
    still("SUBTERRIN_HERBS", [](Sprite& s) {
        // Pale cave herbs that grow on moss without sunlight.
        const Palette p{{'W', hex(0xe0fff4)}, {'G', hex(0xa0e8d4)}, {'g', hex(0x62b4a4)}, {'d', hex(0x36786e)}};
        paint(s, 0, 0,
              {"........",
               "..W...W.",
               ".GgW.Gg.",
               "W.gG.g.W",
               ".GgdGg.g",
               "..gdg.Gg",
               ".Ggdgdg.",
               "..dgdd.."},
              p);
    });
    still("ARCTIC_HERBS", [](Sprite& s) {
        // Frost-tipped blue-green tufts.
        const Palette p{{'W', hex(0xf6fcff)}, {'g', hex(0x7ab4aa)}, {'d', hex(0x4a807a)}, {'k', hex(0x33605c)}};
        paint(s, 0, 0,
              {"........",
               "........",
               ".W...W..",
               ".g.W.g.W",
               "Wgd.gdWg",
               ".dg.gdg.",
               ".gdgdgd.",
               "kdkddkdk"},
              p);
    });
    still("FERN", [](Sprite& s) {
        const Palette p{{'G', hex(0x62d49a)}, {'g', hex(0x228a5e)}, {'d', hex(0x145a3e)}};
        paint(s, 0, 0,
              {"........",
               "...G....",
               ".G.gG.G.",
               "GgG.gGgG",
               ".ggGgg.g",
               "gG.ggdGg",
               ".g.gdgg.",
               "..ddgd.."},
              p);
    });

    // ---- bushes and trees -----------------------------------------------------------------------
    still("SHALLAND_BUSH", shallandBush);
    // Appended here without a drawing, between the plain bush and its berry form.
    v.push_back(sharedWall("IMMINENT_BLUEBERRY_BUSH"));
    still("BLUEBERRY_BUSH", [](Sprite& s) {
        shallandBush(s);
        const Rgba berry = hex(0x3a48d8), shine = hex(0x9aa8ff);
        // Berry positions as {x, y} on top of the base bush. Each berry also sets the pixel above
        // it to shine, so every y must be at least 1. The highest berry at (2, 6) puts its shine
        // at (2, 5).
        const int at[][2] = {{2, 6}, {5, 7}, {1, 9}, {4, 10}, {6, 9}, {3, 12}, {6, 12}};
        for (const auto& b : at) {
            // The berry is set before its shine. A berry directly below another, for example (6,
            // 9) and (6, 12), keeps its own colour because the shines are only one row up.
            s.set(b[0], b[1], berry);
            s.set(b[0], b[1] - 1, shine);
        }
    });
    still("BEEHIVE_BUSH", [](Sprite& s) {
        shallandBush(s);
        // An empty grey-tan hive hanging in the bush.
        const Palette p{{'h', hex(0xb4a276)}, {'H', hex(0xd6c698)}, {'s', hex(0x8a7a52)}, {'k', hex(0x3a3020)}};
        // The 4-wide hive is placed at x = 2, y = 7, so it covers columns 2 to 5 and rows 7 to 12,
        // over the middle of the foliage.
        paint(s, 2, 7,
              {".Hh.",
               "HHhh",
               "ssss",
               "Hhhh",
               "sssk",
               ".hs."},
              p);
    });
    still("HONEY_BEEHIVE_BUSH", [](Sprite& s) {
        shallandBush(s);
        // A golden hive full of honey, dripping.
        const Palette p{{'h', hex(0xeab030)}, {'H', hex(0xffd868)}, {'s', hex(0xb07818)}, {'k', hex(0x4a2c08)},
                        {'y', hex(0xffc020)}};
        // Same hive outline as the empty one, recoloured gold. It has two extra rows for a drip in
        // column x = 4 that runs down to row 14, past the foliage into the trunk rows.
        paint(s, 2, 7,
              {".Hh.",
               "HHhh",
               "ssss",
               "Hhhh",
               "sssk",
               ".hy.",
               "..y.",
               "..y."},
              p);
    });
    still("ARIDIS_BUSH", [](Sprite& s) {
        // A tall, sparse desert shrub with olive leaf clusters on a twisted stem.
        const Palette p{{'o', hex(0x7e9434)}, {'O', hex(0xb4c45a)}, {'d', hex(0x4e5e20)}, {'b', hex(0x5a3e24)},
                        {'B', hex(0x7e5834)}};
        // 8 × 24, taller than the base bush. The lowest row with its split roots is the ground
        // line.
        paint(s, 0, 0,
              {"........",
               "........",
               "...oO...",
               "..oOoo..",
               ".oOooOo.",
               ".ooOoood",
               "oOooOod.",
               ".oodood.",
               "..oboOo.",
               ".Oob.od.",
               "oOoob.o.",
               ".odOob..",
               "..d.bb..",
               "....b...",
               "...Bb...",
               "...b.oO.",
               ".oob.Oo.",
               ".Ood.b..",
               "..dbBb..",
               "...Bb...",
               "...Bb...",
               "...Bb...",
               "..BbBb..",
               ".bb..bb."},
              p);
    });
    still("COFFEE_BUSH", [](Sprite& s) {
        // A tall, dense bush of dark glossy leaves with red coffee cherries.
        const Palette p{{'g', hex(0x2f8a3a)}, {'G', hex(0x58b852)}, {'d', hex(0x1c5a28)}, {'R', hex(0xe0402c)},
                        {'r', hex(0x8a1c14)}, {'b', hex(0x5a3a22)}};
        // The cherries are the 'R' pixels. Their darker 'r' undersides are added by the loop below
        // rather than drawn into the rows.
        paint(s, 0, 0,
              {"........",
               "...gg...",
               "..gGgg..",
               ".gGgRgg.",
               ".ggggGgd",
               "gGgRggdg",
               "gggggRgd",
               ".gRgGggd",
               ".gggggd.",
               "gGgRgggd",
               "ggggRgdd",
               "gRgGgggd",
               ".ggggRd.",
               "gGRgggdd",
               "gggggRgd",
               ".gRggggd",
               ".dggRgd.",
               "..dgggd.",
               "...db...",
               "...bb...",
               "...bb...",
               "...bb...",
               "..bbbb..",
               ".b....b."},
              p);
        // Scans the whole 8 × 24 sprite for the exact cherry colour. The bottom-edge check, the
        // pixel below having nonzero alpha, and noise under 0.5 must all hold, so only some
        // cherries get the dark pixel below them. The new colour differs from the cherry colour,
        // so the top-down scan never chains the darkening further down.
        for (int y = 0; y < 24; ++y)  // each cherry gets a dark underside
            for (int x = 0; x < 8; ++x)
                if (s.get(x, y) == hex(0xe0402c) && y + 1 < 24 && s.get(x, y + 1).a && noise01(x, y, 44) < 0.5f)
                    s.set(x, y + 1, hex(0x8a1c14));
    });
    // A 16-wide, 32-tall sprite. The trunk is drawn first and the three crown tiers afterwards, so
    // the crown covers the top of the trunk down to row 21.
    still("REDWOOD_TREE", [](Sprite& s) {
        // A tall conifer: red-brown trunk with roots, three tiers of dark needles.
        const Rgba barkL = hex(0xc0603e), bark = hex(0x94402a), barkD = hex(0x5e2416);
        // The trunk spans columns 6 to 9 and rows 17 to 31. Row 31 is the ground line.
        for (int y = 17; y < 32; ++y)
            for (int x = 6; x < 10; ++x) {
                // The left edge column is lit, the right edge column is dark, and the inner
                // columns are mid bark.
                Rgba c = x == 6 ? barkL : (x == 9 ? barkD : bark);
                // Only the inner columns 7 and 8 get noisy dark streaks, so both edges stay clean.
                if (x > 6 && x < 9 && noise01(x, y, 9) < 0.25f) c = barkD;
                s.set(x, y, c);
            }
        s.rect(5, 30, 1, 2, bark);
        s.rect(10, 30, 1, 2, barkD);
        // Roots flare one pixel wider on the lowest row only, at x = 4 and x = 11, with the lit
        // side on the left as on the trunk.
        s.set(4, 31, barkL);
        s.set(11, 31, barkD);
        // The tiers overlap: rows 5 to 8 and 11 to 14 are painted twice, and each later, wider
        // tier wins. At y = 8, tier 1 covers x = 3 to 12 but tier 2 (hw 3.5) repaints x = 4 to 11,
        // so tier 1's shadow shows only at x = 3 and x = 12.
        tier(s, 8.0f, 0, 8, 0.6f, 4.5f, 90);
        tier(s, 8.0f, 5, 14, 2.0f, 6.5f, 91);
        // At its bottom row y = 21, the half-width is 8, so this shadow line spans all 16 columns.
        tier(s, 8.0f, 11, 21, 3.0f, 8.0f, 92);
    });
    still("REDWOOD_LOG", [](Sprite& s) {
        // A felled trunk lying on the ground, its cut end showing the rings.
        const Rgba barkL = hex(0xc0603e), bark = hex(0x94402a), barkD = hex(0x5e2416), k = hex(0x3a160c);
        // The log body spans columns 1 to 11 and rows 2 to 7: a lit top row, a dark bottom row and
        // mid bark between them.
        for (int y = 2; y < 8; ++y)
            for (int x = 1; x < 12; ++x) {
                Rgba c = y == 2 ? barkL : (y == 7 ? barkD : bark);
                // Integer division by 3 gives three neighbouring columns the same noise value. For
                // example, x = 3, 4 and 5 all query noise01(1, y, 10), so dark marks come out as
                // horizontal streaks three pixels long.
                if (y > 2 && y < 7 && noise01(x / 3, y, 10) < 0.3f) c = barkD;
                s.set(x, y, c);
            }
        // Two dark pixels at x = 0 round off the log's far end.
        s.set(0, 4, barkD);
        s.set(0, 5, barkD);
        const Palette p{{'R', hex(0xe6b07a)}, {'r', hex(0xb07040)}, {'k', k}, {'c', hex(0x8a4a24)}};
        // The cut end is placed at x = 11, so its 5-wide ring face covers columns 11 to 15 and
        // replaces the body's last column.
        paint(s, 11, 2,
              {".kkk.",
               "kRrRk",
               "krcrk",
               "kRrRk",
               "kRRRk",
               ".kkk."},
              p);
    });
    still("AGAVE", [](Sprite& s) {
        // A desert rosette of thick, pointed blue-green leaves.
        const Palette p{{'L', hex(0x9ad6c0)}, {'l', hex(0x5e9e8c)}, {'d', hex(0x3a6a5c)}, {'t', hex(0xc8a040)}};
        // 16 wide but only 8 rows tall. The 'd' row along the bottom is the base of the rosette on
        // the ground line.
        paint(s, 0, 0,
              {"......t.........",
               "..t...Ll....t...",
               "...L..Ll...Ll...",
               "t..Ll.LlL.Ll..t.",
               ".Ll.LlLlLLl..Ll.",
               "..LLlLlllLlLLl..",
               ".LLlllllllllLLl.",
               "...dddddddddd..."},
              p);
    });
    still("CACTUS_STEPTRAP", [](Sprite& s) {
        // Low barrel cacti bristling with pale spines, hidden in the sand.
        const Palette p{{'G', hex(0x6ec060)}, {'g', hex(0x3a8a3e)}, {'d', hex(0x24602c)}, {'w', hex(0xfff6d8)}, {'k', hex(0x8a7a4a)}};
        // The pale 'w' spines stick out around each barrel. The last row mixes 'k' and 'd' pixels
        // along the base.
        paint(s, 0, 0,
              {"........",
               "..w.w...",
               ".wGGGw..",
               "wGgGdGw.",
               ".GgGdG.w",
               "wGgGdGwG",
               ".GgGdGGg",
               ".kdddkdd"},
              p);
    });
    v.push_back(wall("JUNGLEGEM_TREE", true, [](Sprite& s, int f) {
        // A small tropical tree bearing amber gems that glitter in turn.
        const Palette p{{'G', hex(0x7ae05a)}, {'g', hex(0x38aa44)}, {'d', hex(0x227a34)}, {'b', hex(0x7a5030)},
                        {'B', hex(0xa8764a)}, {'A', hex(0xffb42c)}, {'a', hex(0xc07410)}};
        // The four gems listed below sit on 'A' cells of these rows, for example (7, 3) and (10,
        // 5). They are repainted amber on each call before this frame's highlights are set. The
        // 'A' at (4, 4) is never highlighted.
        paint(s, 0, 0,
              {"................",
               "......GGgg......",
               "....GGgggggd....",
               "...GgggAgggdd...",
               "..GgAgggggGgdd..",
               "..ggagggggAggd..",
               ".GggggGggggagdd.",
               ".ggAgggggAggggd.",
               ".dgagggdgaggAdd.",
               "..ddgddBbdggadd.",
               "....dd.Bb.ddd...",
               ".......Bb.......",
               ".......Bb.......",
               ".......Bb.......",
               "......BBbb......",
               ".....bb..bb....."},
              p);
        // f indexes this table directly, so the frame number must be 0 to 3.
        static const int gems[4][2] = {{7, 3}, {10, 5}, {3, 7}, {12, 8}};
        // The brightest highlight goes on gem f and a softer one on gem (f + 2) % 4. At f = 1,
        // (10, 5) is bright and (12, 8) is soft, so two gems glitter in each frame.
        s.set(gems[f][0], gems[f][1], hex(0xfff4c0));
        s.set(gems[(f + 2) % 4][0], gems[(f + 2) % 4][1], hex(0xffd060));
    }));

    // ---- flowers and water plants ---------------------------------------------------------------
    auto poppy = [&](const char* name, Rgba petal, Rgba petalDark) {
        // petal and petalDark are copied into the stored lambda, because the wall keeps the
        // drawing after poppy returns.
        still(name, [=](Sprite& s) {
            const Palette p{{'R', petal}, {'r', petalDark}, {'k', hex(0x2a1a1e)}, {'g', hex(0x3e9a40)},
                            {'G', hex(0x76cc5a)}};
            paint(s, 0, 0,
                  {"........",
                   "..RRr...",
                   ".RRkRr..",
                   "..Rrr.R.",
                   "...g.RrG",
                   "...g..g.",
                   "..Gggg..",
                   "...gg..."},
                  p);
        });
    };
    // Both poppies share the shape and leaf colours and differ only in the two petal colours.
    poppy("RED_POPPY", hex(0xf0402c), hex(0xa8201a));
    poppy("PURPLE_POPPY", hex(0xb866f0), hex(0x7430b0));
    still("VIVO_ORCHID", [](Sprite& s) {
        const Palette p{{'P', hex(0xff7ad0)}, {'p', hex(0xc83a9c)}, {'Y', hex(0xfff0a0)}, {'g', hex(0x3a9a48)},
                        {'G', hex(0x6ac860)}};
        paint(s, 0, 0,
              {"........",
               "..PpP...",
               ".PpYpP..",
               "..PpP.P.",
               "...g.PYP",
               "...g.gP.",
               ".Gg.gg..",
               "..ggg..."},
              p);
    });
    // A lambda without captures, so BLOOMING_LILYPAD can copy it into its own drawing.
    auto lilypad = [](Sprite& s) {
        const Palette p{{'G', hex(0x7ad060)}, {'g', hex(0x48a040)}, {'d', hex(0x2c7030)}, {'v', hex(0x9ae68a)}};
        paint(s, 0, 0,
              {"........",
               "..GGGG..",
               ".GgggGG.",
               "GggvggGG",
               "Gggv....",
               "Gggggvgg",
               ".gggggd.",
               "..dddd.."},
              p);
    };
    still("LILYPAD", lilypad);
    // Draws the plain pad first, then paints the flower over it.
    still("BLOOMING_LILYPAD", [lilypad](Sprite& s) {
        lilypad(s);
        const Palette p{{'P', hex(0xffa8d0)}, {'p', hex(0xe06aa0)}, {'W', hex(0xfff0f6)}, {'Y', hex(0xffe060)}};
        // The 5 × 5 flower is placed at (1, 1), covering columns 1 to 5 and rows 1 to 5, over the
        // upper part of the pad.
        paint(s, 1, 1,
              {".W.P.",
               "PpWpP",
               ".WYW.",
               "PpPpP",
               ".p.p."},
              p);
    });

    // ---- crops: growing (IMMINENT_) and ripe forms -------------------------------------------
    still("IMMINENT_POTATO", [](Sprite& s) {
        sprout(s, {"........",
                   "........",
                   "........",
                   "..G.G...",
                   "..GgG.G.",
                   "...gGg..",
                   "...g....",
                   "..kgk..."});
    });
    still("POTATO", [](Sprite& s) {
        // Same three greens as leafy, but 'k' is redefined as brown soil, and 'p'/'P' are the
        // tubers along the bottom rows.
        paint(s, 0, 0,
              {"..G..G..",
               ".GgG.gG.",
               "..gGgGg.",
               ".gGgggG.",
               "..ggdg..",
               "...dd...",
               ".pP.dpP.",
               ".ppk.pp."},
              Palette{{'G', hex(0x8fe060)}, {'g', hex(0x58b040)}, {'d', hex(0x347a2c)}, {'k', hex(0x5a3c20)},
                      {'p', hex(0xb08850)}, {'P', hex(0xe0bc84)}});
    });
    still("IMMINENT_SPINACH", [](Sprite& s) {
        sprout(s, {"........",
                   "........",
                   "........",
                   "........",
                   ".Gg.gG..",
                   "..gGg...",
                   "...g....",
                   "..kgk..."});
    });
    still("SPINACH", [](Sprite& s) {
        const Palette p{{'G', hex(0x4cb458)}, {'g', hex(0x2a8a3a)}, {'d', hex(0x1a5a28)}, {'v', hex(0x9ae09a)}};
        paint(s, 0, 0,
              {"........",
               "........",
               "..G..G..",
               ".GgG.gG.",
               "GgvgGvgg",
               ".gvggvgG",
               "gGgvgGgd",
               ".dgddgd."},
              p);
    });
    still("IMMINENT_RICE", [](Sprite& s) {
        // Young rice shoots standing in the water.
        const Palette p{{'G', hex(0x9ae070)}, {'g', hex(0x5aa848)}, {'w', hex(0x9cc8f0, 180)}};
        // The 'w' water has alpha 180, so the bottom row of the shoot stands in translucent water.
        paint(s, 0, 0,
              {"........",
               "........",
               "........",
               ".G...G..",
               ".g.G.g.G",
               ".gGg.gGg",
               "..g.g.g.",
               "wwgwwgww"},
              p);
    });
    still("RICE", [](Sprite& s) {
        // Ripe rice: golden heads bending over green stalks.
        const Palette p{{'Y', hex(0xf6d868)}, {'y', hex(0xc8a040)}, {'g', hex(0x5aa048)}, {'G', hex(0x8ad060)},
                        {'w', hex(0x9cc8f0, 180)}};
        // Shares the translucent water row with IMMINENT_RICE. The golden heads fill the top rows.
        paint(s, 0, 0,
              {".Y...Y..",
               "YyY.YyY.",
               ".y.Yy.yY",
               ".g..g.yy",
               ".g.g.g.g",
               "..gGg.g.",
               ".gGggGg.",
               "wwgwgwgw"},
              p);
    });
    still("IMMINENT_ONION", [](Sprite& s) {
        sprout(s, {"........",
                   "........",
                   "........",
                   "...G.G..",
                   "...g.g..",
                   "...gGg..",
                   "....g...",
                   "...kgk.."});
    });
    still("ONION", [](Sprite& s) {
        const Palette p{{'g', hex(0x58b040)}, {'G', hex(0x8fe060)}, {'O', hex(0xc874b0)}, {'w', hex(0xf4d4ec)},
                        {'o', hex(0x84407a)}};
        // The bulb fills rows 4 to 7 under the leaves. 'w' is a single highlight pixel on it.
        paint(s, 0, 0,
              {"..G.G...",
               "..g.g.G.",
               "...gGg..",
               "...gg...",
               "..OOOo..",
               ".OwOOOo.",
               ".OOOOoo.",
               "..oooo.."},
              p);
    });
    still("IMMINENT_WATERMELON", [](Sprite& s) {
        const Palette p{{'G', hex(0x8fe060)}, {'g', hex(0x58b040)}, {'D', hex(0x2a7a2a)}, {'L', hex(0x8ad060)}};
        // The young vine is drawn in the leafy greens. The 'D'/'L' block at the bottom right is a
        // small striped fruit.
        paint(s, 0, 0,
              {"........",
               "........",
               "..G.....",
               ".GgG..G.",
               "..g.gGg.",
               ".gGgg.g.",
               "gg..DLD.",
               ".g..DLD."},
              p);
    });
    still("WATERMELON", [](Sprite& s) {
        const Palette p{{'D', hex(0x22702a)}, {'L', hex(0x86cc5c)}, {'H', hex(0xc8f0a0)}, {'s', hex(0x6a4626)},
                        {'k', hex(0x18501e)}};
        // Alternating 'D' and 'L' columns make the stripes, 's' is the stalk, and 'H' is a
        // highlight.
        paint(s, 0, 0,
              {"........",
               "....s...",
               "..DLLDs.",
               ".LHDLLDD",
               "DLLDLLDD",
               "DLLDLLDD",
               ".LLDLLD.",
               "..kkkk.."},
              p);
    });

    // ---- mushrooms ------------------------------------------------------------------------------
    still("KOBATINE_MUSHROOM", [](Sprite& s) {
        // A glowing blue cave mushroom.
        const Palette p{{'B', hex(0x4a6af0)}, {'b', hex(0x7a9aff)}, {'L', hex(0xc8e4ff)}, {'d', hex(0x2a3aa0)},
                        {'w', hex(0xdce4f4)}, {'s', hex(0xa0aac8)}};
        // The cap fills rows 1 to 4. Its 'd' underside rows border the cream stem, which widens on
        // the ground line.
        paint(s, 0, 0,
              {"........",
               "..BBBB..",
               ".BbLbBB.",
               "BbbbbLbB",
               "dBLBBBBd",
               ".dd.wdd.",
               "...ws...",
               "..wwss.."},
              p);
    });
    still("SMALL_KAHRI_MUSHROOM", [](Sprite& s) {
        // Uses the shared kahri palette, which is also used by the bundle and the large mushroom.
        paint(s, 0, 0,
              {"........",
               "........",
               "..cCCc..",
               ".cCSCCc.",
               ".CCCCSc.",
               "..kwsk..",
               "...ws...",
               "..wwss.."},
              kahri);
    });
    still("KAHRI_MUSHROOM_BUNDLE", [](Sprite& s) {
        // Two capped mushrooms of different heights. Their stems meet on the shared bottom row.
        paint(s, 0, 0,
              {"....cCc.",
               "...cSCCc",
               ".cc.kws.",
               "cSCc.ws.",
               "kCCk.ws.",
               ".ws.cCc.",
               ".ws.kSk.",
               "wwsswwss"},
              kahri);
    });
    still("LARGE_KAHRI_MUSHROOM", [](Sprite& s) {
        // 16 rows tall. The full-width 'k' row 7 is the gill line between the cap and the stem.
        paint(s, 0, 0,
              {"........",
               "........",
               "..cCCc..",
               ".cCSCCc.",
               "cCCCCSCc",
               "CSCCCCCc",
               "cCCCSCCc",
               "kkkkkkkk",
               "...ws...",
               "...ws...",
               "..wws...",
               "..wss...",
               "...ws...",
               "...ws...",
               "..wwss..",
               ".wwssss."},
              kahri);
    });
    still("OMINOUS_KAHRI_MUSHROOM", [](Sprite& s) {
        // A towering, dark mushroom with glowing spots and a thick pale stem.
        const Rgba cap = hex(0x5a1a4a), capL = hex(0x84306a), capD = hex(0x3a0e30), glow = hex(0xff70c0),
                   gill = hex(0x2a0a22), stem = hex(0xd8c8dc), stemD = hex(0x9a88a4), stemL = hex(0xf0e6f4);
        // Fills a half-ellipse centred at x = 8, y = 11, with radii 8 across and 10.5 up. Only
        // rows 1 to 11 are scanned, so it forms a dome. On row 1, dy ≈ -0.905 allows |dx| ≤ 0.425,
        // so only x = 5 to 10 are drawn.
        for (int y = 1; y <= 11; ++y)
            for (int x = 0; x < 16; ++x) {
                float dx = (x + 0.5f - 8.0f) / 8.0f, dy = (y + 0.5f - 11.0f) / 10.5f;
                if (dx * dx + dy * dy > 1.0f) continue;
                // The upper-left quarter is lit and the right side (dx > 0.45) is dark.
                Rgba c = dx < -0.3f && dy < -0.3f ? capL : (dx > 0.45f ? capD : cap);
                s.set(x, y, c);
            }
        // Row 11 of the dome spans all 16 columns. The gill overwrites x = 1 to 14, leaving cap
        // colour at both ends.
        for (int x = 1; x < 15; ++x) s.set(x, 11, gill);
        const int spots[][2] = {{5, 3}, {9, 2}, {3, 6}, {7, 6}, {11, 5}, {13, 8}, {5, 9}, {10, 9}};
        for (const auto& p : spots) {
            // Each spot is one glow pixel plus a half-way blend of glow and cap to its right,
            // drawn with over. The rightmost spot (13, 8) puts its blend at x = 14, still inside
            // the cap row.
            s.set(p[0], p[1], glow);
            s.over(p[0] + 1, p[1], mix(glow, cap, 0.5f));
        }
        // The stem spans columns 5 to 10 and rows 12 to 23. Row 23 is the ground line, so the
        // sprite is 24 tall.
        for (int y = 12; y < 24; ++y)
            for (int x = 5; x < 11; ++x) {
                // The left column is light and columns 9 and 10 are dark.
                Rgba c = x == 5 ? stemL : (x >= 9 ? stemD : stem);
                // The top stem row is forced dark, so it reads as shade under the gills.
                if (y == 12) c = stemD;
                s.set(x, y, c);
            }
        s.rect(4, 21, 1, 3, stemL);
        s.rect(11, 21, 1, 3, stemD);
        // The base spreads one more pixel on each side, on the lowest row only.
        s.set(3, 23, stem);
        s.set(12, 23, stemD);
    });
    still("CHAMPIGNON", [](Sprite& s) {
        // White button mushrooms.
        const Palette p{{'W', hex(0xfaf6f0)}, {'w', hex(0xdcd2c4)}, {'s', hex(0xb0a494)}, {'k', hex(0x7a6e62)}};
        // Two button mushrooms: a larger one on the left and a shorter one on the right.
        paint(s, 0, 0,
              {"........",
               "........",
               "........",
               ".WWw....",
               "WWWWw...",
               "kwsk.Ww.",
               ".Ws.WWWw",
               ".Ws.kWsk"},
              p);
    });

    still("CALCIUM_WEAVINGS", [](Sprite& s) {
        // A chalky white web spun by the weavers: spokes, two rings and a cocoon at the hub.
        const Rgba spoke = hex(0xf4f0e6), ring = hex(0xd2cab8), hub = hex(0xfffcf4);
        // Works on a 7 × 7 grid centred at (3, 3) and drawn shifted by one, so the web covers x
        // and y from 1 to 7 and has its centre at (4, 4).
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) {
                int dx = x - 3, dy = y - 3;
                // Spokes are the centre row, the centre column and both diagonals.
                bool onSpoke = dx == 0 || dy == 0 || dx == dy || dx == -dy;
                // Chebyshev distance, so the ring is a square. For example, (dx, dy) = (2, 1) is
                // off every spoke with ringD 2, so it is set at (6, 5). (3, 1) has ringD 3 and is
                // left empty.
                int ringD = std::max(std::abs(dx), std::abs(dy));
                if (onSpoke) s.set(x + 1, y + 1, spoke);
                else if (ringD == 2) s.set(x + 1, y + 1, ring);
            }
        // The hub block is drawn after the spokes, so it covers where they meet.
        s.rect(3, 3, 3, 3, hub);
        // The web's centre pixel gets a darker cream than the hub around it.
        s.set(4, 4, hex(0xe6dcc8));
    });
}

}  // namespace zven::blockart
