// The random maze and the underground desert temple built from it.
//
// generateMaze grows a 24 × 24 maze from a start cell in passes, drawing three rand() values for
// every cell it resolves (except the start). generateDesertTemple re-seeds the generator's private
// srand/rand sequence from the field, builds the maze and turns every maze cell into a 5 × 5
// sandstone room, with the portal in the start room and the odd loot box in dead ends. The number
// and order of draws are those of the server, so the temple is as reproducible as the terrain.
// Depends on the world generator (its sequence, currentSeed and OSN_patching).
#pragma once

#include <cstdint>
#include <memory>

#include "bridge/zven_types.h"

namespace zven {

enum maze_nodeState_e : int {
    Z_EMPTY = 0,       // not yet visited
    Z_NEXTROUND = 1,   // reached during this pass, resolved in the next
    Z_UNRESOLVED = 2,  // to be resolved in the current pass
    Z_FILLED = 3,      // part of the maze
};

// One maze cell: its state and its passage flags (north is +y, east is +x).
struct maze_node_t {
    zint_t state;
    bool north, east, south, west;
};

inline constexpr int MAZE_SIZE = 24;

// The maze, indexed [x][y].
struct maze_t {
    maze_node_t node[MAZE_SIZE][MAZE_SIZE];
};

// Grows a maze from (startX, startY), which must lie in the grid. A resolved cell's first extra
// passage opens when rand() % singleMD < limit, later ones when
// rand() % (singleMD + multiMD) < limit once one has opened.
std::unique_ptr<maze_t> generateMaze(std::int32_t startX, std::int32_t startY, std::int32_t singleMD,
                                     std::int32_t multiMD, std::int32_t limit);

// Whether side `dir` (NORTH, EAST, SOUTH, WEST) of cell (x, y) is connected: the cell's flag and
// the neighbour's flag facing back are both set. Sides at the grid's border never are.
bool mazeConnected(const maze_t& maze, int x, int y, int dir);

// Builds the temple into the field being generated (a desert-cave field due for one).
void generateDesertTemple(field_t* fieldIQ);

}  // namespace zven
