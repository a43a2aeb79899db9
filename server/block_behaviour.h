// Block behaviour beyond mining and placing: step traps, lootboxes opened by their key, and wires
// that carry a battery's power along their input offsets to lamps. The pure parts are here as
// tables and small functions over the catalogue; the usage rules (usage_rules.h) apply them
// (stepping onto a tile, opening a box, powering a chain). GAME.md says the same in words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "bridge/zven_types.h"

namespace zven::server {

// A wall that hurts a player who steps onto its tile: the decay it deals is the block's
// `sub.decay`; `effect` (NO_EFFECT for none) is inflicted for `effectSeconds` as well.
struct step_trap {
    zint_t wall;
    int effect;
    float effectSeconds;
};
// The tourmaline steptrap's data holds no decay: it shatters instead, as the tourmaline blades do.
inline constexpr step_trap STEP_TRAPS[] = {
    {CACTUS_STEPTRAP, NO_EFFECT, 0.0f},
    {TOURMALINE_STEPTRAP, SHATTERED, 20.0f},
};
// The trap entry of a wall, or null for a wall that is no trap.
const step_trap* stepTrapOf(zint_t wall) noexcept;
// Decay the trap wall deals (its `sub.decay`); 0 for any other wall.
std::uint64_t trapDecay(zint_t wall) noexcept;

// Whether the usage opens `wall`: the wall is a LOOTBOX and the usage's `sub.lootBox` names it.
bool opensLootbox(zint_t usageLootBox, zint_t wall) noexcept;
// The loot of a lootbox wall: each member of its `lootTable` that names a criterion goes up by
// `lootAmount` (a member outside the criteria, or an amount not above 0, gives nothing). Returns
// the number of (criterion, amount) pairs written to `out` (at most `outSZ`).
struct loot_t {
    std::int32_t criterion;
    std::uint32_t amount;
};
std::size_t lootOf(zint_t wall, loot_t* out, std::size_t outSZ) noexcept;

// Power: a NICKEL_BATTERY powers each wire (a COMPONENT wall) whose input offset points at it, and
// each powered wire powers the wires whose input points at that wire, and so on. A chain is
// followed for at most MAX_WIRE_CHAIN wires. Every unlit lamp beside a powered wire (the four
// neighbouring tiles) is lit.
inline constexpr std::size_t MAX_WIRE_CHAIN = 256;

struct tile_xy {
    std::int64_t x, y;
    bool operator==(const tile_xy&) const = default;
};
using wall_reader = std::function<zint_t(std::int64_t x, std::int64_t y)>;

bool isWire(zint_t wall) noexcept;
// The wire a screwer turns `wall` into, a quarter turn on: vertical and horizontal swap, the
// corners go north-east, south-east, south-west, north-west and round; 0 for a wall that is no wire.
zint_t rotatedWire(zint_t wall) noexcept;
// The tile a wire at (x, y) takes its input from.
tile_xy wireInput(zint_t wire, std::int64_t x, std::int64_t y) noexcept;
// Follows inputs upstream from the wire at `from` to a battery (at most MAX_WIRE_CHAIN steps).
// True with the battery's tile in `battery`.
bool traceToBattery(tile_xy from, const wall_reader& wallAt, tile_xy& battery);
// The wires the battery at `battery` powers (breadth first, at most MAX_WIRE_CHAIN) and the unlit
// lamps beside them (each once).
struct power_t {
    std::vector<tile_xy> wires;
    std::vector<tile_xy> lamps;
};
power_t powerFrom(tile_xy battery, const wall_reader& wallAt);

}  // namespace zven::server
