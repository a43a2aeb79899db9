// Map colours: one RGB colour per tile, by its wall where there is one and by its floor otherwise,
// chosen so every biome reads at a glance without a legend (water blue, sand yellow, lava orange,
// snow white, grass green, redwood dark green, kobatine violet, caves grey, ores bright).
#pragma once

#include <cstdint>

#include "bridge/zven_types.h"

namespace zven {

struct map_rgb {
    std::uint8_t r, g, b;
};

map_rgb floorColour(zint_t floor);
map_rgb wallColour(zint_t wall);

// The colour of a tile with the given floor and wall.
inline map_rgb tileColour(zint_t floor, zint_t wall) {
    return wall != NO_WALL ? wallColour(wall) : floorColour(floor);
}

}  // namespace zven
