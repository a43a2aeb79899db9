// Stamping a building template onto a field (see building_template.h).
#include "worldgen/building_template.h"

#include <cstdio>

namespace zven {

void insertBuilding(field_t* fieldIQ, const element_t* buildFL) {
    // The size check guards every later read: the largest offset entry computes is ZBLD_SIZE - 2,
    // so a shorter asset would read past its end.
    if (buildFL->size != ZBLD_SIZE) {
        std::printf("[WORLDGEN] Building template of %llu bytes ignored (expected %zu)\n",
                    static_cast<unsigned long long>(buildFL->size), ZBLD_SIZE);
        return;
    }
    // Entry (x, y, layer) of the little-endian template image.
    const unsigned char* bytes = buildFL->data();
    auto entry = [bytes](int x, int y, int layer) {
        // Two bytes per entry, layer fastest, then y, then x; for example (x 1, y 2, wall layer)
        // gives ((1 × 128 + 2) × 2 + 1) × 2 = 522, bytes 522 and 523.
        const std::size_t at = ((static_cast<std::size_t>(x) * FIELD_SIZE + y) * 2 + layer) * 2;
        return static_cast<zint_t>(bytes[at] | (bytes[at + 1] << 8));
    };

    for (int y = 0; y < FIELD_SIZE; ++y) {
        for (int x = 0; x < FIELD_SIZE; ++x) {
            const zint_t floor = entry(x, y, 0);
            if (floor != 0) {
                fieldIQ->block[x][y][0] = floor;
                fieldIQ->unique[x][y][0].successionTM = UNIQUE_FOREVER;
            }
            const zint_t wall = entry(x, y, 1);
            // Removing a wall leaves that tile's unique entry unchanged; only a placed wall is
            // pinned.
            if (wall == EXPLICIT_AIR) {
                fieldIQ->block[x][y][1] = NO_WALL;
            } else if (wall != 0) {
                fieldIQ->block[x][y][1] = wall;
                fieldIQ->unique[x][y][1].successionTM = UNIQUE_FOREVER;
            }
        }
    }
}

}  // namespace zven
