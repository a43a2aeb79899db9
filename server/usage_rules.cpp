// The usage rules applied to sessions; see usage_rules.h.
#include "usage_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "block_behaviour.h"
#include "bridge/artifact_catalogue.h"
#include "bridge/block_catalogue.h"
#include "bridge/entity_catalogue.h"
#include "bridge/text_table.h"
#include "client_gate.h"
#include "effects.h"
#include "options.h"
#include "outbox.h"
#include "world.h"

namespace zven::server {

//-----------------------------------------------------------------------------
// [SECTION] Usages, artifact choice, port
//-----------------------------------------------------------------------------

void UsageRules::usageMessage(session_t& s, const usage_t& usage) {
    s.use.currentUsage = static_cast<std::uint8_t>(usage.usage);
    s.use.useRelX = usage.useRelX;
    s.use.useRelY = usage.useRelY;
    // A running use is checked against the usage and aim just stored, so a new aim replaces the
    // old before the decision is made.
    if (s.use.activeUsage != NO_USAGE) {
        // Letting go, switching usage or aiming at another tile breaks a cancelable use off; a
        // use that is not cancelable runs to its end on the tile it started on.
        const usage_st* running = usageOf(s.role, s.artifact, s.use.activeUsage);
        // A usage with no usage_st entry (an interaction can have none) counts as cancelable.
        const bool cancelable = running == nullptr || running->cancelable;
        // The aimed tile is recomputed from the player's current position, so walking away with
        // the same relative aim also counts as elsewhere.
        const bool elsewhere = s.use.currentUsage != s.use.activeUsage ||
                               floorTile(s.worldX + s.use.useRelX) != s.use.useTileX ||
                               floorTile(s.worldY + s.use.useRelY) != s.use.useTileY;
        // After a cancel, activeUsage is NO_USAGE, so the check below can start the newly held
        // usage in this same message.
        if (elsewhere && cancelable) cancelUsage(s);
    }
    // A press starts at once, so a tap shorter than a tick (press and release in one poll) still
    // starts a use; one that is not cancelable then runs to its end.
    if (s.use.activeUsage == NO_USAGE && s.use.currentUsage != NO_USAGE) beginUsage(s);
    s.books.changed = true;
}

// Returns before touching anything when no use runs, so books.changed is not set for nothing.
void UsageRules::cancelUsage(session_t& s) {
    if (s.use.activeUsage == NO_USAGE) return;
    s.use.activeUsage = NO_USAGE;
    s.use.useTM = 0;
    s.use.useTicks = s.use.useNeededTicks = 0;
    s.books.changed = true;
}

bool UsageRules::refusedNow(usage_kind_e kind) const {
    // Weapons change no block: fighting back stays possible while nothing can be saved.
    return kind != USE_NOTHING && kind != USE_SLICE && kind != USE_SHOOT && parts_.link.changesRefused();
}

// On any false return activeUsage stays NO_USAGE, and stepUsage calls this again every tick while
// the usage is held, so a use refused for reach or cost starts later once the player walks closer
// or gains zEnergy.
bool UsageRules::beginUsage(session_t& s) {
    const usage_kind_e kind = usageKind(s.role, s.artifact, s.use.currentUsage);
    const usage_st* u = usageOf(s.role, s.artifact, s.use.currentUsage);
    // Every kind but an interaction needs its usage_st, since range, cost and useTM are read from
    // it below.
    if (kind == USE_NOTHING || (u == nullptr && kind != USE_INTERACT)) return false;
    if (refusedNow(kind)) return false;
    const std::int64_t tileX = floorTile(s.worldX + s.use.useRelX), tileY = floorTile(s.worldY + s.use.useRelY);
    // The distance runs from the player to the centre of the aimed tile, hence the +0.5 on each
    // axis.
    const double dx = static_cast<double>(tileX) + 0.5 - s.worldX, dy = static_cast<double>(tileY) + 0.5 - s.worldY;
    const bool weapon = kind == USE_SLICE || kind == USE_SHOOT;  // the aim is a direction, not a tile
    const float reach = kind == USE_INTERACT ? INTERACT_REACH : u->range;
    if (!weapon && std::sqrt(dx * dx + dy * dy) > static_cast<double>(reach)) return false;
    // A shot paid with an arrow may start short of zEnergy; an interaction that has a usage_st
    // still pays its cost check.
    if (u != nullptr && s.zEnergy < u->cost &&
        !(kind == USE_SHOOT && paysWithArrow(s.role, s.artifact, s.status.priv.arrows)))
        return false;
    const zint_t floor = parts_.world.blockAt(s.zone, tileX, tileY, 0),
                 wall = parts_.world.blockAt(s.zone, tileX, tileY, 1);
    // An interaction keeps 0 seconds. 0 × TICKS_PER_SECOND − 1e-3 rounds up to 0, so
    // useNeededTicks is 0 and the next stepUsage completes it at once.
    float seconds = 0;
    if (weapon) {
        seconds = static_cast<float>(static_cast<double>(u->useTM) * parts_.options.durationScale);
    } else if (kind == USE_INTERACT) {
        const bool hungry = healOf(wall, s.zEnergy) > 0 && s.health < maxPlayerHealth();
        // An interaction starts only when it has something to do: a lamp to light, a dish for a
        // player who is not at full health, a port stone that is not already his port, or a woolly
        // sheep on the tile.
        if (litLamp(wall) == 0 && !hungry && !(isPortstone(wall) && !portIsAt(s, wall, tileX, tileY)) &&
            parts_.link.woollySheepAt(s.zone, tileX, tileY) == nullptr)
            return false;
    } else if (kind == USE_OPEN || kind == USE_ROTATE) {
        if (kind == USE_OPEN ? !opensLootbox(u->sub.lootBox, wall) : rotatedWire(wall) == 0) return false;
        seconds = static_cast<float>(static_cast<double>(u->useTM) * parts_.options.durationScale);
    } else if (kind == USE_MINE) {
        // A negative layer means nothing here can be mined; layer 1 mines the wall, any other
        // layer the floor.
        const int layer = mineLayer(floor, wall);
        if (layer < 0) return false;
        seconds = mineSeconds(s.role, s.artifact, layer, layer == 1 ? wall : floor, parts_.options.durationScale);
    } else {
        if (!mayPlace(u->sub.place.represent, u->sub.place.layer, floor, wall)) return false;
        seconds = static_cast<float>(static_cast<double>(u->useTM) * parts_.options.durationScale);
    }
    s.use.activeUsage = s.use.currentUsage;
    s.use.useTileX = tileX;
    s.use.useTileY = tileY;
    s.use.useTM = 0;
    s.use.useTicks = 0;
    // Whole ticks, so a use of 10 s ends exactly in the 500th tick.
    s.use.useNeededTicks = std::max(0, static_cast<int>(std::ceil(seconds * TICKS_PER_SECOND - 1e-3)));
    s.books.changed = true;
    return true;
}

void UsageRules::step(session_t& s, float dt) {
    stepUsage(s, dt);
    stepTimers(s, dt);
}

void UsageRules::stepUsage(session_t& s, float dt) {
    // With no use running, the held usage is started here; nothing happens when none is held or
    // beginUsage refuses.
    if (s.use.activeUsage == NO_USAGE && (s.use.currentUsage == NO_USAGE || !beginUsage(s))) return;
    // A use needing 0 ticks, or one already at its count, completes without counting another tick.
    if (s.use.useTicks >= s.use.useNeededTicks) {
        completeUsage(s);
        return;
    }
    ++s.use.useTicks;
    // useTM is ticks × dt and assumes an even tick length: 3 ticks of 0.02 s give 0.06.
    s.use.useTM = static_cast<float>(s.use.useTicks) * dt;
    // A use completes in the same tick its count reaches useNeededTicks, not one tick later.
    if (s.use.useTicks >= s.use.useNeededTicks) completeUsage(s);
}

// The use state is cleared before the effect is applied, so every early return below still leaves
// the use ended.
void UsageRules::completeUsage(session_t& s) {
    const std::uint8_t used = s.use.activeUsage;
    const std::int64_t tileX = s.use.useTileX, tileY = s.use.useTileY;
    s.use.activeUsage = NO_USAGE;
    s.use.useTM = 0;
    s.use.useTicks = s.use.useNeededTicks = 0;
    s.books.changed = true;
    const usage_kind_e kind = usageKind(s.role, s.artifact, used);
    if (refusedNow(kind)) return;  // saving began to fail for good while the use ran
    if (kind == USE_INTERACT) {
        interact(s, tileX, tileY);
        return;
    }
    const usage_st* u = usageOf(s.role, s.artifact, used);
    // A weapon use without its usage_st falls through to the next check and does nothing.
    if ((kind == USE_SLICE || kind == USE_SHOOT) && u != nullptr) {
        fight(s, kind, *u);
        return;
    }
    // zEnergy may have dropped while the use ran, so the cost is checked again before any world
    // change.
    if (kind == USE_NOTHING || u == nullptr || s.zEnergy < u->cost) return;
    // The tile may have changed while the use ran (another player, a placement): check again.
    const zint_t floor = parts_.world.blockAt(s.zone, tileX, tileY, 0),
                 wall = parts_.world.blockAt(s.zone, tileX, tileY, 1);
    if (kind == USE_OPEN) {
        if (!opensLootbox(u->sub.lootBox, wall)) return;
        s.zEnergy -= u->cost;
        openLootbox(s, tileX, tileY);
        return;
    }
    if (kind == USE_ROTATE) {
        // Setting the turned wire looks at the power again (a chain may now reach a lamp).
        if (rotatedWire(wall) != 0 && setRuleBlock(s.zone, tileX, tileY, 1, rotatedWire(wall))) s.zEnergy -= u->cost;
        return;
    }
    if (kind == USE_MINE) {
        const int layer = mineLayer(floor, wall);
        if (layer < 0) return;
        const zint_t mined = layer == 1 ? wall : floor;
        // Mining a wall leaves wallAfterMining(wall) in layer 1; mining a floor leaves NO_FLOOR.
        // If the world refuses, no cost is paid and no event or gain follows.
        if (!setRuleBlock(s.zone, tileX, tileY, layer,
                          layer == 1 ? wallAfterMining(wall) : static_cast<zint_t>(NO_FLOOR)))
            return;
        s.zEnergy -= u->cost;
        // The decay event goes to the viewers of the tile's field, at the tile's centre within
        // that field.
        event_t decay{};
        decay.subType = DECAY_EVENT;
        decay.fldX = fieldOf(tileX);
        decay.fldY = fieldOf(tileY);
        decay.posX = static_cast<float>(tileOf(tileX)) + 0.5f;
        decay.posY = static_cast<float>(tileOf(tileY)) + 0.5f;
        parts_.out.sendToViewers(place_t{s.zone, decay.fldX, decay.fldY}, writeEvent(decay));
        const std::int32_t criterionSL = block[layer][mined].mine_criterion;
        // Criterion indices outside 0..MAX_CRITERION−1, such as a negative "none" value, are
        // skipped.
        if (criterionSL >= 0 && criterionSL < MAX_CRITERION) {
            ++s.criteria[criterionSL];
            parts_.out.send(s, writeCriterion(criterionSL, s.criteria[criterionSL]));
        }
        std::uint64_t gain = block[layer][mined].zEnergy;
        // The multiplication saturates: any gain above UINT64_MAX / ENCHANTED_HARVEST_FACTOR
        // becomes UINT64_MAX instead of wrapping.
        if (parts_.link.hasEffect(s.slot, ENCHANTED_HARVEST))
            gain = gain > UINT64_MAX / ENCHANTED_HARVEST_FACTOR ? UINT64_MAX : gain * ENCHANTED_HARVEST_FACTOR;
        gainZEnergy(s, gain);
    } else {
        const zint_t represent = u->sub.place.represent;
        const int layer = u->sub.place.layer;
        if (!mayPlace(represent, layer, floor, wall)) return;
        if (!setRuleBlock(s.zone, tileX, tileY, layer, represent)) return;
        s.zEnergy -= u->cost;
    }
    // Only a mine or a place that reached its end gets here; every refused branch returned
    // earlier.
    s.books.dirty = true;
}

// All six stored fields must match, so the same stone id elsewhere or in another zone is a
// different port.
bool UsageRules::portIsAt(const session_t& s, zint_t wall, std::int64_t tileX, std::int64_t tileY) const {
    const priv_player_t& p = s.status.priv;
    return p.portStone == wall && p.portZone == s.zone && p.portFldX == fieldOf(tileX) &&
           p.portFldY == fieldOf(tileY) && p.portPosX == tileOf(tileX) && p.portPosY == tileOf(tileY);
}

// At most one effect happens per interaction, in this order: shearing a sheep, lighting a lamp,
// eating a dish, setting the port.
void UsageRules::interact(session_t& s, std::int64_t tileX, std::int64_t tileY) {
    if (parts_.link.shearSheep(s, tileX, tileY)) return;  // a sheep stands in front of the wall
    const zint_t wall = parts_.world.blockAt(s.zone, tileX, tileY, 1);
    if (const zint_t lit = litLamp(wall); lit != 0) {
        setRuleBlock(s.zone, tileX, tileY, 1, lit);
        return;
    }
    // healOf is given the player's zEnergy, so how much a dish heals can depend on it.
    if (const int heal = healOf(wall, s.zEnergy); heal > 0) {
        // A player at full health leaves the dish for someone who needs it.
        if (s.health >= maxPlayerHealth()) return;
        // The dish is removed first; when the world refuses, the player gains no health.
        if (!setRuleBlock(s.zone, tileX, tileY, 1, NO_WALL)) return;
        // The sum is capped at maxPlayerHealth() before narrowing to 16 bits.
        s.health = static_cast<std::uint16_t>(std::min(s.health + heal, maxPlayerHealth()));
        s.books.changed = s.books.dirty = true;
        return;
    }
    if (isPortstone(wall) && !portIsAt(s, wall, tileX, tileY)) {
        priv_player_t& p = s.status.priv;
        p.portStone = wall;
        p.portZone = s.zone;
        p.portFldX = fieldOf(tileX);
        p.portFldY = fieldOf(tileY);
        p.portPosX = static_cast<std::uint8_t>(tileOf(tileX));
        p.portPosY = static_cast<std::uint8_t>(tileOf(tileY));
        p.portTM = 0;  // a return in progress went to the old port
        s.books.dirty = true;
        parts_.out.send(s, writeStatus(s.status));
    }
}

// Returns false with nothing sent or noted when the world refuses the change. Viewers are
// addressed by the zone and field that setBlock reports in `change`.
bool UsageRules::setRuleBlock(zint_t zone, std::int64_t worldX, std::int64_t worldY, int layer, zint_t id) {
    block_l change{};
    if (!parts_.world.setBlock(zone, worldX, worldY, layer, id, &change)) return false;
    parts_.out.sendToViewers(place_t{static_cast<std::uint8_t>(change.zone), change.fldX, change.fldY},
                             writeBlock(change));
    parts_.link.noteTimer(zone, worldX, worldY, layer, id);
    // Only a wall change re-runs the power. powerAround sets lit lamps through this same method,
    // so the two call each other once for each lamp lit.
    if (layer == 1) powerAround(zone, worldX, worldY, id);
    return true;
}

void UsageRules::gainZEnergy(session_t& s, std::uint64_t amount) {
    // Saturating add: when amount exceeds UINT64_MAX − zEnergy the result is UINT64_MAX.
    s.zEnergy = amount > UINT64_MAX - s.zEnergy ? UINT64_MAX : s.zEnergy + amount;
    // zEnergyMax tracks the highest zEnergy ever held, and the status is sent only when that
    // maximum rises.
    if (s.zEnergy > s.status.priv.zEnergyMax) {
        s.status.priv.zEnergyMax = s.zEnergy;
        parts_.out.send(s, writeStatus(s.status));
    }
    s.books.changed = s.books.dirty = true;
}

void UsageRules::chooseArtifact(session_t& s, std::int32_t roleSL, std::int32_t artifactSL) {
    const unlock_state player{s.role, s.status.priv.roleTM, s.status.priv.zEnergyMax, s.criteria.data()};
    char why[STREAM_LINE_SZ];
    if (checkArtifact(roleSL, artifactSL, player, why, sizeof why)) {
        // Only a change of role starts the role cooldown. Any change of role or artifact cancels
        // the running use, because its usage index belongs to the old artifact.
        if (roleSL != s.role) s.status.priv.roleTM = ROLE_COOLDOWN_SECONDS;
        if (roleSL != s.role || artifactSL != s.artifact) cancelUsage(s);
        s.role = static_cast<std::uint8_t>(roleSL);
        s.artifact = static_cast<zint_t>(artifactSL);
        s.books.dirty = true;
    } else {
        parts_.out.send(s, writeStream(why));
    }
    // Both answers carry the state the server holds, so a client that showed the choice early
    // falls back to what stands.
    parts_.out.send(s, writeStatus(s.status));
    parts_.out.send(s, writeEntity(SM_ENTITY, entityOf(s)));
    s.books.changed = true;
}

// Out of range in another zone; in the same zone the distance must be strictly below the radius.
bool UsageRules::withinPortRadius(const session_t& s) const {
    const priv_player_t& p = s.status.priv;
    return s.zone == p.portZone && portDistance(s.fldX, s.fldY, insideField(s.worldX, s.fldX),
                                                insideField(s.worldY, s.fldY), p) < portRadius(p);
}

void UsageRules::returnToPort(session_t& s) {
    priv_player_t& p = s.status.priv;
    // A request while a return runs is ignored, so the countdown does not restart.
    if (p.portTM > 0) return;
    if (!withinPortRadius(s)) {
        parts_.out.send(s, writeStream(T_PortOutOfRange.text));
        return;
    }
    // Above 0 is "running" to the client, which counts it up by its frame time from here.
    p.portTM = PORT_START_SECONDS;
    parts_.out.send(s, writeStatus(s.status));
}

void UsageRules::stepTimers(session_t& s, float dt) {
    priv_player_t& p = s.status.priv;
    // The role cooldown counts down by dt and stops at 0.
    if (p.roleTM > 0) p.roleTM = std::max(0.0f, p.roleTM - dt);
    // An invalid role/artifact pair uses a boost penalty of 2.0.
    const float penalty = validArtifact(s.role, s.artifact) ? artifact[s.role][s.artifact].boostPenalty : 2.0f;
    p.boostTM = stepBoost(p.boostTM, s.speed, s.tendX(), s.tendY(), penalty, dt);
    // portTM above 0 means a return is counting up from PORT_START_SECONDS.
    if (p.portTM <= 0) return;
    if (!withinPortRadius(s)) {  // walked out of the radius: the return is off
        p.portTM = 0;
        parts_.out.send(s, writeStatus(s.status));
        return;
    }
    p.portTM += dt;
    // The 1e-3 lets a sum of float dt steps that falls just short of PORT_RETURN_SECONDS still
    // count as arrived.
    if (p.portTM + 1e-3f < PORT_RETURN_SECONDS) return;
    // The return ends before the move is tried, so a failed landing ends it too; the status goes
    // out either way.
    p.portTM = 0;
    if (!moveToPort(s)) parts_.out.send(s, writeStream(T_PortOutOfRange.text));
    parts_.out.send(s, writeStatus(s.status));
}

bool UsageRules::moveToPort(session_t& s) {
    const priv_player_t& p = s.status.priv;
    // The port is stored as field and tile within the field: field 2, tile 5 gives 2 × FIELD_SIZE
    // + 5.
    const std::int64_t portX = static_cast<std::int64_t>(p.portFldX) * FIELD_SIZE + p.portPosX;
    const std::int64_t portY = static_cast<std::int64_t>(p.portFldY) * FIELD_SIZE + p.portPosY;
    std::int64_t x = 0, y = 0;
    if (!parts_.world.nearestWalkable(p.portZone, portX, portY, PORT_LANDING_RADIUS, x, y)) return false;
    parts_.link.placePlayer(s, p.portZone, x, y);
    return true;
}

bool UsageRules::hurtPlayer(session_t& s, std::uint64_t decay, int damageKind) {
    // A closed session or a player already at 0 health takes no damage and cannot die twice.
    if (s.books.closed || s.health == 0) return false;
    if (validArtifact(s.role, s.artifact))
        decay = absorbWithEffects(decay, artifact[s.role][s.artifact].defense, damageKind,
                                  parts_.link.hasEffect(s.slot, SHATTERED));
    // healthLost turns the decay into whole points and keeps the remainder in decayCarried for the
    // next blow.
    const std::uint32_t lost = healthLost(decay, s.decayCarried);
    if (lost == 0) return false;
    // The loss is clamped at 0 so the 16-bit health cannot wrap.
    s.health = static_cast<std::uint16_t>(lost >= s.health ? 0 : s.health - lost);
    s.books.changed = s.books.dirty = true;
    if (s.health > 0) return false;
    diePlayer(s);
    return true;
}

void UsageRules::diePlayer(session_t& s) {
    priv_player_t& p = s.status.priv;
    cancelUsage(s);
    parts_.link.clearEffects(s.slot);
    p.portTM = 0;
    // Integer halving rounds down: 7 becomes 3.
    s.zEnergy /= 2;
    s.health = static_cast<std::uint16_t>(maxPlayerHealth());
    s.decayCarried = 0;
    s.books.changed = s.books.dirty = true;
    // With no room at the port he wakes where he fell; the health and the loss hold either way.
    moveToPort(s);
    parts_.out.send(s, writeStatus(s.status));
    char line[64];
    // snprintf cuts a long name so that the line fits in 64 bytes.
    std::snprintf(line, sizeof line, "%s died", s.link.name);
    parts_.out.sendToAll(writeStream(line));
}

//-----------------------------------------------------------------------------
// [SECTION] Swords and shooters
//-----------------------------------------------------------------------------

void UsageRules::fight(session_t& s, usage_kind_e kind, const usage_st& u) {
    // A shot that can be paid with an arrow costs an arrow and no zEnergy.
    const bool arrow = kind == USE_SHOOT && paysWithArrow(s.role, s.artifact, s.status.priv.arrows);
    if (!arrow && s.zEnergy < u.cost) return;
    float aimX = 1, aimY = 0;
    aimDirection(s.use.useRelX, s.use.useRelY, aimX, aimY);
    if (kind == USE_SHOOT) {
        const shootProj_st& shot = u.sub.shoot;
        // No room in the pool: the shot does not leave and costs nothing.
        if (parts_.link.launchProjectile(shot.represent, s.zone, s.worldX, s.worldY, aimX, aimY, shot.decay,
                                         shot.pierce, shot.effect, shot.effectTM, s.slot, true) < 0)
            return;
    } else {
        slice(s, u.sub.slice, aimX, aimY);
    }
    // Payment comes only after the shot left or the slice ran; a slice that hits nothing still
    // costs.
    if (arrow) {
        --s.status.priv.arrows;
        parts_.out.send(s, writeStatus(s.status));
    } else {
        s.zEnergy -= u.cost;
    }
    s.books.changed = s.books.dirty = true;
}

void UsageRules::slice(session_t& s, const sliceEntity_st& blade, float aimX, float aimY) {
    const float reach = static_cast<float>(blade.range);
    // Written as !(reach > 0) so that a NaN range returns as well as zero or a negative one.
    if (!(reach > 0)) return;
    // Who the blade cuts, nearest first. The blows come after the search, so the search never
    // sees the table change under it.
    std::vector<std::pair<double, eint_t>> cut;
    // The search circle is widened by TARGET_MARGIN so that creatures whose hit box reaches into
    // the slice are found.
    parts_.link.forCreaturesNear(s.zone, s.worldX, s.worldY, reach + TARGET_MARGIN, [&](creature_t& c) {
        const entity_st& type = entityType[c.type];
        if (!c.alive || type.maxHealth <= 0) return;
        const double dx = c.worldX - s.worldX, dy = c.worldY - s.worldY;
        if (inSlice(dx, dy, type.hitBox, aimX, aimY, reach)) cut.emplace_back(std::hypot(dx, dy), c.slot);
    });
    // Pairs sort by distance, with ties broken by slot.
    std::sort(cut.begin(), cut.end());
    const bool inflicts = blade.effect < MAX_EFFECT && blade.effectTM > 0;
    for (const auto& [distance, slot] : cut) {
        // Each creature is looked up again by slot, since an earlier blow in this loop may have
        // killed it.
        creature_t* c = parts_.link.creatureAt(slot);
        if (c == nullptr || !c->alive) continue;
        float pushX = 0, pushY = 0;
        knockback(c->worldX - s.worldX, c->worldY - s.worldY, aimX, aimY, KNOCKBACK_TILES, pushX, pushY);
        // A blow that kills leaves nothing to inflict an effect on.
        if (!parts_.link.hurtCreature(*c, blade.decay, ATTACK_DAMAGE, &s, pushX, pushY) && inflicts)
            parts_.link.inflictEffect(slot, blade.effect, blade.effectTM);
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Traps, lootboxes, power
//-----------------------------------------------------------------------------

void UsageRules::stepOnto(session_t& s, std::int64_t tileX, std::int64_t tileY) {
    // The effect is inflicted before the damage, so it lands even when the damage kills.
    const zint_t wall = parts_.world.blockAt(s.zone, tileX, tileY, 1);
    const step_trap* trap = stepTrapOf(wall);
    if (trap == nullptr) return;
    if (trap->effect != NO_EFFECT) parts_.link.inflictEffect(s.slot, trap->effect, trap->effectSeconds);
    if (const std::uint64_t decay = trapDecay(wall); decay > 0) hurtPlayer(s, decay, GENERIC_DAMAGE);
}

void UsageRules::openLootbox(session_t& s, std::int64_t tileX, std::int64_t tileY) {
    const zint_t wall = parts_.world.blockAt(s.zone, tileX, tileY, 1);
    loot_t loot[8];
    // lootOf fills at most 8 entries; n is the number filled.
    const std::size_t n = lootOf(wall, loot, std::size(loot));
    // The box goes first: a box that cannot go (another player took it) gives nothing.
    if (!setRuleBlock(s.zone, tileX, tileY, 1, NO_WALL)) return;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t& counter = s.criteria[loot[i].criterion];
        // Each counter saturates at UINT32_MAX instead of wrapping.
        counter = loot[i].amount > UINT32_MAX - counter ? UINT32_MAX : counter + loot[i].amount;
        parts_.out.send(s, writeCriterion(loot[i].criterion, counter));
    }
    s.books.dirty = true;
}

void UsageRules::powerAround(zint_t zone, std::int64_t x, std::int64_t y, zint_t placed) {
    const wall_reader wallAt = [&](std::int64_t wx, std::int64_t wy) { return parts_.world.blockAt(zone, wx, wy, 1); };
    // The batteries whose chains may now reach further: the one placed, the one upstream of a
    // wire placed, or upstream of the wires beside a lamp that went dark or was placed.
    tile_xy batteries[5];
    // At most one battery comes from a placed battery or wire, and up to four from a lamp's
    // neighbours, so five slots are enough.
    std::size_t n = 0;
    tile_xy found{};
    if (placed == NICKEL_BATTERY) {
        batteries[n++] = tile_xy{x, y};
    } else if (isWire(placed)) {
        if (traceToBattery(tile_xy{x, y}, wallAt, found)) batteries[n++] = found;
    } else if (litLamp(placed) != 0) {
        constexpr std::int64_t NEXT[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
        for (const auto& d : NEXT)
            if (traceToBattery(tile_xy{x + d[0], y + d[1]}, wallAt, found) &&
                std::find(batteries, batteries + n, found) == batteries + n)
                batteries[n++] = found;
    }
    // Every lamp a chain reaches gets the lit form of its current wall through setRuleBlock.
    for (std::size_t i = 0; i < n; ++i)
        for (const tile_xy& lamp : powerFrom(batteries[i], wallAt).lamps)
            setRuleBlock(zone, lamp.x, lamp.y, 1, litLamp(parts_.world.blockAt(zone, lamp.x, lamp.y, 1)));
}

}  // namespace zven::server
