// The block name tables the tools read: made from the same lists as floor_e and wall_e, so every
// identifier has exactly its enumerator's name and back.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bridge/block_names.h"

using namespace zven;

TEST(BlockNames, EveryIdentifierRoundTripsThroughItsName) {
    for (int layer : {0, 1}) {
        const int count = layer == 0 ? static_cast<int>(MAX_FLOOR) : static_cast<int>(MAX_WALL);
        std::set<std::string> seen;
        for (int id = 0; id < count; ++id) {
            const char* name = blockName(layer, id);
            ASSERT_NE(name, nullptr) << "layer " << layer << " id " << id;
            EXPECT_TRUE(seen.insert(name).second) << name << " named twice";
            EXPECT_EQ(blockIdByName(layer, name), id) << name;
        }
    }
}

struct NameCase {
    int layer;
    const char* name;
    int id;
};

TEST(BlockNames, NamesAreTheEnumerators) {
    const NameCase cases[] = {
        {0, "NO_FLOOR", NO_FLOOR},       {0, "WATER", WATER},
        {0, "SNOW", SNOW},               {1, "NO_WALL", NO_WALL},
        {1, "EXPLICIT_AIR", EXPLICIT_AIR}, {1, "OVERWORLD_PORTAL", OVERWORLD_PORTAL},
        {1, "LIT_SNOW_LAMP", LIT_SNOW_LAMP},
        {0, "SHALLAND_WALL", -1},        // a wall is not a floor
        {1, "WATER", -1},                // nor a floor a wall
        {1, "lit_snow_lamp", -1},        // names are exact
        {1, "", -1},                     {0, "MAX_FLOOR", -1},
    };
    for (const NameCase& c : cases) EXPECT_EQ(blockIdByName(c.layer, c.name), c.id) << c.layer << " " << c.name;
}

TEST(BlockNames, IdentifiersOutsideALayerHaveNoName) {
    for (auto [layer, id] : {std::pair{0, -1}, {0, MAX_FLOOR}, {1, -1}, {1, MAX_WALL}, {1, 65535}})
        EXPECT_EQ(blockName(layer, id), nullptr) << layer << " " << id;
}
