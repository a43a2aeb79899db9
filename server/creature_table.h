// The creatures of a server at work: their table, a grid of cells for searches by place, the pool
// counts, spawning round the players, behaviour, movement, damage, shearing and wisps. The rules
// they follow are in creatures.h and GAME.md ("Creatures"); what they do to players, effects and
// shots goes through GameLink.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "creatures.h"
#include "game_link.h"
#include "visibility.h"
#include "world.h"

namespace zven::server {

class CreatureTable : public SeenKind {
public:
    explicit CreatureTable(const game_parts& parts) : parts_(parts) {}
    CreatureTable(const CreatureTable&) = delete;
    CreatureTable& operator=(const CreatureTable&) = delete;

    // One tick: spawning round the players (once a second), then every creature in some player's
    // window behaves, moves and is sent when it changed; creatures out of every window stand still
    // and are gone after UNSEEN_SECONDS.
    void step(double dt, std::uint64_t tickCount);
    // Takes the dead out of the table and gives their slots back (the end of the tick).
    void sweep();

    // The living creature in `slot`, or null. A pointer stays valid until the end of the tick it
    // was taken in; keep the slot across ticks and ask again.
    creature_t* at(eint_t slot);
    // Calls `visit` for every living creature of `zone` whose centre lies within `radius` tiles of
    // (worldX, worldY). The visitor may hurt or kill creatures; it may not spawn any.
    void forNear(std::uint8_t zone, double worldX, double worldY, double radius,
                 const std::function<void(creature_t&)>& visit);
    // Deals `decay` of kind `damageKind` (damage_e) to a creature: the type's defence absorbs its
    // share, a type that takes knockback is pushed by (pushX, pushY) tiles (walls stop it unless it
    // has noClip), and the lower health reaches its viewers at once. At 0 it dies: it is removed
    // (message 3), its pool gets the room back, and an attacking player gets its kill criterion +1
    // (message 9) and its zEnergy. True when this blow killed it. Types that cannot be damaged
    // (maxHealth 0 or below) ignore it.
    bool hurt(creature_t& c, std::uint64_t decay, int damageKind, session_t* attacker, float pushX, float pushY);
    // Heals `points` up to the type's maximum; its viewers see the new health.
    void heal(creature_t& c, int points);
    // Puts a creature of `type` at a world position (the zone's own tiles) when its pool has room
    // and a slot is free; its viewers get it at once. The slot, or -1.
    eint_t spawn(zint_t type, std::uint8_t zone, double worldX, double worldY);
    // A sheep with its wool whose body reaches into the tile, or null.
    creature_t* woollySheepAt(std::uint8_t zone, std::int64_t tileX, std::int64_t tileY);
    // The player shears the sheep on the tile: its wool goes (and grows back), his wool criterion
    // rises. False when no woolly sheep stands there.
    bool shear(session_t& s, std::int64_t tileX, std::int64_t tileY);

    // Living creatures, and those counted against `pool`.
    std::size_t count() const noexcept;
    std::uint16_t poolCount(const entityPool_t* pool) const;
    // The limit a pool holds (poolLimit with this table's factor).
    std::uint16_t poolLimit(const entityPool_t* pool) const noexcept;
    // Whether creatures spawn near players on their own (on by default; the tests place their own).
    void setSpawning(bool on) noexcept { spawning_ = on; }
    void setPoolFactor(unsigned factor) noexcept { poolFactor_ = factor; }

    void forEachSeen(const std::function<void(const body_t&)>& visit) const override;
    message_t entityMessage(const body_t& body) const override;
    bool carriesEffects() const noexcept override { return true; }

private:
    struct cell_key {
        std::uint8_t zone;
        std::int64_t x, y;
        bool operator==(const cell_key&) const = default;
    };
    struct cell_hash {
        std::size_t operator()(const cell_key& k) const noexcept;
    };

    void spawnRound();
    session_t* nearestPlayer(const creature_t& c, double radius);
    void behave(creature_t& c, double dt);
    void move(creature_t& c, double dt);
    bool mayStep(const creature_t& c, std::int64_t tileX, std::int64_t tileY);
    void push(creature_t& c, float pushX, float pushY);
    void file(creature_t& c);
    void broadcast(creature_t& c);
    // A creature crossed into another field: its viewers change.
    void crossed(const creature_t& c, const place_t& left);
    void remove(creature_t& c);
    void collectWisp(creature_t& wisp);

    game_parts parts_;
    std::vector<std::unique_ptr<creature_t>> all_;
    std::vector<creature_t*> bySlot_ = std::vector<creature_t*>(MAX_ENTITY, nullptr);
    std::unordered_map<cell_key, std::vector<creature_t*>, cell_hash> cells_;
    std::unordered_map<const entityPool_t*, std::uint16_t> poolCount_;
    // Fields some player's window holds, made anew every tick: creatures elsewhere stand still.
    std::unordered_set<field_key, field_key_hash> viewed_;
    std::uint32_t nextSerial_ = 1;
    bool spawning_ = true;
    unsigned poolFactor_ = 1;
    bool anyDead_ = false;
    std::mt19937_64 random_{0x7a56e2c0ffeeULL};
};

}  // namespace zven::server
