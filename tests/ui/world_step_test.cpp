// The per-frame world step: dead reckoning, entity timers, the window test, the pivot, the private
// timers and the boost rule, and events turned into particles and sounds. The step runs on the
// real global tables; the particle and sound outputs are recorded instead of drawn and played.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>
#include <mutex>
#include <vector>

#include "bridge/artifact_catalogue.h"
#include "bridge/criteria_roles_effects.h"
#include "bridge/shared_state.h"
#include "ui/world_step.h"
#include "world/world_state.h"

namespace zven {
namespace {

// One particle spawn as the step reported it: the kind, its parameter, and the position relative
// to the player.
struct Spawn {
    zint_t identity;
    float parameter, x, y;
};
// One sound the step asked to play: the sample's address and its relative position.
struct Sound {
    const element_t* file;
    float x, y;
};
// These live at namespace scope because the recording lambdas capture nothing and reach the
// globals directly.
std::vector<Spawn> spawns;
std::vector<Sound> sounds;
int listenerMoves = 0, stops = 0;
// The value the random hook returns. A test sets it before a step.
std::uint32_t nextRandom = 0;

// The hooks record spawns and sounds, and count stop and listener-move calls. The random hook
// returns nextRandom.
const world_step_io recording{
    [](zint_t id, float p, float x, float y) { spawns.push_back({id, p, x, y}); },
    [](const element_t* f, float x, float y) { sounds.push_back({f, x, y}); },
    [] { ++stops; },
    [] { ++listenerMoves; },
    [] { return nextRandom; },
};

// A stand-in sample: only its address is compared.
const element_t* const SAMPLE = reinterpret_cast<const element_t*>(&nextRandom);

// The slot of the player's own entity.
constexpr int OWN = 7;

class WorldStepTest : public testing::Test {
protected:
    // The world tables are shared with the step, so they are reset under worldMutex. The own
    // player sits in field (10, -3) at (64, 64) as a builder whose artifact 1 has boost penalty
    // 0.5. Decay spawns 6 particles of kind 3 with no random draw and no sound, shooting a flame
    // plays only a sample, and ignite spawns 2 random particles with a sample.
    void SetUp() override {
        std::lock_guard<std::mutex> lock(worldMutex);
        std::memset(static_cast<void*>(entity), 0, sizeof entity);
        std::memset(entityTable, 0, sizeof entityTable);
        std::memset(event, 0, sizeof event);
        statusSelf = {};
        entity[OWN] = {};
        entity[OWN].subType = PLAYER;
        entity[OWN].fldX = 10;
        entity[OWN].fldY = -3;
        entity[OWN].posX = 64.0f;
        entity[OWN].posY = 64.0f;
        entity[OWN].sub.Player.role = BUILDER;
        entity[OWN].sub.Player.artifact = 1;
        entityTable[OWN] = 1;
        entitySelf = &entity[OWN];
        artifact[BUILDER][1].boostPenalty = 0.5f;
        pivotX = pivotY = 0.0f;
        spawns.clear();
        sounds.clear();
        listenerMoves = stops = 0;
        eventType[DECAY_EVENT] = {3, 6, false, nullptr};
        eventType[SHOOT_FLAME_EVENT] = {0, 0, false, SAMPLE};
        eventType[IGNITE_EVENT] = {4, 2, true, SAMPLE};
    }
    void TearDown() override {
        std::lock_guard<std::mutex> lock(worldMutex);
        // entitySelf is pointed back at entityDF under the lock, so it no longer refers to the
        // test's slot.
        entitySelf = &entityDF;
    }

    // Another entity in slot s near the player.
    static entity_t& place(int s, float posX, float posY) {
        entity_t& e = entity[s];
        e = {};
        e.subType = SHEEP;
        e.fldX = entity[OWN].fldX;
        e.fldY = entity[OWN].fldY;
        e.posX = posX;
        e.posY = posY;
        entityTable[s] = 1;
        return e;
    }
};

TEST_F(WorldStepTest, DeadReckoningMovesAlongDirectionTimesSpeed) {
    entity_t& e = place(3, 10.0f, 20.0f);
    e.speed = 2.0f;
    e.dirX = 1.0f;
    // 2 × 1 × 0.1 s moves x by 0.2. y does not change, because dirY is 0.
    worldStep(0.1f, INGAME_MENU, recording);
    EXPECT_NEAR(e.posX, 10.2f, 1e-5);
    EXPECT_FLOAT_EQ(e.posY, 20.0f);
    EXPECT_EQ(entityTable[3], 1);
}

TEST_F(WorldStepTest, EntitiesLeavingTheWindowAreDropped) {
    struct Case {
        const char* what;
        int dFldX, dFldY;
        std::uint8_t zone;
        float posX, speed;
        zint_t expected;
    };
    // A positive speed moves east and a negative one west. For example, 255.9 + 2 × 0.1 = 256.1
    // passes the limit and is dropped, while -127.9 - 0.5 × 0.1 = -127.95 stays above -128.
    const Case cases[] = {
        {"moves from 255.9 to 256.1", 0, 0, 0, 255.9f, 2.0f, 0},
        {"stays just below 256", 0, 0, 0, 255.0f, 2.0f, 1},
        {"two fields east", 2, 0, 0, 5.0f, 0.0f, 0},
        {"two fields south", 0, -2, 0, 5.0f, 0.0f, 0},
        {"one field west, drifted to -127.95", -1, 0, 0, -127.9f, -0.5f, 1},
        {"below -128", -1, 0, 0, -127.9f, -20.0f, 0},
        {"other zone", 0, 0, 1, 5.0f, 0.0f, 0},
        {"neighbour field, diagonal", 1, 1, 0, 5.0f, 0.0f, 1},
    };
    for (const Case& c : cases) {
        // SetUp is re-run so every case starts from clean tables.
        SetUp();
        entity_t& e = place(42, c.posX, 5.0f);
        e.fldX += c.dFldX;
        e.fldY += c.dFldY;
        e.zone = c.zone;
        e.speed = c.speed < 0 ? -c.speed : c.speed;
        e.dirX = c.speed < 0 ? -1.0f : 1.0f;
        worldStep(0.1f, INGAME_MENU, recording);
        EXPECT_EQ(entityTable[42], c.expected) << c.what;
        // The player's own slot must never be dropped, whatever the other entity does.
        EXPECT_EQ(entityTable[OWN], 1) << c.what << ": the own entity stays";
    }
}

TEST_F(WorldStepTest, IsEntityLocalBoundaries) {
    entity_t own{}, other{};
    own.fldX = 5, own.fldY = 5;
    struct Case {
        int fldX, fldY;
        float posX, posY;
        bool expected;
    };
    // In field offsets -1..1, positions from -128 up to but not including 256 count as local.
    // Exactly 256, below -128, or two fields away do not.
    const Case cases[] = {
        {5, 5, 0.0f, 0.0f, true},      {4, 6, -128.0f, 255.99f, true}, {6, 4, 256.0f, 0.0f, false},
        {5, 5, 0.0f, -128.01f, false}, {3, 5, 0.0f, 0.0f, false},      {5, 7, 0.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        other.fldX = c.fldX, other.fldY = c.fldY, other.posX = c.posX, other.posY = c.posY;
        EXPECT_EQ(isEntityLocal(other, own), c.expected) << c.fldX << "," << c.fldY << " " << c.posX << "," << c.posY;
    }
    own.fldX = 2147483647;  // no overflow at the edge of the 32-bit field range
    other.fldX = -2147483647 - 1;
    other.fldY = 5, other.posX = other.posY = 0.0f;
    // 2147483647 minus -2147483648 would not fit in 32 bits. The test expects false, that is, far
    // away.
    EXPECT_FALSE(isEntityLocal(other, own));
}

TEST_F(WorldStepTest, UsageTimeRunsWhileHeldAndClearsAfterRelease) {
    entity_t& self = entity[OWN];
    self.sub.Player.currentUsage = PRIMARY_USAGE;
    // Two held frames of 0.1 s add up to 0.2. One frame after release resets the time to 0.
    worldStep(0.1f, INGAME_MENU, recording);
    worldStep(0.1f, INGAME_MENU, recording);
    EXPECT_NEAR(self.sub.Player.useTM, 0.2f, 1e-6);
    self.sub.Player.currentUsage = NO_USAGE;
    worldStep(0.1f, INGAME_MENU, recording);
    EXPECT_EQ(self.sub.Player.useTM, 0.0f);

    entity_t& sheep = place(9, 1.0f, 1.0f);  // not a player: the union is not touched
    sheep.sub.Sheep.woolTM = 77;
    worldStep(0.1f, INGAME_MENU, recording);
    EXPECT_EQ(sheep.sub.Sheep.woolTM, 77u);
}

TEST_F(WorldStepTest, DamageAndEffectTimers) {
    entity_t& e = place(5, 1.0f, 1.0f);
    e.damageTM = 0.05f;
    e.effectTM[BURNING] = {0.05f, 1.0f};
    e.effectTM[HEALING] = {0.0f, 3.0f};
    worldStep(0.1f, INGAME_MENU, recording);
    // 0.05 - 0.1 = -0.05. A damage timer just below 0 survives one frame and is set to 0 in the
    // next.
    EXPECT_NEAR(e.damageTM, -0.05f, 1e-6) << "just below 0: kept for this frame";
    EXPECT_NEAR(e.effectTM[BURNING].remaining, -0.05f, 1e-6) << "not clamped";
    // While an effect remains, its action time counts up: 1.0 + 0.1 = 1.1.
    EXPECT_NEAR(e.effectTM[BURNING].action, 1.1f, 1e-6);
    EXPECT_EQ(e.effectTM[HEALING].remaining, 0.0f) << "an ended effect stands still";
    EXPECT_EQ(e.effectTM[HEALING].action, 3.0f);
    worldStep(0.1f, INGAME_MENU, recording);
    EXPECT_EQ(e.damageTM, 0.0f);
    EXPECT_NEAR(e.effectTM[BURNING].remaining, -0.05f, 1e-6);
}

TEST_F(WorldStepTest, PivotFollowsTheOwnDirectionAndTheListenerMoves) {
    entity_t& self = entity[OWN];
    self.speed = 4.0f;
    self.dirX = -1.0f;
    self.dirY = 0.5f;
    // 4 × 0.25 s is exactly 1, so the expected pivot equals the direction. The listener moves once
    // even though the step runs on the settings screen.
    worldStep(0.25f, SETTINGS_MENU, recording);
    EXPECT_FLOAT_EQ(pivotX, -1.0f);
    EXPECT_FLOAT_EQ(pivotY, 0.5f);
    EXPECT_EQ(listenerMoves, 1);
}

TEST_F(WorldStepTest, PrivateTimersAndBoostRule) {
    struct Case {
        const char* what;
        float speed;
        std::int8_t tendX, tendY;
        float penalty;
        priv_player_t before;
        float roleTM, portTM, boostTM;  // expected after one frame of 0.1 s
    };
    auto priv = [](float role, float port, float boost) {
        priv_player_t p{};
        p.roleTM = role, p.portTM = port, p.boostTM = boost;
        return p;
    };
    // Standing means no tendency, whatever the speed, and it charges 1 per second up to 4. Walking
    // drains penalty × dt, so 2.0 - 0.5 × 0.1 = 1.95, stopping at 0. At exactly 4, a stander
    // drains once. The role timer counts down, the port timer counts up, and negative timers stay
    // put.
    const Case cases[] = {
        {"standing charges to the limit", 0.0f, 1, 0, 0.5f, priv(0, 0, 3.95f), 0, 0, 4.0f},
        {"standing at exactly 4 drains one frame", 0.0f, 0, 0, 0.5f, priv(0, 0, 4.0f), 0, 0, 3.95f},
        {"speed but no tendency is standing", 3.0f, 0, 0, 0.5f, priv(0, 0, 1.0f), 0, 0, 1.1f},
        {"walking drains by the penalty", 3.0f, 0, -1, 0.5f, priv(0, 0, 2.0f), 0, 0, 1.95f},
        {"drain stops at 0", 3.0f, 1, 0, 2.0f, priv(0, 0, 0.1f), 0, 0, 0.0f},
        {"walking with nothing left", 3.0f, 1, 0, 0.5f, priv(0, 0, 0.0f), 0, 0, 0.0f},
        {"role cooldown counts down", 0.0f, 0, 0, 0.5f, priv(30, 0, 0), 29.9f, 0, 0.1f},
        {"port return counts up", 0.0f, 0, 0, 0.5f, priv(0, 3, 0), 0, 3.1f, 0.1f},
        {"idle timers stand", 0.0f, 0, 0, 0.5f, priv(-1, -1, 0), -1, -1, 0.1f},
    };
    for (const Case& c : cases) {
        entity_t self{};
        self.speed = c.speed;
        self.tendX = c.tendX;
        self.tendY = c.tendY;
        priv_player_t p = c.before;
        stepPrivateTimers(p, self, c.penalty, 0.1f);
        EXPECT_NEAR(p.roleTM, c.roleTM, 1e-5) << c.what;
        EXPECT_NEAR(p.portTM, c.portTM, 1e-5) << c.what;
        EXPECT_NEAR(p.boostTM, c.boostTM, 1e-5) << c.what;
    }

    // The same rule through the whole step, with the wielded artifact's penalty (0.5): exactly 4
    // drains for one frame and refills in the next.
    statusSelf.priv.boostTM = 4.0f;
    // 4.0 - 0.5 × 0.1 = 3.95, then the next frame charges it back: 3.95 + 0.1, capped at 4.
    worldStep(0.1f, INGAME_MENU, recording);
    EXPECT_NEAR(statusSelf.priv.boostTM, 3.95f, 1e-6);
    worldStep(0.1f, INGAME_MENU, recording);
    EXPECT_FLOAT_EQ(statusSelf.priv.boostTM, 4.0f);
}

TEST_F(WorldStepTest, WieldedPenaltyOutsideTheTableIsZero) {
    entity_t self{};
    self.sub.Player.role = BUILDER;
    self.sub.Player.artifact = 1;
    EXPECT_FLOAT_EQ(wieldedBoostPenalty(self), 0.5f);
    // Role 6 and artifact 4000 both fall outside the artifact table, and either gives a penalty of
    // 0.
    self.sub.Player.role = 6;
    EXPECT_EQ(wieldedBoostPenalty(self), 0.0f);
    self.sub.Player.role = 0;
    self.sub.Player.artifact = 4000;
    EXPECT_EQ(wieldedBoostPenalty(self), 0.0f);
}

TEST_F(WorldStepTest, EventsBecomeParticlesInGameAndSoundsEverywhere) {
    // A decay event (6 particles of kind 3, parameters j / 6) one field east and 2 tiles north.
    event[4] = {DECAY_EVENT, 11, -3, 10.0f, 66.0f};
    // One field east adds 128: x = 128 + 10 - 64 = 74. y = 66 - 64 = 2. A zero frame time keeps
    // the player in place.
    worldStep(0.0f, INGAME_MENU, recording);
    ASSERT_EQ(spawns.size(), 6u);
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(spawns[j].identity, 3);
        EXPECT_FLOAT_EQ(spawns[j].parameter, static_cast<float>(j) / 6.0f) << j;
        EXPECT_FLOAT_EQ(spawns[j].x, 128.0f + 10.0f - 64.0f);
        EXPECT_FLOAT_EQ(spawns[j].y, 2.0f);
    }
    EXPECT_TRUE(sounds.empty()) << "the decay event has no sound";
    EXPECT_EQ(event[4].subType, NO_EVENT) << "slot freed";

    // Random parameters: each particle draws 4 bytes.
    spawns.clear();
    // The largest 32-bit draw maps to a parameter of exactly 1.
    nextRandom = 4294967295u;
    event[0] = {IGNITE_EVENT, 10, -3, 64.0f, 64.0f};
    worldStep(0.0f, INGAME_MENU, recording);
    ASSERT_EQ(spawns.size(), 2u);
    EXPECT_FLOAT_EQ(spawns[0].parameter, 1.0f);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].file, SAMPLE);
    // The event is at the player's own position, so the sound's x is 0.
    EXPECT_FLOAT_EQ(sounds[0].x, 0.0f);
}

// The client's own wiring spawns while the step holds the world lock: a spawner that took the
// lock again would freeze the game at the first event with particles (a mined block).
TEST_F(WorldStepTest, ClientWiringSpawnsUnderTheStepsLock) {
    event[2] = {DECAY_EVENT, 10, -3, 60.0f, 64.0f};
    world_step_io io = clientStepIo();
    // Only the client's own spawner is kept. The sound and listener hooks are nulled.
    io.playSound = nullptr;
    io.stopSounds = nullptr;
    io.moveListener = nullptr;
    // The step runs on its own thread, so a self-deadlock on worldMutex shows up as a timeout
    // instead of hanging the test run.
    std::packaged_task<void()> step([&io] { worldStep(0.0f, INGAME_MENU, io); });
    std::future<void> done = step.get_future();
    std::thread stepper(std::move(step));
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // The stepper holds the world lock for good, so no later test could take it: report and
        // end the program here.
        std::fprintf(stderr, "FAILED: the world step never returned from spawning an event's particles\n");
        std::fflush(stderr);
        // _Exit ends the process at once, without joining the stuck thread or running destructors
        // that would wait on it.
        std::_Exit(1);
    }
    stepper.join();
    EXPECT_EQ(event[2].subType, NO_EVENT);
}

TEST_F(WorldStepTest, EventsInAMenuPlayTheirSoundWithoutParticles) {
    event[63] = {IGNITE_EVENT, 10, -2, 60.0f, 64.0f};
    event[10] = {SHOOT_FLAME_EVENT, 10, -3, 64.0f, 0.0f};
    worldStep(0.016f, SETTINGS_MENU, recording);
    EXPECT_TRUE(spawns.empty());
    ASSERT_EQ(sounds.size(), 2u);
    // Sounds play in slot order, so slot 10 comes before slot 63. Its event is at (64, 0) against
    // the player's (64, 64), giving y -64.
    EXPECT_FLOAT_EQ(sounds[0].y, -64.0f) << "slot 10 first";
    EXPECT_FLOAT_EQ(sounds[1].x, -4.0f);
    // Slot 63 is one field north: x = 60 - 64 = -4 and y = 128 + 64 - 64 = 128.
    EXPECT_FLOAT_EQ(sounds[1].y, 128.0f);
    EXPECT_EQ(event[63].subType, NO_EVENT);
    EXPECT_EQ(event[10].subType, NO_EVENT);

    // Back in the game nothing of them is left to show.
    sounds.clear();
    // The menu step already freed both events, so nothing is replayed in the game.
    worldStep(0.016f, INGAME_MENU, recording);
    EXPECT_TRUE(spawns.empty());
    EXPECT_TRUE(sounds.empty());
}

TEST_F(WorldStepTest, AnUnknownEventKindIsDroppedQuietly) {
    // MAX_EVENT is past the last known kind. It spawns and plays nothing but is still freed.
    event[1] = {static_cast<zint_t>(MAX_EVENT), 10, -3, 64.0f, 64.0f};
    worldStep(0.0f, INGAME_MENU, recording);
    EXPECT_TRUE(spawns.empty());
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(event[1].subType, NO_EVENT);
}

TEST_F(WorldStepTest, QueuedSoundsPlayInOrderAndANullStopsAll) {
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        // The sound queue is filled under worldMutex, in order: a sample, a null, then another
        // sample.
        ASSERT_TRUE(queueSound(SAMPLE, 1.0f, 2.0f));
        ASSERT_TRUE(queueSound(nullptr, 0.0f, 0.0f));
        ASSERT_TRUE(queueSound(SAMPLE, 3.0f, 4.0f));
    }
    // The samples play in queue order. The null entry calls the stop hook instead of playing
    // anything.
    playQueuedSounds(recording);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_FLOAT_EQ(sounds[0].x, 1.0f);
    EXPECT_FLOAT_EQ(sounds[1].y, 4.0f);
    EXPECT_EQ(stops, 1);
    playQueuedSounds(recording);
    EXPECT_EQ(sounds.size(), 2u) << "the queue was emptied";
}

}  // namespace
}  // namespace zven
