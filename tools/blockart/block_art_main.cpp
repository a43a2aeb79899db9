// zven-blockart: draws the eight block atlases (floor and wall layer, four animation frames each)
// and a contact sheet of every block for review.
//
//   zven-blockart <atlas-directory> [<contact-sheet.png>]
//
// writes <atlas-directory>/floor0.png … floor3.png and wall0.png … wall3.png (1024 × 1024 RGBA) and,
// when asked, the contact sheet. Depends on stb_image_write (PNG) and stb_easy_font (sheet labels).
//
// Atlas orientation. The client uploads an image top row first and samples it at (u, −v); with the
// repeating wrap mode −v lands on 1 − v, so an atlas coordinate v measured from the LOWER edge of
// the image reaches texture row 1 − v, counted from the first uploaded (top) row. Atlas cell row 0
// (v from 0 to 1/128) is therefore the BOTTOM eight pixel rows of the file (rows 1016–1023), and a
// block of h cells occupies the bottom 8h rows. Because v grows upwards on the screen and file rows
// grow downwards, the picture is shown upright: what is at the top of the file is at the top on
// screen. Every block is thus drawn here as it will be seen, with its lower-left cell at file
// pixel (8 × column, 1024 − 8) and its top-left pixel at (8 × column, 1024 − 8 × h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wshadow"
#include <stb/stb_image_write.h>
#include <stb/stb_easy_font.h>
#pragma GCC diagnostic pop

#include "block_canvas.h"
#include "block_scenes.h"

using namespace zven::blockart;

namespace {

constexpr int kAtlas = 1024;  // atlas side in pixels
constexpr int kCell = 8;      // pixels per atlas cell
constexpr int kFrames = 4;

// The atlas frames and the contact sheet are pictures like a block's sprite, only larger.
using Image = Sprite;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "zven-blockart: %s\n", what.c_str());
    std::exit(1);
}

// Draws every block of one layer into four atlas frames, checking each block's promises: it stays
// inside its cells, does not overlap another block, fills its cells when opaque, leaves frame 0
// not empty, and is the same in all frames unless it is animated (then it must move).
std::vector<Image> buildLayer(const std::vector<BlockArt>& blocks, const char* layer) {
    std::vector<Image> frames(kFrames, Image(kAtlas, kAtlas));
    std::vector<int> owner(kAtlas / kCell * kAtlas / kCell, -1);  // cell → block id, -1 free
    for (const BlockArt& b : blocks) {
        if (b.shared) continue;
        if (b.column < 0 || b.column + b.w > kAtlas / kCell || b.h > kAtlas / kCell)
            fail(std::string(layer) + " " + b.name + " lies outside the atlas");
        for (int cy = 0; cy < b.h; ++cy)
            for (int cx = b.column; cx < b.column + b.w; ++cx) {
                int& o = owner[static_cast<std::size_t>(cy * (kAtlas / kCell) + cx)];
                if (o >= 0) fail(std::string(layer) + " " + b.name + " overlaps block " + std::to_string(o));
                o = b.id;
            }
        std::vector<Sprite> sprites;
        for (int f = 0; f < kFrames; ++f) {
            Sprite s(b.w * kCell, b.h * kCell);
            b.draw(s, b.animated ? f : 0);
            sprites.push_back(std::move(s));
        }
        bool anyInk = false;
        for (const Rgba& p : sprites[0].px) anyInk |= p.a != 0;
        bool air = b.name == "NO_WALL" || b.name == "EXPLICIT_AIR";
        if (!anyInk && !air) fail(std::string(layer) + " " + b.name + " is empty");
        if (anyInk && air) fail(std::string(layer) + " " + b.name + " must stay transparent");
        for (int f = 0; f < kFrames; ++f)
            for (const Rgba& p : sprites[static_cast<std::size_t>(f)].px)
                if (b.opaque && p.a != 255) fail(std::string(layer) + " " + b.name + " has a hole but is opaque");
        if (b.animated)
            for (int f = 1; f < kFrames; ++f)
                if (sprites[static_cast<std::size_t>(f)].px == sprites[static_cast<std::size_t>(f - 1)].px)
                    fail(std::string(layer) + " " + b.name + " is animated but frame " + std::to_string(f) +
                         " repeats the one before");
        // Lower-left cell at the bottom of the file (see the orientation note at the top).
        int x0 = b.column * kCell, y0 = kAtlas - b.h * kCell;
        for (int f = 0; f < kFrames; ++f) {
            const Sprite& s = sprites[static_cast<std::size_t>(f)];
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x) frames[static_cast<std::size_t>(f)].set(x0 + x, y0 + y, s.get(x, y));
        }
    }
    return frames;
}

bool writePng(const std::string& path, const Image& img) {
    stbi_write_png_compression_level = 9;
    return stbi_write_png(path.c_str(), img.w, img.h, 4, img.px.data(), img.w * 4) != 0;
}

// ---- contact sheet --------------------------------------------------------------------------

void text(Image& img, int x, int y, const std::string& s, Rgba c, int scaleBy) {
    static char buffer[200000];
    int quads = stb_easy_font_print(0, 0, const_cast<char*>(s.c_str()), nullptr, buffer, sizeof buffer);
    const float* v = reinterpret_cast<const float*>(buffer);
    for (int q = 0; q < quads; ++q) {
        const float* quad = v + q * 16;  // four vertices of x, y, z, colour
        float minX = quad[0], maxX = quad[0], minY = quad[1], maxY = quad[1];
        for (int k = 1; k < 4; ++k) {
            minX = std::min(minX, quad[k * 4]);
            maxX = std::max(maxX, quad[k * 4]);
            minY = std::min(minY, quad[k * 4 + 1]);
            maxY = std::max(maxY, quad[k * 4 + 1]);
        }
        for (int py = static_cast<int>(minY) * scaleBy; py < static_cast<int>(maxY) * scaleBy; ++py)
            for (int px = static_cast<int>(minX) * scaleBy; px < static_cast<int>(maxX) * scaleBy; ++px)
                img.set(x + px, y + py, c);
    }
}

int textWidth(const std::string& s, int scaleBy) {
    return stb_easy_font_width(const_cast<char*>(s.c_str())) * scaleBy;
}

// Cuts a block's frame out of the atlas (the same pixels the client samples) and turns it by the
// block's quarter turns clockwise, as the field renderer does.
Sprite cut(const Image& atlas, const BlockArt& b, int source, int turns) {
    Sprite s(b.w * kCell, b.h * kCell);
    int x0 = source * kCell, y0 = kAtlas - b.h * kCell;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) s.set(x, y, atlas.get(x0 + x, y0 + y));
    for (int t = 0; t < turns; ++t) {
        Sprite r(s.h, s.w);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) r.set(s.h - 1 - y, x, s.get(x, y));
        s = r;
    }
    return s;
}

void blit(Image& img, const Sprite& s, int x, int y, int by, bool checker) {
    for (int j = 0; j < s.h * by; ++j)
        for (int i = 0; i < s.w * by; ++i) {
            Rgba back = checker ? (((i / 6 + j / 6) & 1) ? hex(0x4a4f58) : hex(0x5c626c)) : hex(0x30343a);
            Rgba p = s.get(i / by, j / by);
            img.set(x + i, y + j, mix(back, Rgba{p.r, p.g, p.b, 255}, p.a / 255.0f));
        }
}

// Quarter turns of the wire pieces, which share two images (the catalogue's `direction`).
int wireTurns(const std::string& name) {
    static const char* order[] = {"VERTICAL_WIRE", "HORIZONTAL_WIRE", "NORTH_EAST_WIRE", "SOUTH_EAST_WIRE",
                                  "SOUTH_WEST_WIRE", "NORTH_WEST_WIRE"};
    static const int dirs[] = {0, 1, 0, 1, 2, 3};
    for (int k = 0; k < 6; ++k)
        if (name == order[k]) return dirs[k];
    return 0;
}

const BlockArt& byId(const std::vector<BlockArt>& blocks, int id) {
    for (const BlockArt& b : blocks)
        if (b.id == id) return b;
    fail("no block with identifier " + std::to_string(id));
}

int keyOf(const std::vector<std::pair<char, int>>& key, char c, const std::string& scene) {
    for (const auto& [k, id] : key)
        if (k == c) return id;
    fail("scene \"" + scene + "\" uses the undefined letter '" + std::string(1, c) + "'");
}

// Draws a scene as the field renderer would: floors tile by tile, then walls in quad order (top
// row first, right to left), each wall centred on its tile horizontally and standing on the tile's
// lower edge, portals lowered by as much as they are moved left.
Sprite renderScene(const Scene& sc, const std::vector<BlockArt>& floors, const std::vector<BlockArt>& walls,
                   const Image& floorAtlas, const Image& wallAtlas) {
    const int tw = 16, th = 10;
    if (sc.floors.size() != th || sc.walls.size() != th) fail("scene \"" + sc.title + "\" is not 10 rows high");
    Sprite out(tw * kCell, th * kCell);
    for (int y = 0; y < th; ++y) {
        if (sc.floors[static_cast<std::size_t>(y)].size() != tw || sc.walls[static_cast<std::size_t>(y)].size() != tw)
            fail("scene \"" + sc.title + "\" row " + std::to_string(y) + " is not 16 tiles wide");
        for (int x = 0; x < tw; ++x) {
            const BlockArt& b = byId(floors, keyOf(sc.floorKey, sc.floors[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)], sc.title));
            Sprite s = cut(floorAtlas, b, b.column, 0);
            for (int j = 0; j < kCell; ++j)
                for (int i = 0; i < kCell; ++i) out.set(x * kCell + i, y * kCell + j, s.get(i, j));
        }
    }
    for (int y = 0; y < th; ++y)
        for (int x = tw - 1; x >= 0; --x) {
            char c = sc.walls[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            if (c == '.') continue;
            const BlockArt& b = byId(walls, keyOf(sc.wallKey, c, sc.title));
            Sprite s = cut(wallAtlas, b, b.column, wireTurns(b.name));
            bool portal = b.name == "OVERWORLD_PORTAL" || b.name == "CAVERN_PORTAL";
            int left = x * kCell - (b.w - 1) * kCell / 2;
            int bottom = (y + 1) * kCell + (portal ? (b.w - 1) * kCell / 2 : 0);
            int top = bottom - s.h;
            for (int j = 0; j < s.h; ++j)
                for (int i = 0; i < s.w; ++i) {
                    Rgba p = s.get(i, j);
                    if (p.a == 0 || !out.inside(left + i, top + j)) continue;
                    Rgba under = out.get(left + i, top + j);
                    out.set(left + i, top + j, mix(under, Rgba{p.r, p.g, p.b, 255}, p.a / 255.0f));
                }
        }
    return out;
}

struct SheetEntry {
    const BlockArt* block;
    int source;  // atlas column to show
    int turns;   // quarter turns clockwise
    bool floor;
};

void contactSheet(const std::string& path, const std::vector<BlockArt>& floors, const std::vector<BlockArt>& walls,
                  const std::vector<Image>& floorFrames, const std::vector<Image>& wallFrames) {
    const int width = 1800, pad = 10, scaleBy = 5, small = 3;
    std::vector<SheetEntry> entries;
    for (const BlockArt& b : floors) entries.push_back({&b, b.column, 0, true});
    for (const BlockArt& b : walls) {
        entries.push_back({&b, b.column, wireTurns(b.name), false});
    }
    // Lay out left to right, wrapping at the sheet width.
    struct Placed { SheetEntry e; int x, y; };
    std::vector<Placed> placed;
    int x = pad, y = 40, rowH = 0;
    auto entrySize = [&](const SheetEntry& e, int& ew, int& eh) {
        const BlockArt& b = *e.block;
        int bw = (e.turns % 2 ? b.h : b.w) * kCell, bh = (e.turns % 2 ? b.w : b.h) * kCell;
        ew = bw * scaleBy;
        eh = std::max(bh * scaleBy, e.floor ? 3 * kCell * small : 0);
        if (b.animated) ew += pad + 3 * (bw * small + 4);
        if (e.floor) ew += pad + 3 * kCell * small;  // 3 × 3 tiling
        ew = std::max(ew, textWidth(b.name, 1) + 4);
        eh += 16;
    };
    for (const SheetEntry& e : entries) {
        int ew, eh;
        entrySize(e, ew, eh);
        if (x + ew > width - pad) {
            x = pad;
            y += rowH + pad;
            rowH = 0;
        }
        if (!e.floor && placed.size() && placed.back().e.floor) {  // walls start on a new row
            x = pad;
            y += rowH + 30;
            rowH = 0;
        }
        placed.push_back({e, x, y});
        x += ew + 2 * pad;
        rowH = std::max(rowH, eh);
    }
    // Scenes below the blocks, four to a row, at three screen pixels per texel.
    const std::vector<Scene> all = scenes();
    const int sceneScale = 3, sceneW = 16 * kCell * sceneScale, sceneH = 10 * kCell * sceneScale;
    const int scenesY = y + rowH + 40;
    const int perRow = (width - pad) / (sceneW + 2 * pad);
    const int sceneRows = (static_cast<int>(all.size()) + perRow - 1) / perRow;
    Image img(width, scenesY + sceneRows * (sceneH + 30) + pad, hex(0x202328));
    text(img, pad, 10, "Block atlases: floors (with a 3x3 tiling), then walls; animated blocks show frames 1-3", hex(0xffffff), 2);
    for (const Placed& p : placed) {
        const BlockArt& b = *p.e.block;
        const std::vector<Image>& frames = p.e.floor ? floorFrames : wallFrames;
        Sprite s0 = cut(frames[0], b, p.e.source, p.e.turns);
        blit(img, s0, p.x, p.y, scaleBy, !p.e.floor);
        int cx = p.x + s0.w * scaleBy + pad;
        if (b.animated)
            for (int f = 1; f < kFrames; ++f) {
                Sprite sf = cut(frames[static_cast<std::size_t>(f)], b, p.e.source, p.e.turns);
                blit(img, sf, cx, p.y, small, !p.e.floor);
                cx += sf.w * small + 4;
            }
        if (p.e.floor) {
            Sprite tiled(3 * kCell, 3 * kCell);
            for (int j = 0; j < 3 * kCell; ++j)
                for (int i = 0; i < 3 * kCell; ++i) tiled.set(i, j, s0.get(i % kCell, j % kCell));
            blit(img, tiled, cx, p.y, small, false);
        }
        int labelY = p.y + std::max(s0.h * scaleBy, p.e.floor ? 3 * kCell * small : 0) + 3;
        text(img, p.x, labelY, b.name, b.shared ? hex(0xa0c8ff) : hex(0xf0f0f0), 1);
    }
    for (std::size_t k = 0; k < all.size(); ++k) {
        int sx = pad + static_cast<int>(k % static_cast<std::size_t>(perRow)) * (sceneW + 2 * pad);
        int sy = scenesY + static_cast<int>(k / static_cast<std::size_t>(perRow)) * (sceneH + 30);
        text(img, sx, sy, all[k].title, hex(0xf0f0f0), 1);
        blit(img, renderScene(all[k], floors, walls, floorFrames[0], wallFrames[0]), sx, sy + 14, sceneScale, false);
    }
    if (!writePng(path, img)) fail("cannot write " + path);
    std::printf("zven-blockart: wrote %s (%d x %d)\n", path.c_str(), img.w, img.h);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <atlas-directory> [<contact-sheet.png>]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    buildBlockCatalogue();
    const std::vector<BlockArt> floors = floorArt();
    const std::vector<BlockArt> walls = wallArt();
    const std::vector<Image> floorFrames = buildLayer(floors, "floor");
    const std::vector<Image> wallFrames = buildLayer(walls, "wall");
    for (int f = 0; f < kFrames; ++f) {
        for (const char* layer : {"floor", "wall"}) {
            std::string path = dir + "/" + layer + std::to_string(f) + ".png";
            const Image& img = (layer[0] == 'f' ? floorFrames : wallFrames)[static_cast<std::size_t>(f)];
            if (!writePng(path, img)) fail("cannot write " + path);
        }
    }
    std::printf("zven-blockart: wrote %zu floors and %zu walls into %s/{floor,wall}{0..3}.png\n", floors.size(),
                walls.size(), dir.c_str());
    if (argc == 3) contactSheet(argv[2], floors, walls, floorFrames, wallFrames);
    return 0;
}
