/*
 * Prepares a server world before the server runs, and reads it back for the tests. seedWorld
 * writes the seed and clock, starts the generator, clears a grass corridor around each placed
 * player, places walls, then saves the changed fields and the player rows in one transaction. The
 * readers get a wall either from a closed store directly or from a sqlite3 backup copy while the
 * server runs. They also count stored fields, and check a screenshot's land and water against a
 * freshly generated world with the same seed. writeIdentity produces the 16-byte key files.
 */
#include "e2e/world_seed.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <memory>

#include <cmath>

#include "e2e/play_support.h"
#include "world.h"
#include "world_store.h"
#include "support/client_process.h"

namespace zven::e2e {

// Stops at the first failing step, returning false with `error` set; the steps must run in this
// order because the corridor and walls are changed in the started world before it is saved.
bool seedWorld(const std::filesystem::path& worldDir, std::int32_t seed, const std::vector<PlacedPlayer>& players,
               const std::vector<PlacedWall>& walls, std::string& error) {
    using namespace zven::server;
    WorldStore store;
    if (!store.open(worldDir.string(), error)) return false;
    // Noon (hours of 60 s, the server's default), so the screenshots show a lit world.
    if (!store.writeMeta("seed", seed) || !store.writeMeta("clock", 12 * 60 * 1000)) {
        error = "cannot store the seed: " + store.lastError();
        return false;
    }
    World world(&store);
    if (!world.start(seed)) {
        error = "the generator could not start";
        return false;
    }
    // Each corridor spans x from worldX−10 to worldX+16 (27 tiles) and y ±1 (3 rows), with a grass
    // floor on layer 0 and no wall on layer 1; a player at x −4 gets x −14 to 12.
    for (const PlacedPlayer& p : players)
        for (std::int64_t x = p.worldX - 10; x <= p.worldX + 16; ++x)
            for (std::int64_t y = p.worldY - 1; y <= p.worldY + 1; ++y) {
                world.setBlock(OVERWORLD, x, y, 0, SHALLAND_FLATGRASS);
                world.setBlock(OVERWORLD, x, y, 1, NO_WALL);
            }
    // Walls come after the corridors, so a wall placed inside a corridor is not cleared again.
    for (const PlacedWall& w : walls) world.setBlock(OVERWORLD, w.worldX, w.worldY, 1, w.wall);
    // The transaction opened here also takes the player rows and is committed only after them.
    if (!store.begin() || !world.saveDirty()) {
        error = "cannot write the fields: " + store.lastError();
        return false;
    }
    for (const PlacedPlayer& p : players) {
        stored_player row;
        row.name = p.name;
        row.zone = OVERWORLD;
        row.fldX = fieldOf(p.worldX);
        row.fldY = fieldOf(p.worldY);
        // The position is the centre of the player's tile, 0.5 into it on each axis.
        row.posX = static_cast<float>(tileOf(p.worldX)) + 0.5f;
        row.posY = static_cast<float>(tileOf(p.worldY)) + 0.5f;
        row.health = 5;
        if (!store.writePlayer(row)) {
            error = "cannot write player " + p.name + ": " + store.lastError();
            return false;
        }
    }
    if (!store.commit()) {
        error = "cannot commit: " + store.lastError();
        return false;
    }
    // Called only after the commit succeeded.
    world.markSaved();
    return true;
}

// Returns −1 when sqlite3 prints nothing, for example when there is no store file.
int storedFieldCount(const std::filesystem::path& worldDir) {
    const std::string out =
        runCommand("sqlite3 " + (worldDir / "world.sqlite").string() + " 'SELECT COUNT(*) FROM fields' 2>/dev/null");
    return out.empty() ? -1 : std::atoi(out.c_str());
}

int storedWall(const std::filesystem::path& worldDir, std::int64_t worldX, std::int64_t worldY) {
    using namespace zven::server;
    WorldStore store;
    std::string error;
    if (!store.open(worldDir.string(), error)) return -1;
    auto field = std::make_unique<field_t>();
    // Returns −1 when the store does not open or holds no such field; layer 1 is the wall layer,
    // as seedWorld writes it.
    if (store.readField(OVERWORLD, fieldOf(worldX), fieldOf(worldY), *field) != store_read_e::FOUND) return -1;
    return field->block[tileOf(worldX)][tileOf(worldY)][1];
}

int storedWallWhileRunning(const std::filesystem::path& worldDir, std::int64_t worldX, std::int64_t worldY,
                           const std::filesystem::path& scratchDir) {
    std::error_code ignored;
    // The scratch folder is cleared first so that a copy from an earlier call is never read.
    std::filesystem::remove_all(scratchDir, ignored);
    std::filesystem::create_directories(scratchDir);
    runCommand("sqlite3 " + (worldDir / "world.sqlite").string() + " \".backup '" +
               (scratchDir / "world.sqlite").string() + "'\" 2>/dev/null");
    return storedWall(scratchDir, worldX, worldY);
}

// Only grass or water tiles whose 3 × 5 neighbourhood shares their floor and has no wall are
// sampled, so each sample lies clear of borders. A sampled tile counts as agreeing when its 5 × 5
// pixel block is bluer than green exactly when the tile is water.
GeneratorMatch compareWithGenerator(const Image& shot, std::int32_t seed, double centreX, double centreY,
                                    const std::filesystem::path& scratchDir) {
    using namespace zven::server;
    GeneratorMatch match;
    WorldStore store;
    std::string error;
    if (shot.empty() || !store.open(scratchDir.string(), error)) return match;
    World world(&store);
    if (!world.start(seed)) return match;
    // floor rather than truncation, so a centre of −3.2 gives tile −4.
    const auto cx = static_cast<std::int64_t>(std::floor(centreX)), cy = static_cast<std::int64_t>(std::floor(centreY));
    // Inside the bars along the top and bottom edges and clear of the corner widgets.
    for (std::int64_t ty = cy - 24; ty <= cy + 24; ++ty)
        for (std::int64_t tx = cx - 26; tx <= cx + 26; ++tx) {
            const zint_t floor = world.blockAt(OVERWORLD, tx, ty, 0);
            const bool water = floor == WATER;
            if (!water && floor != SHALLAND_FLATGRASS) continue;
            bool open = true;
            for (std::int64_t x = tx - 1; x <= tx + 1 && open; ++x)
                for (std::int64_t y = ty - 2; y <= ty + 2 && open; ++y)
                    open = world.blockAt(OVERWORLD, x, y, 1) == NO_WALL && world.blockAt(OVERWORLD, x, y, 0) == floor;
            if (!open) continue;
            // Tile offsets from the centre divided by 32 give screen coordinates; a tile whose
            // centre equals the view centre maps to 0.
            const double sx = (static_cast<double>(tx) + 0.5 - centreX) / 32.0;
            const double sy = (static_cast<double>(ty) + 0.5 - centreY) / 32.0;
            long r = 0, g = 0, b = 0;
            int n = 0;
            for (int px = pixelX(sx) - 2; px <= pixelX(sx) + 2; ++px)
                for (int py = pixelY(sy) - 2; py <= pixelY(sy) + 2; ++py) {
                    if (px < 0 || py < 0 || px >= shot.width || py >= shot.height) continue;
                    const std::uint8_t* p = shot.at(px, py);
                    r += p[0], g += p[1], b += p[2], ++n;
                }
            // A tile whose pixel block lies wholly outside the image is not counted at all.
            if (n == 0) continue;
            ++match.checked;
            (water ? match.water : match.land) += 1;
            // Both sums cover the same n pixels, so comparing them is the same as comparing the
            // means.
            const bool looksBlue = b > g;
            if (looksBlue == water) (water ? match.waterAgree : match.landAgree) += 1;
        }
    return match;
}

// The file is created with mode 0600 and any existing one is truncated; getrandom is called in a
// loop because it may return fewer bytes than asked. When open fails nothing is written, which the
// callers' size check of 16 bytes reveals.
void writeIdentity(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    unsigned char key[16];
    std::size_t have = 0;
    for (int tries = 0; have < sizeof key && tries < 100; ++tries) {
        const ssize_t n = getrandom(key + have, sizeof key - have, 0);
        if (n > 0) have += static_cast<std::size_t>(n);
    }
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const ssize_t written = write(fd, key, sizeof key);
    (void)written;
    close(fd);
}

}  // namespace zven::e2e
