// zven_make_zbld DESCRIPTION OUTPUT
//
// Makes a building template (`zbld`) from its readable description. The output is the template's
// 65 536 bytes: 128 × 128 × 2 little-endian uint16 block identifiers in [x][y][layer] order (layer
// 0 floor, 1 wall), 0 everywhere the description says nothing. The build embeds it as an asset.
//
// Description: one placement per line, '#' starts a comment.
//     LAYER  BLOCK  X  Y
// LAYER is `floor` or `wall`; BLOCK is a floor_e or wall_e name (or a number); X and Y are a tile
// coordinate 0..127 or an inclusive range such as 56..70. A tile may be placed only once per layer,
// so a slip in a description shows up as an error rather than as a silently changed building.
// Writes through a temporary file and a rename, so no partial output is ever left.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bridge/zven_types.h"

using namespace zven;

namespace {

struct named_block {
    const char* name;
    int value;
};

#define ZBLD_NAME(n) {#n, n}
const named_block floorNames[] = {
    ZBLD_NAME(NO_FLOOR), ZBLD_NAME(SHALLAND_FLOOR), ZBLD_NAME(SHALLAND_FLATGRASS), ZBLD_NAME(WATER),
    ZBLD_NAME(SAND), ZBLD_NAME(ARIDIS_FLATGRASS), ZBLD_NAME(ARIDIS_FLOOR), ZBLD_NAME(REDWOOD_FLATGRASS),
    ZBLD_NAME(REDWOOD_FLOOR), ZBLD_NAME(SOIL), ZBLD_NAME(LIMESTONE_FLOOR), ZBLD_NAME(SANDSTONE_FLOOR),
    ZBLD_NAME(KOBATINE_FLOOR), ZBLD_NAME(KOBATINE_TILES), ZBLD_NAME(TROPICAL_FLATGRASS),
    ZBLD_NAME(COFFEE_FLOOR), ZBLD_NAME(LAVA), ZBLD_NAME(BASALT_FLOOR), ZBLD_NAME(CLAY),
    ZBLD_NAME(SANDSTONE_TILES), ZBLD_NAME(KAHRI_FLOOR), ZBLD_NAME(MOSS), ZBLD_NAME(GRANITE_FLOOR),
    ZBLD_NAME(SNOW),
};
const named_block wallNames[] = {
    ZBLD_NAME(NO_WALL), ZBLD_NAME(SHALLAND_WALL), ZBLD_NAME(SHALLAND_GRASS), ZBLD_NAME(SHALLAND_BUSH),
    ZBLD_NAME(ARIDIS_GRASS), ZBLD_NAME(ARIDIS_BUSH), ZBLD_NAME(ARIDIS_WALL), ZBLD_NAME(AGAVE),
    ZBLD_NAME(REDWOOD_WEEDS), ZBLD_NAME(REDWOOD_TREE), ZBLD_NAME(REDWOOD_LOG), ZBLD_NAME(REDWOOD_WALL),
    ZBLD_NAME(IMMINENT_POTATO), ZBLD_NAME(POTATO), ZBLD_NAME(OVERWORLD_PORTAL), ZBLD_NAME(CAVERN_PORTAL),
    ZBLD_NAME(LIMESTONE_WALL), ZBLD_NAME(STALAGMITE), ZBLD_NAME(LIMESTONE_BRICKS), ZBLD_NAME(BRONZE_CLUMP),
    ZBLD_NAME(ALUMINIUM_CLUMP), ZBLD_NAME(IRON_CLUMP), ZBLD_NAME(ARIDIS_LOOTBOX), ZBLD_NAME(COBALT_CLUMP),
    ZBLD_NAME(NICKEL_CLUMP), ZBLD_NAME(SANDSTONE_WALL), ZBLD_NAME(KOBATINE_WALL),
    ZBLD_NAME(KOBATINE_MUSHROOM), ZBLD_NAME(LIMESTONE_LAMP), ZBLD_NAME(LIT_LIMESTONE_LAMP),
    ZBLD_NAME(SANDSTONE_LAMP), ZBLD_NAME(LIT_SANDSTONE_LAMP), ZBLD_NAME(KOBATINE_LAMP),
    ZBLD_NAME(LIT_KOBATINE_LAMP), ZBLD_NAME(IMMINENT_BLUEBERRY_BUSH), ZBLD_NAME(BLUEBERRY_BUSH),
    ZBLD_NAME(SHALLAND_FENCE), ZBLD_NAME(ARIDIS_FENCE), ZBLD_NAME(REDWOOD_FENCE), ZBLD_NAME(SILICON_CLUMP),
    ZBLD_NAME(TUNGSTEN_CLUMP), ZBLD_NAME(WISP_LAMP), ZBLD_NAME(TINY_WISP), ZBLD_NAME(CALCIUM_WEAVINGS),
    ZBLD_NAME(COFFEE_BUSH), ZBLD_NAME(FERN), ZBLD_NAME(VIVO_ORCHID), ZBLD_NAME(COFFEE_WALL),
    ZBLD_NAME(BASALT_WALL), ZBLD_NAME(BASALT_LAMP), ZBLD_NAME(LIT_BASALT_LAMP), ZBLD_NAME(IMMINENT_SPINACH),
    ZBLD_NAME(SPINACH), ZBLD_NAME(POTTED_KOBATINE_MUSHROOM), ZBLD_NAME(POTTED_AGAVE),
    ZBLD_NAME(POTTED_SPINACH), ZBLD_NAME(CACTUS_STEPTRAP), ZBLD_NAME(IMMINENT_RICE), ZBLD_NAME(RICE),
    ZBLD_NAME(SANDSTONE_BRICKS), ZBLD_NAME(GOLD_CLUMP), ZBLD_NAME(EXPLICIT_AIR), ZBLD_NAME(CLAY_OVEN),
    ZBLD_NAME(POTATO_SALAD), ZBLD_NAME(COOKED_SALMON), ZBLD_NAME(BEEHIVE_BUSH), ZBLD_NAME(HONEY_BEEHIVE_BUSH),
    ZBLD_NAME(BASALT_BRICKS), ZBLD_NAME(SMALL_KAHRI_MUSHROOM), ZBLD_NAME(KAHRI_MUSHROOM_BUNDLE),
    ZBLD_NAME(LARGE_KAHRI_MUSHROOM), ZBLD_NAME(OMINOUS_KAHRI_MUSHROOM), ZBLD_NAME(KAHRI_WALL),
    ZBLD_NAME(NICKEL_BATTERY), ZBLD_NAME(VERTICAL_WIRE), ZBLD_NAME(HORIZONTAL_WIRE),
    ZBLD_NAME(NORTH_EAST_WIRE), ZBLD_NAME(SOUTH_EAST_WIRE), ZBLD_NAME(SOUTH_WEST_WIRE),
    ZBLD_NAME(NORTH_WEST_WIRE), ZBLD_NAME(QUARTZ_CLUMP), ZBLD_NAME(AMETHYST_CLUMP), ZBLD_NAME(PERIDOT_CLUMP),
    ZBLD_NAME(SAPPHIRE_CLUMP), ZBLD_NAME(TOURMALINE_CLUMP), ZBLD_NAME(DIAMOND_CLUMP),
    ZBLD_NAME(QUARTZ_PORTSTONE), ZBLD_NAME(AMETHYST_PORTSTONE), ZBLD_NAME(PERIDOT_PORTSTONE),
    ZBLD_NAME(SAPPHIRE_PORTSTONE), ZBLD_NAME(TOURMALINE_PORTSTONE), ZBLD_NAME(DIAMOND_PORTSTONE),
    ZBLD_NAME(IMMINENT_ONION), ZBLD_NAME(ONION), ZBLD_NAME(MUTTON_CURRY), ZBLD_NAME(SUBTERRIN_HERBS),
    ZBLD_NAME(SHALLAND_TORCH), ZBLD_NAME(REDWOOD_TORCH), ZBLD_NAME(COFFEE_TORCH), ZBLD_NAME(JUNGLEGEM_TREE),
    ZBLD_NAME(COFFEE_FENCE), ZBLD_NAME(RED_POPPY), ZBLD_NAME(PURPLE_POPPY), ZBLD_NAME(WATERMELON),
    ZBLD_NAME(IMMINENT_WATERMELON), ZBLD_NAME(WATER_BOTTLE), ZBLD_NAME(HONEY_BOTTLE), ZBLD_NAME(WISP_BOTTLE),
    ZBLD_NAME(GRANITE_WALL), ZBLD_NAME(GRANITE_BRICKS), ZBLD_NAME(GRANITE_LAMP), ZBLD_NAME(LIT_GRANITE_LAMP),
    ZBLD_NAME(GRANITE_BOULDER), ZBLD_NAME(TOURMALINE_STEPTRAP), ZBLD_NAME(LILYPAD),
    ZBLD_NAME(BLOOMING_LILYPAD), ZBLD_NAME(CHAMPIGNON), ZBLD_NAME(MUSHROOM_STEW), ZBLD_NAME(ARCTIC_HERBS),
    ZBLD_NAME(LARGE_ICICLE), ZBLD_NAME(SMALL_ICICLE), ZBLD_NAME(SNOW_BRICKS), ZBLD_NAME(SNOW_LAMP),
    ZBLD_NAME(LIT_SNOW_LAMP),
};
#undef ZBLD_NAME

bool parseNumber(const std::string& text, long min, long max, long* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    *out = v;
    return true;
}

// "N" or "A..B" with 0 <= A <= B <= 127.
bool parseRange(const std::string& text, long* from, long* to) {
    const auto dots = text.find("..");
    if (dots == std::string::npos) {
        if (!parseNumber(text, 0, FIELD_SIZE - 1, from)) return false;
        *to = *from;
        return true;
    }
    return parseNumber(text.substr(0, dots), 0, FIELD_SIZE - 1, from) &&
           parseNumber(text.substr(dots + 2), 0, FIELD_SIZE - 1, to) && *from <= *to;
}

template <std::size_t N>
bool lookUp(const named_block (&table)[N], const std::string& name, long* out) {
    for (const named_block& b : table)
        if (name == b.name) {
            *out = b.value;
            return true;
        }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: zven_make_zbld DESCRIPTION OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "[ZBLD] cannot read " << argv[1] << "\n";
        return 1;
    }
    std::vector<std::uint16_t> image(FIELD_SIZE * FIELD_SIZE * 2, 0);
    std::vector<int> placedAt(image.size(), 0);  // description line that placed the entry

    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string layerWord, blockWord, xWord, yWord, extra;
        if (!(words >> layerWord)) continue;  // blank or comment line
        auto fail = [&](const std::string& why) {
            std::cerr << argv[1] << ":" << lineNo << ": " << why << "\n";
            return 1;
        };
        if (!(words >> blockWord >> xWord >> yWord) || (words >> extra))
            return fail("expected: floor|wall BLOCK X Y");
        int layer;
        if (layerWord == "floor") layer = 0;
        else if (layerWord == "wall") layer = 1;
        else return fail("layer must be floor or wall, not " + layerWord);
        long block = 0;
        const bool known = layer == 0 ? lookUp(floorNames, blockWord, &block) : lookUp(wallNames, blockWord, &block);
        if (!known && !parseNumber(blockWord, 1, 65535, &block))
            return fail("unknown " + layerWord + " block " + blockWord);
        if (block == 0) return fail("0 means 'keep the generated block'; leave such tiles out");
        long x0, x1, y0, y1;
        if (!parseRange(xWord, &x0, &x1)) return fail("bad x coordinate or range " + xWord);
        if (!parseRange(yWord, &y0, &y1)) return fail("bad y coordinate or range " + yWord);
        for (long x = x0; x <= x1; ++x)
            for (long y = y0; y <= y1; ++y) {
                const std::size_t at = (static_cast<std::size_t>(x) * FIELD_SIZE + y) * 2 + layer;
                if (placedAt[at] != 0)
                    return fail("tile (" + std::to_string(x) + ", " + std::to_string(y) + ") " + layerWord +
                                " already placed on line " + std::to_string(placedAt[at]));
                placedAt[at] = lineNo;
                image[at] = static_cast<std::uint16_t>(block);
            }
    }

    std::string bytes(image.size() * 2, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) {
        bytes[2 * i] = static_cast<char>(image[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(image[i] >> 8);
    }
    const std::string out = argv[2];
    const std::string tmp = out + ".tmp." + std::to_string(getpid());
    {
        std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        file.close();
        if (!file) {
            std::remove(tmp.c_str());
            std::cerr << "[ZBLD] cannot write " << tmp << "\n";
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::cerr << "[ZBLD] cannot rename " << tmp << " to " << out << ": " << std::strerror(errno) << "\n";
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
