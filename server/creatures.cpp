// Creatures: the pure rules, then the Server's creature table at work (spawning, behaviour,
// movement, visibility, damage, shearing, wisps). See creatures.h and GAME.md ("Creatures").
#include "creatures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "bridge/block_catalogue.h"
#include "client_gate.h"
#include "rules.h"
#include "server.h"

namespace zven::server {

namespace {

// The server's own bound on sheep (the catalogue gives them no pool).
constinit entityPool_t SheepPool{0, SHEEP_LIMIT};

std::int64_t floorTile(double world) { return static_cast<std::int64_t>(std::floor(world)); }

float insideField(double world, std::int32_t field) {
    float pos = static_cast<float>(world - static_cast<double>(field) * FIELD_SIZE);
    if (!(pos >= 0.0f)) pos = 0.0f;
    if (pos >= static_cast<float>(FIELD_SIZE)) pos = std::nextafter(static_cast<float>(FIELD_SIZE), 0.0f);
    return pos;
}

bool inWindow(std::uint8_t viewZone, std::int32_t viewX, std::int32_t viewY, std::uint8_t zone, std::int32_t fldX,
              std::int32_t fldY) {
    return viewZone == zone && std::abs(static_cast<std::int64_t>(fldX) - viewX) <= 1 &&
           std::abs(static_cast<std::int64_t>(fldY) - viewY) <= 1;
}

std::int64_t cellOf(double world) { return static_cast<std::int64_t>(std::floor(world / CREATURE_CELL)); }

int secondsToTicks(float seconds) {
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(seconds) * TICKS_PER_SECOND)));
}

// Types that spawn on their own, in the order a spawn round considers them.
constexpr zint_t SPAWNING_TYPES[] = {SHALLAND_SNAIL, KOBATINE_SNAIL, ARCTIC_SNAIL,  SHEEP,  KOBATINE_BUG,    SCORPION,
                                     CALCIUM_WEAVER, DESERT_SPIRIT,  GOLDEN_KNIGHT, VOENIX, WISP_COLLECTIBLE};

// Chance that one sampled tile where something lives gets a creature.
constexpr double SPAWN_CHANCE = 0.25;

// Creatures that shoot: a calcium weaver what the weaver bow shoots, the Voenix what Feur shoots.
struct shooter_st {
    zint_t type;
    std::uint8_t role;
    zint_t artifact;
};
constexpr shooter_st SHOOTERS[] = {{CALCIUM_WEAVER, WARRIOR, WEAVER_BOW}, {VOENIX, WARRIOR, FEUR}};

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Pure rules
//-----------------------------------------------------------------------------

const entityPool_t* creaturePool(zint_t type) noexcept {
    if (type == SHEEP) return &SheepPool;
    if (type >= MAX_ENTITY_TYPE || type == PLAYER || type == NULL_ENTITY) return nullptr;
    if (entityType[type].pool == &ProjectilePool) return nullptr;  // projectiles are no creatures
    return entityType[type].pool;
}

bool livesIn(zint_t type, std::uint8_t zone, zint_t biome) noexcept {
    if (biome == DESERT_TEMPLE) return type == DESERT_SPIRIT || type == GOLDEN_KNIGHT;
    if (zone == OVERWORLD) {
        switch (type) {
            case SHALLAND_SNAIL:
            case SHEEP: return biome == SHALLAND || biome == BLUEBERRY_SHALLAND || biome == BORDER_SHALLAND;
            case KOBATINE_SNAIL: return biome == KOBATINE_HILLS;
            case ARCTIC_SNAIL: return biome == ICE_DESERT;
            case WISP_COLLECTIBLE: return biome == KAHRI_FOREST || biome == REDWOOD_FOREST;
            case DESERT_SPIRIT: return biome == DESERT;
            case VOENIX: return biome == VOLCANO;
            default: return false;
        }
    }
    if (zone == CAVERN) {
        switch (type) {
            case KOBATINE_BUG: return biome == SEDIMENTARY_CAVES || biome == GRANITE_CAVES;
            case SCORPION: return biome == DESERT_CAVES || biome == SEDIMENTARY_CAVES;
            case CALCIUM_WEAVER: return biome == GRANITE_CAVES;
            case VOENIX: return biome == VOLCANIC_CAVES;
            default: return false;
        }
    }
    return false;
}

const shootProj_st* shotOf(zint_t type) noexcept {
    for (const shooter_st& s : SHOOTERS)
        if (s.type == type && validArtifact(s.role, s.artifact)) {
            const shootProj_st& shot = artifact[s.role][s.artifact].primary.sub.shoot;
            return shot.represent < MAX_ENTITY_TYPE && entityType[shot.represent].pool == &ProjectilePool ? &shot
                                                                                                          : nullptr;
        }
    return nullptr;
}

bool isHostile(zint_t type) noexcept {
    if (type >= MAX_ENTITY_TYPE) return false;
    // The type's data is a union: projectiles and strays keep their own data in the bytes where a
    // hostile keeps its decay, so only the other types are read as hostile data.
    const entityPool_t* pool = entityType[type].pool;
    return pool != &ProjectilePool && pool != &StrayPool && entityType[type].sub.Hostile.decay > 0;
}

double attackReach(zint_t type) noexcept {
    if (!isHostile(type)) return 0.0;
    const double range = static_cast<double>(entityType[type].sub.Hostile.range);
    return std::isfinite(range) && range > 0 ? range / 10.0 : 0.0;
}

bool creatureMayEnter(zint_t type, zint_t floor, zint_t wall) noexcept {
    if (type < MAX_ENTITY_TYPE && entityType[type].noClip) return true;
    if (!isWalkableWall(wall)) return false;
    return floor != NO_FLOOR && block[0][floor].subType != FLUID;
}

std::int8_t tendencyOf(float dir) noexcept {
    // 0.38 lies between sin 22.5° and sin 67.5°: eight headings map onto eight tendencies.
    return static_cast<std::int8_t>(dir > 0.38f ? 1 : (dir < -0.38f ? -1 : 0));
}

//-----------------------------------------------------------------------------
// [SECTION] The table
//-----------------------------------------------------------------------------

creature_t* Server::creatureAt(eint_t slot) {
    if (slot < 0 || slot >= MAX_ENTITY) return nullptr;
    creature_t* c = creatures_.bySlot[static_cast<std::size_t>(slot)];
    return c != nullptr && c->alive ? c : nullptr;
}

std::size_t Server::creatureCount() const noexcept {
    return static_cast<std::size_t>(
        std::count_if(creatures_.all.begin(), creatures_.all.end(), [](const auto& c) { return c->alive; }));
}

std::uint16_t Server::poolLimit(const entityPool_t* pool) const noexcept {
    if (pool == nullptr) return 0;
    return static_cast<std::uint16_t>(std::min<unsigned>(65535u, pool->limit * creatures_.poolFactor));
}

std::uint16_t Server::poolCount(const entityPool_t* pool) const {
    auto found = creatures_.poolCount.find(pool);
    return found != creatures_.poolCount.end() ? found->second : 0;
}

void Server::forCreaturesNear(std::uint8_t zone, double worldX, double worldY, double radius,
                              const std::function<void(creature_t&)>& visit) {
    if (!(radius >= 0) || !std::isfinite(worldX) || !std::isfinite(worldY)) return;
    const double r2 = radius * radius;
    auto near = [&](creature_t& c) {
        if (!c.alive || c.zone != zone) return;
        const double dx = c.worldX - worldX, dy = c.worldY - worldY;
        if (dx * dx + dy * dy <= r2) visit(c);
    };
    // The grid is refiled once a tick, so a creature pushed since may sit one cell off: one cell
    // of margin on every side finds it.
    const double reach = std::min(radius, 1e9);
    const std::int64_t x0 = cellOf(worldX - reach) - 1, x1 = cellOf(worldX + reach) + 1;
    const std::int64_t y0 = cellOf(worldY - reach) - 1, y1 = cellOf(worldY + reach) + 1;
    const double cells = static_cast<double>(x1 - x0 + 1) * static_cast<double>(y1 - y0 + 1);
    if (cells > static_cast<double>(creatures_.all.size())) {
        // A wide search: going through the table is cheaper than through the cells. Indexes, as a
        // visit may not add creatures but the vector is read only by index anyway.
        for (std::size_t i = 0; i < creatures_.all.size(); ++i) near(*creatures_.all[i]);
        return;
    }
    for (std::int64_t cx = x0; cx <= x1; ++cx)
        for (std::int64_t cy = y0; cy <= y1; ++cy) {
            auto found = creatures_.cells.find({zone, cx, cy});
            if (found == creatures_.cells.end()) continue;
            // Cells change only when creatures are filed (in the creature step), never in a visit.
            const std::vector<creature_t*>& list = found->second;
            for (std::size_t i = 0; i < list.size(); ++i) near(*list[i]);
        }
}

eint_t Server::spawnCreature(zint_t type, std::uint8_t zone, double worldX, double worldY) {
    const entityPool_t* pool = creaturePool(type);
    if (pool == nullptr || zone > CAVERN || !std::isfinite(worldX) || !std::isfinite(worldY)) return -1;
    std::uint16_t& count = creatures_.poolCount[pool];
    if (count >= poolLimit(pool)) return -1;
    const eint_t slot = takeSlot();
    if (slot < 0) return -1;
    ++count;
    auto made = std::make_unique<creature_t>();
    creature_t& c = *made;
    const entity_st& t = entityType[type];
    c.slot = slot;
    c.serial = creatures_.nextSerial++;
    c.type = type;
    c.zone = zone;
    c.worldX = worldX;
    c.worldY = worldY;
    c.fldX = fieldOf(floorTile(worldX));
    c.fldY = fieldOf(floorTile(worldY));
    c.health = static_cast<std::uint16_t>(std::clamp(t.maxHealth, 0, 65535));
    c.despawnTicks = t.despawnTM > 0 ? secondsToTicks(t.despawnTM) : -1;
    c.woolGrown = type == SHEEP;
    c.wanderTicks = 0;
    c.cellX = cellOf(worldX);
    c.cellY = cellOf(worldY);
    creatures_.bySlot[static_cast<std::size_t>(slot)] = &c;
    creatures_.cells[{zone, c.cellX, c.cellY}].push_back(&c);
    creatures_.all.push_back(std::move(made));
    sendToViewers(c.zone, c.fldX, c.fldY, writeEntity(SM_ENTITY, entityOf(c)));
    return slot;
}

void Server::removeCreature(creature_t& c) {
    if (!c.alive) return;
    c.alive = false;
    creatures_.anyDead = true;
    clearEffects(c.slot);  // its viewers forget it with message 3; the slot must start clean
    sendToViewers(c.zone, c.fldX, c.fldY, writeRemoveEntity(c.slot));
    if (const entityPool_t* pool = creaturePool(c.type); pool != nullptr) {
        std::uint16_t& count = creatures_.poolCount[pool];
        if (count > 0) --count;
    }
}

void Server::sweepCreatures() {
    if (!creatures_.anyDead) return;
    creatures_.anyDead = false;
    for (auto& c : creatures_.all) {
        if (c->alive) continue;
        auto cell = creatures_.cells.find({c->zone, c->cellX, c->cellY});
        if (cell != creatures_.cells.end()) {
            auto& list = cell->second;
            list.erase(std::remove(list.begin(), list.end(), c.get()), list.end());
            if (list.empty()) creatures_.cells.erase(cell);
        }
        creatures_.bySlot[static_cast<std::size_t>(c->slot)] = nullptr;
        slotUsed_[static_cast<std::size_t>(c->slot)] = false;
    }
    creatures_.all.erase(
        std::remove_if(creatures_.all.begin(), creatures_.all.end(), [](const auto& c) { return !c->alive; }),
        creatures_.all.end());
}

void Server::fileCreature(creature_t& c) {
    const std::int64_t cx = cellOf(c.worldX), cy = cellOf(c.worldY);
    if (cx == c.cellX && cy == c.cellY) return;
    auto old = creatures_.cells.find({c.zone, c.cellX, c.cellY});
    if (old != creatures_.cells.end()) {
        auto& list = old->second;
        list.erase(std::remove(list.begin(), list.end(), &c), list.end());
        if (list.empty()) creatures_.cells.erase(old);
    }
    c.cellX = cx;
    c.cellY = cy;
    creatures_.cells[{c.zone, cx, cy}].push_back(&c);
}

//-----------------------------------------------------------------------------
// [SECTION] Visibility
//-----------------------------------------------------------------------------

truncated_entity_pk Server::entityOf(const creature_t& c) const {
    truncated_entity_pk e{};
    e.active = true;
    e.slot = c.slot;
    e.zone = c.zone;
    e.fldX = c.fldX;
    e.fldY = c.fldY;
    e.posX = insideField(c.worldX, c.fldX);
    e.posY = insideField(c.worldY, c.fldY);
    e.speed = c.speed;
    e.dirX = c.dirX;
    e.dirY = c.dirY;
    e.tendX = tendencyOf(c.dirX);
    e.tendY = tendencyOf(c.dirY);
    e.health = c.health;
    e.zEnergy = c.type < MAX_ENTITY_TYPE ? entityType[c.type].zEnergy : 0;
    e.subType = c.type;
    if (c.type == SHEEP) {
        e.sheep.woolTM = c.woolMillis;
        e.sheep.isWoolGrown = c.woolGrown;
    }
    return e;
}

void Server::broadcastCreature(creature_t& c) {
    if (!c.alive) return;
    sendToViewers(c.zone, c.fldX, c.fldY, writeEntity(SM_ENTITY, entityOf(c)));
    c.changed = false;
    c.ticksSinceUpdate = 0;
}

void Server::creatureFieldChanged(creature_t& c, std::uint8_t oldZone, std::int32_t oldX, std::int32_t oldY) {
    const message_t gone = writeRemoveEntity(c.slot);
    const message_t here = writeEntity(SM_ENTITY, entityOf(c));
    for (auto& q : sessions_) {
        if (q->closed) continue;
        const bool before = inWindow(q->zone, q->fldX, q->fldY, oldZone, oldX, oldY);
        const bool after = sees(*q, c.zone, c.fldX, c.fldY);
        if (before && !after) send(*q, gone);
        if (!before && after) {
            send(*q, here);
            sendEffectsTo(*q, c.slot);
        }
    }
}

void Server::showCreaturesTo(session_t& s) {
    for (auto& c : creatures_.all)
        if (c->alive && sees(s, c->zone, c->fldX, c->fldY)) {
            send(s, writeEntity(SM_ENTITY, entityOf(*c)));
            sendEffectsTo(s, c->slot);
        }
}

void Server::creaturesAfterViewerMoved(session_t& s, std::uint8_t oldZone, std::int32_t oldX, std::int32_t oldY) {
    for (auto& c : creatures_.all) {
        if (!c->alive) continue;
        const bool before = inWindow(oldZone, oldX, oldY, c->zone, c->fldX, c->fldY);
        const bool after = sees(s, c->zone, c->fldX, c->fldY);
        if (before && !after) send(s, writeRemoveEntity(c->slot));
        if (!before && after) {
            send(s, writeEntity(SM_ENTITY, entityOf(*c)));
            sendEffectsTo(s, c->slot);
        }
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Damage
//-----------------------------------------------------------------------------

bool Server::hurtCreature(creature_t& c, std::uint64_t decay, int damageKind, session_t* attacker, float pushX,
                          float pushY) {
    if (!c.alive || c.type >= MAX_ENTITY_TYPE) return false;
    const entity_st& t = entityType[c.type];
    if (t.maxHealth <= 0) return false;
    const std::uint32_t lost =
        healthLost(absorbWithEffects(decay, t.defense, damageKind, hasEffect(c.slot, SHATTERED)), c.decayCarried);
    if (lost >= c.health) {
        c.health = 0;
        // The last health first, so clients play the blow before the creature goes.
        sendToViewers(c.zone, c.fldX, c.fldY, writeEntity(SM_ENTITY, entityOf(c)));
        if (attacker != nullptr && !attacker->closed) {
            const std::int32_t criterionSL = t.kill_criterion;
            if (criterionSL >= 0 && criterionSL < MAX_CRITERION) {
                std::uint32_t& count = attacker->criteria[static_cast<std::size_t>(criterionSL)];
                if (count < UINT32_MAX) ++count;
                send(*attacker, writeCriterion(criterionSL, count));
            }
            gainZEnergy(*attacker, t.zEnergy);
        }
        removeCreature(c);
        return true;
    }
    c.health = static_cast<std::uint16_t>(c.health - lost);
    if (t.takesKnockback && std::isfinite(pushX) && std::isfinite(pushY) && (pushX != 0 || pushY != 0))
        pushCreature(c, pushX, pushY);
    if (lost > 0 || c.changed) broadcastCreature(c);
    return false;
}

void Server::pushCreature(creature_t& c, float pushX, float pushY) {
    // In steps of at most half a tile, so a push never jumps a wall.
    const double length = std::sqrt(static_cast<double>(pushX) * pushX + static_cast<double>(pushY) * pushY);
    if (!(length > 1e-9)) return;
    const double capped = std::min(length, 8.0);  // a push is a shove, never a teleport
    const int steps = std::max(1, static_cast<int>(std::ceil(capped / 0.5)));
    const double sx = pushX / length * capped / steps, sy = pushY / length * capped / steps;
    const std::uint8_t oldZone = c.zone;
    const std::int32_t oldX = c.fldX, oldY = c.fldY;
    for (int i = 0; i < steps; ++i) {
        const double nx = c.worldX + sx, ny = c.worldY + sy;
        const std::int64_t tx = floorTile(nx), ty = floorTile(ny);
        if ((tx != floorTile(c.worldX) || ty != floorTile(c.worldY)) && !creatureMayStep(c, tx, ty)) break;
        c.worldX = nx;
        c.worldY = ny;
    }
    c.changed = true;
    const std::int32_t fx = fieldOf(floorTile(c.worldX)), fy = fieldOf(floorTile(c.worldY));
    if (fx != c.fldX || fy != c.fldY) {
        c.fldX = fx;
        c.fldY = fy;
        creatureFieldChanged(c, oldZone, oldX, oldY);
    }
}

//-----------------------------------------------------------------------------
// [SECTION] The creature step
//-----------------------------------------------------------------------------

bool Server::creatureMayStep(const creature_t& c, std::int64_t tileX, std::int64_t tileY) {
    // Nobody watches beyond the players' windows: a creature stays where the world is loaded.
    if (creatures_.viewed.count({c.zone, fieldOf(tileX), fieldOf(tileY)}) == 0) return false;
    if (entityType[c.type].noClip) return true;
    return creatureMayEnter(c.type, world_.blockAt(c.zone, tileX, tileY, 0), world_.blockAt(c.zone, tileX, tileY, 1));
}

void Server::moveCreature(creature_t& c, double dt) {
    const float speed = c.headX != 0 || c.headY != 0 ? entityType[c.type].speed : 0.0f;
    std::int64_t tileX = floorTile(c.worldX), tileY = floorTile(c.worldY);
    float movedX = 0, movedY = 0;
    if (speed > 0 && c.headX != 0) {
        const double next = c.worldX + static_cast<double>(c.headX) * speed * dt;
        const std::int64_t nextTile = floorTile(next);
        if (nextTile == tileX || creatureMayStep(c, nextTile, tileY)) {
            c.worldX = next;
            movedX = c.headX;
            tileX = nextTile;
        }
    }
    if (speed > 0 && c.headY != 0) {
        const double next = c.worldY + static_cast<double>(c.headY) * speed * dt;
        const std::int64_t nextTile = floorTile(next);
        if (nextTile == tileY || creatureMayStep(c, tileX, nextTile)) {
            c.worldY = next;
            movedY = c.headY;
            tileY = nextTile;
        }
    }
    const bool blocked = (c.headX != 0 && movedX == 0) || (c.headY != 0 && movedY == 0);
    if (blocked) c.wanderTicks = std::min(c.wanderTicks, 1);  // find another way soon
    const float actual = movedX != 0 || movedY != 0 ? speed : 0.0f;
    if (movedX != c.dirX || movedY != c.dirY || actual != c.speed) c.changed = true;
    c.dirX = movedX;
    c.dirY = movedY;
    c.speed = actual;
    if (actual > 0 && ++c.ticksSinceUpdate >= CREATURE_REFRESH_TICKS) c.changed = true;
    const std::int32_t fx = fieldOf(tileX), fy = fieldOf(tileY);
    if (fx != c.fldX || fy != c.fldY) {
        const std::int32_t oldX = c.fldX, oldY = c.fldY;
        c.fldX = fx;
        c.fldY = fy;
        creatureFieldChanged(c, c.zone, oldX, oldY);
        c.changed = true;
    }
    fileCreature(c);
}

session_t* Server::nearestPlayer(const creature_t& c, double radius) {
    session_t* nearest = nullptr;
    double best = radius * radius;
    for (auto& s : sessions_) {
        if (s->closed || s->zone != c.zone || s->health == 0) continue;
        const double dx = s->worldX - c.worldX, dy = s->worldY - c.worldY;
        const double d2 = dx * dx + dy * dy;
        if (d2 <= best) {
            best = d2;
            nearest = s.get();
        }
    }
    return nearest;
}

void Server::behave(creature_t& c, double dt) {
    const entity_st& t = entityType[c.type];
    static constexpr float D = 0.70710678f;
    static constexpr float HEADINGS[8][2] = {{1, 0}, {D, D}, {0, 1}, {-D, D}, {-1, 0}, {-D, -D}, {0, -1}, {D, -D}};
    // Towards a point along the nearest of the eight headings: the heading changes (and goes out
    // to the viewers) only when the point moves into another eighth of the circle, not every tick.
    auto headFor = [&](double x, double y) {
        const double dx = x - c.worldX, dy = y - c.worldY;
        if (dx * dx + dy * dy < 1e-12) {
            c.headX = c.headY = 0;
            return;
        }
        const double eighths = std::atan2(dy, dx) / (std::numbers::pi / 4.0);
        const int h = (static_cast<int>(std::lround(eighths)) % 8 + 8) % 8;
        c.headX = HEADINGS[h][0];
        c.headY = HEADINGS[h][1];
    };
    auto wander = [&] {
        if (--c.wanderTicks > 0) return;
        std::uniform_int_distribution<int> seconds(2 * TICKS_PER_SECOND, 6 * TICKS_PER_SECOND);
        c.wanderTicks = seconds(creatures_.random);
        // One time in three it stands; else one of eight headings.
        std::uniform_int_distribution<int> heading(0, 11);
        const int h = heading(creatures_.random);
        if (h >= 8) {
            c.headX = c.headY = 0;
            return;
        }
        c.headX = HEADINGS[h][0];
        c.headY = HEADINGS[h][1];
    };

    if (c.type == SHEEP && !c.woolGrown) {
        const std::uint64_t step = static_cast<std::uint64_t>(std::llround(dt * 1000.0));
        c.woolMillis = c.woolMillis > step ? c.woolMillis - step : 0;
        if (c.woolMillis == 0) {
            c.woolGrown = true;
            c.changed = true;
        }
    }
    if (t.speed <= 0) {  // collectibles float where they are
        c.headX = c.headY = 0;
        return;
    }
    if (isHostile(c.type)) {
        if (c.attackTicks > 0) --c.attackTicks;
        session_t* target = nearestPlayer(c, CHASE_RADIUS);
        if (target != nullptr) {
            const double reach = attackReach(c.type);
            const double distance = std::hypot(target->worldX - c.worldX, target->worldY - c.worldY);
            // Close in to half the reach, so a player stepping back is still within it.
            if (distance > reach * 0.5) headFor(target->worldX, target->worldY);
            else c.headX = c.headY = 0;
            if (distance <= reach && c.attackTicks == 0) {
                c.attackTicks = secondsToTicks(ATTACK_INTERVAL_SECONDS);
                const hostile_st& attack = t.sub.Hostile;
                const eint_t victim = target->slot;
                // The effect only on a player who lived through the blow: a death clears his effects.
                if (!hurtPlayer(*target, attack.decay, ATTACK_DAMAGE) && attack.effect < MAX_EFFECT)
                    inflictEffect(victim, attack.effect, attack.duration);
            }
            c.wanderTicks = 0;
            return;
        }
    }
    if (const shootProj_st* shot = shotOf(c.type)) {
        if (c.attackTicks > 0) --c.attackTicks;
        session_t* target = nearestPlayer(c, CHASE_RADIUS);
        if (target != nullptr) {
            const double dx = target->worldX - c.worldX, dy = target->worldY - c.worldY;
            const double distance = std::sqrt(dx * dx + dy * dy);
            // It keeps its distance and shoots; further away it comes closer first.
            if (distance > SHOOT_DISTANCE) headFor(target->worldX, target->worldY);
            else c.headX = c.headY = 0;
            if (c.attackTicks == 0 && distance > 1e-6) {
                c.attackTicks = secondsToTicks(SHOOT_INTERVAL_SECONDS);
                launchProjectile(shot->represent, c.zone, c.worldX, c.worldY, static_cast<float>(dx / distance),
                                 static_cast<float>(dy / distance), shot->decay, shot->pierce, shot->effect,
                                 shot->effectTM, c.slot, false);
            }
            c.wanderTicks = 0;
            return;
        }
    }
    if (c.bossSlot >= 0) {
        creature_t* boss = creatureAt(c.bossSlot);
        if (boss == nullptr || boss->serial != c.bossSerial) {
            c.bossSlot = -1;  // the boss is gone: the stray roams on its own
        } else {
            const double dx = boss->worldX - c.worldX, dy = boss->worldY - c.worldY;
            if (boss->zone == c.zone && dx * dx + dy * dy > STRAY_LEASH * STRAY_LEASH) {
                headFor(boss->worldX, boss->worldY);
                c.wanderTicks = 0;
                return;
            }
        }
    }
    wander();
}

void Server::stepCreatures(double dt) {
    auto& viewed = creatures_.viewed;
    viewed.clear();
    for (auto& s : sessions_)
        if (!s->closed)
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) viewed.insert({s->zone, s->fldX + dx, s->fldY + dy});
    if (creatures_.spawning && tickCount_ % TICKS_PER_SECOND == 0) spawnRound();
    // By index: nothing below adds to the table (spawns wait for the next round).
    for (std::size_t i = 0; i < creatures_.all.size(); ++i) {
        creature_t& c = *creatures_.all[i];
        if (!c.alive) continue;
        if (viewed.count({c.zone, c.fldX, c.fldY}) == 0) {
            // Out of every window: it stands still, and after a while it is gone.
            if (++c.unseenTicks >= UNSEEN_SECONDS * TICKS_PER_SECOND) removeCreature(c);
            continue;
        }
        c.unseenTicks = 0;
        if (c.despawnTicks > 0 && --c.despawnTicks == 0) {
            removeCreature(c);
            continue;
        }
        behave(c, dt);
        if (!c.alive) continue;
        moveCreature(c, dt);
        if (c.type == WISP_COLLECTIBLE) collectWisp(c);
        if (c.changed) broadcastCreature(c);
    }
}

void Server::spawnRound() {
    std::uniform_int_distribution<int> offset(-SPAWN_MAX_DISTANCE, SPAWN_MAX_DISTANCE);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_real_distribution<double> within(0.2, 0.8);
    for (auto& s : sessions_) {
        if (s->closed) continue;
        const std::int64_t px = floorTile(s->worldX), py = floorTile(s->worldY);
        for (int sample = 0; sample < SPAWN_SAMPLES; ++sample) {
            const int dx = offset(creatures_.random), dy = offset(creatures_.random);
            if (std::max(std::abs(dx), std::abs(dy)) < SPAWN_MIN_DISTANCE) continue;
            if (chance(creatures_.random) >= SPAWN_CHANCE) continue;
            const std::int64_t tx = px + dx, ty = py + dy;
            // Only fields already in memory: spawning never makes the generator run.
            const field_t* f = world_.cachedField(s->zone, fieldOf(tx), fieldOf(ty));
            if (f == nullptr) continue;
            const int x = tileOf(tx), y = tileOf(ty);
            const zint_t biome = f->biome[x][y], floor = f->block[x][y][0], wall = f->block[x][y][1];
            // Every type on a walkable, solid tile, the noClip ones included: nothing spawns in rock.
            if (!isWalkableWall(wall) || floor == NO_FLOOR || block[0][floor].subType == FLUID) continue;
            zint_t fitting[std::size(SPAWNING_TYPES)];
            std::size_t count = 0;
            for (zint_t type : SPAWNING_TYPES) {
                const entityPool_t* pool = creaturePool(type);
                if (pool != nullptr && livesIn(type, s->zone, biome) && poolCount(pool) < poolLimit(pool))
                    fitting[count++] = type;
            }
            if (count == 0) continue;
            std::uniform_int_distribution<std::size_t> pick(0, count - 1);
            spawnCreature(fitting[pick(creatures_.random)], s->zone,
                          static_cast<double>(tx) + within(creatures_.random),
                          static_cast<double>(ty) + within(creatures_.random));
        }
    }
    // Lava strays gather round a Voenix that someone sees, one a round while their pool has room.
    const entityPool_t* strays = creaturePool(LAVA_STRAY);
    const std::size_t existing = creatures_.all.size();
    for (std::size_t i = 0; i < existing && strays != nullptr; ++i) {
        creature_t& boss = *creatures_.all[i];
        if (!boss.alive || boss.type != VOENIX || poolCount(strays) >= poolLimit(strays)) continue;
        if (creatures_.viewed.count({boss.zone, boss.fldX, boss.fldY}) == 0) continue;
        // The table holds pointers, so the boss stays where it is while the table grows.
        creature_t* stray = creatureAt(spawnCreature(LAVA_STRAY, boss.zone, boss.worldX, boss.worldY));
        if (stray != nullptr) {
            stray->bossSlot = boss.slot;
            stray->bossSerial = boss.serial;
        }
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Sheep and wisps
//-----------------------------------------------------------------------------

creature_t* Server::woollySheepAt(std::uint8_t zone, std::int64_t tileX, std::int64_t tileY) {
    creature_t* found = nullptr;
    const double cx = static_cast<double>(tileX) + 0.5, cy = static_cast<double>(tileY) + 0.5;
    // A sheep counts when its body reaches into the aimed tile's centre half a tile around.
    const double radius = entityType[SHEEP].hitBox * 0.5 + 0.5;
    forCreaturesNear(zone, cx, cy, radius, [&](creature_t& c) {
        if (found == nullptr && c.type == SHEEP && c.woolGrown) found = &c;
    });
    return found;
}

bool Server::shearSheep(session_t& s, std::int64_t tileX, std::int64_t tileY) {
    creature_t* sheep = woollySheepAt(s.zone, tileX, tileY);
    if (sheep == nullptr) return false;
    sheep->woolGrown = false;
    sheep->woolMillis = static_cast<std::uint64_t>(std::llround(static_cast<double>(WOOL_REGROW_SECONDS) * 1000.0));
    broadcastCreature(*sheep);
    std::uint32_t& count = s.criteria[ACQUIRE_WOOL];
    if (count < UINT32_MAX) ++count;
    send(s, writeCriterion(ACQUIRE_WOOL, count));
    s.dirty = true;
    return true;
}

void Server::collectWisp(creature_t& wisp) {
    const double reach = (entityType[WISP_COLLECTIBLE].hitBox + entityType[PLAYER].hitBox) * 0.5;
    for (auto& s : sessions_) {
        if (s->closed || s->zone != wisp.zone) continue;
        const double dx = s->worldX - wisp.worldX, dy = s->worldY - wisp.worldY;
        if (dx * dx + dy * dy > reach * reach) continue;
        std::uint32_t& count = s->criteria[ENCOUNTER_WISP];
        if (count < UINT32_MAX) ++count;
        send(*s, writeCriterion(ENCOUNTER_WISP, count));
        s->dirty = true;
        removeCreature(wisp);
        return;
    }
}

}  // namespace zven::server
