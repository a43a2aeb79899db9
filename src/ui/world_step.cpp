// The per-frame world step; see world_step.h.
#include "ui/world_step.h"

#include <sys/random.h>

#include <mutex>

#include "audio/sound_engine.h"
#include "bridge/artifact_catalogue.h"
#include "bridge/criteria_roles_effects.h"
#include "bridge/shared_state.h"
#include "render/particles.h"
#include "world/world_state.h"

namespace zven {

namespace {

std::uint32_t osRandom32() {
    std::uint32_t r = 0;
    // getrandom with 4 bytes never returns short once the pool is up; a failure leaves 0, which
    // is still a valid particle parameter.
    if (getrandom(&r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) r = 0;
    return r;
}

// Members follow the declaration order of world_step_io: spawner, playSound, stopSounds,
// zVenAudioHandle as moveListener, osRandom32 as random32.
const world_step_io clientIo{
    [](zint_t identity, float parameter, float posX, float posY) {
        // The step calls this with worldMutex held; a full buffer drops the particle.
        (void)spawnParticleLocked(identity, parameter, posX, posY);
    },
    playSound,
    stopSounds,
    zVenAudioHandle,
    osRandom32,
};

}  // namespace

// Returns a reference to a namespace-scope constant, which lives for the whole program.
const world_step_io& clientStepIo() noexcept { return clientIo; }

bool isEntityLocal(const entity_t& entityIQ, const entity_t& entityAS) noexcept {
    if (entityIQ.zone != entityAS.zone) return false;
    // Field coordinates are compared in 64 bits: a server may send any 32-bit field.
    const std::int64_t fx = entityIQ.fldX, fy = entityIQ.fldY;
    const std::int64_t ax = entityAS.fldX, ay = entityAS.fldY;
    // With own field 5, fields 4 to 6 pass on each axis; field 7 drops the entity from view.
    if (fx < ax - 1 || fx > ax + 1 || fy < ay - 1 || fy > ay + 1) return false;
    // Positions are 128 units per field, so -128..256 allows one field beyond the entity's own on
    // either side; posX 300 drops it.
    return entityIQ.posX >= -128.0f && entityIQ.posX < 256.0f && entityIQ.posY >= -128.0f &&
           entityIQ.posY < 256.0f;
}

void stepEntity(entity_t& e, float dt) noexcept {
    // Moves by dir x speed x dt: dir 1, speed 2 and dt 0.5 move one unit.
    e.posX += dt * (e.dirX * e.speed);
    e.posY += dt * (e.dirY * e.speed);
    if (e.subType == PLAYER) {
        player_t& p = e.sub.Player;
        // useTM counts up while a usage is held and snaps to 0 on the first frame without one.
        if (p.currentUsage != NO_USAGE) p.useTM += dt;
        else p.useTM = 0.0f;
    }
    for (effect_tm& timer : e.effectTM) {
        // Only running timers advance; a timer at or below 0 keeps both its values.
        if (timer.remaining > 0.0f) {
            timer.remaining -= dt;  // may end a little below 0; not clamped
            timer.action += dt;
        }
    }
    // A timer that has just gone below 0 is cleared in the next frame, not this one.
    if (e.damageTM > 0.0f) e.damageTM -= dt;
    else if (e.damageTM < 0.0f) e.damageTM = 0.0f;
}

float wieldedBoostPenalty(const entity_t& self) noexcept {
    const unsigned r = self.sub.Player.role;
    const unsigned a = self.sub.Player.artifact;
    // An unsigned comparison also rejects negative values, which wrap to large numbers.
    if (r >= static_cast<unsigned>(MAX_ROLE) || a >= static_cast<unsigned>(MAX_ROLE_ARTIFACT)) return 0.0f;
    return artifact[r][a].boostPenalty;
}

void stepPrivateTimers(priv_player_t& priv, const entity_t& self, float boostPenalty, float dt) noexcept {
    // roleTM counts down only while positive; portTM counts up only once it is positive, so a zero
    // portTM stays zero.
    if (priv.roleTM > 0.0f) priv.roleTM -= dt;
    if (priv.portTM > 0.0f) priv.portTM += dt;

    const bool standing = self.speed == 0.0f || (self.tendX == 0 && self.tendY == 0);
    if (standing && priv.boostTM < 4.0f) {
        priv.boostTM += dt;
        if (priv.boostTM > 4.0f) priv.boostTM = 4.0f;
    } else if (priv.boostTM > 0.0f) {
        // Drain example: boostTM 1, penalty 0.5, dt 0.1 leaves 0.95; a zero penalty never drains.
        priv.boostTM -= dt * boostPenalty;
        if (priv.boostTM < 0.0f) priv.boostTM = 0.0f;
    }
}

void worldStep(float dt, std::int32_t menu, const world_step_io& io) {
    // Sounds of the freed events, played once the lock is released.
    struct pending_sound {
        const element_t* file;
        float relX, relY;
    };
    // Sounds are collected here and played only after worldMutex is released.
    pending_sound sounds[MAX_EVENT_SLOTS];
    int soundCount = 0;
    const bool inGame = menu == INGAME_MENU;
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        for (int s = 0; s < MAX_ENTITY; ++s) {
            // Slots marked 0 are skipped; the mark is rewritten below, so an entity that has left
            // the window is neither stepped nor drawn from then on.
            if (entityTable[s] == 0) continue;
            entity_t& e = entity[s];
            stepEntity(e, dt);
            entityTable[s] = isEntityLocal(e, *entitySelf) ? 1 : 0;
        }
        const entity_t& own = *entitySelf;
        // The pivot moves by the player's own dir x speed x dt, the same dead reckoning as its
        // position.
        pivotX += own.dirX * own.speed * dt;
        pivotY += own.dirY * own.speed * dt;
        stepPrivateTimers(statusSelf.priv, own, wieldedBoostPenalty(own), dt);

        for (event_t& ev : event) {
            if (ev.subType == NO_EVENT) continue;
            // The event is copied before its slot is freed, so the rest of the turn reads the copy
            // and a slot is never played twice.
            const event_t due = ev;
            ev.subType = NO_EVENT;                  // the slot is free again
            if (due.subType >= MAX_EVENT) continue;  // not a kind this client knows: dropped
            const event_st& kind = eventType[due.subType];
            // Field difference x 128 plus position difference, in double so distant fields cannot
            // overflow: field +1 with posX 10 against own posX 120 gives 128 - 110 = 18.
            const float relX = static_cast<float>(128.0 * (static_cast<double>(due.fldX) - own.fldX) +
                                                  (due.posX - own.posX));
            const float relY = static_cast<float>(128.0 * (static_cast<double>(due.fldY) - own.fldY) +
                                                  (due.posY - own.posY));
            // Particles need a kind that has one, the game view and a spawner; the sound below is
            // queued regardless.
            if (kind.particle != 0 && inGame && io.spawnParticle) {
                for (std::int32_t j = 0; j < kind.amount; ++j) {
                    float parameter;
                    if (kind.random) {
                        const std::uint32_t r = io.random32 ? io.random32() : 0u;
                        // Dividing by 4294967295 maps every 32-bit value into 0..1 inclusive;
                        // without a random source the parameter is 0.
                        parameter = static_cast<float>(r / 4294967295.0);
                    } else {
                        // Evenly spaced parameters: amount 4 gives 0, 0.25, 0.5 and 0.75, never 1.
                        parameter = static_cast<float>(j) / static_cast<float>(kind.amount);
                    }
                    io.spawnParticle(kind.particle, parameter, relX, relY);
                }
            }
            if (kind.sound != nullptr) sounds[soundCount++] = {kind.sound, relX, relY};
        }
    }

    // The listener is moved first, then the collected sounds play outside the lock in event order.
    if (io.moveListener) io.moveListener();
    if (io.playSound)
        for (int i = 0; i < soundCount; ++i) io.playSound(sounds[i].file, sounds[i].relX, sounds[i].relY);
}

void playQueuedSounds(const world_step_io& io) {
    sound_request_t queued[MAX_SOUND_REQUESTS];
    int count;
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        // The lock is held only while the queue is copied out, so playing never blocks the network
        // thread.
        count = takeSounds(queued);
    }
    for (int i = 0; i < count; ++i) {
        // Requests run in queue order, so a stop cuts only the sounds started before it in this
        // batch.
        if (queued[i].sample == nullptr) {
            if (io.stopSounds) io.stopSounds();
        } else if (io.playSound) {
            io.playSound(queued[i].sample, queued[i].relX, queued[i].relY);
        }
    }
}

}  // namespace zven
