// The embedded block atlases (floor and wall layer, four animation frames each): size and format,
// and the coverage that the field renderer relies on, checked per block against the block
// catalogue itself (atlas column, size in cells, opacity) and the list of blocks whose art moves.
//
// Atlas orientation: the client samples an image upside down (v from the lower edge), so atlas
// cell row 0, where every block lies, is the BOTTOM eight pixel rows of the decoded image; a block
// of h cells covers the bottom 8h rows of its columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "bridge/block_catalogue.h"
#include "bridge/catalogue_fixture.h"
#include "bridge/zven_types.h"
#include "elements.h"

using namespace zven;

namespace {

constexpr int kSide = 1024;  // atlas side in pixels
constexpr int kCell = 8;     // pixels per cell (blockT = 1/128 of the side)
constexpr int kFrames = 4;

enum Look : bool { Transparent = false, Opaque = true };
enum Motion : bool { Still = false, Animated = true };

struct BlockCells {
    int id;
    int column, w, h;  // atlas column and size in cells; row is 0 for every block
    Look look;
    Motion motion;
};

// The cells of a block as the catalogue places it: column and size from its image rectangle (row
// 0 for every block), opaque when it lets no light through.
BlockCells cellsOf(int layer, int id, Motion motion) {
    const block_st& b = block[layer][id];
    const auto cells = [](float units) { return static_cast<int>(std::lround(units / blockT)); };
    EXPECT_EQ(cells(b.texY), 0) << "layer " << layer << " block " << id;
    return {id, cells(b.texX), cells(b.sizeX), cells(b.sizeY), b.transparent ? Transparent : Opaque, motion};
}

// Whether a block's art moves is the art's own property, the one thing the catalogue does not say.
bool animatedFloor(int id) { return id == WATER || id == LAVA; }
bool animatedWall(int id) {
    static constexpr int moving[] = {
        OVERWORLD_PORTAL, CAVERN_PORTAL, LIT_LIMESTONE_LAMP, LIT_SANDSTONE_LAMP, LIT_KOBATINE_LAMP,
        WISP_LAMP, TINY_WISP, LIT_BASALT_LAMP, QUARTZ_CLUMP, AMETHYST_CLUMP, PERIDOT_CLUMP,
        SAPPHIRE_CLUMP, TOURMALINE_CLUMP, DIAMOND_CLUMP, QUARTZ_PORTSTONE, AMETHYST_PORTSTONE,
        PERIDOT_PORTSTONE, SAPPHIRE_PORTSTONE, TOURMALINE_PORTSTONE, DIAMOND_PORTSTONE, SHALLAND_TORCH,
        REDWOOD_TORCH, COFFEE_TORCH, JUNGLEGEM_TREE, WISP_BOTTLE, LIT_GRANITE_LAMP,
        TOURMALINE_STEPTRAP, LIT_SNOW_LAMP
    };
    return std::find(std::begin(moving), std::end(moving), id) != std::end(moving);
}

// Every block of a layer, read from the catalogue. The walls that mean "no wall" (NO_WALL and
// EXPLICIT_AIR) are left out: they are checked separately and must stay invisible, because the
// renderer draws a quad for every tile, walls of 0 included.
std::vector<BlockCells> layerTable(int layer) {
    std::vector<BlockCells> t;
    if (layer == 0) {
        for (int id = 0; id < MAX_FLOOR; ++id) t.push_back(cellsOf(0, id, animatedFloor(id) ? Animated : Still));
    } else {
        for (int id = 1; id < MAX_WALL; ++id)
            if (id != EXPLICIT_AIR) t.push_back(cellsOf(1, id, animatedWall(id) ? Animated : Still));
    }
    return t;
}

struct Image {
    int w = 0, h = 0, channels = 0;
    std::vector<std::uint8_t> px;  // RGBA, top row first as stored in the file

    std::uint8_t alpha(int x, int y) const { return px[(static_cast<std::size_t>(y) * w + x) * 4 + 3]; }
    const std::uint8_t* row(int y) const { return px.data() + static_cast<std::size_t>(y) * w * 4; }
};

Image decode(const element_t& e) {
    Image img;
    unsigned char* data = stbi_load_from_memory(e.data(), static_cast<int>(e.size), &img.w, &img.h, &img.channels, 4);
    if (data) {
        img.px.assign(data, data + static_cast<std::size_t>(img.w) * img.h * 4);
        stbi_image_free(data);
    }
    return img;
}

// File pixels of a block: columns 8·column … 8·(column + w) − 1, rows 1024 − 8h … 1023.
struct Area {
    int x0, y0, x1, y1;  // half-open
};
Area areaOf(const BlockCells& b) {
    return {b.column * kCell, kSide - b.h * kCell, (b.column + b.w) * kCell, kSide};
}

bool anyInk(const Image& img, Area a) {
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x)
            if (img.alpha(x, y) != 0) return true;
    return false;
}

int holes(const Image& img, Area a) {
    int n = 0;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x) n += img.alpha(x, y) != 255;
    return n;
}

bool sameArea(const Image& a, const Image& b, Area r) {
    for (int y = r.y0; y < r.y1; ++y)
        if (std::memcmp(a.row(y) + r.x0 * 4, b.row(y) + r.x0 * 4, static_cast<std::size_t>(r.x1 - r.x0) * 4) != 0)
            return false;
    return true;
}

struct Layer {
    const char* name;
    std::vector<BlockCells> blocks;
    std::vector<Image> frames;
};

class BlockAtlases : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        zven::test::buildCatalogue();
        layers = new std::vector<Layer>{
            {"floor", layerTable(0),
             {decode(blocks_floor0_png), decode(blocks_floor1_png), decode(blocks_floor2_png), decode(blocks_floor3_png)}},
            {"wall", layerTable(1),
             {decode(blocks_wall0_png), decode(blocks_wall1_png), decode(blocks_wall2_png), decode(blocks_wall3_png)}},
        };
    }
    static void TearDownTestSuite() {
        delete layers;
        layers = nullptr;
        setTextureLoader(nullptr);
    }
    static std::vector<Layer>* layers;
};
std::vector<Layer>* BlockAtlases::layers = nullptr;

std::string where(const Layer& l, const BlockCells& b, int frame) {
    return std::string(l.name) + " block " + std::to_string(b.id) + " (column " + std::to_string(b.column) +
           ") frame " + std::to_string(frame);
}

TEST_F(BlockAtlases, AreRgbaImagesOfTheAtlasSide) {
    for (const Layer& l : *layers)
        for (int f = 0; f < kFrames; ++f) {
            const Image& img = l.frames[static_cast<std::size_t>(f)];
            SCOPED_TRACE(std::string(l.name) + std::to_string(f));
            ASSERT_FALSE(img.px.empty()) << stbi_failure_reason();
            EXPECT_EQ(img.w, kSide);
            EXPECT_EQ(img.h, kSide);
            EXPECT_EQ(img.channels, 4);  // stored as RGBA, not converted on load
        }
}

TEST_F(BlockAtlases, EveryBlockHasInkInFrameZero) {
    // Frame 0 is also what the artifact screens show as the icon of a placeable block.
    for (const Layer& l : *layers)
        for (const BlockCells& b : l.blocks) EXPECT_TRUE(anyInk(l.frames[0], areaOf(b))) << where(l, b, 0);
}

TEST_F(BlockAtlases, EmptyWallCellsStayInvisible) {
    // The walls that mean "no wall": their cells must stay fully transparent in every frame.
    const Layer& walls = (*layers)[1];
    for (const BlockCells& b : {cellsOf(1, NO_WALL, Still), cellsOf(1, EXPLICIT_AIR, Still)})
        for (int f = 0; f < kFrames; ++f)
            EXPECT_FALSE(anyInk(walls.frames[static_cast<std::size_t>(f)], areaOf(b))) << where(walls, b, f);
}

TEST_F(BlockAtlases, OpaqueBlocksFillTheirCellsInEveryFrame) {
    for (const Layer& l : *layers)
        for (const BlockCells& b : l.blocks) {
            if (b.look != Opaque) continue;
            for (int f = 0; f < kFrames; ++f)
                EXPECT_EQ(holes(l.frames[static_cast<std::size_t>(f)], areaOf(b)), 0) << where(l, b, f);
        }
}

TEST_F(BlockAtlases, StillBlocksRepeatAndAnimatedBlocksChangeEveryFrame) {
    // The renderer switches the whole atlas four times a second; a still block must not flicker,
    // an animated one must move at every step of the loop (3 → 0 included).
    for (const Layer& l : *layers)
        for (const BlockCells& b : l.blocks)
            for (int f = 0; f < kFrames; ++f) {
                const Image& here = l.frames[static_cast<std::size_t>(f)];
                const Image& next = l.frames[static_cast<std::size_t>((f + 1) % kFrames)];
                if (b.motion == Animated)
                    EXPECT_FALSE(sameArea(here, next, areaOf(b))) << where(l, b, f) << " equals the next frame";
                else
                    EXPECT_TRUE(sameArea(here, next, areaOf(b))) << where(l, b, f) << " differs from the next frame";
            }
}

TEST_F(BlockAtlases, NothingIsDrawnOutsideTheBlockAreas) {
    // Stray pixels would show up wherever a future block takes those cells, and art drawn in the
    // top rows of the file would mean the atlas was written upside down.
    for (const Layer& l : *layers) {
        std::vector<bool> used(static_cast<std::size_t>(kSide) * kSide, false);
        for (const BlockCells& b : l.blocks) {
            Area a = areaOf(b);
            for (int y = a.y0; y < a.y1; ++y)
                for (int x = a.x0; x < a.x1; ++x) used[static_cast<std::size_t>(y) * kSide + x] = true;
        }
        for (int f = 0; f < kFrames; ++f) {
            const Image& img = l.frames[static_cast<std::size_t>(f)];
            int stray = 0, firstX = -1, firstY = -1;
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                    if (!used[static_cast<std::size_t>(y) * kSide + x] && img.alpha(x, y) != 0) {
                        if (stray++ == 0) firstX = x, firstY = y;
                    }
            EXPECT_EQ(stray, 0) << l.name << f << ": first stray pixel at (" << firstX << ", " << firstY << ")";
        }
    }
}

}  // namespace
