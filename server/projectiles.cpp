// The projectiles in flight; see projectiles.h.
#include "projectiles.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "bridge/entity_catalogue.h"
#include "outbox.h"
#include "world.h"

namespace zven::server {

namespace {

bool isProjectileType(zint_t type) noexcept {
    return type < MAX_ENTITY_TYPE && entityType[type].pool == &ProjectilePool;
}

}  // namespace

std::size_t Projectiles::count() const noexcept {
    return static_cast<std::size_t>(
        std::count_if(flying_.begin(), flying_.end(), [](const projectile_t& p) { return !p.ended; }));
}

const projectile_t* Projectiles::at(eint_t slot) const noexcept {
    for (const projectile_t& p : flying_)
        if (!p.ended && p.slot == slot) return &p;
    return nullptr;
}

eint_t Projectiles::launch(zint_t type, std::uint8_t zone, double worldX, double worldY, float dirX, float dirY,
                           std::uint64_t decay, int pierce, int effect, float effectSeconds, eint_t shooterSlot,
                           bool fromPlayer) {
    if (!isProjectileType(type) || zone > CAVERN || !std::isfinite(worldX) || !std::isfinite(worldY)) return -1;
    // The pool's limit as the creatures count it (a load run may raise it; the slots still bound it).
    if (count() >= poolLimit(entityType[type].pool, poolFactor_)) return -1;
    const eint_t slot = parts_.slots.take();
    if (slot < 0) return -1;
    const entity_st& t = entityType[type];
    projectile_t p;
    p.slot = slot;
    p.type = type;
    p.zone = zone;
    p.worldX = worldX;
    p.worldY = worldY;
    p.fldX = fieldOfPoint(worldX);
    p.fldY = fieldOfPoint(worldY);
    aimDirection(dirX, dirY, p.dirX, p.dirY);
    p.speed = std::isfinite(t.speed) ? std::max(0.0f, t.speed) : 0.0f;
    p.decay = decay;
    p.pierce = std::clamp(pierce, 1, MAX_PIERCE);
    const bool inflicts = effect >= 0 && effect < MAX_EFFECT && effectSeconds > 0 && std::isfinite(effectSeconds);
    p.effect = inflicts ? effect : NO_EFFECT;
    p.effectSeconds = inflicts ? effectSeconds : 0.0f;
    p.shooter = shooterSlot;
    p.fromPlayer = fromPlayer;
    const float seconds = t.despawnTM > 0 && std::isfinite(t.despawnTM) ? t.despawnTM : PROJECTILE_FALLBACK_SECONDS;
    p.ticksLeft = std::max(1, static_cast<int>(std::ceil(seconds * TICKS_PER_SECOND - 1e-3)));
    flying_.push_back(p);
    parts_.out.sendToViewers(p.place(), writeEntity(SM_ENTITY, entityOf(p)));
    if (const zint_t shot = t.sub.Projectile.shoot_event; shot != NO_EVENT && shot < MAX_EVENT) {
        event_t e{};
        e.subType = shot;
        e.fldX = p.fldX;
        e.fldY = p.fldY;
        e.posX = insideField(worldX, p.fldX);
        e.posY = insideField(worldY, p.fldY);
        parts_.out.sendToViewers(p.place(), writeEvent(e));
    }
    return slot;
}

void Projectiles::step(double dt) {
    // By index: a hit may lead elsewhere (a death, a move to the port) and must not hold a
    // reference into the table across it.
    for (std::size_t i = 0; i < flying_.size(); ++i)
        if (!flying_[i].ended) fly(i, dt);
    flying_.erase(std::remove_if(flying_.begin(), flying_.end(), [](const projectile_t& p) { return p.ended; }),
                  flying_.end());
}

void Projectiles::fly(std::size_t index, double dt) {
    projectile_t& p = flying_[index];
    const double mx = static_cast<double>(p.dirX) * p.speed * dt, my = static_cast<double>(p.dirY) * p.speed * dt;
    double reach = 1.0;  // the share of this tick's move it makes
    bool stopped = false;
    if (!entityType[p.type].noClip) {
        const zint_t zone = p.zone;
        const auto wall = firstBlockingTile(p.worldX, p.worldY, mx, my, [&](std::int64_t x, std::int64_t y) {
            return !parts_.world.walkable(zone, x, y);
        });
        if (wall) {
            reach = *wall;
            stopped = true;
        }
    }
    // Who lies on the way, in the order the shot meets them.
    hitScratch_.clear();
    const double half = entityType[p.type].hitBox / 2.0;
    auto consider = [&](eint_t slot, double x, double y, float hitBox) {
        if (slot == p.shooter || p.alreadyHit(slot)) return;
        const auto t = sweepHit(p.worldX, p.worldY, mx, my, x, y, half + hitBox / 2.0);
        if (t && *t <= reach) hitScratch_.emplace_back(*t, slot);
    };
    if (p.fromPlayer) {
        // Every creature whose box the step can touch has its centre within this of the step's middle.
        const double around = std::hypot(mx, my) / 2 + half * 1.5 + TARGET_MARGIN;
        parts_.link.forCreaturesNear(p.zone, p.worldX + mx / 2, p.worldY + my / 2, around, [&](creature_t& c) {
            const entity_st& type = entityType[c.type];
            if (c.alive && type.maxHealth > 0) consider(c.slot, c.worldX, c.worldY, type.hitBox);
        });
    } else {
        for (const auto& s : parts_.sessions)
            if (!s->books.closed && s->health > 0 && s->zone == p.zone)
                consider(s->slot, s->worldX, s->worldY, entityType[PLAYER].hitBox);
    }
    std::sort(hitScratch_.begin(), hitScratch_.end());
    std::array<eint_t, MAX_PIERCE> struck{};
    int struckCount = 0;
    for (const auto& [t, slot] : hitScratch_) {
        if (p.pierce <= 0) break;
        struck[static_cast<std::size_t>(struckCount++)] = slot;
        p.hit[static_cast<std::size_t>(p.hitCount++)] = slot;
        if (--p.pierce == 0) {
            reach = t;
            stopped = true;
        }
    }
    p.worldX += mx * reach;
    p.worldY += my * reach;
    if (--p.ticksLeft <= 0) stopped = true;
    // Blows last, on a copy: they may end uses or move players to their port, never touch this
    // table, but the reference is not held across them.
    const projectile_t shot = p;
    for (int h = 0; h < struckCount; ++h) strike(shot, struck[static_cast<std::size_t>(h)]);
    projectile_t& q = flying_[index];
    if (stopped) {
        end(q);
        return;
    }
    // Those whose window it leaves forget it; those whose window it enters learn of it. The others
    // follow it by its direction and speed.
    place_t left;
    if (q.refile(left)) parts_.visibility.bodyMoved(q, left, q.place(), writeEntity(SM_ENTITY, entityOf(q)), false);
}

void Projectiles::strike(const projectile_t& shot, eint_t target) {
    bool died = true;
    if (shot.fromPlayer) {
        creature_t* c = parts_.link.creatureAt(target);
        if (c == nullptr) return;
        // The shooter, while he is still here, gets the kill's criterion and zEnergy.
        session_t* shooter = parts_.sessions.bySlot(shot.shooter);
        died = parts_.link.hurtCreature(*c, shot.decay, ATTACK_DAMAGE, shooter, shot.dirX * KNOCKBACK_TILES,
                                        shot.dirY * KNOCKBACK_TILES);
    } else {
        if (session_t* s = parts_.sessions.bySlot(target)) died = parts_.link.hurtPlayer(*s, shot.decay, ATTACK_DAMAGE);
    }
    if (!died && shot.effect != NO_EFFECT) parts_.link.inflictEffect(target, shot.effect, shot.effectSeconds);
}

void Projectiles::end(projectile_t& p) {
    if (p.ended) return;
    p.ended = true;
    parts_.out.sendToViewers(p.place(), writeRemoveEntity(p.slot));
    parts_.slots.give(p.slot);
}

void Projectiles::forEachSeen(const std::function<void(const body_t&)>& visit) const {
    for (const projectile_t& p : flying_)
        if (!p.ended) visit(p);
}

message_t Projectiles::entityMessage(const body_t& body) const {
    // A projectile is its body on the wire.
    return writeEntity(SM_ENTITY, entityOf(body));
}

}  // namespace zven::server
