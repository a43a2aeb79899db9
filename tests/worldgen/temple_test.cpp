// The maze (passes, draw order per entry side, number of draws) and the desert temple built from
// it (start room and portal, pillars, walled unconnected sides, dead-end loot boxes, lamps, the
// terrain left outside the rooms, and the exact number of draws it takes).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "worldgen/desert_temple.h"
#include "worldgen/world_fixtures.h"

using namespace zven;
using namespace zven::test;

namespace {

bool& sideFlag(maze_node_t& n, int dir) {
    return dir == NORTH ? n.north : dir == EAST ? n.east : dir == SOUTH ? n.south : n.west;
}

int filledCells(const maze_t& m) {
    int n = 0;
    for (auto& column : m.node)
        for (const maze_node_t& c : column) n += c.state == Z_FILLED;
    return n;
}

// The value the reference srand/rand sequence of `seed` yields after `skip` draws.
int referenceDraw(unsigned int seed, long skip) {
    std::srand(seed);
    for (long i = 0; i < skip; ++i) std::rand();
    return std::rand();
}

// The first n values of the reference srand/rand sequence of `seed`.
std::vector<int> referenceSequence(unsigned int seed, std::size_t n) {
    std::srand(seed);
    std::vector<int> out(n);
    for (int& v : out) v = std::rand();
    return out;
}

unsigned int templeSeed(std::int32_t fldX, std::int32_t fldY) {
    return static_cast<unsigned int>(fldX) + static_cast<unsigned int>(FIXTURE_SEED) +
           static_cast<unsigned int>(fldY) * 34870u;
}

}  // namespace

TEST(Maze, StartCellStatesAndDrawCount) {
    for (unsigned int seed : {1u, 2u, 99u, 123456u}) {
        worldSrand(seed);
        const auto maze = generateMaze(11, 11, 8, 12, 7);
        const maze_node_t start = maze->node[11][11];
        EXPECT_EQ(start.state, Z_FILLED);
        EXPECT_TRUE(start.north && start.east && start.south && start.west);
        for (auto& column : maze->node)
            for (const maze_node_t& c : column) ASSERT_TRUE(c.state == Z_EMPTY || c.state == Z_FILLED);
        // Three draws for every resolved cell but the start.
        const int filled = filledCells(*maze);
        EXPECT_GT(filled, 5);
        EXPECT_EQ(worldRand(), referenceDraw(seed, 3L * (filled - 1))) << "seed " << seed;
    }
}

TEST(Maze, ModuliDecideReach) {
    struct Case { std::int32_t singleMD, multiMD, limit; int filled; };
    const Case cases[] = {
        {1, 0, 1, MAZE_SIZE * MAZE_SIZE},  // every draw opens: the whole grid
        {8, 12, 0, 5},                     // no draw opens: the start and its four neighbours
    };
    for (const Case& c : cases) {
        worldSrand(5);
        const auto maze = generateMaze(11, 11, c.singleMD, c.multiMD, c.limit);
        EXPECT_EQ(filledCells(*maze), c.filled);
        EXPECT_EQ(worldRand(), referenceDraw(5, 3L * (c.filled - 1)));
    }
    // From a corner with everything open, the border cells never open outwards into nothing.
    worldSrand(5);
    const auto corner = generateMaze(0, 0, 1, 0, 1);
    EXPECT_EQ(filledCells(*corner), MAZE_SIZE * MAZE_SIZE);
}

TEST(Maze, DrawOrderPerEntrySide) {
    // In the second pass the four neighbours of the start are resolved in scan order (y outer,
    // x inner): south (entered from north), west (from east), east (from west), north (from south).
    struct cell_case { int x, y, entry, order[3]; };
    const cell_case cells[] = {
        {11, 10, NORTH, {SOUTH, EAST, WEST}},
        {10, 11, EAST, {WEST, SOUTH, NORTH}},
        {12, 11, WEST, {EAST, NORTH, SOUTH}},
        {11, 12, SOUTH, {NORTH, WEST, EAST}},
    };
    for (unsigned int seed : {3u, 17u, 2024u, 77777u}) {
        worldSrand(seed);
        const auto maze = generateMaze(11, 11, 8, 12, 7);
        std::srand(seed);
        for (const cell_case& c : cells) {
            maze_node_t expected{Z_FILLED, false, false, false, false};
            sideFlag(expected, c.entry) = true;
            const bool f1 = std::rand() % 8 < 7;
            const bool f2 = std::rand() % (8 + 12 * (f1 ? 1 : 0)) < 7;
            const bool f3 = std::rand() % (8 + 12 * ((f1 || f2) ? 1 : 0)) < 7;
            sideFlag(expected, c.order[0]) = f1;
            sideFlag(expected, c.order[1]) = f2;
            sideFlag(expected, c.order[2]) = f3;
            const maze_node_t got = maze->node[c.x][c.y];
            EXPECT_EQ(got.state, Z_FILLED);
            EXPECT_EQ(got.north, expected.north) << "seed " << seed << " cell " << c.x << "," << c.y;
            EXPECT_EQ(got.east, expected.east) << "seed " << seed << " cell " << c.x << "," << c.y;
            EXPECT_EQ(got.south, expected.south) << "seed " << seed << " cell " << c.x << "," << c.y;
            EXPECT_EQ(got.west, expected.west) << "seed " << seed << " cell " << c.x << "," << c.y;
        }
    }
}

TEST(DesertTemple, RoomsWallsPortalAndLoot) {
    seeded_generator gen;
    const std::int32_t fx = TEMPLE_FIELD[0], fy = TEMPLE_FIELD[1];
    auto field = generated(CAVERN, fx, fy);
    auto terrain = makeField(CAVERN, fx, fy);
    fillTerrain(terrain.get());

    worldSrand(templeSeed(fx, fy));
    const auto maze = generateMaze(11, 11, 8, 12, 7);
    const int mazeDraws = 3 * (filledCells(*maze) - 1);

    const std::vector<int> seq = referenceSequence(templeSeed(fx, fy), mazeDraws + 4000);
    bool inRoom[FIELD_SIZE][FIELD_SIZE] = {};
    std::size_t draw = mazeDraws;  // index of the next draw of the temple's sequence
    int deadEnds = 0, loot = 0, walledSides = 0, lampsDrawn = 0, oneSided = 0;
    for (int my = 0; my < MAZE_SIZE; ++my) {
        for (int mx = 0; mx < MAZE_SIZE; ++mx) {
            if (maze->node[mx][my].state != Z_FILLED) continue;
            const int cx = 19 + 4 * mx, cy = 19 + 4 * my;
            bool connected[4];
            int connections = 0;
            for (int d = NORTH; d <= WEST; ++d) connections += (connected[d] = mazeConnected(*maze, mx, my, d));
            for (int dx = -2; dx <= 2; ++dx)
                for (int dy = -2; dy <= 2; ++dy) {
                    inRoom[cx + dx][cy + dy] = true;
                    ASSERT_EQ(field->biome[cx + dx][cy + dy], DESERT_TEMPLE);
                }
            // The 3 × 3 inside belongs to this room alone: one floor, open but for the centre.
            const zint_t floor = field->block[cx][cy][0];
            EXPECT_TRUE(floor == SANDSTONE_FLOOR || floor == SANDSTONE_TILES);
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    EXPECT_EQ(field->block[cx + dx][cy + dy][0], floor);
                    if (dx || dy) {
                        EXPECT_EQ(field->block[cx + dx][cy + dy][1], NO_WALL);
                    }
                }
            // Centre: the portal in the start room; a one-in-eight loot box in a dead end.
            if (mx == 11 && my == 11) {
                EXPECT_EQ(field->block[cx][cy][1], OVERWORLD_PORTAL);
            } else if (connections == 1) {
                ++deadEnds;
                const bool hasLoot = (seq.at(draw++) & 7) == 0;
                loot += hasLoot;
                EXPECT_EQ(field->block[cx][cy][1], hasLoot ? ARIDIS_LOOTBOX : NO_WALL) << "room " << mx << "," << my;
            } else {
                EXPECT_EQ(field->block[cx][cy][1], NO_WALL);
            }
            // Pillars, and the edges: walled exactly where the side is not connected.
            for (int px : {cx - 2, cx + 2})
                for (int py : {cy - 2, cy + 2}) EXPECT_EQ(field->block[px][py][1], SANDSTONE_BRICKS);
            const int ex[4] = {0, 2, 0, -2}, ey[4] = {2, 0, -2, 0};
            for (int d = NORTH; d <= WEST; ++d) {
                const int mxT = cx + ex[d], myT = cy + ey[d];
                const int ax = ey[d] ? 1 : 0, ay = ex[d] ? 1 : 0;
                const zint_t first = field->block[mxT - ax][myT - ay][1], middle = field->block[mxT][myT][1],
                             third = field->block[mxT + ax][myT + ay][1];
                const maze_node_t& node = maze->node[mx][my];
                const bool flagged = d == NORTH ? node.north : d == EAST ? node.east : d == SOUTH ? node.south : node.west;
                oneSided += flagged && !connected[d];  // outwards at the border, or not answered
                if (connected[d]) {
                    EXPECT_TRUE(first == NO_WALL && middle == NO_WALL && third == NO_WALL) << "room " << mx << "," << my << " side " << d;
                } else {
                    ++walledSides;
                    const bool lit = seq.at(draw++) % 20 == 0;
                    EXPECT_TRUE(first == SANDSTONE_BRICKS && third == SANDSTONE_BRICKS &&
                                (middle == SANDSTONE_BRICKS || middle == LIT_SANDSTONE_LAMP))
                        << "room " << mx << "," << my << " side " << d;
                    // Rooms are built in scan order and a later room rebuilds a shared edge, so
                    // this room's draw decides the lamp unless a filled neighbour to the north or
                    // east comes after it.
                    const int nx = mx + (d == EAST) - (d == WEST), ny = my + (d == NORTH) - (d == SOUTH);
                    const bool laterNeighbour = (d == NORTH || d == EAST) && nx < MAZE_SIZE && ny < MAZE_SIZE &&
                                                maze->node[nx][ny].state == Z_FILLED;
                    if (!laterNeighbour) {
                        EXPECT_EQ(middle, lit ? LIT_SANDSTONE_LAMP : SANDSTONE_BRICKS) << "room " << mx << "," << my << " side " << d;
                        lampsDrawn += lit;
                    }
                }
            }
        }
    }
    EXPECT_GT(deadEnds, 0);
    EXPECT_GT(loot, 0);  // the fixture temple holds loot, so both outcomes are checked
    EXPECT_GT(walledSides, 0);
    EXPECT_GT(oneSided, 0);  // flagged sides without a partner were checked to be walled

    int lamps = 0;
    for (int x = 0; x < FIELD_SIZE; ++x)
        for (int y = 0; y < FIELD_SIZE; ++y) {
            if (field->block[x][y][1] == LIT_SANDSTONE_LAMP) {
                ++lamps;
                EXPECT_EQ(field->unique[x][y][1].successionTM, UINT64_MAX);
            }
            if (inRoom[x][y]) continue;
            // Outside the maze the cavern terrain stays.
            ASSERT_EQ(field->biome[x][y], terrain->biome[x][y]) << x << "," << y;
            ASSERT_EQ(field->block[x][y][0], terrain->block[x][y][0]) << x << "," << y;
            ASSERT_EQ(field->block[x][y][1], terrain->block[x][y][1]) << x << "," << y;
        }
    EXPECT_GE(lamps, lampsDrawn);
    EXPECT_GT(lampsDrawn, 0);

    // The temple took exactly: the maze's draws, one per dead end, one per walled side.
    generateDesertTemple(terrain.get());
    EXPECT_EQ(worldRand(), seq.at(draw));
    EXPECT_TRUE(sameTerrain(*terrain, *field));
}

TEST(DesertTemple, SeedWrapsForDistantFields) {
    seeded_generator gen;
    // fldY × 34870 leaves the 32-bit range here; the seed wraps as the server's does.
    auto a = makeField(CAVERN, 5, 70000);
    auto b = makeField(CAVERN, 5, 70000);
    generateDesertTemple(a.get());
    const int after = worldRand();
    generateDesertTemple(b.get());
    EXPECT_EQ(worldRand(), after);
    EXPECT_TRUE(sameTerrain(*a, *b));
    EXPECT_EQ(a->block[63][63][1], OVERWORLD_PORTAL);
}
