// Particles; see particles.h.
#include "render/particles.h"

#include <glad/gl.h>
#include <sys/random.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "bridge/criteria_roles_effects.h"
#include "bridge/entity_catalogue.h"
#include "bridge/frame_clock.h"
#include "bridge/shared_state.h"
#include "render/entity_renderer.h"
#include "render/gpu_resources.h"
#include "world/lighting.h"
#include "world/world_state.h"

namespace zven {

// Reset to zero rather than reduced by the interval when a batch is spawned, so the time past the
// interval is dropped. For example, with steps of 0.05 the sum reaches 0.15 on the third step,
// which is over 0.125, so a batch is spawned and the sum goes back to 0.
float effectPartTM = 0.0f;

namespace {

// A slot is the four vertices of one quad, so slot k starts k × 128 bytes into the buffer; slot 3,
// for example, starts at byte 384.
constexpr std::size_t SLOT_BYTES = 4 * sizeof(particle_v);  // 128

// Slots written since the last upload, in spawn order, and which slots are in that list.
int spawnedSlots[PARTICLE_SLOTS];
int spawnedCount = 0;
// A slot respawned before the next upload is listed only once. This keeps spawnedCount within
// PARTICLE_SLOTS and the list array from overflowing.
bool slotSpawned[PARTICLE_SLOTS];

// A window-relative tile coordinate (0..383 for the window) from a position in tiles, clamped into
// the window first: a far-off spawn point must neither overflow the conversion nor leave the map.
int windowTile(float playerPos, float offset) {
    // Adding FIELD_SIZE turns an offset from the player into a window coordinate with the player's
    // field in the middle one of three. For example, player 10.7 with offset -3.2 gives FIELD_SIZE
    // + 7.5, truncated to FIELD_SIZE + 7.
    const float tile = std::clamp(playerPos + offset + static_cast<float>(FIELD_SIZE), 0.0f,
                                  static_cast<float>(LIGHT_MAP_SIZE - 1));
    return static_cast<int>(tile);  // truncated toward zero
}

}  // namespace

void resetParticles() {
    pivotX = 0.0f;
    pivotY = 0.0f;
    for (particle_v& v : particleBF) v = particle_v{0, 0, -3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    spawnedCount = 0;
    // The list and the flags are cleared together so they stay consistent. The whole-buffer upload
    // below replaces any slot uploads still pending.
    std::fill(std::begin(slotSpawned), std::end(slotSpawned), false);
    // Before the GPU resources exist (headless callers) there is nothing to upload yet; the first
    // upload after they are made sends the cleared buffer.
    if (particleVB == 0) return;
    glBindVertexArray(particleVA);
    glBindBuffer(GL_ARRAY_BUFFER, particleVB);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof particleBF, particleBF);
    // Restores the Main program's vertex array and buffer, which later draws expect to be bound.
    glBindVertexArray(mainVA);
    glBindBuffer(GL_ARRAY_BUFFER, mainVB);
}

int spawnParticle(zint_t identity, float parameter, float posX, float posY) {
    std::lock_guard<std::mutex> lock(worldMutex);
    return spawnParticleLocked(identity, parameter, posX, posY);
}

int spawnParticleLocked(zint_t identity, float parameter, float posX, float posY) {
    int slot = -1;
    // First fit: a slot is free once its age is over PARTICLE_LIFE. At zTime 5, a slot spawned at
    // 2.9 (age 2.1) is free, while one spawned at 3.0 (age exactly 2.0) is still occupied. Only
    // vertex 0 is checked, since all four corners hold the same data.
    for (std::size_t k = 0; k < PARTICLE_SLOTS; ++k) {
        if (zTime - particleBF[4 * k].initVS > PARTICLE_LIFE) {
            slot = static_cast<int>(k);
            break;
        }
    }
    if (slot < 0) return -1;

    const int x = windowTile(entitySelf->posX, posX);
    const int y = windowTile(entitySelf->posY, posY);
    // x / FIELD_SIZE picks the field of the window and x % FIELD_SIZE the tile within it. For
    // example, x = FIELD_SIZE + 7 gives field 1, tile 7.
    const color_t light = getLocalLight(std::clamp(x / FIELD_SIZE, 0, 2), std::clamp(y / FIELD_SIZE, 0, 2),
                                        x % FIELD_SIZE, y % FIELD_SIZE);
    const particle_v v{identity, 0, zTime, parameter, pivotX + posX, pivotY + posY, light.red, light.green, light.blue};
    for (int corner = 0; corner < 4; ++corner) particleBF[4 * slot + corner] = v;
    // A newly written slot is listed once for the next upload.
    if (!slotSpawned[slot]) {
        slotSpawned[slot] = true;
        spawnedSlots[spawnedCount++] = slot;
    }
    return slot;
}

void spawnEffectParticles(float r) {
    const entity_t& self = *entitySelf;
    for (int e = 0; e < MAX_EFFECT; ++e) {
        const zint_t kind = effect[e].particle;
        if (kind == 0) continue;
        for (int slot = 0; slot < MAX_ENTITY; ++slot) {
            if (entityTable[slot] == 0) continue;
            const entity_t& ent = entity[slot];
            // Entities whose type index is out of range, or whose type has no positive maxHealth,
            // get no effect particles.
            if (ent.subType >= MAX_ENTITY_TYPE || entityType[ent.subType].maxHealth <= 0) continue;
            // Written as a negated comparison so a NaN time is skipped as well.
            if (!(ent.effectTM[e].remaining > 0.0f)) continue;
            const float relX = fieldOffset(ent.fldX, self.fldX) + (ent.posX - self.posX);
            const float relY = fieldOffset(ent.fldY, self.fldY) + (ent.posY - self.posY);
            // When every slot is occupied this returns -1, and the particle is dropped without
            // notice.
            spawnParticleLocked(kind, r, relX, relY);
        }
    }
}

void uploadSpawnedParticles() {
    glBindVertexArray(particleVA);
    glBindBuffer(GL_ARRAY_BUFFER, particleVB);
    for (int i = 0; i < spawnedCount; ++i) {
        const int slot = spawnedSlots[i];
        // Clearing the flag lets a later spawn into this slot list it again.
        slotSpawned[slot] = false;
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(SLOT_BYTES * static_cast<std::size_t>(slot)),
                        SLOT_BYTES, &particleBF[4 * slot]);
    }
    spawnedCount = 0;
}

float randomParameter() {
    std::uint32_t value = 0;
    // A failed or short read falls back to 0, so the parameter is then 0.
    if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) value = 0;
    // Dividing by the largest 32-bit value maps 0 to 0 and the largest value to 1, both ends
    // included.
    return static_cast<float>(static_cast<double>(value) / 4294967295.0);
}

void renderParticlePass() {
    glUseProgram(particlePS);
    glUniform2f(entityPos, pivotX, pivotY);
    glUniform1f(timeCT, zTime);

    effectPartTM += zFactor;
    if (effectPartTM > EFFECT_PARTICLE_INTERVAL) {
        effectPartTM = 0.0f;
        // The random number is drawn before the lock is taken, so the lock covers only the spawns.
        // Every particle of a batch shares this one r.
        const float r = randomParameter();
        std::lock_guard<std::mutex> lock(worldMutex);
        spawnEffectParticles(r);
    }
    uploadSpawnedParticles();  // binds particleVA and particleVB

    glBindTexture(GL_TEXTURE_2D, particleTX);
    // Every slot is drawn whether occupied or not: six indices (two triangles) per slot, 6000 for
    // 1000 slots.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(PARTICLE_SLOTS * 6), GL_UNSIGNED_INT, nullptr);
    ++drawCalls;

    // Puts back the Main program and the unit quad for the passes that follow.
    glUseProgram(mainPS);
    glBindVertexArray(mainVA);
    glBindBuffer(GL_ARRAY_BUFFER, mainVB);
}

}  // namespace zven
