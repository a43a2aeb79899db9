// zven-world: world generation from the command line.
//
//   zven-world dump SEED ZONE FLDX FLDY FILE
//       Writes the field's biome as 128 × 128 little-endian uint16 in [x][y] order (x outer), then
//       its blocks as 128 × 128 × 2 little-endian uint16 in [x][y][layer] order: 98 304 bytes.
//   zven-world map SEED ZONE FX0 FY0 FX1 FY1 OUT.png
//       Draws the rectangle of fields FX0..FX1 × FY0..FY1 as a PNG, one pixel per tile, north up,
//       each tile coloured by its wall or else its floor.
//
// SEED is the signed 32-bit world seed, ZONE 0 (overworld) or 1 (cavern). Bad arguments are
// reported with a message and exit status 2; a failed write with status 1. Output files are
// written whole or not at all. Depends on zven_worldgen and stb_image_write.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "bridge/file_io.h"
#include "map_palette.h"
#include "worldgen/world_generator.h"

using namespace zven;

namespace {

constexpr long long MAX_MAP_FIELDS = 32;  // per side: 4096 × 4096 pixels

const char* const usage =
    "usage: zven-world dump SEED ZONE FLDX FLDY FILE\n"
    "       zven-world map SEED ZONE FX0 FY0 FX1 FY1 OUT.png\n"
    "  SEED: world seed (signed 32-bit); ZONE: 0 overworld, 1 cavern;\n"
    "  FLDX, FLDY, FX0 … FY1: field coordinates (signed 32-bit); a map spans at most 32 x 32 fields.\n";

int badArguments(const std::string& why) {
    std::fprintf(stderr, "zven-world: %s\n%s", why.c_str(), usage);
    return 2;
}

// A whole signed 32-bit decimal number, nothing else.
bool parseInt32(const char* text, std::int32_t* out) {
    if (!*text) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<std::int32_t>(v);
    return true;
}

bool parseArg(const char* text, const char* what, std::int32_t* out, std::string* why) {
    if (parseInt32(text, out)) return true;
    *why = std::string(what) + " must be a signed 32-bit integer, not '" + text + "'";
    return false;
}

bool parseZone(const char* text, std::int32_t* zone, std::string* why) {
    if (parseInt32(text, zone) && (*zone == OVERWORLD || *zone == CAVERN)) return true;
    *why = std::string("ZONE must be 0 (overworld) or 1 (cavern), not '") + text + "'";
    return false;
}

std::unique_ptr<field_t> generate(std::int32_t zone, std::int32_t fldX, std::int32_t fldY) {
    auto field = std::make_unique<field_t>();
    field->zone = static_cast<zint_t>(zone);
    field->fldX = fldX;
    field->fldY = fldY;
    useGenerator(field.get());
    return field;
}

void putLE16(std::string& out, zint_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

int dump(int argc, char** argv) {
    if (argc != 7) return badArguments("dump takes SEED ZONE FLDX FLDY FILE");
    std::int32_t seed, zone, fldX, fldY;
    std::string why;
    if (!parseArg(argv[2], "SEED", &seed, &why) || !parseZone(argv[3], &zone, &why) ||
        !parseArg(argv[4], "FLDX", &fldX, &why) || !parseArg(argv[5], "FLDY", &fldY, &why))
        return badArguments(why);
    if (!*argv[6]) return badArguments("FILE must not be empty");

    if (!initGenerator(seed)) return 1;
    const std::unique_ptr<field_t> field = generate(zone, fldX, fldY);
    stopGenerator();

    std::string bytes;
    bytes.reserve(98304);
    for (int x = 0; x < FIELD_SIZE; ++x)
        for (int y = 0; y < FIELD_SIZE; ++y) putLE16(bytes, field->biome[x][y]);
    for (int x = 0; x < FIELD_SIZE; ++x)
        for (int y = 0; y < FIELD_SIZE; ++y)
            for (int layer = 0; layer < 2; ++layer) putLE16(bytes, field->block[x][y][layer]);

    std::string error;
    if (!writeFileAtomically(argv[6], bytes.data(), bytes.size(), 0666, &error)) {
        std::fprintf(stderr, "zven-world: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

void appendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

int map(int argc, char** argv) {
    if (argc != 9) return badArguments("map takes SEED ZONE FX0 FY0 FX1 FY1 OUT.png");
    std::int32_t seed, zone, fx0, fy0, fx1, fy1;
    std::string why;
    if (!parseArg(argv[2], "SEED", &seed, &why) || !parseZone(argv[3], &zone, &why) ||
        !parseArg(argv[4], "FX0", &fx0, &why) || !parseArg(argv[5], "FY0", &fy0, &why) ||
        !parseArg(argv[6], "FX1", &fx1, &why) || !parseArg(argv[7], "FY1", &fy1, &why))
        return badArguments(why);
    if (fx0 > fx1 || fy0 > fy1) return badArguments("the rectangle needs FX0 <= FX1 and FY0 <= FY1");
    const long long fieldsX = static_cast<long long>(fx1) - fx0 + 1;
    const long long fieldsY = static_cast<long long>(fy1) - fy0 + 1;
    if (fieldsX > MAX_MAP_FIELDS || fieldsY > MAX_MAP_FIELDS)
        return badArguments("a map spans at most 32 fields per side");
    if (!*argv[8]) return badArguments("OUT.png must not be empty");

    const int width = static_cast<int>(fieldsX * FIELD_SIZE);
    const int height = static_cast<int>(fieldsY * FIELD_SIZE);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);

    if (!initGenerator(seed)) return 1;
    for (long long i = 0; i < fieldsX; ++i) {
        for (long long j = 0; j < fieldsY; ++j) {
            const std::unique_ptr<field_t> field =
                generate(zone, static_cast<std::int32_t>(fx0 + i), static_cast<std::int32_t>(fy0 + j));
            for (int x = 0; x < FIELD_SIZE; ++x) {
                for (int y = 0; y < FIELD_SIZE; ++y) {
                    // North up: the top row is the northernmost tile.
                    const long long col = i * FIELD_SIZE + x;
                    const long long row = (fieldsY - 1 - j) * FIELD_SIZE + (FIELD_SIZE - 1 - y);
                    const map_rgb c = tileColour(field->block[x][y][0], field->block[x][y][1]);
                    std::uint8_t* px = &rgb[(static_cast<std::size_t>(row) * width + col) * 3];
                    px[0] = c.r;
                    px[1] = c.g;
                    px[2] = c.b;
                }
            }
        }
    }
    stopGenerator();

    std::string png;
    if (!stbi_write_png_to_func(appendBytes, &png, width, height, 3, rgb.data(), width * 3)) {
        std::fprintf(stderr, "zven-world: cannot encode the PNG\n");
        return 1;
    }
    std::string error;
    if (!writeFileAtomically(argv[8], png.data(), png.size(), 0666, &error)) {
        std::fprintf(stderr, "zven-world: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return badArguments("missing command");
    const std::string command = argv[1];
    if (command == "dump") return dump(argc, argv);
    if (command == "map") return map(argc, argv);
    if (command == "-h" || command == "--help") {
        std::fputs(usage, stdout);
        return 0;
    }
    return badArguments("unknown command '" + command + "'");
}
