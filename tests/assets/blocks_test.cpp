// The embedded block atlases (floor and wall layer, four animation frames each): size and format,
// and the coverage that the field renderer relies on, checked per block against the block table
// (atlas column, size in cells, opacity, animation).
//
// Atlas orientation: the client samples an image upside down (v from the lower edge), so atlas
// cell row 0, where every block lies, is the BOTTOM eight pixel rows of the decoded image; a block
// of h cells covers the bottom 8h rows of its columns.
#include <gtest/gtest.h>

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

// Floors: opaque, 1 × 1 at the column equal to their identifier; water and lava move.
std::vector<BlockCells> floorTable() {
    std::vector<BlockCells> t;
    for (int id = 0; id < MAX_FLOOR; ++id)
        t.push_back({id, id, 1, 1, Opaque, (id == WATER || id == LAVA) ? Animated : Still});
    return t;
}

// Walls, from the block catalogue's rows (NO_WALL and EXPLICIT_AIR are checked separately: they
// must stay invisible, because the renderer draws a quad for every tile, walls of 0 included).
const std::vector<BlockCells> wallTable = {
    {SHALLAND_WALL, 1, 1, 1, Opaque, Still},
    {SHALLAND_GRASS, 3, 1, 1, Transparent, Still},
    {SHALLAND_BUSH, 4, 1, 2, Transparent, Still},
    {ARIDIS_GRASS, 5, 1, 1, Transparent, Still},
    {ARIDIS_BUSH, 6, 1, 3, Transparent, Still},
    {ARIDIS_WALL, 7, 1, 1, Opaque, Still},
    {AGAVE, 8, 2, 1, Transparent, Still},
    {REDWOOD_WEEDS, 10, 1, 1, Transparent, Still},
    {REDWOOD_TREE, 11, 2, 4, Transparent, Still},
    {REDWOOD_LOG, 13, 2, 1, Transparent, Still},
    {REDWOOD_WALL, 15, 1, 1, Opaque, Still},
    {IMMINENT_POTATO, 16, 1, 1, Transparent, Still},
    {POTATO, 17, 1, 1, Transparent, Still},
    {OVERWORLD_PORTAL, 18, 2, 2, Transparent, Animated},
    {CAVERN_PORTAL, 18, 2, 2, Transparent, Animated},
    {LIMESTONE_WALL, 20, 1, 1, Opaque, Still},
    {STALAGMITE, 21, 1, 1, Transparent, Still},
    {LIMESTONE_BRICKS, 22, 1, 1, Opaque, Still},
    {BRONZE_CLUMP, 23, 1, 1, Transparent, Still},
    {ALUMINIUM_CLUMP, 24, 1, 1, Transparent, Still},
    {IRON_CLUMP, 25, 1, 1, Transparent, Still},
    {ARIDIS_LOOTBOX, 26, 1, 1, Opaque, Still},
    {COBALT_CLUMP, 27, 1, 1, Transparent, Still},
    {NICKEL_CLUMP, 28, 1, 1, Transparent, Still},
    {SANDSTONE_WALL, 29, 1, 1, Opaque, Still},
    {KOBATINE_WALL, 30, 1, 1, Opaque, Still},
    {KOBATINE_MUSHROOM, 31, 1, 1, Transparent, Still},
    {LIMESTONE_LAMP, 32, 1, 1, Opaque, Still},
    {LIT_LIMESTONE_LAMP, 33, 1, 1, Opaque, Animated},
    {SANDSTONE_LAMP, 34, 1, 1, Opaque, Still},
    {LIT_SANDSTONE_LAMP, 35, 1, 1, Opaque, Animated},
    {KOBATINE_LAMP, 36, 1, 1, Opaque, Still},
    {LIT_KOBATINE_LAMP, 37, 1, 1, Opaque, Animated},
    {IMMINENT_BLUEBERRY_BUSH, 4, 1, 2, Transparent, Still},
    {BLUEBERRY_BUSH, 38, 1, 2, Transparent, Still},
    {SHALLAND_FENCE, 39, 1, 1, Transparent, Still},
    {ARIDIS_FENCE, 40, 1, 1, Transparent, Still},
    {REDWOOD_FENCE, 41, 1, 1, Transparent, Still},
    {SILICON_CLUMP, 42, 1, 1, Transparent, Still},
    {TUNGSTEN_CLUMP, 43, 1, 1, Transparent, Still},
    {WISP_LAMP, 44, 1, 1, Transparent, Animated},
    {TINY_WISP, 45, 1, 1, Transparent, Animated},
    {CALCIUM_WEAVINGS, 46, 1, 1, Transparent, Still},
    {COFFEE_BUSH, 47, 1, 3, Transparent, Still},
    {FERN, 48, 1, 1, Transparent, Still},
    {VIVO_ORCHID, 49, 1, 1, Transparent, Still},
    {COFFEE_WALL, 50, 1, 1, Opaque, Still},
    {BASALT_WALL, 51, 1, 1, Opaque, Still},
    {BASALT_LAMP, 52, 1, 1, Opaque, Still},
    {LIT_BASALT_LAMP, 53, 1, 1, Opaque, Animated},
    {IMMINENT_SPINACH, 54, 1, 1, Transparent, Still},
    {SPINACH, 55, 1, 1, Transparent, Still},
    {POTTED_KOBATINE_MUSHROOM, 58, 1, 2, Transparent, Still},
    {POTTED_AGAVE, 56, 1, 2, Transparent, Still},
    {POTTED_SPINACH, 57, 1, 2, Transparent, Still},
    {CACTUS_STEPTRAP, 59, 1, 1, Transparent, Still},
    {IMMINENT_RICE, 60, 1, 1, Transparent, Still},
    {RICE, 61, 1, 1, Transparent, Still},
    {SANDSTONE_BRICKS, 62, 1, 1, Opaque, Still},
    {GOLD_CLUMP, 63, 1, 1, Transparent, Still},
    {CLAY_OVEN, 65, 1, 1, Transparent, Still},
    {POTATO_SALAD, 66, 1, 1, Transparent, Still},
    {COOKED_SALMON, 67, 1, 1, Transparent, Still},
    {BEEHIVE_BUSH, 68, 1, 2, Transparent, Still},
    {HONEY_BEEHIVE_BUSH, 69, 1, 2, Transparent, Still},
    {BASALT_BRICKS, 70, 1, 1, Opaque, Still},
    {SMALL_KAHRI_MUSHROOM, 71, 1, 1, Transparent, Still},
    {KAHRI_MUSHROOM_BUNDLE, 72, 1, 1, Transparent, Still},
    {LARGE_KAHRI_MUSHROOM, 73, 1, 2, Transparent, Still},
    {OMINOUS_KAHRI_MUSHROOM, 74, 2, 3, Transparent, Still},
    {KAHRI_WALL, 76, 1, 1, Opaque, Still},
    {NICKEL_BATTERY, 77, 1, 1, Opaque, Still},
    {VERTICAL_WIRE, 78, 1, 1, Transparent, Still},
    {HORIZONTAL_WIRE, 78, 1, 1, Transparent, Still},
    {NORTH_EAST_WIRE, 79, 1, 1, Transparent, Still},
    {SOUTH_EAST_WIRE, 79, 1, 1, Transparent, Still},
    {SOUTH_WEST_WIRE, 79, 1, 1, Transparent, Still},
    {NORTH_WEST_WIRE, 79, 1, 1, Transparent, Still},
    {QUARTZ_CLUMP, 80, 1, 1, Transparent, Animated},
    {AMETHYST_CLUMP, 81, 1, 1, Transparent, Animated},
    {PERIDOT_CLUMP, 82, 1, 1, Transparent, Animated},
    {SAPPHIRE_CLUMP, 83, 1, 1, Transparent, Animated},
    {TOURMALINE_CLUMP, 84, 1, 1, Transparent, Animated},
    {DIAMOND_CLUMP, 85, 1, 1, Transparent, Animated},
    {QUARTZ_PORTSTONE, 86, 1, 2, Transparent, Animated},
    {AMETHYST_PORTSTONE, 87, 1, 2, Transparent, Animated},
    {PERIDOT_PORTSTONE, 88, 1, 2, Transparent, Animated},
    {SAPPHIRE_PORTSTONE, 89, 1, 2, Transparent, Animated},
    {TOURMALINE_PORTSTONE, 90, 1, 2, Transparent, Animated},
    {DIAMOND_PORTSTONE, 91, 1, 2, Transparent, Animated},
    {IMMINENT_ONION, 92, 1, 1, Transparent, Still},
    {ONION, 93, 1, 1, Transparent, Still},
    {MUTTON_CURRY, 94, 1, 1, Transparent, Still},
    {SUBTERRIN_HERBS, 95, 1, 1, Transparent, Still},
    {SHALLAND_TORCH, 96, 1, 2, Transparent, Animated},
    {REDWOOD_TORCH, 97, 1, 2, Transparent, Animated},
    {COFFEE_TORCH, 98, 1, 2, Transparent, Animated},
    {JUNGLEGEM_TREE, 99, 2, 2, Transparent, Animated},
    {COFFEE_FENCE, 101, 1, 1, Transparent, Still},
    {RED_POPPY, 102, 1, 1, Transparent, Still},
    {PURPLE_POPPY, 103, 1, 1, Transparent, Still},
    {WATERMELON, 104, 1, 1, Transparent, Still},
    {IMMINENT_WATERMELON, 105, 1, 1, Transparent, Still},
    {WATER_BOTTLE, 106, 1, 1, Transparent, Still},
    {HONEY_BOTTLE, 107, 1, 1, Transparent, Still},
    {WISP_BOTTLE, 108, 1, 1, Transparent, Animated},
    {GRANITE_WALL, 109, 1, 1, Opaque, Still},
    {GRANITE_BRICKS, 110, 1, 1, Opaque, Still},
    {GRANITE_LAMP, 111, 1, 1, Opaque, Still},
    {LIT_GRANITE_LAMP, 112, 1, 1, Opaque, Animated},
    {GRANITE_BOULDER, 113, 1, 1, Transparent, Still},
    {TOURMALINE_STEPTRAP, 114, 1, 1, Transparent, Animated},
    {LILYPAD, 115, 1, 1, Transparent, Still},
    {BLOOMING_LILYPAD, 116, 1, 1, Transparent, Still},
    {CHAMPIGNON, 117, 1, 1, Transparent, Still},
    {MUSHROOM_STEW, 118, 1, 1, Transparent, Still},
    {ARCTIC_HERBS, 119, 1, 1, Transparent, Still},
    {LARGE_ICICLE, 120, 1, 2, Transparent, Still},
    {SMALL_ICICLE, 121, 1, 1, Transparent, Still},
    {SNOW_BRICKS, 122, 1, 1, Opaque, Still},
    {SNOW_LAMP, 123, 1, 1, Opaque, Still},
    {LIT_SNOW_LAMP, 124, 1, 1, Opaque, Animated},
};

// The walls that mean "no wall": their cells must stay fully transparent in every frame.
const BlockCells airCells[] = {{NO_WALL, 0, 1, 1, Transparent, Still}, {EXPLICIT_AIR, 64, 1, 1, Transparent, Still}};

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
        layers = new std::vector<Layer>{
            {"floor", floorTable(),
             {decode(blocks_floor0_png), decode(blocks_floor1_png), decode(blocks_floor2_png), decode(blocks_floor3_png)}},
            {"wall", wallTable,
             {decode(blocks_wall0_png), decode(blocks_wall1_png), decode(blocks_wall2_png), decode(blocks_wall3_png)}},
        };
    }
    static void TearDownTestSuite() {
        delete layers;
        layers = nullptr;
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
    const Layer& walls = (*layers)[1];
    for (const BlockCells& b : airCells)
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
