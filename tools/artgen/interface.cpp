// Interface images: logo, window icon, menu background, widget atlas, block selection, blank
// pixel, role health icons, boost bar and the particle atlas.
//
// Atlas rows are counted from the bottom of the image because the client samples with v flipped;
// `rowY` turns an atlas row into the image's y.
#include <algorithm>
#include <cmath>

#include "font.h"
#include "shapes.h"
#include "sprites.h"

namespace zven::art {

namespace {

// Counts rows upwards from the bottom. In a 32-high atlas with 8-pixel cells, row 0 starts at y =
// 24 and row 3 at y = 0.
int rowY(int atlasHeight, int cell, int row) { return atlasHeight - cell * (row + 1); }

// Box set in one atlas row: single box, left end, middle piece, right end.
void boxSet(Canvas& a, int row, Rgba border, Rgba fillColour, Rgba shine, Rgba deep) {
    // The position is fixed to the 32-high interface atlas with 8-pixel cells. Column 0 gets both
    // rounded ends (a single box), column 1 only the left end, column 2 none and column 3 only the
    // right end.
    int y = rowY(32, 8, row);
    for (int col = 0; col < 4; ++col) {
        int x = col * 8;
        bool leftEdge = col == 0 || col == 1, rightEdge = col == 0 || col == 3;
        // The shine and deep rows overwrite the first and last fill rows. The border rows sit
        // outside them, at y and y + 7.
        a.rect(x, y + 1, 8, 6, fillColour);
        a.rect(x, y + 1, 8, 1, shine);     // light along the top inside
        a.rect(x, y + 6, 8, 1, deep);      // shadow along the bottom inside
        a.rect(x, y, 8, 1, border);
        a.rect(x, y + 7, 8, 1, border);
        if (leftEdge) {
            a.rect(x, y, 1, 8, border);
            // Clearing the outer corner pixels and moving the border one step inward gives a
            // rounded corner. The same is done on the right end.
            a.set(x, y, kClear);
            a.set(x, y + 7, kClear);
            a.set(x + 1, y + 1, border);
            a.set(x + 1, y + 6, border);
        }
        if (rightEdge) {
            a.rect(x + 7, y, 1, 8, border);
            a.set(x + 7, y, kClear);
            a.set(x + 7, y + 7, kClear);
            a.set(x + 6, y + 1, border);
            a.set(x + 6, y + 6, border);
        }
    }
}

Canvas makeInterface() {
    Canvas a(32, 32);
    // Row 0 is a dark translucent box (alpha 235), row 1 an opaque light teal and row 2 a violet
    // at alpha 240.
    boxSet(a, 0, hex(0x9c9cb4), hex(0x2b2b3a, 235), hex(0x404056, 235), hex(0x202030, 235));
    boxSet(a, 1, hex(0x16707d), hex(0x8aeef4), hex(0xd0fcff), hex(0x5ccbd6));
    boxSet(a, 2, hex(0xd0a4ff), hex(0x48206e, 240), hex(0x6a3598, 240), hex(0x34144f, 240));
    const std::vector<std::string> arrow = {
        "....#...", "....##..", "######..", "#######.", "#######.", "######..", "....##..", "....#...",
    };
    Palette white{{'#', hex(0xffffff)}}, blue{{'#', hex(0x3f7dff)}};
    // rowY(32, 8, 3) is 0, so both arrows sit in the top image row, at columns 0 and 1 in white
    // and blue.
    a.grid(0, rowY(32, 8, 3), arrow, white);
    a.grid(8, rowY(32, 8, 3), arrow, blue);
    return a;
}

Canvas makeSelection() {
    Canvas s(8, 8);
    // Only the one-pixel border is drawn; the inside stays transparent.
    s.frame(0, 0, 8, 8, hex(0xffffff));
    return s;
}

Canvas makeHeart(std::uint32_t light, std::uint32_t base, std::uint32_t dark) {
    // A single ramp letter, so the colours passed in decide each heart's look.
    return sprite16({
        "................",
        "................",
        "..####....####..",
        ".######..######.",
        ".##############.",
        ".##############.",
        ".##############.",
        "..############..",
        "...##########...",
        "....########....",
        ".....######.....",
        "......####......",
        ".......##.......",
        "................",
        "................",
        "................",
    }, {{'#', ramp(light, base, dark)}}, {});
}

Canvas makeHealth(std::uint32_t light, std::uint32_t base, std::uint32_t dark) {
    Canvas h = makeHeart(light, base, dark);
    // These three pixels lie on the upper-left lobe, at rows 4 and 5 of the mask, and show as a
    // white glint.
    h.set(3, 4, hex(0xffffff));   // glint
    h.set(4, 4, hex(0xffffff));
    h.set(3, 5, hex(0xffffff));
    return h;
}

// Boost bar: the client shows the bottom quarter as the bar's background and the quarter above
// it, cut to the charge, as the fill; the top half is not sampled.
Canvas makeBoost() {
    Canvas b(16, 16);
    // Rows 12 to 15 form the background quarter: an ink border around a dark inner strip.
    b.rect(0, 12, 16, 4, kInk);
    b.rect(1, 13, 14, 2, hex(0x2a2f3d));
    // Rows 9 and 10 of the fill quarter (rows 8 to 11) get a gradient. t runs from 0 at x = 1
    // (yellow and orange) to 1 at x = 14 (pale and strong green). Rows 8 and 11 and columns 0 and
    // 15 stay transparent.
    for (int x = 1; x < 15; ++x) {
        float t = (x - 1) / 13.f;
        b.set(x, 9, mix(hex(0xfff2a0), hex(0xd2ffe0), t));
        b.set(x, 10, mix(hex(0xffb02e), hex(0x2fd47a), t));
    }
    return b;
}

Canvas makeParticles() {
    Canvas p(128, 128);
    // Kind 1: flame, 8-pixel cell at the lower-left corner.
    p.grid(0, 120, {
        "...y....",
        "...yy...",
        "..yoy...",
        "..yoyy..",
        ".yooroy.",
        ".yorroy.",
        ".yorroy.",
        "..yooy..",
    }, {{'y', hex(0xffe27a)}, {'o', hex(0xff9a2e)}, {'r', hex(0xe8431f)}});
    // Kind 2: a crystal shard, the cell to its right.
    p.grid(8, 120, {
        "......c.",
        ".....cc.",
        "....cwc.",
        "...cwc..",
        "..cwc...",
        ".ccwc...",
        ".cbc....",
        "........",
    }, {{'c', hex(0xb58cff)}, {'w', hex(0xf2e8ff)}, {'b', hex(0x6a43c9)}});
    // Kind 3: a cracked red chip that hops off a hurt block, 16-pixel cell.
    Canvas chip = sprite16({
        "................",
        "................",
        "................",
        "...rrr....rrr...",
        "..rrrrr..rrrrr..",
        "..rrrrrr.rrrrr..",
        "..rrrrr.rrrrrr..",
        "...rrrr..rrrr...",
        "....rrr.rrrr....",
        ".....rr..rr.....",
        "......r.rr......",
        ".......r........",
        "................",
        "................",
        "................",
        "................",
    }, {{'r', ramp(0xff8a8a, 0xe03434, 0x9c1c2c)}});
    // The 16-pixel chip covers x 16 to 31 and y 112 to 127, so it sits in the atlas's bottom row
    // of 16-pixel cells, right of the two 8-pixel cells.
    p.blit(chip, 16, 112);
    return p;
}

Canvas makeWindowIcon() {
    Canvas c(64, 64);
    // Rounded square with a diagonal teal-to-violet gradient.
    for (int y = 2; y < 62; ++y)
        for (int x = 2; x < 62; ++x) {
            // dx and dy measure how far a pixel lies beyond the inner square 10 to 53. Pixels
            // further than 8 from it (squared 64) are cut, which rounds the corners. For example,
            // (2, 30) gives dx = 8, dy = 0 and is kept.
            float dx = std::max({0.f, 10.f - x, x - 53.f}), dy = std::max({0.f, 10.f - y, y - 53.f});
            if (dx * dx + dy * dy > 64.f) continue;
            // The gradient runs diagonally, from t ≈ 0.03 at (2,2) to ≈ 0.98 at (61,61).
            float t = (x + y) / 124.f;
            Rgba col = mix(hex(0x2fd4c4), hex(0x6a2ec9), t);
            // A rim is darkened to 0.6: pixels more than 6 from the inner square, and the two
            // outermost rows and columns on each side.
            if (dx * dx + dy * dy > 36.f || x < 4 || y < 4 || x > 59 || y > 59) col = shade(col, 0.6f);
            c.set(x, y, col);
        }
    // A bold lower-case z.
    const std::vector<std::string> z = {
        "##########",
        "##########",
        ".......###",
        "......###.",
        ".....###..",
        "....###...",
        "...###....",
        "..###.....",
        ".###......",
        "##########",
        "##########",
    };
    Canvas glyph(64, 64);
    // At scale 4, the 10 × 11 mask covers x 12 to 51 and y 10 to 53.
    glyph.grid(12, 10, z, {{'#', hex(0xffffff)}}, 4);
    Canvas shadow(64, 64);
    // The shadow is the same glyph two pixels right and down at alpha 160. Blitting it before the
    // glyph keeps it behind.
    shadow.grid(14, 12, z, {{'#', hex(0x1b1030, 160)}}, 4);
    c.blit(shadow, 0, 0);
    c.blit(glyph, 0, 0);
    return c;
}

// The name in bold letters with three-pixel strokes, 14 × 20 each; lower-case letters use the
// bottom 14 rows.
const std::vector<std::string> kLogoLetters[4] = {
    {"..............", "..............", "..............", "..............", "..............",
     "..............", "##############", "##############", "##############", ".........####.",
     "........####..", ".......####...", "......####....", ".....####.....", "....####......",
     "...####.......", "..####........", "##############", "##############", "##############"},
    {"###........###", "###........###", "###........###", "###........###", ".###......###.",
     ".###......###.", ".###......###.", ".###......###.", "..###....###..", "..###....###..",
     "..###....###..", "...###..###...", "...###..###...", "...###..###...", "....######....",
     "....######....", ".....####.....", ".....####.....", "......##......", "......##......"},
    {"..............", "..............", "..............", "..............", "..............",
     "..............", "...########...", ".############.", "####......####", "###........###",
     "###........###", "##############", "##############", "###...........", "###...........",
     "###...........", "####......###.", ".############.", "...########...", ".............."},
    {"..............", "..............", "..............", "..............", "..............",
     "..............", "###.#######...", "#############.", "#####.....####", "####.......###",
     "###........###", "###........###", "###........###", "###........###", "###........###",
     "###........###", "###........###", "###........###", "###........###", "###........###"},
};

Canvas makeLogo() {
    Canvas c(64, 64);
    // A faceted crystal above the name.
    const float cx = 32, cy = 20;
    // A diamond with half-widths of 15 and 19.5 pixels around (32,20), limited to the top 42 rows
    // that the name does not use. The quadrants take different colours: light upper left, deepest
    // lower right.
    for (int y = 0; y < 42; ++y)
        for (int x = 0; x < 64; ++x) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            float d = std::fabs(dx) / 15.f + std::fabs(dy) / 19.5f;
            if (d > 1.f) continue;
            Rgba col;
            if (dx < 0 && dy < 0) col = hex(0x9ff5ee);
            else if (dx >= 0 && dy < 0) col = hex(0x4fc9d9);
            else if (dx < 0) col = hex(0x7a5ce0);
            else col = hex(0x4a2fa8);
            // Pixels with d above 0.9 form an ink rim. For example, at y = 1 with dx = 0.5, d ≈
            // 0.98. The centre cross, within 0.6 of either axis, is lightened 45% towards white.
            if (d > 0.9f) col = kInk;
            else if (std::fabs(dx) < 0.6f || std::fabs(dy) < 0.6f) col = mix(col, hex(0xffffff), 0.45f);
            c.set(x, y, col);
        }
    // Three white highlight pixels sit in the upper-left facet.
    c.set(25, 13, hex(0xffffff));
    c.set(26, 12, hex(0xffffff));
    c.set(26, 13, hex(0xffffff));
    // The name, warm gold from top to bottom, with a dark outline.
    Canvas name(64, 22);
    // Letters are placed every 16 pixels, with one pixel of margin on each side of a 22-high
    // strip, so the outline has room. The gold runs from t = 0 at the top letter row to t = 1 at
    // row 19.
    for (int k = 0; k < 4; ++k)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 14; ++x)
                if (kLogoLetters[k][y][x] == '#')
                    name.set(1 + k * 16 + x, 1 + y, mix(hex(0xffe48a), hex(0xf07a1e), y / 19.f));
    name.outline(kInk);
    // The name strip covers y 42 to 63, just under the crystal.
    c.blit(name, 0, 42);
    return c;
}

// Menu background: a dim top-down landscape of 8-pixel tiles, darkest towards the edges, so that
// menu text stays readable on top of it.
Canvas makeBackground() {
    // 108 tiles of 8 pixels give an 864-pixel square image.
    const int tiles = 108, size = 8;
    Canvas c(tiles * size, tiles * size);
    // Value noise: hash01 values at the four surrounding lattice points are interpolated
    // bilinearly. The smoothstep weights 3t² - 2t³ flatten the joins, so fx = 0.5 stays 0.5 but fx
    // = 0.25 becomes about 0.16.
    auto noise = [](float x, float y, int seed) {
        int xi = int(std::floor(x)), yi = int(std::floor(y));
        float fx = x - xi, fy = y - yi;
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        float a = hash01(xi, yi, seed), b = hash01(xi + 1, yi, seed);
        float d = hash01(xi, yi + 1, seed), e = hash01(xi + 1, yi + 1, seed);
        return (a + (b - a) * fx) * (1 - fy) + (d + (e - d) * fx) * fy;
    };
    for (int ty = 0; ty < tiles; ++ty)
        for (int tx = 0; tx < tiles; ++tx) {
            // Height mixes a broad layer (every 14 tiles, weight 0.65) with a finer layer (every 5
            // tiles, weight 0.35). A third layer marks wet ground, which chooses the darker grass
            // and more trees.
            float h = noise(tx / 14.f, ty / 14.f, 7) * 0.65f + noise(tx / 5.f, ty / 5.f, 11) * 0.35f;
            float wet = noise(tx / 20.f, ty / 20.f, 23);
            Rgba base;
            int kind;
            // Height bands pick the terrain kind. For example, h = 0.44 is sand and h = 0.70 is
            // stone.
            if (h < 0.36f) { base = hex(0x24507e); kind = 0; }          // deep water
            else if (h < 0.42f) { base = hex(0x3473a6); kind = 1; }     // shallows
            else if (h < 0.46f) { base = hex(0xc9b27a); kind = 2; }     // sand
            else if (h < 0.66f) { base = wet > 0.5f ? hex(0x3f8a3a) : hex(0x5a9a3c); kind = 3; }
            else if (h < 0.74f) { base = hex(0x7a7a82); kind = 4; }     // stone
            else { base = hex(0xdfe6ee); kind = 5; }                    // snow
            // Only grass tiles can hold a tree, with a 35% chance on wet ground and 12% on dry.
            bool tree = kind == 3 && hash01(tx, ty, 31) < (wet > 0.5f ? 0.35f : 0.12f);
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    float v = hash01(tx * size + x, ty * size + y, 3);
                    // Each pixel gets its own brightness between 0.9 and 1.08 of the base colour.
                    Rgba col = shade(base, 0.9f + 0.18f * v);
                    // Water tiles get three-pixel highlight dashes on rows 2 and 6, repeating
                    // every 8 pixels. They are shifted by 3 per tile row, and row 6 by a further
                    // 4, so the dashes stagger.
                    if (kind <= 1 && (y == 2 || y == 6) && ((x + ty * 3 + (y == 6 ? 4 : 0)) % 8) < 3)
                        col = shade(base, 1.25f);
                    if (kind == 4 && v > 0.85f) col = shade(base, 0.7f);
                    if (tree) {
                        // The crown is a circle of squared radius 9.5 centred at (3.5, 3.2), lit
                        // where dx + dy < -1.5 (its upper left). The trunk in columns 3 and 4 from
                        // row 6 down is drawn over it.
                        float dx = x - 3.5f, dy = y - 3.2f;
                        if (dx * dx + dy * dy < 9.5f)
                            col = (dx + dy < -1.5f) ? hex(0x4ca446) : hex(0x23602a);
                        if (x >= 3 && x <= 4 && y >= 6) col = hex(0x5a3a22);
                    }
                    // Dim everything, more towards the corners.
                    float px = (tx * size + x) / float(tiles * size) - 0.5f;
                    float py = (ty * size + y) / float(tiles * size) - 0.5f;
                    // The image is dimmed to 0.55 at the centre, falling to 0.55 - 0.5 * 0.5 = 0.3
                    // at the corners.
                    float dim = 0.55f - 0.5f * (px * px + py * py);
                    c.set(tx * size + x, ty * size + y, shade(col, dim));
                }
        }
    return c;
}

}  // namespace

void addInterfaceImages(std::vector<Asset>& out) {
    Canvas font = makeFontAtlas();
    // The font atlas is written as high_density.png.
    out.push_back({"high_density.png", font});
    out.push_back({"logo.png", makeLogo()});
    out.push_back({"z.png", makeWindowIcon()});
    out.push_back({"background.png", makeBackground()});
    out.push_back({"interface.png", makeInterface()});
    out.push_back({"selection.png", makeSelection()});
    // A single opaque white pixel.
    out.push_back({"blank.png", Canvas(1, 1, hex(0xffffff))});
    // The six role health icons differ only in their three ramp colours.
    out.push_back({"warrior_health.png", makeHealth(0xff8f8f, 0xe03a3a, 0x961f2a)});
    out.push_back({"explorer_health.png", makeHealth(0xffc27a, 0xf08a24, 0xa8551a)});
    out.push_back({"builder_health.png", makeHealth(0xfff09a, 0xf2d23c, 0xb08a1c)});
    out.push_back({"gardener_health.png", makeHealth(0x9ae68a, 0x3cb44a, 0x1f7034)});
    out.push_back({"engineer_health.png", makeHealth(0x8fb4ff, 0x2f6cf0, 0x1c3a9c)});
    out.push_back({"wizard_health.png", makeHealth(0xd99aff, 0xa23ce0, 0x641f96)});
    out.push_back({"boost.png", makeBoost()});
    out.push_back({"particle.png", makeParticles()});
}

}  // namespace zven::art
