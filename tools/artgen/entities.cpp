// Creatures, collectibles and projectiles, 16 × 16 each.
//
// Orientation follows how the client draws them: creatures that are mirrored while walking right
// (snails, scorpion, sheep) face left; creatures and projectiles that are turned towards their
// heading (weaver, bug, Voenix, arrows) point up; the player, the desert spirit and the golden
// knight face the viewer. Masks use the shared bevel shading (lower-case letters are ramps,
// upper-case letters flat colours) and the shared dark outline.
#include <cmath>
#include <utility>

#include "shapes.h"
#include "sprites.h"

namespace zven::art {

namespace {

using Rows = std::vector<std::string>;

// Replaces rows [from, from + rows.size()) of a mask, for animation frames that differ in part.
Rows patch(Rows base, int from, const Rows& rows) {
    // base is taken by value, so the constant mask stays intact. For patch(kPlayer, 8,
    // kPlayerStep), the seven step rows replace rows 8 to 14, and row 15 is kept from the base.
    for (std::size_t i = 0; i < rows.size(); ++i) base[from + i] = rows[i];
    return base;
}

// ---- player ----------------------------------------------------------------------------------
const Rows kPlayer = {
    "................",
    ".....hhhhhh.....",
    "....hhhhhhhh....",
    "....hhhhhhhh....",
    "....hssssssh....",
    "....sEssssEs....",
    "....ssssssss....",
    ".....ssssss.....",
    "....tttttttt....",
    "...stttttttts...",
    "...stttttttts...",
    "....bbbbbbbb....",
    "....pppppppp....",
    "....ppp..ppp....",
    "....fff..fff....",
    "................",
};
// Mid-stride: one arm forward, the other back, the left foot lifted.
const Rows kPlayerStep = {
    "...stttttttt....",
    "...stttttttts...",
    "....tttttttts...",
    "....bbbbbbbb....",
    "....pppppppp....",
    "....fff..ppp....",
    ".........fff....",
};
// Every lower-case letter in kPlayer is drawn through one of these ramps; the only other letter,
// E, comes from the flat palette below.
const RampSet kPlayerRamps = {
    {'h', ramp(0x9a6a3a, 0x6e4424, 0x4a2a14)}, {'s', ramp(0xffd8b0, 0xf0b488, 0xc08060)},
    {'t', ramp(0x6ad0c8, 0x2f9a9a, 0x1c6468)}, {'b', ramp(0x8a5a2a, 0x6a4020, 0x4a2a14)},
    {'p', ramp(0x5a6a9a, 0x3c4670, 0x262c4a)}, {'f', ramp(0x6a4a2a, 0x4a3018, 0x2a1a0c)},
};
// The same near-black eye colour is reused for the snails' and the scorpion's eyes.
const Palette kPlayerFlat = {{'E', hex(0x1b1420)}};

// ---- sheep (faces left) ----------------------------------------------------------------------
const Rows kSheep = {
    "................",
    "................",
    "................",
    ".......wwwwww...",
    ".....wwwcwwwwww.",
    "..ff.wwwwwwwcww.",
    ".ffffwwcwwwwwww.",
    ".fEffwwwwwcwwww.",
    ".ffffwcwwwwwwcw.",
    "..fffwwwwcwwwww.",
    ".....wwwwwwwcww.",
    "......wwwwwwww..",
    "......ll...ll...",
    "......ll...ll...",
    "......LL...LL...",
    "................",
};
// Patched in at row 12, these replace the three leg rows. The same step is used for both the
// woolly and the shorn sheep.
const Rows kSheepStep = {
    ".....ll.....ll..",
    ".....ll.....ll..",
    ".....LL.....LL..",
};
// Keeps the head and legs of kSheep and swaps the wool for the bare body letter n. A small wool
// tuft w remains at row 5. It shares the sheep ramps and palette.
const Rows kShorn = {
    "................",
    "................",
    "................",
    "................",
    "................",
    "..ff......ww....",
    ".ffff.nnnnnnnn..",
    ".fEffnnnnnnnnnn.",
    ".ffffnnnnnnnnnn.",
    "..fffnnnnnnnnnn.",
    "......nnnnnnnn..",
    "......nnnnnnnn..",
    "......ll...ll...",
    "......ll...ll...",
    "......LL...LL...",
    "................",
};
const RampSet kSheepRamps = {
    {'w', ramp(0xffffff, 0xe6e6ea, 0xa8a8b4)}, {'f', ramp(0x6a6270, 0x4a4450, 0x2e2a34)},
    {'l', ramp(0x4a4450, 0x3a3440, 0x2a2430)}, {'n', ramp(0xf6d0c4, 0xdcaa9c, 0xa87a70)},
};
// c is a flat speckle scattered through the wool even though it is lower-case. L matches the
// darkest colour of the l ramp, so the hooves continue the legs' shadow.
const Palette kSheepFlat = {{'E', hex(0xffffff)}, {'L', hex(0x2a2430)}, {'c', hex(0xc4c4d0)}};

// ---- snails (face left) ------------------------------------------------------------------------
const Rows kSnail = {
    "................",
    "................",
    "................",
    "........SSSS....",
    "......SSSSSSSS..",
    ".....SSSxxxxSSS.",
    ".....SSxSSSSxSS.",
    ".....SxSSxxSxSS.",
    ".....SxSxSSSxSS.",
    ".E.E.SxSSxxxSSS.",
    ".b.b.SSxSSSSSSS.",
    ".b.b..SSxxxxSSb.",
    ".bbbbbbbbbbbbbb.",
    "..bbbbbbbbbbbbb.",
    "................",
    "................",
};
// Patched in at row 9, these five rows replace rows 9 to 13. They move the eye stalks one column
// right and stretch the body tail into the last column.
const Rows kSnailStep = {
    "..E.ESxSSxxxSSS.",
    "..b.bSSxSSSSSSS.",
    "..b.b.SSxxxxSSbb",
    ".bbbbbbbbbbbbbb.",
    "...bbbbbbbbbbbb.",
};

// One mask serves all three snail looks; the per-look ramps and spiral colour are placed into the
// ramp set and flat palette on each call.
Canvas snail(const Rows& mask, Ramp shell, Rgba spiral, Ramp body) {
    // The shell is one flat-shaded ramp drawn by hand; the spiral is a flat line on it.
    RampSet r = {{'S', shell}, {'b', body}};
    // x is lower-case but flat, so the spiral is drawn as a single colour on top of the shaded
    // shell.
    return sprite16(mask, r, {{'x', spiral}, {'E', hex(0x1b1420)}});
}

// ---- scorpion (faces left) ---------------------------------------------------------------------
const Rows kScorpion = {
    "................",
    "................",
    ".........tttt...",
    "........t....t..",
    ".......T.....t..",
    ".............t..",
    "............tt..",
    "..cc.......tt...",
    ".c..c.bbbbbbb...",
    ".cc.cbbbbbbbb...",
    "..ccbbEbbbbbb...",
    "....bbbbbbbbb...",
    "....l.l.l.l.l...",
    "...l.l.l.l.l....",
    "................",
    "................",
};
// Patched in at row 12, these swap the two leg rows so the legs alternate between frames.
const Rows kScorpionStep = {
    "....l.l.l.l.l...",
    ".....l.l.l.l.l..",
};
// b and t use identical ramps, so the tail shades like the body while keeping its own letter in
// the mask.
const RampSet kScorpionRamps = {
    {'b', ramp(0xf0c070, 0xc98a3a, 0x8a5420)}, {'t', ramp(0xf0c070, 0xc98a3a, 0x8a5420)},
    {'c', ramp(0xf0c070, 0xb8782e, 0x7a4a1c)}, {'l', ramp(0xa86a2a, 0x8a5420, 0x6a3c14)},
};
// T is the red stinger tip.
const Palette kScorpionFlat = {{'E', hex(0x1b1420)}, {'T', hex(0xd8303a)}};

// ---- calcium weaver (points up) ----------------------------------------------------------------
const Rows kWeaver = {
    "................",
    "...l........l...",
    "....l.bbbb.l....",
    ".l...lbEEbl...l.",
    "..llllbbbbllll..",
    "......bbbb......",
    "..llllbbbbllll..",
    ".l...lbbbbl...l.",
    ".....bbbbbb.....",
    "..l.bbbbbbbb.l..",
    "..llbbbbbbbbll..",
    ".l..bbbBBbbb..l.",
    ".l..bbbBBbbb..l.",
    ".....bbbbbb.....",
    ".......bb.......",
    "................",
};
// A full 16-row mask, used whole for the second frame rather than patched.
const Rows kWeaverStep = {
    "................",
    "..l..........l..",
    "...l..bbbb..l...",
    "....l.bEEb.l....",
    "l...llbbbbll...l",
    ".lll..bbbb..lll.",
    "......bbbb......",
    "..lll.bbbb.lll..",
    ".l...bbbbbb...l.",
    ".l..bbbbbbbb..l.",
    "..llbbbbbbbbll..",
    "....bbbBBbbb....",
    "...lbbbBBbbbl...",
    "..l..bbbbbb..l..",
    ".......bb.......",
    "................",
};
const RampSet kWeaverRamps = {
    {'b', ramp(0xffffff, 0xe6dcc6, 0xa89c80)}, {'l', ramp(0xd8ceb8, 0xb8ac94, 0x7a705c)},
};
// E gives the weaver red eyes, and B is the dark flat patch on its abdomen.
const Palette kWeaverFlat = {{'E', hex(0xd8303a)}, {'B', hex(0x8a7e66)}};

// ---- kobatine bug (points up) ------------------------------------------------------------------
const Rows kBug = {
    "................",
    ".....a.....a....",
    "......a...a.....",
    ".......hhh......",
    "......EhhhE.....",
    "..l.wwwwwwwww.l.",
    "...lwwwwWwwwwl..",
    "....wwwwWwwww...",
    "..llwwwwWwwwwll.",
    "....wwwwWwwww...",
    "...lwwwwWwwwwl..",
    "..l.wwwwWwwww.l.",
    ".....wwwWwww....",
    "......wwWww.....",
    "................",
    "................",
};
// Patched in at row 1, these twelve rows replace rows 1 to 12; rows 0 and 13 to 15 still come from
// kBug.
const Rows kBugStep = {
    "....a.......a...",
    "......a...a.....",
    ".......hhh......",
    "......EhhhE.....",
    "...lwwwwwwwwwl..",
    "..l.wwwwWwwww.l.",
    "....wwwwWwwww...",
    "....wwwwWwwww...",
    "..llwwwwWwwwwll.",
    "....wwwwWwwww...",
    "..l.wwwwWwwww.l.",
    "...lwwwWWWwww...",
};
const RampSet kBugRamps = {
    {'w', ramp(0x7ad6ff, 0x2b6fd6, 0x173c8a)}, {'h', ramp(0x5a6a9a, 0x2a3460, 0x161c3a)},
};
// The antennae a and legs l are flat colours despite being lower-case letters. W is the light
// stripe down the shell.
const Palette kBugFlat = {{'E', hex(0xaaffff)}, {'W', hex(0x9ff5ff)}, {'a', hex(0x2a3460)},
                          {'l', hex(0x1c2448)}};

// ---- desert spirit -----------------------------------------------------------------------------
const Rows kSpirit = {
    "................",
    "......hhhh......",
    ".....hhhhhh.....",
    "....hhDDDDhh....",
    "....hDEDDEDh....",
    "....hDDDDDDh....",
    "...hhhDDDDhhh...",
    "..sshhhhhhhhss..",
    "..s.hhhhhhhh.s..",
    "....hhhhhhhh....",
    "....hhhhhhhh....",
    ".....hhhhhh.....",
    ".....hh.hhh.....",
    "......h..h......",
    "................",
    "................",
};
// Patched in at row 11, these rows replace rows 11 to 13, shifting the trailing wisps.
const Rows kSpiritStep = {
    ".....hhhhhh.....",
    "......hhh.hh....",
    ".......h...h....",
};
// h and s share a ramp, so the arms shade like the robe.
const RampSet kSpiritRamps = {
    {'h', ramp(0xf6e4b0, 0xd2b06a, 0x8e6e38)}, {'s', ramp(0xf6e4b0, 0xd2b06a, 0x8e6e38)},
};
const Palette kSpiritFlat = {{'D', hex(0x3a2a1a)}, {'E', hex(0x7ff0ff)}};

// ---- golden knight -----------------------------------------------------------------------------
const Rows kKnight = {
    "................",
    ".......RR.......",
    "......gggg......",
    ".....gggggg.....",
    ".....gVVVVg.....",
    ".....gggggg.....",
    "...gggggggggg...",
    "..gg.gggggg.gg..",
    "..gg.ggCCgg.gg..",
    "..S..gggggg..k..",
    "..S..BBBBBB.....",
    "..S..gg..gg.....",
    ".....gg..gg.....",
    "....ggg..ggg....",
    "................",
    "................",
};
// Patched in at row 11, these rows replace rows 11 to 13; column 2 keeps the sword S in the
// walking frame.
const Rows kKnightStep = {
    "..S..gg..gg.....",
    "..S..gg...gg....",
    "....ggg...ggg...",
};
const RampSet kKnightRamps = {{'g', ramp(0xfff2a8, 0xe0b43a, 0x9a6e1c)}};
// R and C are the same red, and k repeats the middle colour of the g ramp.
const Palette kKnightFlat = {{'V', hex(0x2a1a10)}, {'R', hex(0xd83030)}, {'C', hex(0xd83030)},
                             {'B', hex(0x6a4020)}, {'S', hex(0xdce4f0)}, {'k', hex(0xe0b43a)}};

// ---- Voenix (points up), four wing beats -------------------------------------------------------
const Rows kVoenixUp = {
    "................",
    ".f.....YY.....f.",
    ".ff...rrrr...ff.",
    ".fff..ErrE..fff.",
    "..fff..rr..fff..",
    "..ffffrrrrffff..",
    "...fffrrrrfff...",
    "....ffrrrrff....",
    ".......rr.......",
    ".......rr.......",
    "......rrrr......",
    ".....ffrrff.....",
    ".....f.ff.f.....",
    "....f..ff..f....",
    "................",
    "................",
};
// kVoenixUp, kVoenixLevel and kVoenixDown are complete masks for three wing positions. The fourth
// frame is the level mask with a different tail.
const Rows kVoenixLevel = {
    "................",
    ".......YY.......",
    "......rrrr......",
    "......ErrE......",
    ".......rr.......",
    ".ff...rrrr...ff.",
    ".fff.frrrrf.fff.",
    ".ffffffrrffffff.",
    "..fffffrrfffff..",
    "...ffffrrffff...",
    "......rrrr......",
    ".....ffrrff.....",
    ".....f.ff.f.....",
    "....f..ff..f....",
    "................",
    "................",
};
const Rows kVoenixDown = {
    "................",
    ".......YY.......",
    "......rrrr......",
    "......ErrE......",
    ".......rr.......",
    "......rrrr......",
    "....ffrrrrff....",
    "...fffrrrrfff...",
    "..ffffrrrrffff..",
    "..fff..rr..fff..",
    ".fff..rrrr..fff.",
    ".ff..ffrrff..ff.",
    ".f...f.ff.f...f.",
    "....f..ff..f....",
    "................",
    "................",
};
// Patched into the level mask at row 11, these replace rows 11 to 13 for the fourth beat.
const Rows kVoenixTail = {
    ".....ffrrff.....",
    "....f..ff..f....",
    "...f...ff...f...",
};
const RampSet kVoenixRamps = {
    {'f', ramp(0xffe27a, 0xff8a1e, 0xc2361a)}, {'r', ramp(0xff7a4a, 0xd8301c, 0x8a1414)},
};
const Palette kVoenixFlat = {{'Y', hex(0xffe27a)}, {'E', hex(0xfff6c0)}};

Canvas voenix(const Rows& mask) {
    // Unlike the other creatures, this call passes false as the fourth argument and then draws its
    // own dark red outline.
    Canvas c = sprite16(mask, kVoenixRamps, kVoenixFlat, false);
    c.outline(hex(0x5a0c0c));
    return c;
}

// ---- lava stray --------------------------------------------------------------------------------
const Rows kStray = {
    "................",
    "................",
    "................",
    "......cccc......",
    "....cccccccc....",
    "...ccLcccLccc...",
    "..ccLLccccLLcc..",
    "..ccEEccccEEcc..",
    "..cccccLLccccc..",
    "..ccLcLccLcLcc..",
    "...ccLccccLcc...",
    "....cccccccc....",
    "................",
    "................",
    "................",
    "................",
};

// ---- flames: the burning projectile (also the burning effect icon) and the kobatine flame ------
const Rows kFlame = {
    "................",
    ".......r........",
    "......rr........",
    "......ror.......",
    ".....roor...r...",
    ".....rooor.rr...",
    "....rrooorror...",
    "...r.roooyoor...",
    "...rrrooyyyorr..",
    "..rrooyyyyyoor..",
    "..rooyyywyyyoor.",
    "..royywwwwyyor..",
    "..royywwwwwyor..",
    "...royywwwyor...",
    "....rrooooor....",
    "................",
};

// The single flame mask is drawn with two colour sets, giving the red and the blue flame. Its four
// letters match the palette keys built here, so the grid never aborts. The outline goes around the
// whole shape in the edge colour.
Canvas flame(Rgba outer, Rgba mid, Rgba inner, Rgba core, Rgba edge) {
    Canvas c(16, 16);
    c.grid(0, 0, kFlame, {{'r', outer}, {'o', mid}, {'y', inner}, {'w', core}});
    c.outline(edge);
    return c;
}

// ---- arrows (point up) -------------------------------------------------------------------------
const Rows kArrow = {
    "................",
    ".......H........",
    "......HHH.......",
    ".....HHHHH......",
    ".......s........",
    ".......s........",
    ".......s........",
    ".......s........",
    ".......s........",
    ".......s........",
    "......fsf.......",
    ".....f.s.f......",
    ".....ffsff......",
    ".....f...f......",
    "................",
    "................",
};

// Follows the same pattern as flame: one mask, two colour sets, then an outline.
Canvas arrow(Rgba head, Rgba shaft, Rgba fletch, Rgba edge) {
    Canvas c(16, 16);
    c.grid(0, 0, kArrow, {{'H', head}, {'s', shaft}, {'f', fletch}});
    c.outline(edge);
    return c;
}

// ---- collectibles ------------------------------------------------------------------------------
Canvas wisp() {
    // Discs go from largest to smallest and are drawn with set, so each inner disc replaces the
    // one below. Only the outermost band keeps the faint alpha 70.
    Canvas c(16, 16);
    c.disc(8, 8, 7.2f, hex(0x5fd0ff, 70));
    c.disc(8, 8, 5.6f, hex(0x8ae4ff, 150));
    c.disc(8, 8, 4.0f, hex(0xc4f4ff));
    c.disc(8, 8, 2.5f, hex(0xffffff));
    // Sparkle pixels overwrite the discs. (11,3) has centre offsets (3.5,-4.5), squared distance
    // 32.5. That is inside the 7.2 halo (51.84) but outside 5.6 (31.36), so it brightens the faint
    // band. (6,6) already lies in the white core.
    c.set(6, 6, hex(0xffffff));
    c.set(11, 3, hex(0xe8fcff));
    c.set(3, 11, hex(0xe8fcff));
    c.set(12, 12, hex(0xc4f4ff));
    return c;
}

// Two translucent green discs form a glow. The bolt is blended one pixel lower, so its transparent
// pixels keep the glow underneath.
Canvas boostCollectible() {
    Canvas c(16, 16);
    c.disc(8, 8, 7.4f, hex(0x40e07a, 80));
    c.disc(8, 8, 5.8f, hex(0x40e07a, 140));
    Canvas bolt = sprite16({
        "................",
        ".........bbbb...",
        "........bbbb....",
        ".......bbbb.....",
        "......bbbb......",
        ".....bbbbbbbb...",
        "....bbbbbbbb....",
        ".......bbbb.....",
        "......bbbb......",
        ".....bbbb.......",
        "....bbbb........",
        "...bbb..........",
        "..bb............",
        "................",
        "................",
        "................",
    }, {{'b', ramp(0xfff8b0, 0xffd23a, 0xc08a10)}}, {});
    c.blit(bolt, 0, 1);
    return c;
}

// A quiver of arrows, heads up.
Canvas arrowBundle() {
    // q is the shaded quiver. The flat letters give the arrowheads, the shafts and the red bands
    // across the quiver.
    return sprite16({
        "................",
        "....H...H...H...",
        "...HHH.HHH.HHH..",
        "....s...s...s...",
        "....s...s...s...",
        "...qqqqqqqqqqq..",
        "...bbbbbbbbbbb..",
        "....qqqqqqqqq...",
        "....qqqqqqqqq...",
        "....qqqqqqqqq...",
        "....qqqqqqqqq...",
        "....bbbbbbbbb...",
        "....qqqqqqqqq...",
        ".....qqqqqqq....",
        "................",
        "................",
    }, {{'q', ramp(0xc88a58, 0x8a5428, 0x5a3414)}},
       {{'H', hex(0xdce4f0)}, {'s', hex(0xd8a060)}, {'b', hex(0xd83030)}});
}

}  // namespace

// Appends every entity image to out. Animated creatures get a frame 0 from the base mask and a
// frame 1 that is either a patched copy or a separate mask.
void addEntityImages(std::vector<Asset>& out) {
    out.push_back({"player0.png", sprite16(kPlayer, kPlayerRamps, kPlayerFlat)});
    out.push_back({"player1.png", sprite16(patch(kPlayer, 8, kPlayerStep),
                                           kPlayerRamps, kPlayerFlat)});
    out.push_back({"sheep0.png", sprite16(kSheep, kSheepRamps, kSheepFlat)});
    out.push_back({"sheep1.png", sprite16(patch(kSheep, 12, kSheepStep), kSheepRamps, kSheepFlat)});
    out.push_back({"sheep0nowool.png", sprite16(kShorn, kSheepRamps, kSheepFlat)});
    out.push_back({"sheep1nowool.png", sprite16(patch(kShorn, 12, kSheepStep), kSheepRamps, kSheepFlat)});

    // Each entry yields two files, name + "0.png" and name + "1.png", from the shared snail masks.
    struct SnailLook { const char* name; Ramp shell; Rgba spiral; Ramp body; };
    const SnailLook snails[] = {
        {"shalland_snail", ramp(0xf0bc74, 0xc08240, 0x7a4a22), hex(0x5e3618), ramp(0xdcd8a4, 0xaaa474, 0x6e6a48)},
        {"kobatine_snail", ramp(0x8ad8ff, 0x2f7fd0, 0x1c4690), hex(0x142a66), ramp(0xc0c8e4, 0x7884b0, 0x4a5278)},
        {"arctic_snail", ramp(0xffffff, 0xd4e6f2, 0x8aa8c0), hex(0x5a7ca0), ramp(0xeef2f8, 0xb4c4d4, 0x7888a0)},
    };
    for (const SnailLook& s : snails) {
        out.push_back({std::string(s.name) + "0.png", snail(kSnail, s.shell, s.spiral, s.body)});
        out.push_back({std::string(s.name) + "1.png", snail(patch(kSnail, 9, kSnailStep), s.shell, s.spiral, s.body)});
    }

    out.push_back({"scorpion0.png", sprite16(kScorpion, kScorpionRamps, kScorpionFlat)});
    out.push_back({"scorpion1.png", sprite16(patch(kScorpion, 12, kScorpionStep), kScorpionRamps, kScorpionFlat)});
    out.push_back({"calcium_weaver0.png", sprite16(kWeaver, kWeaverRamps, kWeaverFlat)});
    // The weaver's second frame is the whole step mask, not a patch.
    out.push_back({"calcium_weaver1.png", sprite16(kWeaverStep, kWeaverRamps, kWeaverFlat)});
    out.push_back({"kobatine_bug0.png", sprite16(kBug, kBugRamps, kBugFlat)});
    out.push_back({"kobatine_bug1.png", sprite16(patch(kBug, 1, kBugStep), kBugRamps, kBugFlat)});
    out.push_back({"desert_spirit0.png", sprite16(kSpirit, kSpiritRamps, kSpiritFlat)});
    out.push_back({"desert_spirit1.png", sprite16(patch(kSpirit, 11, kSpiritStep), kSpiritRamps, kSpiritFlat)});
    out.push_back({"golden_knight0.png", sprite16(kKnight, kKnightRamps, kKnightFlat)});
    out.push_back({"golden_knight1.png", sprite16(patch(kKnight, 11, kKnightStep), kKnightRamps, kKnightFlat)});
    out.push_back({"voenix0.png", voenix(kVoenixUp)});
    out.push_back({"voenix1.png", voenix(kVoenixLevel)});
    out.push_back({"voenix2.png", voenix(kVoenixDown)});
    out.push_back({"voenix3.png", voenix(patch(kVoenixLevel, 11, kVoenixTail))});
    // The lava stray has a single frame. The L streaks and E eyes are bright flat colours over a
    // dark c ramp.
    out.push_back({"lava_stray.png", sprite16(kStray, {{'c', ramp(0xa04a30, 0x5a2420, 0x301414)}},
                                              {{'L', hex(0xffb030)}, {'E', hex(0xfff2a0)}})});
    out.push_back({"flame.png", flame(hex(0xe8431f), hex(0xff9a2e), hex(0xffe27a), hex(0xfffbe0), hex(0x7a1a10))});
    out.push_back({"kobatine_flame.png", flame(hex(0x2b50d6), hex(0x3fb0ff), hex(0x9ff0ff), hex(0xf0ffff), hex(0x101c5a))});
    // The weaver arrow takes the shared kInk outline, while the lava arrow uses the same dark red
    // as Voenix.
    out.push_back({"weaver_arrow.png", arrow(hex(0xffffff), hex(0xd8ceb8), hex(0xa89c80), kInk)});
    out.push_back({"lava_arrow.png", arrow(hex(0xffd23a), hex(0x3a1a1a), hex(0xff6a1e), hex(0x5a0c0c))});
    out.push_back({"wisp_collectible.png", wisp()});
    out.push_back({"boost_collectible.png", boostCollectible()});
    out.push_back({"arrow_collectible.png", arrowBundle()});
}

}  // namespace zven::art
