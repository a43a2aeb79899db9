// Block behaviour: the pure rules of block_behaviour.h.
#include "block_behaviour.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "bridge/block_catalogue.h"
#include "rules.h"

namespace zven::server {

//-----------------------------------------------------------------------------
// [SECTION] Pure rules
//-----------------------------------------------------------------------------

const step_trap* stepTrapOf(zint_t wall) noexcept {
    // Linear search of STEP_TRAPS that returns the first entry for the wall. The pointer refers
    // into the constexpr table, so it stays valid for the whole program.
    for (const step_trap& t : STEP_TRAPS)
        if (t.wall == wall) return &t;
    return nullptr;
}

// A wall not listed in STEP_TRAPS gives 0 without its catalogue entry being read.
std::uint64_t trapDecay(zint_t wall) noexcept { return stepTrapOf(wall) != nullptr ? block[1][wall].sub.decay : 0; }

bool opensLootbox(zint_t usageLootBox, zint_t wall) noexcept {
    // The NO_WALL test comes first, so a usage whose lootBox is NO_WALL never opens an empty tile,
    // and block[1] is never indexed with NO_WALL.
    return wall != NO_WALL && usageLootBox == wall && block[1][wall].subType == LOOTBOX;
}

std::size_t lootOf(zint_t wall, loot_t* out, std::size_t outSZ) noexcept {
    if (block[1][wall].subType != LOOTBOX) return 0;
    const lootbox_st& box = block[1][wall].sub.lootbox;
    if (box.lootTable == nullptr || box.lootTable->members == nullptr || box.lootAmount <= 0) return 0;
    std::size_t n = 0;
    // Skipped members take no output slot, and the loop stops when `out` is full. Example: members
    // {3, -1, 5} with outSZ 2 write (3, lootAmount) and (5, lootAmount).
    for (std::uint64_t i = 0; i < box.lootTable->size && n < outSZ; ++i) {
        const std::int32_t member = box.lootTable->members[i];
        if (member < 0 || member >= MAX_CRITERION) continue;
        // Every pair carries the same amount, the box's lootAmount, which is known to be above 0
        // here.
        out[n++] = loot_t{member, static_cast<std::uint32_t>(box.lootAmount)};
    }
    return n;
}

bool isWire(zint_t wall) noexcept { return wall != NO_WALL && block[1][wall].subType == COMPONENT; }

// Corners go round in a cycle of four and the straight wires swap. So four turns bring any wire
// back, and two turns suffice for a straight one.
zint_t rotatedWire(zint_t wall) noexcept {
    switch (wall) {
        case VERTICAL_WIRE: return HORIZONTAL_WIRE;
        case HORIZONTAL_WIRE: return VERTICAL_WIRE;
        case NORTH_EAST_WIRE: return SOUTH_EAST_WIRE;
        case SOUTH_EAST_WIRE: return SOUTH_WEST_WIRE;
        case SOUTH_WEST_WIRE: return NORTH_WEST_WIRE;
        case NORTH_WEST_WIRE: return NORTH_EAST_WIRE;
        default: return 0;
    }
}

// Reads the COMPONENT data without checking the subType. Callers here only pass walls that passed
// isWire.
tile_xy wireInput(zint_t wire, std::int64_t x, std::int64_t y) noexcept {
    const component_st& c = block[1][wire].sub.Component;
    return tile_xy{x + c.inputX, y + c.inputY};
}

// Walks upstream one wire a step. It fails on a tile that is no wire, and the MAX_WIRE_CHAIN cap
// also ends a ring of wires feeding each other. Only input tiles are tested for a battery, so a
// `from` that is itself a battery gives false.
bool traceToBattery(tile_xy from, const wall_reader& wallAt, tile_xy& battery) {
    tile_xy at = from;
    for (std::size_t step = 0; step < MAX_WIRE_CHAIN; ++step) {
        const zint_t wall = wallAt(at.x, at.y);
        if (!isWire(wall)) return false;
        const tile_xy input = wireInput(wall, at.x, at.y);
        if (wallAt(input.x, input.y) == NICKEL_BATTERY) {
            battery = input;
            return true;
        }
        at = input;
    }
    return false;
}

power_t powerFrom(tile_xy battery, const wall_reader& wallAt) {
    power_t out;
    // A tile that is no battery gives empty wires and lamps.
    if (wallAt(battery.x, battery.y) != NICKEL_BATTERY) return out;
    constexpr std::int64_t NEXT[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    // Breadth-first search from the battery over the four neighbours of each powered tile. A wire
    // whose input offset reaches farther than one tile is therefore never found.
    std::deque<tile_xy> queue{battery};
    // Linear scan. The list is capped at MAX_WIRE_CHAIN, so the quadratic cost stays bounded.
    auto seen = [](const std::vector<tile_xy>& list, tile_xy t) {
        return std::find(list.begin(), list.end(), t) != list.end();
    };
    while (!queue.empty() && out.wires.size() < MAX_WIRE_CHAIN) {
        const tile_xy powered = queue.front();
        queue.pop_front();
        for (const auto& d : NEXT) {
            const tile_xy n{powered.x + d[0], powered.y + d[1]};
            const zint_t wall = wallAt(n.x, n.y);
            // A neighbour joins only if its input is exactly the tile just powered; the seen check
            // stops two wires feeding each other from looping.
            if (!isWire(wall) || !(wireInput(wall, n.x, n.y) == powered) || seen(out.wires, n)) continue;
            // Checked again inside the loop, so one tile's four neighbours cannot push the list
            // past MAX_WIRE_CHAIN.
            if (out.wires.size() >= MAX_WIRE_CHAIN) break;
            out.wires.push_back(n);
            queue.push_back(n);
        }
    }
    // Lamps are collected only after the search, and only beside wires, so a lamp next to the
    // battery alone stays unlit. The seen check keeps a lamp that touches two wires once.
    for (const tile_xy& w : out.wires)
        for (const auto& d : NEXT) {
            const tile_xy n{w.x + d[0], w.y + d[1]};
            if (litLamp(wallAt(n.x, n.y)) != 0 && !seen(out.lamps, n)) out.lamps.push_back(n);
        }
    return out;
}

}  // namespace zven::server
