// The 24 floor blocks of the floor atlas: one opaque 8 × 8 cell each, at the column equal to the
// floor's identifier. Floors tile the ground, so every pattern is made to repeat seamlessly.
// Water and lava animate through the four frames; every other floor is still.
#include <cmath>

#include "block_canvas.h"
#include "block_materials.h"

namespace zven::blockart {

namespace {

BlockArt still(const char* name, std::function<void(Sprite&)> draw) {
    return catalogueBlock(0, name, false, [draw](Sprite& s, int) { draw(s); });
}

BlockArt moving(const char* name, std::function<void(Sprite&, int)> draw) {
    return catalogueBlock(0, name, true, std::move(draw));
}

// Water: two tones of blue and short ripple crests that drift one step to the right per frame and
// wrap around, so the tiled surface flows; a second, slower row of crests moves the other way.
void water(Sprite& s, int frame) {
    const Rgba deep = hex(0x2a5bbf), mid = hex(0x3570d4), crest = hex(0x8cc4f4), foam = hex(0xc8e6fc);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) s.set(x, y, noise01(x, y, 31) < 0.3f ? deep : mid);
    for (int i = 0; i < 3; ++i) {
        int x = (1 + 2 * frame + i) % 8;
        s.set(x, 1, i == 1 ? foam : crest);
        int x2 = (12 - frame + i) % 8;
        s.set(x2, 5, i == 1 ? foam : crest);
    }
    for (int i = 0; i < 8; ++i) {  // dark trough under each crest row
        if (s.get(i, 1) == mid) s.set(i, 2, deep);
    }
}

// Lava: molten orange with a yellow-white vein that wanders between frames and a few dark crust
// flakes floating across.
void lava(Sprite& s, int frame) {
    const Rgba crust = hex(0x7a2410), red = hex(0xc8401a), orange = hex(0xee7a1e), yellow = hex(0xffc840),
               white = hex(0xfff0a8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Two crossing waves with whole periods across the cell, so tiles meet without seams;
            // their phases move a quarter period per frame in opposite directions.
            const float k = 0.7853982f;  // 2π / 8
            float wave = std::sin((x + y) * k + frame * 1.5707964f) +
                         0.7f * std::sin((2 * x - y) * k - frame * 1.5707964f) + 0.6f * noise01(x, y, 41 + frame) -
                         0.3f;
            Rgba c = wave > 1.0f ? yellow : (wave > -0.4f ? orange : red);
            if (wave > 1.5f) c = white;
            s.set(x, y, c);
        }
    for (int i = 0; i < 2; ++i) {
        int x = (2 + 4 * i + frame) % 8, y = (1 + 4 * i + (frame / 2)) % 8;
        s.set(x, y, crust);
        s.set((x + 1) % 8, y, crust);
    }
}

}  // namespace

std::vector<BlockArt> floorArt() {
    std::vector<BlockArt> v;

    v.push_back(still("NO_FLOOR", [](Sprite& s) {
        // The void under a removed floor: nearly black with faint dust.
        speckle(s, 0, 0, 8, 8, hex(0x0d0b14), hex(0x07060b), hex(0x1c1829), 0.2f, 0.1f, 1);
    }));
    v.push_back(still("SHALLAND_FLOOR", [](Sprite& s) {
        planksFloor(s, {hex(0xd7a86a), hex(0xc08c50), hex(0x7d5530), hex(0xaa7a44)}, 2);
    }));
    v.push_back(still("SHALLAND_FLATGRASS", [](Sprite& s) {
        grassFloor(s, {hex(0x8fd35a), hex(0x5fae3c), hex(0x4a9432), hex(0x3f7f2b)}, 3);
    }));
    v.push_back(moving("WATER", water));
    v.push_back(still("SAND", [](Sprite& s) {
        speckle(s, 0, 0, 8, 8, hex(0xead48c), hex(0xd2b46a), hex(0xf7eab4), 0.2f, 0.15f, 4);
    }));
    v.push_back(still("ARIDIS_FLATGRASS", [](Sprite& s) {
        grassFloor(s, {hex(0xd8d27a), hex(0xb4ae58), hex(0x99924a), hex(0x857d3c)}, 5);
    }));
    v.push_back(still("ARIDIS_FLOOR", [](Sprite& s) {
        planksFloor(s, {hex(0xe2d2a8), hex(0xcab88a), hex(0x8a7a58), hex(0xb3a174)}, 6);
    }));
    v.push_back(still("REDWOOD_FLATGRASS", [](Sprite& s) {
        grassFloor(s, {hex(0x5d9a46), hex(0x3d7236), hex(0x2f5a2c), hex(0x6a4a2e)}, 7);
        // Fallen red needles.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (noise01(x, y, 70) < 0.07f) s.set(x, y, hex(0x9a4a2a));
    }));
    v.push_back(still("REDWOOD_FLOOR", [](Sprite& s) {
        planksFloor(s, {hex(0xc0583c), hex(0xa2452e), hex(0x5e2418), hex(0x8a3a26)}, 8);
    }));
    v.push_back(still("SOIL", [](Sprite& s) {
        // Tilled earth: two furrows per cell, a lit ridge above each dark groove.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                int row = y % 4;
                Rgba c = row == 0 ? hex(0x7a5232) : (row == 3 ? hex(0x3c2614) : hex(0x5c3c22));
                if (noise01(x, y, 9) < 0.12f) c = hex(0x4a301a);
                s.set(x, y, c);
            }
        s.set(2, 1, hex(0x8e8272));  // pebbles
        s.set(6, 5, hex(0x8e8272));
    }));
    v.push_back(still("LIMESTONE_FLOOR", [](Sprite& s) {
        rockFloor(s, {hex(0xe2dcc8), hex(0xcbc3ab), hex(0xaea58c), hex(0xb9b9a6)}, 10);
    }));
    v.push_back(still("SANDSTONE_FLOOR", [](Sprite& s) {
        // Bedded sandstone: horizontal strata in three tones.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                Rgba c = (y == 2 || y == 6) ? hex(0xc08a4e) : ((y == 3 || y == 7) ? hex(0xe8bd7c) : hex(0xd9a664));
                if (noise01(x, y, 11) < 0.1f) c = hex(0xc99656);
                s.set(x, y, c);
            }
    }));
    v.push_back(still("KOBATINE_FLOOR", [](Sprite& s) {
        rockFloor(s, {hex(0x7d8fc4), hex(0x5f71a6), hex(0x475885), hex(0x9bb4ee)}, 12);
    }));
    v.push_back(still("KOBATINE_TILES", [](Sprite& s) {
        tileFloor(s, {hex(0x8ca4e6), hex(0x6c84c8), hex(0x566ca8), hex(0x7a93d8)}, hex(0x36446e), 13);
    }));
    v.push_back(still("TROPICAL_FLATGRASS", [](Sprite& s) {
        grassFloor(s, {hex(0x8cf05a), hex(0x3cc048), hex(0x2a9a3c), hex(0x238432)}, 14);
    }));
    v.push_back(still("COFFEE_FLOOR", [](Sprite& s) {
        planksFloor(s, {hex(0x8a5a38), hex(0x6e4428), hex(0x3a2212), hex(0x5a3820)}, 15);
    }));
    v.push_back(moving("LAVA", lava));
    v.push_back(still("BASALT_FLOOR", [](Sprite& s) {
        // Dark basalt in columns: a lattice of cracks.
        rockFloor(s, {hex(0x55545e), hex(0x44434c), hex(0x35343c), hex(0x5e5c68)}, 17);
        for (int i = 0; i < 8; ++i) {
            s.set(i, 7, hex(0x24232a));
            s.set(i < 4 ? 3 : 7, i, hex(0x24232a));
        }
        s.set(0, 3, hex(0x24232a));
        s.set(1, 3, hex(0x24232a));
    }));
    v.push_back(still("CLAY", [](Sprite& s) {
        speckle(s, 0, 0, 8, 8, hex(0xb8683e), hex(0x9c5432), hex(0xcc8054), 0.16f, 0.16f, 18);
        s.set(2, 2, hex(0xd89a72));
        s.set(3, 2, hex(0xd89a72));
        s.set(5, 6, hex(0x8a4628));
        s.set(6, 6, hex(0x8a4628));
    }));
    v.push_back(still("SANDSTONE_TILES", [](Sprite& s) {
        tileFloor(s, {hex(0xf2cf8e), hex(0xdcb070), hex(0xc8985a), hex(0xe6bf80)}, hex(0x9c6e3c), 19);
    }));
    v.push_back(still("KAHRI_FLOOR", [](Sprite& s) {
        // Planks cut from mushroom flesh: pale mauve with pore dots.
        planksFloor(s, {hex(0xd2a2c2), hex(0xb886a8), hex(0x6e4262), hex(0xa0708f)}, 20);
    }));
    v.push_back(still("MOSS", [](Sprite& s) {
        // Soft cushion: rounded lumps of two greens.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                float n = 0.6f * noise01(x / 2, y / 2, 21) + 0.4f * noise01(x, y, 22);
                s.set(x, y, n < 0.32f ? hex(0x2f6a3a) : (n > 0.7f ? hex(0x7cc462) : hex(0x4f9a48)));
            }
    }));
    v.push_back(still("GRANITE_FLOOR", [](Sprite& s) {
        // Coarse granite: grey with pink feldspar, black mica and white quartz grains.
        speckle(s, 0, 0, 8, 8, hex(0xa49696), hex(0x8c8082), hex(0xb4a6a6), 0.15f, 0.15f, 22);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                float n = noise01(x, y, 23);
                if (n < 0.07f) s.set(x, y, hex(0xcc9890));
                else if (n > 0.96f) s.set(x, y, hex(0x4a4246));
                else if (n > 0.93f) s.set(x, y, hex(0xe4dede));
            }
    }));
    v.push_back(still("SNOW", [](Sprite& s) {
        speckle(s, 0, 0, 8, 8, hex(0xeef4fc), hex(0xd2def0), hex(0xffffff), 0.18f, 0.1f, 24);
        s.set(1, 6, hex(0xbcc8e2));
        s.set(2, 6, hex(0xbcc8e2));
        s.set(5, 2, hex(0xbcc8e2));
    }));
    return v;
}

}  // namespace zven::blockart
