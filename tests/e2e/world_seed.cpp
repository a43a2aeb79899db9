#include "e2e/world_seed.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <memory>

#include "world.h"
#include "world_store.h"
#include "support/client_process.h"

namespace zven::e2e {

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
    for (const PlacedPlayer& p : players)
        for (std::int64_t x = p.worldX - 10; x <= p.worldX + 16; ++x)
            for (std::int64_t y = p.worldY - 1; y <= p.worldY + 1; ++y) {
                world.setBlock(OVERWORLD, x, y, 0, SHALLAND_FLATGRASS);
                world.setBlock(OVERWORLD, x, y, 1, NO_WALL);
            }
    for (const PlacedWall& w : walls) world.setBlock(OVERWORLD, w.worldX, w.worldY, 1, w.wall);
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
    world.markSaved();
    return true;
}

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
    if (!store.readField(OVERWORLD, fieldOf(worldX), fieldOf(worldY), *field)) return -1;
    return field->block[tileOf(worldX)][tileOf(worldY)][1];
}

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
