// Prepares a server's world store before the server starts, with the server's own store and world
// code: a seed, players placed on chosen tiles, walls set or cleared. The tests use it to stand
// players where the interesting things are (near a field border, next to each other) without
// minutes of walking.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zven::e2e {

struct PlacedPlayer {
    std::string name;
    std::int64_t worldX, worldY;  // the tile; the player stands in its middle
};

struct PlacedWall {
    std::int64_t worldX, worldY;
    std::uint16_t wall;
};

// Opens (creating) the store in `worldDir`, stores `seed` and the clock at noon, clears a corridor three tiles high
// around each player's row from 10 tiles west to 16 tiles east of it (flat grass, no wall), sets
// `walls`, and stores the players with a newcomer's health. False with `error` set on failure.
bool seedWorld(const std::filesystem::path& worldDir, std::int32_t seed, const std::vector<PlacedPlayer>& players,
               const std::vector<PlacedWall>& walls, std::string& error);

// Fields the store holds as edited.
int storedFieldCount(const std::filesystem::path& worldDir);

// The wall the store holds at a world tile of the overworld; -1 when its field is not stored or
// the store cannot be opened (a running server holds it).
int storedWall(const std::filesystem::path& worldDir, std::int64_t worldX, std::int64_t worldY);
// The same while a server runs on the store: read from a copy SQLite's backup makes in
// `scratchDir` (what the server has committed, never half a write).
int storedWallWhileRunning(const std::filesystem::path& worldDir, std::int64_t worldX, std::int64_t worldY,
                           const std::filesystem::path& scratchDir);

struct Image;

// How far a screenshot of the game view agrees with the generator: the view is centred on the
// player at world position (centreX, centreY), 32 tiles a screen unit. Open tiles (no wall nearby,
// one floor all around) of water must look blue, those of grass green. `scratchDir` holds a store
// of its own for the generator.
struct GeneratorMatch {
    int checked = 0, water = 0, land = 0;
    int waterAgree = 0, landAgree = 0;  // tiles of each kind that look like it
};
GeneratorMatch compareWithGenerator(const Image& shot, std::int32_t seed, double centreX, double centreY,
                                    const std::filesystem::path& scratchDir);

// Writes 16 random bytes as an identity key file (mode 0600).
void writeIdentity(const std::filesystem::path& file);

}  // namespace zven::e2e
