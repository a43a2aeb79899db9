// zven-make-zbld DESCRIPTION OUTPUT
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

#include "bridge/block_names.h"
#include "bridge/file_io.h"
#include "bridge/zven_types.h"

using namespace zven;

namespace {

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: zven-make-zbld DESCRIPTION OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "zven-make-zbld: cannot read " << argv[1] << "\n";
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
        long block = blockIdByName(layer, blockWord);
        if (block < 0 && !parseNumber(blockWord, 1, 65535, &block))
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
    std::string error;
    if (!writeFileAtomically(argv[2], bytes.data(), bytes.size(), 0666, &error, ".tmp" + std::to_string(getpid()))) {
        std::cerr << "zven-make-zbld: " << error << "\n";
        return 1;
    }
    return 0;
}
