// Combat: the pure geometry of combat.h, and the Server's swords and projectiles.
#include "combat.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "bridge/artifact_catalogue.h"
#include "bridge/entity_catalogue.h"
#include "bridge/text_table.h"
#include "server.h"

namespace zven::server {

//-----------------------------------------------------------------------------
// [SECTION] Geometry
//-----------------------------------------------------------------------------

void aimDirection(float relX, float relY, float& dirX, float& dirY) noexcept {
    const double length = std::hypot(static_cast<double>(relX), static_cast<double>(relY));
    if (!(length > 1e-6) || !std::isfinite(length)) {
        dirX = 1;
        dirY = 0;
        return;
    }
    dirX = static_cast<float>(relX / length);
    dirY = static_cast<float>(relY / length);
}

bool inSlice(double dx, double dy, float hitBox, float aimX, float aimY, float reach) noexcept {
    if (!(reach > 0) || !std::isfinite(dx) || !std::isfinite(dy)) return false;
    const double half = std::max(0.0f, hitBox) / 2.0;
    if (std::hypot(dx, dy) > static_cast<double>(reach) + half) return false;
    // Behind the wielder is what lies more than half a hit box behind the line across the aim.
    return dx * aimX + dy * aimY >= -half;
}

void knockback(double dx, double dy, float fallbackX, float fallbackY, float tiles, float& pushX,
               float& pushY) noexcept {
    const double length = std::hypot(dx, dy);
    if (length > 1e-6 && std::isfinite(length)) {
        pushX = static_cast<float>(dx / length * tiles);
        pushY = static_cast<float>(dy / length * tiles);
        return;
    }
    pushX = fallbackX * tiles;
    pushY = fallbackY * tiles;
}

std::optional<double> sweepHit(double x0, double y0, double mx, double my, double cx, double cy,
                               double half) noexcept {
    double enter = 0, leave = 1;
    // Slab by slab: the part of the move during which the point lies within the box on that axis.
    auto slab = [&](double start, double move, double centre) {
        const double low = centre - half, high = centre + half;
        if (move == 0) return start >= low && start <= high;
        double t1 = (low - start) / move, t2 = (high - start) / move;
        if (t1 > t2) std::swap(t1, t2);
        enter = std::max(enter, t1);
        leave = std::min(leave, t2);
        return enter <= leave;
    };
    if (!(half >= 0) || !slab(x0, mx, cx) || !slab(y0, my, cy)) return std::nullopt;
    return enter;
}

bool paysWithArrow(std::int32_t roleSL, std::int32_t artifactSL, std::uint8_t arrows) noexcept {
    if (arrows == 0 || roleSL < 0 || roleSL >= MAX_ROLE || artifactSL < 0 || artifactSL >= MAX_ROLE_ARTIFACT) return false;
    return artifact[roleSL][artifactSL].desc == &T_Bow;
}

bool projectile_t::alreadyHit(eint_t slotSL) const noexcept {
    return std::find(hit.begin(), hit.begin() + hitCount, slotSL) != hit.begin() + hitCount;
}

//-----------------------------------------------------------------------------
// [SECTION] Swords and shooters
//-----------------------------------------------------------------------------

void Server::fight(session_t& s, usage_kind_e kind, const usage_st& u) {
    const bool arrow = kind == USE_SHOOT && paysWithArrow(s.role, s.artifact, s.status.priv.arrows);
    if (!arrow && s.zEnergy < u.cost) return;
    float aimX = 1, aimY = 0;
    aimDirection(s.useRelX, s.useRelY, aimX, aimY);
    if (kind == USE_SHOOT) {
        const shootProj_st& shot = u.sub.shoot;
        // No room in the pool: the shot does not leave and costs nothing.
        if (launchProjectile(shot.represent, s.zone, s.worldX, s.worldY, aimX, aimY, shot.decay, shot.pierce,
                             shot.effect, shot.effectTM, s.slot, true) < 0)
            return;
    } else {
        slice(s, u.sub.slice, aimX, aimY);
    }
    if (arrow) {
        --s.status.priv.arrows;
        send(s, writeStatus(s.status));
    } else {
        s.zEnergy -= u.cost;
    }
    s.changed = s.dirty = true;
}

void Server::slice(session_t& s, const sliceEntity_st& blade, float aimX, float aimY) {
    const float reach = static_cast<float>(blade.range);
    if (!(reach > 0)) return;
    // Who the blade cuts, nearest first. The blows come after the search, so the search never
    // sees the table change under it.
    std::vector<std::pair<double, eint_t>> cut;
    forCreaturesNear(s.zone, s.worldX, s.worldY, reach + TARGET_MARGIN, [&](creature_t& c) {
        const entity_st& type = entityType[c.type];
        if (!c.alive || type.maxHealth <= 0) return;
        const double dx = c.worldX - s.worldX, dy = c.worldY - s.worldY;
        if (inSlice(dx, dy, type.hitBox, aimX, aimY, reach)) cut.emplace_back(std::hypot(dx, dy), c.slot);
    });
    std::sort(cut.begin(), cut.end());
    const bool inflicts = blade.effect < MAX_EFFECT && blade.effectTM > 0;
    for (const auto& [distance, slot] : cut) {
        creature_t* c = creatureAt(slot);
        if (c == nullptr || !c->alive) continue;
        float pushX = 0, pushY = 0;
        knockback(c->worldX - s.worldX, c->worldY - s.worldY, aimX, aimY, KNOCKBACK_TILES, pushX, pushY);
        // A blow that kills leaves nothing to inflict an effect on.
        if (!hurtCreature(*c, blade.decay, ATTACK_DAMAGE, &s, pushX, pushY) && inflicts)
            inflictEffect(slot, blade.effect, blade.effectTM);
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Projectiles
//-----------------------------------------------------------------------------

namespace {

bool windowHolds(std::uint8_t viewZone, std::int32_t viewX, std::int32_t viewY, std::uint8_t zone, std::int32_t fldX,
                 std::int32_t fldY) {
    return viewZone == zone && std::abs(static_cast<std::int64_t>(fldX) - viewX) <= 1 &&
           std::abs(static_cast<std::int64_t>(fldY) - viewY) <= 1;
}

float withinField(double world, std::int32_t field) {
    float pos = static_cast<float>(world - static_cast<double>(field) * FIELD_SIZE);
    if (!(pos >= 0.0f)) pos = 0.0f;
    if (pos >= static_cast<float>(FIELD_SIZE)) pos = std::nextafter(static_cast<float>(FIELD_SIZE), 0.0f);
    return pos;
}

std::int32_t fieldOfPoint(double world) { return fieldOf(static_cast<std::int64_t>(std::floor(world))); }

bool isProjectileType(zint_t type) noexcept {
    return type < MAX_ENTITY_TYPE && entityType[type].pool == &ProjectilePool;
}

}  // namespace

truncated_entity_pk Server::entityOf(const projectile_t& p) const {
    truncated_entity_pk e{};
    e.active = true;
    e.slot = p.slot;
    e.zone = p.zone;
    e.fldX = p.fldX;
    e.fldY = p.fldY;
    e.posX = withinField(p.worldX, p.fldX);
    e.posY = withinField(p.worldY, p.fldY);
    e.speed = p.speed;
    e.dirX = p.dirX;
    e.dirY = p.dirY;
    e.subType = p.type;
    return e;
}

std::size_t Server::projectileCount() const noexcept {
    return static_cast<std::size_t>(
        std::count_if(projectiles_.begin(), projectiles_.end(), [](const projectile_t& p) { return !p.ended; }));
}

const projectile_t* Server::projectileAt(eint_t slot) const noexcept {
    for (const projectile_t& p : projectiles_)
        if (!p.ended && p.slot == slot) return &p;
    return nullptr;
}

eint_t Server::launchProjectile(zint_t type, std::uint8_t zone, double worldX, double worldY, float dirX, float dirY,
                                std::uint64_t decay, int pierce, int effect, float effectSeconds, eint_t shooterSlot,
                                bool fromPlayer) {
    if (!isProjectileType(type) || zone > CAVERN || !std::isfinite(worldX) || !std::isfinite(worldY)) return -1;
    // The pool's limit as the creatures count it (a load run may raise it; the slots still bound it).
    if (projectileCount() >= poolLimit(entityType[type].pool)) return -1;
    const eint_t slot = takeSlot();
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
    projectiles_.push_back(p);
    sendToViewers(p.zone, p.fldX, p.fldY, writeEntity(SM_ENTITY, entityOf(p)));
    if (const zint_t shot = t.sub.Projectile.shoot_event; shot != NO_EVENT && shot < MAX_EVENT) {
        event_t e{};
        e.subType = shot;
        e.fldX = p.fldX;
        e.fldY = p.fldY;
        e.posX = withinField(worldX, p.fldX);
        e.posY = withinField(worldY, p.fldY);
        sendToViewers(p.zone, p.fldX, p.fldY, writeEvent(e));
    }
    return slot;
}

void Server::stepProjectiles(double dt) {
    // By index: a hit may lead elsewhere (a death, a move to the port) and must not hold a
    // reference into the table across it.
    for (std::size_t i = 0; i < projectiles_.size(); ++i)
        if (!projectiles_[i].ended) flyProjectile(i, dt);
    projectiles_.erase(std::remove_if(projectiles_.begin(), projectiles_.end(),
                                      [](const projectile_t& p) { return p.ended; }),
                       projectiles_.end());
}

void Server::flyProjectile(std::size_t index, double dt) {
    projectile_t& p = projectiles_[index];
    const double mx = static_cast<double>(p.dirX) * p.speed * dt, my = static_cast<double>(p.dirY) * p.speed * dt;
    double reach = 1.0;  // the share of this tick's move it makes
    bool stopped = false;
    if (!entityType[p.type].noClip) {
        const zint_t zone = p.zone;
        const auto wall = firstBlockingTile(p.worldX, p.worldY, mx, my, [&](std::int64_t x, std::int64_t y) {
            return !world_.walkable(zone, x, y);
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
        forCreaturesNear(p.zone, p.worldX + mx / 2, p.worldY + my / 2, around, [&](creature_t& c) {
            const entity_st& type = entityType[c.type];
            if (c.alive && type.maxHealth > 0) consider(c.slot, c.worldX, c.worldY, type.hitBox);
        });
    } else {
        for (auto& s : sessions_)
            if (!s->closed && s->health > 0 && s->zone == p.zone)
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
    projectile_t& q = projectiles_[index];
    if (stopped) {
        endProjectile(q);
        return;
    }
    const std::int32_t fx = fieldOfPoint(q.worldX), fy = fieldOfPoint(q.worldY);
    if (fx == q.fldX && fy == q.fldY) return;
    const std::int32_t oldX = q.fldX, oldY = q.fldY;
    q.fldX = fx;
    q.fldY = fy;
    // Those whose window it leaves forget it; those whose window it enters learn of it. The others
    // follow it by its direction and speed.
    const message_t gone = writeRemoveEntity(q.slot), here = writeEntity(SM_ENTITY, entityOf(q));
    for (auto& s : sessions_) {
        if (s->closed) continue;
        const bool before = windowHolds(s->zone, s->fldX, s->fldY, q.zone, oldX, oldY);
        const bool after = sees(*s, q.zone, q.fldX, q.fldY);
        if (before && !after) send(*s, gone);
        if (!before && after) send(*s, here);
    }
}

void Server::strike(const projectile_t& shot, eint_t target) {
    bool died = true;
    if (shot.fromPlayer) {
        creature_t* c = creatureAt(target);
        if (c == nullptr) return;
        // The shooter, while he is still here, gets the kill's criterion and zEnergy.
        session_t* shooter = nullptr;
        for (auto& s : sessions_)
            if (!s->closed && s->slot == shot.shooter) shooter = s.get();
        died = hurtCreature(*c, shot.decay, ATTACK_DAMAGE, shooter, shot.dirX * KNOCKBACK_TILES,
                            shot.dirY * KNOCKBACK_TILES);
    } else {
        for (auto& s : sessions_)
            if (!s->closed && s->slot == target) died = hurtPlayer(*s, shot.decay, ATTACK_DAMAGE);
    }
    if (!died && shot.effect != NO_EFFECT) inflictEffect(target, shot.effect, shot.effectSeconds);
}

void Server::endProjectile(projectile_t& p) {
    if (p.ended) return;
    p.ended = true;
    sendToViewers(p.zone, p.fldX, p.fldY, writeRemoveEntity(p.slot));
    if (p.slot >= 0 && p.slot < MAX_ENTITY) slotUsed_[p.slot] = false;
}

void Server::showProjectiles(session_t& s, bool arriving, std::uint8_t oldZone, std::int32_t oldX, std::int32_t oldY) {
    for (const projectile_t& p : projectiles_) {
        if (p.ended) continue;
        const bool before = !arriving && windowHolds(oldZone, oldX, oldY, p.zone, p.fldX, p.fldY);
        const bool after = sees(s, p.zone, p.fldX, p.fldY);
        if (before && !after) send(s, writeRemoveEntity(p.slot));
        if (!before && after) send(s, writeEntity(SM_ENTITY, entityOf(p)));
    }
}

}  // namespace zven::server
