// Maze generation and the desert temple (see desert_temple.h).
#include "worldgen/desert_temple.h"

#include "worldgen/building_template.h"
#include "worldgen/open_simplex_noise.h"
#include "worldgen/world_generator.h"

namespace zven {

namespace {

bool& flag(maze_node_t& n, int dir) {
    switch (dir) {
        case NORTH: return n.north;
        case EAST: return n.east;
        case SOUTH: return n.south;
        default: return n.west;
    }
}

constexpr int opposite(int dir) { return (dir + 2) % 4; }

// For each entry side, the sides drawn for, in draw order.
constexpr int drawOrder[4][3] = {
    /* entered from north */ {SOUTH, EAST, WEST},
    /* entered from east  */ {WEST, SOUTH, NORTH},
    /* entered from south */ {NORTH, WEST, EAST},
    /* entered from west  */ {EAST, NORTH, SOUTH},
};

// Neighbour offsets by side.
constexpr int stepX[4] = {0, 1, 0, -1};
constexpr int stepY[4] = {1, 0, -1, 0};

}  // namespace

std::unique_ptr<maze_t> generateMaze(std::int32_t startX, std::int32_t startY, std::int32_t singleMD,
                                     std::int32_t multiMD, std::int32_t limit) {
    auto maze = std::make_unique<maze_t>();  // all Z_EMPTY, all flags false
    auto& node = maze->node;
    node[startX][startY] = {Z_UNRESOLVED, true, true, true, true};

    bool found = true;
    while (found) {
        found = false;
        for (int y = 0; y < MAZE_SIZE; ++y) {
            for (int x = 0; x < MAZE_SIZE; ++x) {
                maze_node_t& cell = node[x][y];
                if (cell.state != Z_UNRESOLVED) continue;
                found = true;
                cell.state = Z_FILLED;
                if (x != startX || y != startY) {
                    // Exactly one flag is set: the side the cell was entered from.
                    int entry = NORTH;
                    for (int d = NORTH; d <= WEST; ++d)
                        if (flag(cell, d)) entry = d;
                    const int* order = drawOrder[entry];
                    const bool f1 = (worldRand() % singleMD) < limit;
                    flag(cell, order[0]) = f1;
                    const bool f2 = (worldRand() % (singleMD + multiMD * (f1 ? 1 : 0))) < limit;
                    flag(cell, order[1]) = f2;
                    const bool f3 = (worldRand() % (singleMD + multiMD * ((f1 || f2) ? 1 : 0))) < limit;
                    flag(cell, order[2]) = f3;
                }
                // Propagate to empty neighbours, north, east, south, west.
                for (int d = NORTH; d <= WEST; ++d) {
                    const int nx = x + stepX[d], ny = y + stepY[d];
                    if (nx < 0 || nx >= MAZE_SIZE || ny < 0 || ny >= MAZE_SIZE) continue;
                    maze_node_t& next = node[nx][ny];
                    if (flag(cell, d) && next.state == Z_EMPTY) {
                        next.state = Z_NEXTROUND;
                        flag(next, opposite(d)) = true;
                    }
                }
            }
        }
        for (auto& column : node)
            for (maze_node_t& cell : column)
                if (cell.state == Z_NEXTROUND) cell.state = Z_UNRESOLVED;
    }
    return maze;
}

bool mazeConnected(const maze_t& maze, int x, int y, int dir) {
    const int nx = x + stepX[dir], ny = y + stepY[dir];
    if (nx < 0 || nx >= MAZE_SIZE || ny < 0 || ny >= MAZE_SIZE) return false;
    maze_node_t cell = maze.node[x][y];
    maze_node_t next = maze.node[nx][ny];
    return flag(cell, dir) && flag(next, opposite(dir));
}

void generateDesertTemple(field_t* fieldIQ) {
    const std::int32_t fldX = fieldIQ->fldX, fldY = fieldIQ->fldY;
    // fldX + currentSeed + fldY × 34870 in wrapping 32-bit arithmetic.
    worldSrand(static_cast<unsigned int>(fldX) + static_cast<unsigned int>(currentSeed) +
               static_cast<unsigned int>(fldY) * 34870u);
    const std::unique_ptr<maze_t> built = generateMaze(11, 11, 8, 12, 7);
    const maze_t maze = *built;

    auto setWall = [fieldIQ](int x, int y, zint_t wall) { fieldIQ->block[x][y][1] = wall; };

    for (int mazeY = 0; mazeY < MAZE_SIZE; ++mazeY) {
        for (int mazeX = 0; mazeX < MAZE_SIZE; ++mazeX) {
            if (maze.node[mazeX][mazeY].state != Z_FILLED) continue;
            const int cx = 19 + 4 * mazeX, cy = 19 + 4 * mazeY;
            bool connected[4];
            int connections = 0;
            for (int d = NORTH; d <= WEST; ++d) {
                connected[d] = mazeConnected(maze, mazeX, mazeY, d);
                connections += connected[d] ? 1 : 0;
            }

            // Room: one patching value for the whole room, coordinates formed as for the terrain.
            const noise_point_t point = noisePoint(fldX, fldY, cx, cy, currentSeed);
            const double P = open_simplex_noise2(OSN_patching, point.X * 0.2, point.Y * 0.2);
            const zint_t floor = P > 0.5 ? SANDSTONE_FLOOR : SANDSTONE_TILES;
            for (int tileY = -2; tileY <= 2; ++tileY) {
                for (int tileX = -2; tileX <= 2; ++tileX) {
                    const int x = cx + tileX, y = cy + tileY;
                    fieldIQ->block[x][y][0] = floor;
                    fieldIQ->biome[x][y] = DESERT_TEMPLE;
                    zint_t wall = NO_WALL;
                    if (tileX == 0 && tileY == 0) {
                        if (cx == 63 && cy == 63) {
                            wall = OVERWORLD_PORTAL;
                        } else if (connections == 1) {
                            // A dead end: one in eight holds a loot box.
                            wall = (worldRand() & 7) == 0 ? ARIDIS_LOOTBOX : NO_WALL;
                        }
                    }
                    setWall(x, y, wall);
                }
            }

            // Pillars.
            setWall(cx - 2, cy - 2, SANDSTONE_BRICKS);
            setWall(cx - 2, cy + 2, SANDSTONE_BRICKS);
            setWall(cx + 2, cy + 2, SANDSTONE_BRICKS);
            setWall(cx + 2, cy - 2, SANDSTONE_BRICKS);

            // Unconnected sides are walled, the middle tile lit one time in twenty.
            for (int d = NORTH; d <= WEST; ++d) {
                if (connected[d]) continue;
                // Edge tiles from first to third: north and south run west to east, east and west
                // run south to north.
                const int ex = cx + 2 * stepX[d], ey = cy + 2 * stepY[d];
                const int ax = stepY[d] != 0 ? 1 : 0, ay = stepX[d] != 0 ? 1 : 0;
                setWall(ex - ax, ey - ay, SANDSTONE_BRICKS);
                if (worldRand() % 20 == 0) {
                    setWall(ex, ey, LIT_SANDSTONE_LAMP);
                    fieldIQ->unique[ex][ey][1].successionTM = UNIQUE_FOREVER;
                } else {
                    setWall(ex, ey, SANDSTONE_BRICKS);
                }
                setWall(ex + ax, ey + ay, SANDSTONE_BRICKS);
            }
        }
    }
}

}  // namespace zven
