// Checks the embedded images (all but the block atlases): each decodes as 8-bit RGBA at its
// fixed size and is not blank, and the atlases keep the cell layouts the renderer samples: the
// font's glyph cells and descenders, the widget atlas cells, the selection frame, the boost bar's
// two strips, the particle cells and the grip and line conventions of the artifact icons.
//
// Images are decoded from the embedded bytes with stb_image; "row 0" of an atlas is the bottom
// of the image, because the client samples with v flipped.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "elements.h"

namespace {

struct Image {
    int w = 0, h = 0, channels = 0;
    std::vector<std::uint8_t> px;   // RGBA, top row first
    std::uint8_t alpha(int x, int y) const { return px[(std::size_t(y) * w + x) * 4 + 3]; }
    const std::uint8_t* at(int x, int y) const { return &px[(std::size_t(y) * w + x) * 4]; }
    // Opaque-ish pixels in the rectangle [x, x + cw) × [y, y + ch).
    int ink(int x, int y, int cw, int ch) const {
        int n = 0;
        for (int j = y; j < y + ch; ++j)
            for (int i = x; i < x + cw; ++i) n += alpha(i, j) > 0;
        return n;
    }
};

Image decode(const char* name) {
    const zven::element_t* e = zven::findElement(name);
    Image img;
    if (!e) {
        ADD_FAILURE() << name << " is not embedded";
        return img;
    }
    int w, h, n;
    if (!stbi_info_from_memory(e->data(), int(e->size), &w, &h, &n)) {
        ADD_FAILURE() << name << " does not decode: " << stbi_failure_reason();
        return img;
    }
    EXPECT_FALSE(stbi_is_16_bit_from_memory(e->data(), int(e->size))) << name;
    std::uint8_t* data = stbi_load_from_memory(e->data(), int(e->size), &w, &h, &n, 4);
    img.w = w;
    img.h = h;
    img.channels = n;
    img.px.assign(data, data + std::size_t(w) * h * 4);
    stbi_image_free(data);
    return img;
}

struct Expected {
    const char* name;
    int side;
};

// Every image of this set, with its side length; entity frames and icons are all 16 × 16.
const Expected kImages[] = {
    {"logo_png", 64}, {"interface_png", 32}, {"selection_png", 8}, {"blank_png", 1},
    {"high_density_png", 256}, {"z_png", 64}, {"background_png", 864}, {"boost_png", 16},
    {"particle_png", 128}, {"warrior_health_png", 16}, {"explorer_health_png", 16},
    {"builder_health_png", 16}, {"gardener_health_png", 16}, {"engineer_health_png", 16},
    {"wizard_health_png", 16},
    {"player0_png", 16}, {"player1_png", 16}, {"shalland_snail0_png", 16}, {"shalland_snail1_png", 16},
    {"calcium_weaver0_png", 16}, {"calcium_weaver1_png", 16}, {"kobatine_snail0_png", 16},
    {"kobatine_snail1_png", 16}, {"kobatine_bug0_png", 16}, {"kobatine_bug1_png", 16},
    {"sheep0_png", 16}, {"sheep1_png", 16}, {"sheep0nowool_png", 16}, {"sheep1nowool_png", 16},
    {"wisp_collectible_png", 16}, {"desert_spirit0_png", 16}, {"desert_spirit1_png", 16},
    {"golden_knight0_png", 16}, {"golden_knight1_png", 16}, {"boost_collectible_png", 16},
    {"flame_png", 16}, {"kobatine_flame_png", 16}, {"scorpion0_png", 16}, {"scorpion1_png", 16},
    {"voenix0_png", 16}, {"voenix1_png", 16}, {"voenix2_png", 16}, {"voenix3_png", 16},
    {"lava_stray_png", 16}, {"arctic_snail0_png", 16}, {"arctic_snail1_png", 16},
    {"arrow_collectible_png", 16}, {"weaver_arrow_png", 16}, {"lava_arrow_png", 16},
    {"effects_healing_png", 16}, {"effects_oven_png", 16}, {"effects_scorpion_venom_png", 16},
    {"effects_enchanted_harvest_png", 16}, {"effects_shattered_png", 16},
    {"artifacts_old_smasher_png", 16}, {"artifacts_bronze_shortsword_png", 16},
    {"artifacts_aluminium_star_png", 16}, {"artifacts_iron_shortsword_png", 16},
    {"artifacts_weaver_bow_png", 16}, {"artifacts_cobatine_broadsword_png", 16},
    {"artifacts_cobalt_shortsword_png", 16}, {"artifacts_nickel_star_png", 16},
    {"artifacts_tropical_broadsword_png", 16}, {"artifacts_silicon_star_png", 16},
    {"artifacts_tungsten_longsword_png", 16}, {"artifacts_gold_shortsword_png", 16},
    {"artifacts_red_eye_sword_png", 16}, {"artifacts_lava_hammer_png", 16}, {"artifacts_feur_png", 16},
    {"artifacts_kobatine_star_png", 16}, {"artifacts_tourmaline_shortsword_png", 16},
    {"artifacts_tourmaline_longsword_png", 16}, {"artifacts_diamond_shortsword_png", 16},
    {"artifacts_old_chopper_png", 16}, {"artifacts_iron_key_png", 16}, {"artifacts_sequoia_raft_png", 16},
    {"artifacts_old_swinger_png", 16}, {"artifacts_quartz_portstone_png", 16},
    {"artifacts_amethyst_portstone_png", 16}, {"artifacts_ferra_png", 16},
    {"artifacts_cobalt_pickaxe_png", 16}, {"artifacts_lava_pickaxe_png", 16},
    {"artifacts_peridot_portstone_png", 16}, {"artifacts_sapphire_portstone_png", 16},
    {"artifacts_tourmaline_portstone_png", 16}, {"artifacts_diamond_portstone_png", 16},
    {"artifacts_simple_hoe_png", 16}, {"artifacts_potato_png", 16}, {"artifacts_onion_png", 16},
    {"artifacts_kahri_seeds_png", 16}, {"artifacts_watermelon_seeds_png", 16},
    {"artifacts_shepherds_crook_png", 16}, {"artifacts_redwood_fishing_pole_png", 16},
    {"artifacts_rice_png", 16}, {"artifacts_scissors_png", 16}, {"artifacts_cobalt_hoe_png", 16},
    {"artifacts_spinach_png", 16}, {"artifacts_peridot_hoe_png", 16}, {"artifacts_old_screwer_png", 16},
    {"artifacts_breaker_spell_png", 16}, {"artifacts_vivo_spell_png", 16},
    {"artifacts_junglegem_tree_png", 16},
};

TEST(AssetImages, EveryImageIsRgbaAtItsSizeAndNotBlank) {
    EXPECT_EQ(std::size(kImages), 102u);
    for (const Expected& e : kImages) {
        SCOPED_TRACE(e.name);
        Image img = decode(e.name);
        EXPECT_EQ(img.channels, 4) << "stored without an alpha channel";
        EXPECT_EQ(img.w, e.side);
        EXPECT_EQ(img.h, e.side);
        if (img.w == e.side && img.h == e.side) {
            EXPECT_GT(img.ink(0, 0, img.w, img.h), 0);
        }
    }
}

// Walk cycles and wing beats: consecutive frames of one creature must differ, or it would slide
// instead of walk.
TEST(AssetImages, AnimationFramesDiffer) {
    const std::vector<std::vector<const char*>> cycles = {
        {"player0_png", "player1_png"},
        {"shalland_snail0_png", "shalland_snail1_png"},
        {"kobatine_snail0_png", "kobatine_snail1_png"},
        {"arctic_snail0_png", "arctic_snail1_png"},
        {"calcium_weaver0_png", "calcium_weaver1_png"},
        {"kobatine_bug0_png", "kobatine_bug1_png"},
        {"sheep0_png", "sheep1_png"},
        {"sheep0nowool_png", "sheep1nowool_png"},
        {"desert_spirit0_png", "desert_spirit1_png"},
        {"golden_knight0_png", "golden_knight1_png"},
        {"scorpion0_png", "scorpion1_png"},
        {"voenix0_png", "voenix1_png", "voenix2_png", "voenix3_png"},
    };
    for (const auto& cycle : cycles)
        for (std::size_t i = 0; i < cycle.size(); ++i) {
            const char* a = cycle[i];
            const char* b = cycle[(i + 1) % cycle.size()];
            EXPECT_NE(decode(a).px, decode(b).px) << a << " and " << b << " are the same picture";
        }
    // The shorn sheep is a different picture from the woolly one.
    EXPECT_NE(decode("sheep0_png").px, decode("sheep0nowool_png").px);
}

// Font cell of byte c in image coordinates: column c mod 16, row c div 16 from the bottom.
int cellX(int c) { return (c % 16) * 16; }
int cellY(int c) { return 256 - 16 - (c / 16) * 16; }

int topInkRow(const Image& font, int c) {
    for (int y = 0; y < 16; ++y)
        if (font.ink(cellX(c), cellY(c) + y, 16, 1)) return y;
    return -1;
}
int bottomInkRow(const Image& font, int c) {
    for (int y = 15; y >= 0; --y)
        if (font.ink(cellX(c), cellY(c) + y, 16, 1)) return y;
    return -1;
}

TEST(AssetImages, FontHasEveryPrintableGlyphAndTheFourIcons) {
    Image font = decode("high_density_png");
    ASSERT_EQ(font.w, 256);
    for (int c = 0x21; c <= 0x7e; ++c) EXPECT_GT(font.ink(cellX(c), cellY(c), 16, 16), 0) << "glyph " << char(c);
    for (int c = 1; c <= 4; ++c) EXPECT_GT(font.ink(cellX(c), cellY(c), 16, 16), 0) << "icon " << c;
    EXPECT_EQ(font.ink(cellX(' '), cellY(' '), 16, 16), 0);
    // Glyphs are white so that the text colour tints them exactly.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if (font.alpha(x, y)) {
                const std::uint8_t* p = font.at(x, y);
                ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << "pixel " << x << "," << y;
            }
}

TEST(AssetImages, FontGlyphsShareOneBaselineOnceDescendersAreLowered) {
    Image font = decode("high_density_png");
    ASSERT_EQ(font.w, 256);
    // Capitals and digits stand on the bottom row of the cell.
    for (int c : {'A', 'E', 'H', 'Z', '0', '7', 'a', 'x', 'b'}) EXPECT_EQ(bottomInkRow(font, c), 15) << char(c);
    // The renderer lowers g, p, q and y by 0.375 of a cell (6 pixels): their bodies must sit 6
    // pixels higher than those of the other lower-case letters, so both line up on screen.
    int xHeightTop = topInkRow(font, 'o');
    EXPECT_EQ(topInkRow(font, 'a'), xHeightTop);
    for (int c : {'g', 'p', 'q', 'y'}) EXPECT_EQ(topInkRow(font, c) + 6, xHeightTop) << char(c);
}

TEST(AssetImages, InterfaceAtlasCellsJoinSeamlessly) {
    Image ui = decode("interface_png");
    ASSERT_EQ(ui.w, 32);
    auto cellY8 = [](int row) { return 32 - 8 * (row + 1); };
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) EXPECT_GT(ui.ink(col * 8, cellY8(row), 8, 8), 20) << row << "," << col;
    EXPECT_GT(ui.ink(0, cellY8(3), 8, 8), 0) << "white arrow";
    EXPECT_GT(ui.ink(8, cellY8(3), 8, 8), 0) << "blue arrow";
    // The middle piece is stretched between the two ends: its columns must all be alike, and the
    // ends must continue it at their inner edges.
    for (int row = 0; row < 3; ++row) {
        int y = cellY8(row);
        for (int j = 0; j < 8; ++j) {
            const std::uint8_t* mid = ui.at(16, y + j);
            for (int i = 17; i < 24; ++i) EXPECT_EQ(0, std::memcmp(mid, ui.at(i, y + j), 4)) << row << " x" << i;
            EXPECT_EQ(0, std::memcmp(mid, ui.at(15, y + j), 4)) << "left end, row " << row;
            EXPECT_EQ(0, std::memcmp(mid, ui.at(24, y + j), 4)) << "right end, row " << row;
        }
    }
}

TEST(AssetImages, SelectionIsAWhiteFrameAroundNothing) {
    Image s = decode("selection_png");
    ASSERT_EQ(s.w, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool edge = x == 0 || y == 0 || x == 7 || y == 7;
            const std::uint8_t* p = s.at(x, y);
            if (edge) {
                EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255) << x << "," << y;
            } else {
                EXPECT_EQ(p[3], 0) << x << "," << y;
            }
        }
    Image blank = decode("blank_png");
    ASSERT_EQ(blank.w, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(blank.px.begin(), blank.px.end()), (std::vector<std::uint8_t>{255, 255, 255, 255}));
}

TEST(AssetImages, BoostBarHasItsBackgroundAndFillStrips) {
    Image b = decode("boost_png");
    ASSERT_EQ(b.w, 16);
    // v 0-0.25 (the bottom four rows) is the background, drawn whole: fully opaque.
    EXPECT_EQ(b.ink(0, 12, 16, 4), 64);
    // v 0.25-0.5 is the fill, cut from the left by the charge: ink from its first columns on.
    EXPECT_GT(b.ink(0, 8, 16, 4), 0);
    EXPECT_GT(b.ink(0, 8, 3, 4), 0);
}

TEST(AssetImages, ParticleCellsSitAtTheLowerLeftOfTheAtlas) {
    Image p = decode("particle_png");
    ASSERT_EQ(p.w, 128);
    EXPECT_GT(p.ink(0, 120, 8, 8), 0) << "flame cell";
    EXPECT_GT(p.ink(8, 120, 8, 8), 0) << "shard cell";
    EXPECT_GT(p.ink(16, 112, 16, 16), 0) << "decay hop cell";
}

// Swung items are turned about their lower-left corner: the grip must be there and the blade or
// head towards the upper right.
TEST(AssetImages, SwungArtifactsHoldTheGripAtTheLowerLeft) {
    const char* swung[] = {
        "artifacts_old_smasher_png", "artifacts_bronze_shortsword_png", "artifacts_iron_shortsword_png",
        "artifacts_cobatine_broadsword_png", "artifacts_cobalt_shortsword_png",
        "artifacts_tropical_broadsword_png", "artifacts_tungsten_longsword_png",
        "artifacts_gold_shortsword_png", "artifacts_red_eye_sword_png", "artifacts_lava_hammer_png",
        "artifacts_tourmaline_shortsword_png", "artifacts_tourmaline_longsword_png",
        "artifacts_diamond_shortsword_png", "artifacts_old_chopper_png", "artifacts_old_swinger_png",
        "artifacts_ferra_png", "artifacts_cobalt_pickaxe_png", "artifacts_lava_pickaxe_png",
        "artifacts_simple_hoe_png", "artifacts_cobalt_hoe_png", "artifacts_peridot_hoe_png",
        "artifacts_old_screwer_png",
    };
    for (const char* name : swung) {
        Image img = decode(name);
        ASSERT_EQ(img.w, 16) << name;
        EXPECT_GT(img.ink(0, 12, 4, 4), 0) << name << ": nothing at the lower-left corner";
        EXPECT_GT(img.ink(10, 0, 6, 6), 0) << name << ": nothing towards the upper right";
        EXPECT_EQ(img.ink(0, 0, 3, 3), 0) << name << ": ink in the upper-left corner";
    }
}

TEST(AssetImages, FishingLineEndsOnTheLowerEdgeAtThreeQuarters) {
    Image img = decode("artifacts_redwood_fishing_pole_png");
    ASSERT_EQ(img.w, 16);
    int sum = 0, count = 0;
    for (int x = 0; x < 16; ++x)
        if (img.alpha(x, 15)) { sum += x; ++count; }
    ASSERT_GT(count, 0);
    // Only the line's end touches the lower edge; pixel column x covers [x, x + 1), so the ink's
    // middle must be at 12 of 16.
    double middle = double(sum) / count + 0.5;
    EXPECT_NEAR(middle, 12.0, 0.6);
}

}  // namespace
