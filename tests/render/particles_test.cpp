// Particles on a real context: slot occupancy (full buffer, the two-second boundary), what a spawn
// writes and uploads, the reset, the ignition ring, particles staying on the ground while the
// player walks, and the effect-particle rule with its timer and shared parameter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "bridge/criteria_roles_effects.h"
#include "bridge/entity_catalogue.h"
#include "render/particles.h"
#include "render/world_test_util.h"

namespace zven {
namespace {

using test::pixelAtTile;
using test::Rgba;

constexpr int SIDE = 1024;  // 16 pixels per tile
constexpr Rgba CLEAR{0, 0, 0, 0};

int occupiedSlots() {
    int n = 0;
    for (std::size_t k = 0; k < PARTICLE_SLOTS; ++k) n += particleBF[4 * k].identityVS != 0;
    return n;
}

class Particles : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Kind 2's cell (u 1/16 .. 1/8, the bottom 8 rows) green, the rest transparent.
        atlas = test::ruleTexture(128, 128, [](int x, int y) {
            return (y < 8 && x >= 8 && x < 16) ? Rgba{0, 255, 0, 255} : CLEAR;
        });
    }
    static void TearDownTestSuite() { glDeleteTextures(1, &atlas); }
    void SetUp() override {
        test::resetWorld(1.0f);
        particleTX = atlas;
        zTime = 0.0f;
        resetParticles();
        glDisable(GL_BLEND);
        test::useTarget(SIDE, CLEAR);
    }
    void TearDown() override { glEnable(GL_BLEND); }
    static void pass() {
        test::useTarget(SIDE, CLEAR);
        renderParticlePass();
    }
    static GLuint atlas;
};
GLuint Particles::atlas = 0;

TEST_F(Particles, SlotsStayOccupiedForTwoSeconds) {
    std::lock_guard<std::mutex> lock(worldMutex);
    zTime = 5.0f;
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(spawnParticleLocked(1, 0.5f, 0, 0), i);
    std::vector<particle_v> before(particleBF, particleBF + PARTICLE_VERTICES);
    EXPECT_EQ(spawnParticleLocked(2, 0.25f, 1, 1), -1) << "full: dropped";
    EXPECT_EQ(std::memcmp(before.data(), particleBF, sizeof particleBF), 0) << "full: nothing changed";

    struct Case {
        float time;
        int slot;
    };
    // Slot 0 spawned at 5.0; the others later, so slot 0 frees first.
    for (std::size_t k = 1; k < PARTICLE_SLOTS; ++k)
        for (int c = 0; c < 4; ++c) particleBF[4 * k + c].initVS = 6.0f;
    const Case cases[] = {{7.0f, -1}, {7.01f, 0}};
    for (const Case& c : cases) {
        zTime = c.time;
        EXPECT_EQ(spawnParticleLocked(3, 0.0f, 0, 0), c.slot) << "at " << c.time << " s, slot 0 aged " << c.time - 5.0f;
    }
}

TEST_F(Particles, SpawnWritesOneSlotLitAtItsTileAndUploadsIt) {
    struct Case {
        const char* name;
        float posX, posY;
        int cellX, cellY;  // light-map cell of the spawn point
    };
    const Case cases[] = {
        {"on the player", 0, 0, 192, 192},
        {"in the field to the lower left", -100, -70.5f, 92, 121},
        {"a fraction left of the window", -192.5f, 3, 0, 195},
        {"far beyond the window", 5000, -5000, 383, 0},
    };
    entityDF.posX = 64.0f;
    entityDF.posY = 64.0f;
    pivotX = 1.5f;
    pivotY = -2.0f;
    zTime = 3.0f;
    int expectedSlot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lightMap[c.cellX][c.cellY] = {0.25f, 0.5f, 0.75f, false};
        const int slot = spawnParticle(4, 0.125f, c.posX, c.posY);
        lightMap[c.cellX][c.cellY] = {1, 1, 1, false};
        ASSERT_EQ(slot, expectedSlot++);
        for (int corner = 0; corner < 4; ++corner) {
            const particle_v& v = particleBF[4 * slot + corner];
            EXPECT_EQ(v.identityVS, 4);
            EXPECT_EQ(v.initVS, 3.0f);
            EXPECT_EQ(v.parameterVS, 0.125f);
            EXPECT_EQ(v.posX, 1.5f + c.posX);
            EXPECT_EQ(v.posY, -2.0f + c.posY);
            EXPECT_EQ(v.red, 0.25f);
            EXPECT_EQ(v.green, 0.5f);
            EXPECT_EQ(v.blue, 0.75f);
        }
    }
    // The spawned slots reach the buffer; the others keep their cleared state.
    uploadSpawnedParticles();
    std::vector<particle_v> gpu(PARTICLE_VERTICES);
    glBindBuffer(GL_COPY_READ_BUFFER, particleVB);
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, sizeof particleBF, gpu.data());
    EXPECT_EQ(std::memcmp(gpu.data(), particleBF, sizeof particleBF), 0);
    EXPECT_EQ(gpu[4 * 4].initVS, -3.0f);
    glBindVertexArray(mainVA);
    glBindBuffer(GL_ARRAY_BUFFER, mainVB);
}

TEST_F(Particles, NothingDrawnAfterReset) {
    // Something drawn first, so the empty picture below means something.
    spawnParticle(9, 0.0f, 0, 0);  // an unknown kind: an opaque blue tile
    pass();
    EXPECT_EQ(pixelAtTile(0, 0), (Rgba{0, 0, 255, 255}));
    zTime = 0.0f;
    resetParticles();
    EXPECT_EQ(pivotX, 0.0f);
    EXPECT_EQ(occupiedSlots(), 0);
    pass();
    const std::vector<Rgba> all = test::readTarget();
    EXPECT_EQ(std::count(all.begin(), all.end(), CLEAR), static_cast<long>(all.size()));
}

TEST_F(Particles, IgnitionRingIsTwiceAsWideAsHigh) {
    zTime = 10.0f;
    for (int j = 0; j < 6; ++j) spawnParticle(4, static_cast<float>(j) / 6.0f, 0, 0);
    lightMap[192][192] = {1, 1, 1, false};
    zTime = 10.4f;
    pass();
    const float r = 1.5f - 2.0f * 0.1f * 0.1f;
    for (int j = 0; j < 6; ++j) {
        const float angle = 6.28f * static_cast<float>(j) / 6.0f;
        const float x = std::cos(angle) * r, y = std::sin(angle) * r * 0.5f;
        const Rgba p = pixelAtTile(x, y);
        EXPECT_EQ(p.r, 255) << "spark " << j << " at (" << x << ", " << y << ")";
        // Where a round ring would put it, nothing.
        EXPECT_EQ(pixelAtTile(std::cos(angle) * r * 0.5f, y), CLEAR) << "spark " << j;
        if (j == 1 || j == 2) {
            EXPECT_EQ(pixelAtTile(x, std::sin(angle) * r), CLEAR) << "spark " << j;
        }
    }
}

TEST_F(Particles, ParticlesStayOnTheGroundWhileThePlayerWalks) {
    zTime = 10.0f;
    spawnParticle(2, 0.5f, 0, 0);  // a shard: stays put, drawn for two seconds
    pass();
    EXPECT_EQ(pixelAtTile(0, 0).g, 255);
    // One second walking east at 2 tiles per second.
    pivotX += 2.0f;
    zTime = 11.0f;
    pass();
    EXPECT_EQ(pixelAtTile(0, 0), CLEAR);
    EXPECT_EQ(pixelAtTile(-2, 0).g, 255);
}

TEST_F(Particles, EffectParticlesEveryEighthOfASecondWithOneParameter) {
    const effect_st savedEffects[2] = {effect[BURNING], effect[SHATTERED]};
    const entity_st savedTypes[2] = {entityType[SHALLAND_SNAIL], entityType[FLAME]};
    effect[BURNING].particle = 1;
    effect[SHATTERED].particle = 2;
    entityType[SHALLAND_SNAIL].maxHealth = 5;
    entityType[FLAME].maxHealth = -1;
    std::memset(static_cast<void*>(entity), 0, sizeof entity);
    struct Who {
        int slot;
        zint_t type;
        float burning, shattered;
        int particles;
    };
    const Who who[] = {
        {10, SHALLAND_SNAIL, 1.0f, 0.0f, 1},  // burning
        {11, SHALLAND_SNAIL, 0.0f, 0.0f, 0},  // no effect
        {12, FLAME, 1.0f, 0.0f, 0},           // cannot be damaged
        {13, SHALLAND_SNAIL, 0.5f, 2.0f, 2},  // burning and shattered
        {14, SHALLAND_SNAIL, -1.0f, 0.0f, 0}, // run out
    };
    for (const Who& w : who) {
        entity_t& e = entity[w.slot];
        e.subType = w.type;
        e.fldX = 1;  // the field to the right
        e.posX = static_cast<float>(w.slot);
        e.posY = 70.0f;
        e.effectTM[BURNING].remaining = w.burning;
        e.effectTM[SHATTERED].remaining = w.shattered;
        entityTable[w.slot] = 1;
    }
    zTime = 10.0f;
    zFactor = 0.1f;
    pass();
    EXPECT_EQ(occupiedSlots(), 0) << "0.1 s gathered: not yet";
    pass();
    EXPECT_EQ(occupiedSlots(), 3) << "0.2 s gathered: one batch";
    EXPECT_EQ(effectPartTM, 0.0f);
    const float r = particleBF[0].parameterVS;
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(particleBF[4 * k].parameterVS, r) << "slot " << k;
        EXPECT_FLOAT_EQ(particleBF[4 * k].posY, 6.0f) << "slot " << k;
    }
    // Effect by effect: burning on slots 10 and 13, then shattered on 13.
    EXPECT_EQ(particleBF[0].identityVS, 1);
    EXPECT_FLOAT_EQ(particleBF[0].posX, 128 + 10 - 64);
    EXPECT_EQ(particleBF[4].identityVS, 1);
    EXPECT_FLOAT_EQ(particleBF[4].posX, 128 + 13 - 64);
    EXPECT_EQ(particleBF[8].identityVS, 2);
    pass();
    EXPECT_EQ(occupiedSlots(), 3) << "the timer starts again from 0";

    effect[BURNING] = savedEffects[0];
    effect[SHATTERED] = savedEffects[1];
    entityType[SHALLAND_SNAIL] = savedTypes[0];
    entityType[FLAME] = savedTypes[1];
}

}  // namespace
}  // namespace zven
