// The names of the floor and wall blocks as written in source, for tools that read or write block
// names (building descriptions, art generators). Made from the same lists as floor_e and wall_e, so
// a block added there is named here too. Header only: the tools that run before the assets exist
// include it without linking anything.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "bridge/zven_types.h"

namespace zven {

struct block_name_t {
    const char* name;
    int id;
};

#define ZVEN_BLOCK_NAME(name, value) {#name, value},
inline constexpr block_name_t floorBlockNames[] = {ZVEN_FLOOR_BLOCKS(ZVEN_BLOCK_NAME)};
inline constexpr block_name_t wallBlockNames[] = {ZVEN_WALL_BLOCKS(ZVEN_BLOCK_NAME)};
#undef ZVEN_BLOCK_NAME

static_assert(std::size(floorBlockNames) == MAX_FLOOR && std::size(wallBlockNames) == MAX_WALL);

// The identifier of the block `name` of layer 0 (floor) or 1 (wall), or -1 when there is none.
constexpr int blockIdByName(int layer, std::string_view name) {
    const auto find = [name](const auto& table) {
        for (const block_name_t& b : table)
            if (name == b.name) return b.id;
        return -1;
    };
    return layer == 0 ? find(floorBlockNames) : find(wallBlockNames);
}

// The source name of block `id` of a layer, or null outside the layer's identifiers.
constexpr const char* blockName(int layer, int id) {
    if (id < 0) return nullptr;
    if (layer == 0) return id < MAX_FLOOR ? floorBlockNames[id].name : nullptr;
    return id < MAX_WALL ? wallBlockNames[id].name : nullptr;
}

}  // namespace zven
