// The creatures at work: spawning, behaviour, movement, damage, shearing, wisps. See
// creature_table.h, creatures.h and GAME.md ("Creatures").
#include "creature_table.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "bridge/block_catalogue.h"
#include "effects.h"
#include "outbox.h"
#include "rules.h"

namespace zven::server {

namespace {

// Uses floor, not truncation, so a position just below 0 falls in cell -1 instead of sharing cell
// 0 with positions just above it; negative coordinates keep cells of equal size.
std::int64_t cellOf(double world) { return static_cast<std::int64_t>(std::floor(world / CREATURE_CELL)); }

// Rounds to the nearest tick but never below 1, so a short positive time still lasts one tick:
// with 20 ticks a second, 0.01 s rounds to 0 and becomes 1.
int secondsToTicks(float seconds) {
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(seconds) * TICKS_PER_SECOND)));
}

// Types that spawn on their own, in the order a spawn round considers them.
constexpr zint_t SPAWNING_TYPES[] = {SHALLAND_SNAIL, KOBATINE_SNAIL, ARCTIC_SNAIL,  SHEEP,  KOBATINE_BUG,    SCORPION,
                                     CALCIUM_WEAVER, DESERT_SPIRIT,  GOLDEN_KNIGHT, VOENIX, WISP_COLLECTIBLE};

// Chance that one sampled tile where something lives gets a creature.
constexpr double SPAWN_CHANCE = 0.25;

}  // namespace

// Spreads x by a multiply and folds in y with the zone in the top byte, then runs xor-shift and
// multiply rounds so high bits reach the low bits used for buckets, keeping neighbouring cells
// apart.
std::size_t CreatureTable::cell_hash::operator()(const cell_key& k) const noexcept {
    std::uint64_t h = static_cast<std::uint64_t>(k.x) * 0x9e3779b97f4a7c15ULL ^
                      (static_cast<std::uint64_t>(k.y) + (static_cast<std::uint64_t>(k.zone) << 56));
    h ^= h >> 31;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 29;
    return static_cast<std::size_t>(h);
}

//-----------------------------------------------------------------------------
// [SECTION] The table
//-----------------------------------------------------------------------------

creature_t* CreatureTable::at(eint_t slot) {
    // bySlot_ has MAX_ENTITY entries, so the range check guards the index; a creature removed this
    // tick stays in bySlot_ until sweep, hence the alive check.
    if (slot < 0 || slot >= MAX_ENTITY) return nullptr;
    creature_t* c = bySlot_[static_cast<std::size_t>(slot)];
    return c != nullptr && c->alive ? c : nullptr;
}

// Dead creatures stay in all_ until sweep, so all_.size() alone would count them too.
std::size_t CreatureTable::count() const noexcept {
    return static_cast<std::size_t>(std::count_if(all_.begin(), all_.end(), [](const auto& c) { return c->alive; }));
}

std::uint16_t CreatureTable::poolLimit(const entityPool_t* pool) const noexcept {
    return zven::server::poolLimit(pool, poolFactor_);
}

// find rather than operator[], so asking about a pool never seen adds no entry and answers 0.
std::uint16_t CreatureTable::poolCount(const entityPool_t* pool) const {
    auto found = poolCount_.find(pool);
    return found != poolCount_.end() ? found->second : 0;
}

void CreatureTable::forNear(std::uint8_t zone, double worldX, double worldY, double radius,
                            const std::function<void(creature_t&)>& visit) {
    // The negated comparison also rejects a NaN radius; a bad query visits nothing.
    if (!(radius >= 0) || !std::isfinite(worldX) || !std::isfinite(worldY)) return;
    // Compares squared distances, so no square root per creature.
    const double r2 = radius * radius;
    auto near = [&](creature_t& c) {
        if (!c.alive || c.zone != zone) return;
        const double dx = c.worldX - worldX, dy = c.worldY - worldY;
        if (dx * dx + dy * dy <= r2) visit(c);
    };
    // The grid is refiled once a tick, so a creature pushed since may sit one cell off: one cell
    // of margin on every side finds it.
    const double reach = std::min(radius, 1e9);
    // An infinite radius was capped just above, so cellOf gets finite values here.
    const std::int64_t x0 = cellOf(worldX - reach) - 1, x1 = cellOf(worldX + reach) + 1;
    const std::int64_t y0 = cellOf(worldY - reach) - 1, y1 = cellOf(worldY + reach) + 1;
    // Counted in double, so a huge box cannot overflow the 64-bit product.
    const double cells = static_cast<double>(x1 - x0 + 1) * static_cast<double>(y1 - y0 + 1);
    // More cells than creatures means a scan of the table is cheaper: 50 creatures against a 10 by
    // 10 box of 100 cells scans the 50.
    if (cells > static_cast<double>(all_.size())) {
        // A wide search: going through the table is cheaper than through the cells. Indexes, as a
        // visit may not add creatures but the vector is read only by index anyway.
        for (std::size_t i = 0; i < all_.size(); ++i) near(*all_[i]);
        return;
    }
    // Only occupied cells are in the map, so missing cells are skipped cheaply.
    for (std::int64_t cx = x0; cx <= x1; ++cx)
        for (std::int64_t cy = y0; cy <= y1; ++cy) {
            auto found = cells_.find({zone, cx, cy});
            if (found == cells_.end()) continue;
            // Cells change only when creatures are filed (in the creature step), never in a visit.
            const std::vector<creature_t*>& list = found->second;
            for (std::size_t i = 0; i < list.size(); ++i) near(*list[i]);
        }
}

eint_t CreatureTable::spawn(zint_t type, std::uint8_t zone, double worldX, double worldY) {
    const entityPool_t* pool = creaturePool(type);
    // Types without a pool, zones past CAVERN and non-finite positions make nothing and change no
    // count.
    if (pool == nullptr || zone > CAVERN || !std::isfinite(worldX) || !std::isfinite(worldY)) return -1;
    // operator[] makes a zero count the first time a pool is seen.
    std::uint16_t& count = poolCount_[pool];
    if (count >= poolLimit(pool)) return -1;
    // A slot is taken only after the pool has room, and the count rises only once the slot is had,
    // so each failure leaves both as they were.
    const eint_t slot = parts_.slots.take();
    if (slot < 0) return -1;
    ++count;
    auto made = std::make_unique<creature_t>();
    creature_t& c = *made;
    const entity_st& t = entityType[type];
    c.slot = slot;
    // Each spawn gets a new serial, so a later creature in a reused slot can be told apart; behave
    // compares bossSerial with it.
    c.serial = nextSerial_++;
    c.type = type;
    c.zone = zone;
    c.worldX = worldX;
    c.worldY = worldY;
    c.fldX = fieldOf(floorTile(worldX));
    c.fldY = fieldOf(floorTile(worldY));
    // Clamped into the 16-bit health field.
    c.health = static_cast<std::uint16_t>(std::clamp(t.maxHealth, 0, 65535));
    // -1 means it never despawns; a positive count is run down in step.
    c.despawnTicks = t.despawnTM > 0 ? secondsToTicks(t.despawnTM) : -1;
    c.woolGrown = type == SHEEP;
    c.wanderTicks = 0;
    c.cellX = cellOf(worldX);
    c.cellY = cellOf(worldY);
    // The creature lives on the heap, so the pointers filed in bySlot_ and the cell stay valid
    // after the unique_ptr moves into all_.
    bySlot_[static_cast<std::size_t>(slot)] = &c;
    cells_[{zone, c.cellX, c.cellY}].push_back(&c);
    all_.push_back(std::move(made));
    parts_.out.sendToViewers(c.place(), writeEntity(SM_ENTITY, entityOf(c)));
    return slot;
}

// Only marks it dead and tells viewers; storage, cell entry and slot stay until sweep, so pointers
// taken this tick still point at memory and at() now returns null.
void CreatureTable::remove(creature_t& c) {
    // A second remove returns here, so the pool count is lowered once.
    if (!c.alive) return;
    c.alive = false;
    anyDead_ = true;
    parts_.link.clearEffects(c.slot);  // its viewers forget it with message 3; the slot must start clean
    parts_.out.sendToViewers(c.place(), writeRemoveEntity(c.slot));
    if (const entityPool_t* pool = creaturePool(c.type); pool != nullptr) {
        std::uint16_t& count = poolCount_[pool];
        // Guards against wrapping below zero.
        if (count > 0) --count;
    }
}

// Runs at the end of the tick, after every visitor that might hold a creature pointer is done.
void CreatureTable::sweep() {
    // Skips the scan on ticks where nothing died.
    if (!anyDead_) return;
    anyDead_ = false;
    for (auto& c : all_) {
        if (c->alive) continue;
        // The creature is listed under the cell it was last filed in, which its stored cellX and
        // cellY name.
        auto cell = cells_.find({c->zone, c->cellX, c->cellY});
        if (cell != cells_.end()) {
            auto& list = cell->second;
            list.erase(std::remove(list.begin(), list.end(), c.get()), list.end());
            if (list.empty()) cells_.erase(cell);
        }
        bySlot_[static_cast<std::size_t>(c->slot)] = nullptr;
        // The slot goes back only here, so no new creature can take it while the dead one is still
        // in the table.
        parts_.slots.give(c->slot);
    }
    // Erasing destroys the dead creatures, after every pointer to them has been taken out of the
    // cells and bySlot_.
    all_.erase(std::remove_if(all_.begin(), all_.end(), [](const auto& c) { return !c->alive; }), all_.end());
}

// Called from move; push changes the position without refiling, so a pushed creature may sit one
// cell off until its next move.
void CreatureTable::file(creature_t& c) {
    const std::int64_t cx = cellOf(c.worldX), cy = cellOf(c.worldY);
    if (cx == c.cellX && cy == c.cellY) return;
    auto old = cells_.find({c.zone, c.cellX, c.cellY});
    if (old != cells_.end()) {
        auto& list = old->second;
        list.erase(std::remove(list.begin(), list.end(), &c), list.end());
        // Empty cells are dropped, so the map holds only occupied cells.
        if (list.empty()) cells_.erase(old);
    }
    c.cellX = cx;
    c.cellY = cy;
    cells_[{c.zone, cx, cy}].push_back(&c);
}

//-----------------------------------------------------------------------------
// [SECTION] Visibility
//-----------------------------------------------------------------------------

void CreatureTable::forEachSeen(const std::function<void(const body_t&)>& visit) const {
    for (const auto& c : all_)
        if (c->alive) visit(*c);
}

// The cast holds because forEachSeen hands out only entries of all_.
message_t CreatureTable::entityMessage(const body_t& body) const {
    // Every body forEachSeen hands out is one of this table's creatures.
    return writeEntity(SM_ENTITY, entityOf(static_cast<const creature_t&>(body)));
}

void CreatureTable::heal(creature_t& c, int points) {
    // A type outside the table has a full health of 0, so the check below ignores it.
    const int full = c.type < MAX_ENTITY_TYPE ? entityType[c.type].maxHealth : 0;
    if (points <= 0 || c.health >= full) return;
    // Capped at the maximum: health 8 of 10 healed by 5 becomes 10.
    c.health = static_cast<std::uint16_t>(std::min<int>(c.health + points, full));
    broadcast(c);
}

// Sending resets changed and the refresh counter; a dead creature is not sent, as remove already
// told its viewers.
void CreatureTable::broadcast(creature_t& c) {
    if (!c.alive) return;
    parts_.out.sendToViewers(c.place(), writeEntity(SM_ENTITY, entityOf(c)));
    c.changed = false;
    c.ticksSinceUpdate = 0;
}

//-----------------------------------------------------------------------------
// [SECTION] Damage
//-----------------------------------------------------------------------------

bool CreatureTable::hurt(creature_t& c, std::uint64_t decay, int damageKind, session_t* attacker, float pushX,
                         float pushY) {
    if (!c.alive || c.type >= MAX_ENTITY_TYPE) return false;
    const entity_st& t = entityType[c.type];
    if (t.maxHealth <= 0) return false;
    // The SHATTERED effect is passed to absorbWithEffects; the absorbed decay and the creature's
    // decayCarried then give the health lost.
    const std::uint32_t lost = healthLost(
        absorbWithEffects(decay, t.defense, damageKind, parts_.link.hasEffect(c.slot, SHATTERED)), c.decayCarried);
    // Lethal when the loss reaches the remaining health.
    if (lost >= c.health) {
        c.health = 0;
        // The last health first, so clients play the blow before the creature goes.
        parts_.out.sendToViewers(c.place(), writeEntity(SM_ENTITY, entityOf(c)));
        // A killer whose books are closed gets neither criterion nor zEnergy.
        if (attacker != nullptr && !attacker->books.closed) {
            const std::int32_t criterionSL = t.kill_criterion;
            // A kill criterion outside 0 to MAX_CRITERION gives no criterion.
            if (criterionSL >= 0 && criterionSL < MAX_CRITERION) {
                std::uint32_t& count = attacker->criteria[static_cast<std::size_t>(criterionSL)];
                // Saturates at the largest 32-bit value.
                if (count < UINT32_MAX) ++count;
                parts_.out.send(*attacker, writeCriterion(criterionSL, count));
            }
            parts_.link.gainZEnergy(*attacker, t.zEnergy);
        }
        remove(c);
        return true;
    }
    // Here lost < health, so the subtraction cannot wrap.
    c.health = static_cast<std::uint16_t>(c.health - lost);
    // Only a survivor is pushed, and only by a finite push of some length.
    if (t.takesKnockback && std::isfinite(pushX) && std::isfinite(pushY) && (pushX != 0 || pushY != 0))
        push(c, pushX, pushY);
    // A blow that took nothing but pushed the creature still goes out; one that did neither sends
    // nothing.
    if (lost > 0 || c.changed) broadcast(c);
    return false;
}

void CreatureTable::push(creature_t& c, float pushX, float pushY) {
    // In steps of at most half a tile, so a push never jumps a wall.
    const double length = std::sqrt(static_cast<double>(pushX) * pushX + static_cast<double>(pushY) * pushY);
    // A zero or NaN length returns here without marking the creature changed.
    if (!(length > 1e-9)) return;
    const double capped = std::min(length, 8.0);  // a push is a shove, never a teleport
    // Steps of at most half a tile: a push of 1.3 tiles takes ceil(2.6) = 3 steps of about 0.433;
    // a push of 20 is capped to 8 and takes 16 steps of 0.5.
    const int steps = std::max(1, static_cast<int>(std::ceil(capped / 0.5)));
    const double sx = pushX / length * capped / steps, sy = pushY / length * capped / steps;
    for (int i = 0; i < steps; ++i) {
        const double nx = c.worldX + sx, ny = c.worldY + sy;
        const std::int64_t tx = floorTile(nx), ty = floorTile(ny);
        // mayStep is asked only when a step enters a new tile; the first refused step ends the
        // push and keeps the distance made so far.
        if ((tx != floorTile(c.worldX) || ty != floorTile(c.worldY)) && !mayStep(c, tx, ty)) break;
        c.worldX = nx;
        c.worldY = ny;
    }
    c.changed = true;
    place_t left;
    // refile reports a field change through `left`, and crossed then updates who sees it.
    if (c.refile(left)) crossed(c, left);
}

//-----------------------------------------------------------------------------
// [SECTION] The creature step
//-----------------------------------------------------------------------------

bool CreatureTable::mayStep(const creature_t& c, std::int64_t tileX, std::int64_t tileY) {
    // Nobody watches beyond the players' windows: a creature stays where the world is loaded.
    if (viewed_.count({c.zone, fieldOf(tileX), fieldOf(tileY)}) == 0) return false;
    // The viewed-field check above applies to noClip types too; only the block check is skipped.
    if (entityType[c.type].noClip) return true;
    // Layer 0 is the floor block and layer 1 the wall block of the tile.
    return creatureMayEnter(c.type, parts_.world.blockAt(c.zone, tileX, tileY, 0),
                            parts_.world.blockAt(c.zone, tileX, tileY, 1));
}

void CreatureTable::move(creature_t& c, double dt) {
    // No heading means speed 0, so stepAxes moves nothing.
    const float speed = c.headX != 0 || c.headY != 0 ? entityType[c.type].speed : 0.0f;
    const bool goes = speed > 0;
    const axes_step step = stepAxes(c, goes ? c.headX : 0.0f, goes ? c.headY : 0.0f, speed, dt,
                                    [&](std::int64_t x, std::int64_t y) { return mayStep(c, x, y); });
    // Blocked when it heads along an axis but made no way along it.
    const bool blocked = (c.headX != 0 && step.movedX == 0) || (c.headY != 0 && step.movedY == 0);
    // With wanderTicks at 1, the next wander call counts down to 0 and picks a new heading.
    if (blocked) c.wanderTicks = std::min(c.wanderTicks, 1);  // find another way soon
    const float actual = step.movedX != 0 || step.movedY != 0 ? speed : 0.0f;
    // Only a change in the way it actually moves marks it changed, so a creature walking straight
    // sends nothing each tick.
    if (step.movedX != c.dirX || step.movedY != c.dirY || actual != c.speed) c.changed = true;
    c.dirX = step.movedX;
    c.dirY = step.movedY;
    c.speed = actual;
    // A moving creature is still resent every CREATURE_REFRESH_TICKS, so viewers get a fresh
    // position that often.
    if (actual > 0 && ++c.ticksSinceUpdate >= CREATURE_REFRESH_TICKS) c.changed = true;
    place_t left;
    if (c.refile(left)) {
        crossed(c, left);
        c.changed = true;
    }
    // Files it in the grid for its new position, every tick it moves.
    file(c);
}

void CreatureTable::crossed(const creature_t& c, const place_t& left) {
    parts_.visibility.bodyMoved(c, left, c.place(), writeEntity(SM_ENTITY, entityOf(c)), true);
}

session_t* CreatureTable::nearestPlayer(const creature_t& c, double radius) {
    session_t* nearest = nullptr;
    // Starting at radius² keeps only players within radius; ties go to the later session because
    // of <=.
    double best = radius * radius;
    for (const auto& s : parts_.sessions) {
        // Closed sessions, players in other zones and dead players (health 0) are never targets.
        if (s->books.closed || s->zone != c.zone || s->health == 0) continue;
        const double dx = s->worldX - c.worldX, dy = s->worldY - c.worldY;
        const double d2 = dx * dx + dy * dy;
        if (d2 <= best) {
            best = d2;
            nearest = s.get();
        }
    }
    return nearest;
}

void CreatureTable::behave(creature_t& c, double dt) {
    const entity_st& t = entityType[c.type];
    // D is √2/2, so the four diagonal headings are unit vectors like the others.
    static constexpr float D = 0.70710678f;
    static constexpr float HEADINGS[8][2] = {{1, 0}, {D, D}, {0, 1}, {-D, D}, {-1, 0}, {-D, -D}, {0, -1}, {D, -D}};
    // Towards a point along the nearest of the eight headings: the heading changes (and goes out
    // to the viewers) only when the point moves into another eighth of the circle, not every tick.
    auto headFor = [&](double x, double y) {
        const double dx = x - c.worldX, dy = y - c.worldY;
        // A point on top of the creature gives no heading: it stands.
        if (dx * dx + dy * dy < 1e-12) {
            c.headX = c.headY = 0;
            return;
        }
        const double eighths = std::atan2(dy, dx) / (std::numbers::pi / 4.0);
        // atan2 over π/4 gives eighths from -4 to 4; rounding and wrapping into 0..7 makes -π/4
        // heading 7, (D, -D), and both π and -π heading 4, (-1, 0).
        const int h = (static_cast<int>(std::lround(eighths)) % 8 + 8) % 8;
        c.headX = HEADINGS[h][0];
        c.headY = HEADINGS[h][1];
    };
    auto wander = [&] {
        // Keeps its heading until the count runs out; a count of 0 or less picks anew at once.
        if (--c.wanderTicks > 0) return;
        std::uniform_int_distribution<int> seconds(2 * TICKS_PER_SECOND, 6 * TICKS_PER_SECOND);
        c.wanderTicks = seconds(random_);
        // One time in three it stands; else one of eight headings.
        std::uniform_int_distribution<int> heading(0, 11);
        const int h = heading(random_);
        if (h >= 8) {
            c.headX = c.headY = 0;
            return;
        }
        c.headX = HEADINGS[h][0];
        c.headY = HEADINGS[h][1];
    };

    if (c.type == SHEEP && !c.woolGrown) {
        // Regrowth counts down in milliseconds; dt is rounded to whole ones.
        const std::uint64_t step = static_cast<std::uint64_t>(std::llround(dt * 1000.0));
        // Saturates at 0 instead of wrapping.
        c.woolMillis = c.woolMillis > step ? c.woolMillis - step : 0;
        if (c.woolMillis == 0) {
            c.woolGrown = true;
            c.changed = true;
        }
    }
    // Returns before any chasing or shooting, so a type of speed 0 or below never attacks.
    if (t.speed <= 0) {  // collectibles float where they are
        c.headX = c.headY = 0;
        return;
    }
    if (isHostile(c.type)) {
        // The attack cooldown runs only while the creature is in a viewed field, since behave is
        // called only then.
        if (c.attackTicks > 0) --c.attackTicks;
        session_t* target = nearestPlayer(c, CHASE_RADIUS);
        if (target != nullptr) {
            const double reach = attackReach(c.type);
            const double distance = std::hypot(target->worldX - c.worldX, target->worldY - c.worldY);
            // Close in to half the reach, so a player stepping back is still within it.
            if (distance > reach * 0.5) headFor(target->worldX, target->worldY);
            else c.headX = c.headY = 0;
            // An attack needs the target within full reach and the cooldown at 0, and restarts the
            // cooldown.
            if (distance <= reach && c.attackTicks == 0) {
                c.attackTicks = secondsToTicks(ATTACK_INTERVAL_SECONDS);
                const hostile_st& attack = t.sub.Hostile;
                // The slot is taken before hurtPlayer, which may kill the player.
                const eint_t victim = target->slot;
                // The effect only on a player who lived through the blow: a death clears his effects.
                if (!parts_.link.hurtPlayer(*target, attack.decay, ATTACK_DAMAGE) && attack.effect < MAX_EFFECT)
                    parts_.link.inflictEffect(victim, attack.effect, attack.duration);
            }
            // A wander count of 0 makes the creature pick a fresh heading the first tick it loses
            // its target.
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
            // A target on top of the shooter gives no direction, so no shot then.
            if (c.attackTicks == 0 && distance > 1e-6) {
                c.attackTicks = secondsToTicks(SHOOT_INTERVAL_SECONDS);
                // false: the shot hits players, not creatures.
                parts_.link.launchProjectile(shot->represent, c.zone, c.worldX, c.worldY,
                                             static_cast<float>(dx / distance), static_cast<float>(dy / distance),
                                             shot->decay, shot->pierce, shot->effect, shot->effectTM, c.slot, false);
            }
            c.wanderTicks = 0;
            return;
        }
    }
    if (c.bossSlot >= 0) {
        creature_t* boss = at(c.bossSlot);
        // A different serial means the slot now holds another creature, so the link is dropped.
        if (boss == nullptr || boss->serial != c.bossSerial) {
            c.bossSlot = -1;  // the boss is gone: the stray roams on its own
        } else {
            const double dx = boss->worldX - c.worldX, dy = boss->worldY - c.worldY;
            // Heads back only when beyond the leash in the same zone; within it, or in another
            // zone, the stray wanders.
            if (boss->zone == c.zone && dx * dx + dy * dy > STRAY_LEASH * STRAY_LEASH) {
                headFor(boss->worldX, boss->worldY);
                c.wanderTicks = 0;
                return;
            }
        }
    }
    wander();
}

void CreatureTable::step(double dt, std::uint64_t tickCount) {
    auto& viewed = viewed_;
    // Rebuilt each tick: the 3 by 3 fields round every open session.
    viewed.clear();
    for (const auto& s : parts_.sessions)
        if (!s->books.closed)
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) viewed.insert({s->zone, s->fldX + dx, s->fldY + dy});
    // Once a second, on ticks that are a multiple of TICKS_PER_SECOND.
    if (spawning_ && tickCount % TICKS_PER_SECOND == 0) spawnRound();
    // By index: nothing below adds to the table (spawns wait for the next round).
    for (std::size_t i = 0; i < all_.size(); ++i) {
        creature_t& c = *all_[i];
        if (!c.alive) continue;
        if (viewed.count({c.zone, c.fldX, c.fldY}) == 0) {
            // Out of every window: it stands still, and after a while it is gone.
            if (++c.unseenTicks >= UNSEEN_SECONDS * TICKS_PER_SECOND) remove(c);
            continue;
        }
        c.unseenTicks = 0;
        // Counts down only from a positive value, so -1 never despawns.
        if (c.despawnTicks > 0 && --c.despawnTicks == 0) {
            remove(c);
            continue;
        }
        behave(c, dt);
        // behave calls out through the link, so it is checked again before it moves.
        if (!c.alive) continue;
        move(c, dt);
        // A wisp is collected after moving, at its new position.
        if (c.type == WISP_COLLECTIBLE) collectWisp(c);
        if (c.changed) broadcast(c);
    }
}

void CreatureTable::spawnRound() {
    // Offsets are drawn in a square of SPAWN_MAX_DISTANCE tiles round the player.
    std::uniform_int_distribution<int> offset(-SPAWN_MAX_DISTANCE, SPAWN_MAX_DISTANCE);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_real_distribution<double> within(0.2, 0.8);
    for (const auto& s : parts_.sessions) {
        if (s->books.closed) continue;
        const std::int64_t px = floorTile(s->worldX), py = floorTile(s->worldY);
        for (int sample = 0; sample < SPAWN_SAMPLES; ++sample) {
            const int dx = offset(random_), dy = offset(random_);
            // Samples closer than SPAWN_MIN_DISTANCE on either axis spawn nothing.
            if (std::max(std::abs(dx), std::abs(dy)) < SPAWN_MIN_DISTANCE) continue;
            if (chance(random_) >= SPAWN_CHANCE) continue;
            const std::int64_t tx = px + dx, ty = py + dy;
            // Only fields already in memory: spawning never makes the generator run.
            const field_t* f = parts_.world.cachedField(s->zone, fieldOf(tx), fieldOf(ty));
            if (f == nullptr) continue;
            // tileOf gives the tile's place within its field, for indexing the field's arrays.
            const int x = tileOf(tx), y = tileOf(ty);
            const zint_t biome = f->biome[x][y], floor = f->block[x][y][0], wall = f->block[x][y][1];
            // Every type on a walkable, solid tile, the noClip ones included: nothing spawns in rock.
            if (!isWalkableWall(wall) || floor == NO_FLOOR || block[0][floor].subType == FLUID) continue;
            zint_t fitting[std::size(SPAWNING_TYPES)];
            std::size_t count = 0;
            for (zint_t type : SPAWNING_TYPES) {
                const entityPool_t* pool = creaturePool(type);
                // Only types that live in this zone and biome and whose pool still has room are
                // candidates.
                if (pool != nullptr && livesIn(type, s->zone, biome) && poolCount(pool) < poolLimit(pool))
                    fitting[count++] = type;
            }
            if (count == 0) continue;
            std::uniform_int_distribution<std::size_t> pick(0, count - 1);
            // Placed 0.2 to 0.8 into the tile, never on its edge.
            spawn(fitting[pick(random_)], s->zone, static_cast<double>(tx) + within(random_),
                  static_cast<double>(ty) + within(random_));
        }
    }
    // Lava strays gather round a Voenix that someone sees, one a round while their pool has room.
    const entityPool_t* strays = creaturePool(LAVA_STRAY);
    // The bound is read once, so strays spawned in this loop are not visited.
    const std::size_t existing = all_.size();
    for (std::size_t i = 0; i < existing && strays != nullptr; ++i) {
        creature_t& boss = *all_[i];
        // At most one stray per seen Voenix a round, and none once their pool is full.
        if (!boss.alive || boss.type != VOENIX || poolCount(strays) >= poolLimit(strays)) continue;
        if (viewed_.count({boss.zone, boss.fldX, boss.fldY}) == 0) continue;
        // The table holds pointers, so the boss stays where it is while the table grows.
        creature_t* stray = at(spawn(LAVA_STRAY, boss.zone, boss.worldX, boss.worldY));
        if (stray != nullptr) {
            stray->bossSlot = boss.slot;
            stray->bossSerial = boss.serial;
        }
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Sheep and wisps
//-----------------------------------------------------------------------------

creature_t* CreatureTable::woollySheepAt(std::uint8_t zone, std::int64_t tileX, std::int64_t tileY) {
    creature_t* found = nullptr;
    const double cx = static_cast<double>(tileX) + 0.5, cy = static_cast<double>(tileY) + 0.5;
    // A sheep counts when its body reaches into the aimed tile's centre half a tile around.
    const double radius = entityType[SHEEP].hitBox * 0.5 + 0.5;
    forNear(zone, cx, cy, radius, [&](creature_t& c) {
        // The first woolly sheep found is kept; others are ignored.
        if (found == nullptr && c.type == SHEEP && c.woolGrown) found = &c;
    });
    return found;
}

bool CreatureTable::shear(session_t& s, std::int64_t tileX, std::int64_t tileY) {
    creature_t* sheep = woollySheepAt(s.zone, tileX, tileY);
    if (sheep == nullptr) return false;
    sheep->woolGrown = false;
    // Regrowth time in milliseconds, which behave counts down.
    sheep->woolMillis = static_cast<std::uint64_t>(std::llround(static_cast<double>(WOOL_REGROW_SECONDS) * 1000.0));
    broadcast(*sheep);
    std::uint32_t& count = s.criteria[ACQUIRE_WOOL];
    if (count < UINT32_MAX) ++count;
    parts_.out.send(s, writeCriterion(ACQUIRE_WOOL, count));
    // Marks the player's books changed after the criterion rose.
    s.books.dirty = true;
    return true;
}

void CreatureTable::collectWisp(creature_t& wisp) {
    // Touching means centres within the sum of the two half hit boxes.
    const double reach = (entityType[WISP_COLLECTIBLE].hitBox + entityType[PLAYER].hitBox) * 0.5;
    for (const auto& s : parts_.sessions) {
        if (s->books.closed || s->zone != wisp.zone) continue;
        const double dx = s->worldX - wisp.worldX, dy = s->worldY - wisp.worldY;
        if (dx * dx + dy * dy > reach * reach) continue;
        std::uint32_t& count = s->criteria[ENCOUNTER_WISP];
        if (count < UINT32_MAX) ++count;
        parts_.out.send(*s, writeCriterion(ENCOUNTER_WISP, count));
        s->books.dirty = true;
        // The first player in session order who touches it takes it; remove and return stop any
        // other from counting it.
        remove(wisp);
        return;
    }
}

}  // namespace zven::server
