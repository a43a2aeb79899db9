// Solid and mineral walls: wooden and stone walls, bricks, lamps (unlit and lit), ore clumps, gem
// clumps, portstones, stalagmites, boulders, icicles, wires, the lootbox and the battery.
// Lit lamps, gem clumps and portstones animate (flicker, shimmer); everything else is still.
#include <algorithm>
#include <cstdlib>

#include "block_materials.h"
#include "bridge/block_names.h"
#include "wall_art.h"

namespace zven::blockart {

namespace {

// ---- lamps ------------------------------------------------------------------------------------

// A lamp is a stone block with a rounded window. Unlit, the glass is dark; lit, it glows in the
// lamp's light colour with a white core, and the glow flickers from frame to frame.
void lamp(Sprite& s, const Tones& stone, bool lit, Rgba glow, int frame, int seed) {
    speckle(s, 0, 0, 8, 8, stone.mid, stone.dark, stone.light, 0.15f, 0.15f, seed);
    bevel(s, 0, 0, 1.15f, 0.7f);
    static const float flicker[4] = {1.0f, 0.86f, 0.95f, 0.8f};
    for (int y = 1; y <= 6; ++y)
        for (int x = 1; x <= 6; ++x) {
            bool corner = (x == 1 || x == 6) && (y == 1 || y == 6);
            if (corner) continue;
            if (!lit) {
                // Dark glass with a reflection, and the cold bulb behind it.
                Rgba glass = hex(0x2c2f3a);
                if ((x == 2 && y == 2) || (x == 3 && y == 2) || (x == 2 && y == 3)) glass = hex(0x555c70);
                if ((x == 3 || x == 4) && (y == 3 || y == 4)) glass = hex(0x6a6658);
                if (x == 4 && y == 4) glass = hex(0x4e4b42);
                s.set(x, y, glass);
                continue;
            }
            int ring = std::max(std::abs(2 * x - 7), std::abs(2 * y - 7));  // 1 core, 3, 5 rim
            Rgba c = ring <= 1 ? hex(0xffffff) : (ring <= 3 ? mix(glow, hex(0xffffff), 0.45f) : glow);
            if (ring > 1) c = scale(c, flicker[frame] + (ring == 3 ? 0.1f : 0.0f));
            s.set(x, y, c);
        }
    // Window frame: the stone's dark tone framing the glass.
    for (int i = 2; i <= 5; ++i) {
        s.set(i, 0, stone.dark);
        s.set(i, 7, scale(stone.dark, 0.8f));
    }
    if (lit) {
        // Light spilling on the stone around the window, changing with the flicker.
        for (int i = 1; i < 7; ++i)
            if (noise01(i, frame, seed) < 0.5f) s.set(i, 0, mix(s.get(i, 0), glow, 0.5f));
        s.set(1 + frame, 1 + (frame % 2), hex(0xffffff));  // a moving glint on the glass
    }
}

// ---- ore clumps --------------------------------------------------------------------------------

// A clump is a heap of grey rock resting on the ground with flecks of its ore: 'F' the ore's bright
// tone and 'f' its dark tone.
void clump(Sprite& s, Rgba ore, Rgba oreDark) {
    const Palette p{{'l', hex(0xb8b2b4)}, {'m', hex(0x8c8688)}, {'d', hex(0x5e585c)}, {'k', hex(0x3c373a)},
                    {'F', ore},           {'f', oreDark}};
    paint(s, 0, 0,
          {"........",
           "...lll..",
           "..lmFfm.",
           ".lmmFFmd",
           ".lFfmmmd",
           "lmFmmFfd",
           "lmmmdFdd",
           ".kkkkkk."},
          p);
}

// ---- gem clumps and portstones ---------------------------------------------------------------

struct Gem {
    Rgba light, dark;
};

// A sparkle that moves over the gem's bright facets: frame f lights position f of the list.
void sparkle(Sprite& s, const int (*at)[2], int frame) {
    s.over(at[frame][0], at[frame][1], hex(0xffffff));
}

void gemClump(Sprite& s, const Gem& g, int frame) {
    static const float shine[4] = {1.0f, 1.12f, 1.0f, 0.9f};
    const Palette p{{'C', scale(g.light, shine[frame])}, {'c', g.dark},      {'l', hex(0xb0aaae)},
                    {'m', hex(0x86808a)},                  {'d', hex(0x5a5460)}, {'k', hex(0x3a3540)}};
    paint(s, 0, 0,
          {"....C...",
           "...CCc..",
           ".C.CCc..",
           ".CcCCcC.",
           ".CcCccCc",
           "lmCcmCcd",
           "lmmmmmdd",
           ".kkkkkk."},
          p);
    static const int spots[4][2] = {{4, 1}, {1, 3}, {3, 3}, {6, 4}};
    sparkle(s, spots, frame);
}

void portstone(Sprite& s, const Gem& g, int frame) {
    static const float shine[4] = {1.0f, 1.12f, 1.0f, 0.9f};
    const Rgba glowRing = Rgba{g.light.r, g.light.g, g.light.b, 70};
    const Palette p{{'C', scale(g.light, shine[frame])},
                    {'c', g.dark},
                    {'S', hex(0xeeeef4)},
                    {'l', hex(0xd4d4de)},
                    {'m', hex(0xa8a8b6)},
                    {'d', hex(0x7a7a8a)},
                    {'k', hex(0x505060)}};
    // The gem floats above the pillar and bobs by a pixel; the pillar carries an inlay of the gem,
    // so its lower cell (shown as the block's icon) still tells the portstones apart.
    int bob = (frame == 1 || frame == 2) ? -1 : 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 1; x < 7; ++x)
            if (std::abs(2 * x - 7) + std::abs(2 * (y - bob) - 5) <= 7) s.set(x, y + bob + 1, glowRing);
    paint(s, 0, 1 + bob,
          {"...Cc...",
           "..CCcc..",
           "..Cccc..",
           "...cc..."},
          p);
    paint(s, 0, 6,
          {"..SSSS..",
           "..lmmd..",
           "..lmmd..",
           "..lCcd..",
           "..lccd..",
           "..lmmd..",
           ".Slmmdd.",
           ".lmmmmd.",
           "lmmmmmdd",
           "kkkkkkkk"},
          p);
    static const int spots[4][2] = {{3, 2}, {4, 1}, {2, 2}, {3, 9}};
    sparkle(s, spots, frame);
}

// ---- wires ------------------------------------------------------------------------------------

// Wire pieces are drawn for direction 0 and turned by the renderer. The straight piece runs from
// the bottom edge to the top edge; the corner joins the bottom edge to the right edge, which is
// where a corner of direction 0 takes its input from (the tile below) and where the straight
// piece's ends meet it once turned. The copper core is two pixels wide at columns 3–4 (rows 3–4
// when turned), symmetric, so every turned piece joins its neighbours without a step.
const Palette wirePalette{{'C', hex(0xe8944c)}, {'c', hex(0xaa5c2a)}, {'k', hex(0x4a2412)},
                          {'M', hex(0xa4a8b4)}, {'n', hex(0x6a6e7a)}};

}  // namespace

void addMineralWalls(std::vector<BlockArt>& v) {
    auto still = [&](const char* name, std::function<void(Sprite&)> draw) {
        v.push_back(wall(name, false, [draw](Sprite& s, int) { draw(s); }));
    };

    // Wooden walls of the four woods.
    // Wall logs are a shade darker than the planks of the matching floor, so a wall stands out
    // from the floor of the same wood.
    const Tones shalland{hex(0xc89658), hex(0xa27036), hex(0x58381c), hex(0x8a5e2e)};
    const Tones aridis{hex(0xdccca0), hex(0xb4a074), hex(0x6a5c3e), hex(0x98865c)};
    const Tones redwood{hex(0xb85238), hex(0x8e3a26), hex(0x4a1a0c), hex(0x74301c)};
    const Tones coffee{hex(0x80522e), hex(0x5c381e), hex(0x261408), hex(0x4a2c16)};
    still("SHALLAND_WALL", [=](Sprite& s) { woodWall(s, shalland, 101); });
    still("ARIDIS_WALL", [=](Sprite& s) { woodWall(s, aridis, 106); });
    still("REDWOOD_WALL", [=](Sprite& s) { woodWall(s, redwood, 111); });
    still("COFFEE_WALL", [=](Sprite& s) { woodWall(s, coffee, 147); });

    // Natural stone walls and their bricks and lamps.
    const Tones limestone{hex(0xe6e0cc), hex(0xc4bca2), hex(0x948c74), hex(0xd8d2bc)};
    const Tones sandstone{hex(0xeec48a), hex(0xd29a5a), hex(0x9a6434), hex(0xe0ae6e)};
    const Tones kobatine{hex(0x8ea4e0), hex(0x5e72b0), hex(0x36447a), hex(0xb4c8ff)};
    const Tones basalt{hex(0x6e6c7c), hex(0x52505e), hex(0x2e2c36), hex(0x7e7a8e)};
    const Tones granite{hex(0xbeb0b0), hex(0x968888), hex(0x5e5456), hex(0xd4988e)};
    const Tones snow{hex(0xffffff), hex(0xe2eaf6), hex(0xa8b8d4), hex(0xf4f8ff)};
    still("LIMESTONE_WALL", [=](Sprite& s) { rockWall(s, limestone, 116); });
    still("SANDSTONE_WALL", [=](Sprite& s) {
        // Sandstone shows its beds even as a wall.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                Rgba c = (y % 3 == 2) ? sandstone.dark : ((y % 3 == 0) ? sandstone.light : sandstone.mid);
                if (noise01(x, y, 125) < 0.12f) c = sandstone.accent;
                s.set(x, y, c);
            }
        bevel(s, 0, 0, 1.1f, 0.72f);
    });
    still("KOBATINE_WALL", [=](Sprite& s) { rockWall(s, kobatine, 126); });
    still("BASALT_WALL", [=](Sprite& s) { rockWall(s, basalt, 148); });
    still("GRANITE_WALL", [](Sprite& s) {
        // Darker and coarser than the granite floor, with black mica and a little white quartz.
        rockWall(s, {hex(0xa89494), hex(0x7e6c6e), hex(0x4a3e42), hex(0xc08a82)}, 208);
        for (int y = 1; y < 7; ++y)
            for (int x = 1; x < 7; ++x) {
                float n = noise01(x, y, 209);
                if (n < 0.07f) s.set(x, y, hex(0x2e282a));
                else if (n > 0.96f) s.set(x, y, hex(0xe8e2e2));
            }
    });
    still("KAHRI_WALL", [](Sprite& s) {
        // A block cut from a giant mushroom: magenta flesh with vertical fibres and pale pores.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                Rgba c = (x % 3 == 0) ? hex(0xc04a88) : ((x % 3 == 1) ? hex(0xa43a76) : hex(0x84285e));
                if (noise01(x, y / 2, 172) < 0.2f) c = hex(0x84285e);
                if (noise01(x, y, 174) < 0.08f) c = hex(0xf4c4dc);
                s.set(x, y, c);
            }
        bevel(s, 0, 0, 1.2f, 0.62f);
    });

    still("LIMESTONE_BRICKS", [=](Sprite& s) { brickWall(s, limestone, hex(0x7c7462), 118); });
    const Tones sandBricks{hex(0xf6d8a0), hex(0xe2b67c), hex(0xb88450), hex(0xd6a86c)};
    still("SANDSTONE_BRICKS", [=](Sprite& s) { brickWall(s, sandBricks, hex(0x8e6a44), 159); });
    still("BASALT_BRICKS", [=](Sprite& s) { brickWall(s, basalt, hex(0x17161a), 167); });
    still("GRANITE_BRICKS", [=](Sprite& s) { brickWall(s, granite, hex(0x443c3e), 209); });
    still("SNOW_BRICKS", [=](Sprite& s) { brickWall(s, snow, hex(0x8a9cc0), 221); });

    // Lamps: the unlit block and its lit form in the next column; lit lamps glow in their light's colour.
    struct LampPair {
        const char* unlit;
        const char* lit;
        Tones stone;
        Rgba glow;
    };
    const LampPair lamps[] = {
        {"LIMESTONE_LAMP", "LIT_LIMESTONE_LAMP", limestone, hex(0xfff6c8)},
        {"SANDSTONE_LAMP", "LIT_SANDSTONE_LAMP", sandstone, hex(0xffd2a8)},
        {"KOBATINE_LAMP", "LIT_KOBATINE_LAMP", kobatine, hex(0x8c8cff)},
        {"BASALT_LAMP", "LIT_BASALT_LAMP", basalt, hex(0xff9a38)},
        {"GRANITE_LAMP", "LIT_GRANITE_LAMP", granite, hex(0xfff8e8)},
        {"SNOW_LAMP", "LIT_SNOW_LAMP", snow, hex(0x38f0f8)},
    };
    for (const LampPair& l : lamps) {
        Tones stone = l.stone;
        Rgba glow = l.glow;
        // The unlit lamp's identifier seeds both forms' stone pattern, so the lit lamp looks the same.
        int seed = 300 + blockIdByName(1, l.unlit);
        v.push_back(wall(l.unlit, false,
                         [=](Sprite& s, int) { lamp(s, stone, false, glow, 0, seed); }));
        v.push_back(wall(l.lit, true,
                         [=](Sprite& s, int f) { lamp(s, stone, true, glow, f, seed); }));
    }

    // Ore clumps.
    struct Ore {
        const char* name;
        Rgba bright, dark;
    };
    const Ore ores[] = {
        {"BRONZE_CLUMP", hex(0xe8a458), hex(0xa0642a)},
        {"ALUMINIUM_CLUMP", hex(0xf4f8ff), hex(0xaab6c6)},
        {"IRON_CLUMP", hex(0xe6c2a4), hex(0xa8502c)},
        {"COBALT_CLUMP", hex(0x4a7cff), hex(0x2238b0)},
        {"NICKEL_CLUMP", hex(0xd8ecc0), hex(0x7e9a72)},
        {"SILICON_CLUMP", hex(0xa8bce8), hex(0x4a5678)},
        {"TUNGSTEN_CLUMP", hex(0xe0e4f0), hex(0x34363e)},
        {"GOLD_CLUMP", hex(0xffdc40), hex(0xc8901a)},
    };
    for (const Ore& o : ores) {
        Rgba bright = o.bright, dark = o.dark;
        still(o.name, [=](Sprite& s) { clump(s, bright, dark); });
    }

    // Gem clumps and the portstones made from them.
    struct GemKind {
        const char* clumpName;
        const char* stoneName;
        Gem gem;
    };
    const GemKind gems[] = {
        {"QUARTZ_CLUMP", "QUARTZ_PORTSTONE", {hex(0xf6f6fa), hex(0xb8bccc)}},
        {"AMETHYST_CLUMP", "AMETHYST_PORTSTONE", {hex(0xd096ff), hex(0x8040c0)}},
        {"PERIDOT_CLUMP", "PERIDOT_PORTSTONE", {hex(0xd4f060), hex(0x7c9e22)}},
        {"SAPPHIRE_CLUMP", "SAPPHIRE_PORTSTONE", {hex(0x5c90ff), hex(0x2240b8)}},
        {"TOURMALINE_CLUMP", "TOURMALINE_PORTSTONE", {hex(0xff74c8), hex(0xb02c86)}},
        {"DIAMOND_CLUMP", "DIAMOND_PORTSTONE", {hex(0xd8fcff), hex(0x78d0e4)}},
    };
    for (const GemKind& g : gems) {
        Gem gem = g.gem;
        v.push_back(wall(g.clumpName, true,
                         [=](Sprite& s, int f) { gemClump(s, gem, f); }));
        v.push_back(wall(g.stoneName, true,
                         [=](Sprite& s, int f) { portstone(s, gem, f); }));
    }
    v.push_back(wall("TOURMALINE_STEPTRAP", true, [](Sprite& s, int f) {
        // Tourmaline spikes set in a low stone plate.
        static const float shine[4] = {1.0f, 1.12f, 1.0f, 0.9f};
        const Palette p{{'C', scale(hex(0xff74c8), shine[f])}, {'c', hex(0xb02c86)}, {'l', hex(0xb0aaae)},
                        {'m', hex(0x86808a)},                   {'d', hex(0x5a5460)}};
        paint(s, 0, 0,
              {"........",
               "........",
               ".C...C..",
               ".Cc..Cc.",
               "CCc.CCcC",
               "CcccCcCc",
               "lmmmmmmd",
               ".dddddd."},
              p);
        static const int spots[4][2] = {{1, 2}, {5, 3}, {0, 4}, {4, 4}};
        sparkle(s, spots, f);
    }));

    // Rock formations and ice.
    still("STALAGMITE", [](Sprite& s) {
        const Palette p{{'l', hex(0xeae4d2)}, {'m', hex(0xc0b8a0)}, {'d', hex(0x8e8670)}, {'k', hex(0x6a624e)}};
        paint(s, 0, 0,
              {"...l....",
               "...lm...",
               "..llm...",
               "..lmmd..",
               ".llmmd..",
               ".lmmmdd.",
               "llmmmmdd",
               "kkkkkkkk"},
              p);
    });
    still("GRANITE_BOULDER", [](Sprite& s) {
        const Palette p{{'l', hex(0xc8baba)}, {'m', hex(0x9a8c8c)}, {'d', hex(0x6a5e60)}, {'k', hex(0x3e3638)}};
        paint(s, 0, 0,
              {"........",
               "..lllm..",
               ".llmmmd.",
               "llmmmmmd",
               "lmmmmmdd",
               "mmmmmddd",
               ".mddddd.",
               "..kkkk.."},
              p);
        for (int y = 1; y < 7; ++y)
            for (int x = 0; x < 8; ++x) {
                float n = noise01(x, y, 212);
                if (n < 0.09f) s.over(x, y, hex(0xd89a90));
                else if (n > 0.92f) s.over(x, y, hex(0x2e282a));
            }
    });
    const Palette ice{{'W', hex(0xf4ffff, 240)}, {'L', hex(0xaee4f6, 225)}, {'c', hex(0x6eaedc, 230)},
                      {'k', hex(0x4a86b8, 235)}};
    v.push_back(wall("LARGE_ICICLE", false, [ice](Sprite& s, int) {
        // A tall ice spire rising from the snow, with a smaller one at its foot.
        paint(s, 0, 0,
              {"........",
               "....W...",
               "....Wc..",
               "....Wc..",
               "...WLc..",
               "...WLc..",
               "...WLcc.",
               "...WLLc.",
               "..WWLLc.",
               "..WLLLcc",
               "W.WLLLcc",
               "Wc.WLLLc",
               "WLcWLLLc",
               "WLcWLLLc",
               "WLLWLLLc",
               "kkkkkkkk"},
              ice);
    }));
    v.push_back(wall("SMALL_ICICLE", false, [ice](Sprite& s, int) {
        paint(s, 0, 0,
              {"........",
               "...W....",
               "...Wc...",
               "..WLc...",
               "..WLc.W.",
               ".WWLccWc",
               ".WLLLcWc",
               "kkkkkkkk"},
              ice);
    }));

    // Wires (see the note at wirePalette).
    v.push_back(wall("VERTICAL_WIRE", false, [](Sprite& s, int) {
        paint(s, 0, 0,
              {"..kCCk..",
               "..kcCk..",
               "..kCck..",
               ".nMMMMn.",
               ".nMMMMn.",
               "..kcCk..",
               "..kCck..",
               "..kCCk.."},
              wirePalette);
    }));
    v.push_back(sharedWall("HORIZONTAL_WIRE"));
    v.push_back(wall("NORTH_EAST_WIRE", false, [](Sprite& s, int) {
        paint(s, 0, 0,
              {"........",
               "........",
               "....kkkk",
               "...kCcCC",
               "..kCCCcC",
               "..kcCkkk",
               "..kCck..",
               "..kCCk.."},
              wirePalette);
    }));
    v.push_back(sharedWall("SOUTH_EAST_WIRE"));
    v.push_back(sharedWall("SOUTH_WEST_WIRE"));
    v.push_back(sharedWall("NORTH_WEST_WIRE"));

    // Devices.
    still("ARIDIS_LOOTBOX", [](Sprite& s) {
        // A chest of pale Aridis wood with iron bands and a gold lock, filling its cell.
        const Palette p{{'k', hex(0x4a3a26)}, {'W', hex(0xe2cc96)}, {'w', hex(0xbea270)}, {'v', hex(0x96804e)},
                        {'i', hex(0x5a5c66)}, {'I', hex(0x8a8e9a)}, {'Y', hex(0xffd84a)}, {'y', hex(0xb08a1e)}};
        paint(s, 0, 0,
              {"kkkkkkkk",
               "kWWWWWWk",
               "kwwwwwwk",
               "IiiYYiiI",
               "kwwyYwwk",
               "kwwwwwwk",
               "kvvvvvvk",
               "IkkkkkkI"},
              p);
    });
    still("NICKEL_BATTERY", [](Sprite& s) {
        // A nickel cell: metal casing, two terminals on top and a plus sign on the label.
        const Palette p{{'k', hex(0x2e3436)}, {'s', hex(0xd8e0dc)}, {'m', hex(0x8a9690)}, {'g', hex(0x6a9c80)},
                        {'G', hex(0x9ccab0)}, {'P', hex(0xf0fff4)}, {'d', hex(0x3e5e4c)}};
        paint(s, 0, 0,
              {"kssmmssk",
               "kmmmmmmk",
               "kGggggdk",
               "kGgPggdk",
               "kGPPPgdk",
               "kGgPggdk",
               "kddddddk",
               "kkkkkkkk"},
              p);
    });
}

}  // namespace zven::blockart
