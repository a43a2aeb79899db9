// Shared helpers for the world generation tests: a heap-allocated field and the fixture places of
// world seed 12345 where structures stand (found once by scanning that world).
#pragma once

#include <cstring>
#include <memory>

#include "bridge/zven_types.h"
#include "worldgen/world_generator.h"

namespace zven::test {

inline constexpr std::int32_t FIXTURE_SEED = 12345;
// Fields of seed 12345: a cavern field holding the underground temple, an overworld field with
// the surface temple, one with the arid shelter, and one with redwood cavern portals.
inline constexpr std::int32_t TEMPLE_FIELD[2] = {-1, 0};
inline constexpr std::int32_t SURFACE_TEMPLE_FIELD[2] = {6, -5};
inline constexpr std::int32_t SHELTER_FIELD[2] = {24, -22};
inline constexpr std::int32_t PORTAL_FIELD[2] = {-1, 6};

inline std::unique_ptr<field_t> makeField(int zone, std::int32_t fldX, std::int32_t fldY) {
    auto f = std::make_unique<field_t>();
    std::memset(f.get(), 0, sizeof(field_t));
    f->zone = static_cast<zint_t>(zone);
    f->fldX = fldX;
    f->fldY = fldY;
    return f;
}

inline std::unique_ptr<field_t> generated(int zone, std::int32_t fldX, std::int32_t fldY) {
    auto f = makeField(zone, fldX, fldY);
    useGenerator(f.get());
    return f;
}

// Biome, blocks and unique entries equal.
inline bool sameTerrain(const field_t& a, const field_t& b) {
    return std::memcmp(a.biome, b.biome, sizeof a.biome) == 0 && std::memcmp(a.block, b.block, sizeof a.block) == 0 &&
           std::memcmp(a.unique, b.unique, sizeof a.unique) == 0;
}

// Keeps the generator seeded for one test and released after it.
struct seeded_generator {
    explicit seeded_generator(std::int32_t seed = FIXTURE_SEED) { initGenerator(seed); }
    ~seeded_generator() { stopGenerator(); }
};

}  // namespace zven::test
