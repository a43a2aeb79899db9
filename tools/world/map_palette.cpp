// Map colours per floor and wall block (see map_palette.h).
#include "map_palette.h"

namespace zven {

// Each listed floor maps to a fixed colour. tileColour calls this only for tiles whose wall is
// NO_WALL, so a floor's colour never shows under a wall.
map_rgb floorColour(zint_t floor) {
    switch (floor) {
        case SHALLAND_FLOOR: return {120, 90, 60};
        case SHALLAND_FLATGRASS: return {104, 178, 76};
        case WATER: return {38, 92, 206};
        case SAND: return {232, 212, 122};
        case ARIDIS_FLATGRASS: return {178, 166, 88};
        case ARIDIS_FLOOR: return {156, 124, 82};
        case REDWOOD_FLATGRASS: return {52, 122, 62};
        case REDWOOD_FLOOR: return {132, 72, 50};
        case SOIL: return {100, 70, 40};
        case LIMESTONE_FLOOR: return {168, 164, 150};
        case SANDSTONE_FLOOR: return {212, 182, 122};
        case KOBATINE_FLOOR: return {118, 92, 150};
        case KOBATINE_TILES: return {136, 112, 166};
        case TROPICAL_FLATGRASS: return {36, 180, 96};
        case COFFEE_FLOOR: return {112, 72, 42};
        // Lava is the only floor whose red channel reaches 255, so it stays the brightest
        // red-orange on any map.
        case LAVA: return {255, 112, 0};
        case BASALT_FLOOR: return {66, 62, 66};
        case CLAY: return {182, 112, 90};
        case SANDSTONE_TILES: return {226, 196, 142};
        case KAHRI_FLOOR: return {122, 62, 122};
        case MOSS: return {72, 132, 96};
        case GRANITE_FLOOR: return {152, 128, 128};
        case SNOW: return {242, 246, 250};
        // Any floor without a case here, including identifier 0, draws black. A floor type added
        // later shows as black until it gets its own case.
        default: return {0, 0, 0};
    }
}

// Walls map the same way. The group comments only sort the cases by region; switch order does not
// change the result.
map_rgb wallColour(zint_t wall) {
    switch (wall) {
        // Plants of the shallands, aridis and deserts.
        case SHALLAND_GRASS: return {84, 150, 60};
        case SHALLAND_BUSH: return {48, 110, 40};
        case HONEY_BEEHIVE_BUSH: return {222, 170, 30};
        case RED_POPPY: return {214, 36, 36};
        case PURPLE_POPPY: return {150, 60, 200};
        case BLUEBERRY_BUSH: return {54, 70, 170};
        case ARIDIS_GRASS: return {150, 140, 70};
        case ARIDIS_BUSH: return {116, 110, 50};
        case AGAVE: return {110, 160, 120};
        // Redwood forest.
        case REDWOOD_WEEDS: return {40, 100, 48};
        // The tree {24, 70, 34} is darker than the redwood grass floor {52, 122, 62}, so trees
        // stand out against the ground around them.
        case REDWOOD_TREE: return {24, 70, 34};
        case REDWOOD_LOG: return {110, 54, 34};
        case CHAMPIGNON: return {236, 226, 210};
        // Tropical forest.
        case FERN: return {26, 150, 70};
        case COFFEE_BUSH: return {96, 60, 30};
        case VIVO_ORCHID: return {240, 110, 200};
        case SPINACH: return {20, 120, 40};
        case LILYPAD: return {60, 160, 90};
        case BLOOMING_LILYPAD: return {240, 150, 190};
        // Ice desert.
        case ARCTIC_HERBS: return {170, 210, 200};
        case LARGE_ICICLE: return {150, 200, 240};
        case SMALL_ICICLE: return {190, 222, 246};
        // Kobatine hills and Kahri forest.
        case KOBATINE_WALL: return {78, 56, 110};
        case KOBATINE_MUSHROOM: return {170, 100, 220};
        case SMALL_KAHRI_MUSHROOM: return {150, 70, 140};
        case KAHRI_MUSHROOM_BUNDLE: return {120, 50, 120};
        case LARGE_KAHRI_MUSHROOM: return {176, 40, 120};
        case OMINOUS_KAHRI_MUSHROOM: return {90, 10, 60};
        // Stone walls of the caves and the volcano.
        case LIMESTONE_WALL: return {110, 106, 96};
        case STALAGMITE: return {136, 130, 118};
        case SANDSTONE_WALL: return {160, 126, 72};
        case BASALT_WALL: return {34, 32, 36};
        case GRANITE_WALL: return {110, 86, 86};
        case GRANITE_BOULDER: return {130, 104, 104};
        case SUBTERRIN_HERBS: return {50, 110, 70};
        // Ores and gems.
        case BRONZE_CLUMP: return {205, 127, 50};
        case ALUMINIUM_CLUMP: return {200, 205, 215};
        case IRON_CLUMP: return {160, 90, 70};
        case COBALT_CLUMP: return {0, 70, 220};
        case NICKEL_CLUMP: return {150, 160, 130};
        case SILICON_CLUMP: return {90, 100, 120};
        case TUNGSTEN_CLUMP: return {70, 80, 70};
        case GOLD_CLUMP: return {255, 200, 0};
        case QUARTZ_CLUMP: return {245, 235, 245};
        case AMETHYST_CLUMP: return {160, 90, 220};
        case PERIDOT_CLUMP: return {160, 220, 40};
        case SAPPHIRE_CLUMP: return {20, 60, 200};
        case TOURMALINE_CLUMP: return {230, 60, 130};
        case DIAMOND_CLUMP: return {170, 250, 255};
        // Portals and buildings.
        case CAVERN_PORTAL: return {255, 0, 255};
        case OVERWORLD_PORTAL: return {255, 0, 255};
        case ARIDIS_WALL: return {120, 92, 58};
        case ARIDIS_LOOTBOX: return {255, 230, 60};
        case SANDSTONE_BRICKS: return {176, 140, 84};
        case LIT_SANDSTONE_LAMP: return {255, 250, 180};
        // The pink for an unlisted wall, {255, 0, 128}, differs from the portal magenta {255, 0,
        // 255} only in blue. On a map an unknown wall can therefore look much like a portal.
        default: return {255, 0, 128};  // anything else a map should not show: stands out
    }
}

}  // namespace zven
