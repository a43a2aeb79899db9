// zven-server's engine: sockets, the handshake, sessions, the field answers, the movement tick,
// time of day, the stream relay and batched saving. Everything runs on the one thread that calls
// run() (or pollOnce()/tick() directly, as the benchmark does), except the SQLite writing: once a
// second the tick hands a copy of what changed to the store's writer thread (store_writer.h) and
// goes on without waiting for the disk. Shared with other threads: the stop flag (an atomic) and
// that hand-over (a mutex inside StoreWriter).
//
// Datagram path (handleDatagram):
//   from an address with a session  → client_gate.h → the message's handler
//   128 bytes from an address with a pending challenge → challenge response
//   128 bytes from any other address → challenge request (a name, answered only when registered)
//   anything else → dropped
// Every table is bounded: sessions (--max-players), entity slots (10000), pending challenges
// (MAX_PENDING, 5 s each), keys per name (identity_registry.h), cached fields (world.h).
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "block_behaviour.h"
#include "combat.h"
#include "creatures.h"
#include "effects.h"
#include "hosting.h"
#include "identity_registry.h"
#include "options.h"
#include "rules.h"
#include "server_wire.h"
#include "store_writer.h"
#include "tick_stats.h"
#include "world.h"
#include "world_store.h"

namespace zven::server {

using steady = std::chrono::steady_clock;

inline constexpr int TICKS_PER_SECOND = 50;
inline constexpr std::chrono::microseconds TICK_PERIOD{1000000 / TICKS_PER_SECOND};
inline constexpr std::size_t MAX_PENDING = 1024;
inline constexpr double HANDSHAKES_PER_SECOND = 200;  // requests taken from all addresses together
inline constexpr int REFRESH_TICKS = 25;           // a moving entity is re-sent every 25 to 49 ticks
inline constexpr std::int64_t SPAWN_WORLD_X = -64;  // centre of the spawn area, world tiles
inline constexpr std::int64_t SPAWN_WORLD_Y = -64;
inline constexpr int SPAWN_SEARCH_RADIUS = 64;
inline constexpr std::size_t MAX_DATAGRAMS_PER_POLL = 512;

// Token bucket: `rate` tokens a second up to `burst`.
struct rate_limit {
    double tokens;
    double rate;
    double burst;
    steady::time_point last;
    bool take(steady::time_point now) noexcept;
};

struct session_t {
    peer_t peer;
    std::string addrKey;
    identity_key key{};
    char name[16] = {};
    eint_t slot = 0;
    // Entity state.
    std::uint8_t zone = OVERWORLD;
    std::int32_t fldX = 0, fldY = 0;
    double worldX = 0, worldY = 0;     // position in world tiles, the authority; pos = world − 128·fld
    bool keyNorth = false, keyEast = false, keySouth = false, keyWest = false;
    float dirX = 0, dirY = 0;          // direction actually moved last tick (0 on a blocked axis)
    float speed = 0;
    std::uint8_t role = WARRIOR;
    zint_t artifact = 0;
    std::uint8_t currentUsage = NO_USAGE;  // the usage the player holds (message 10)
    float useRelX = 0, useRelY = 0;
    // The use in progress: which usage, its progress in seconds (the entity's useTM), the seconds
    // it needs, and the tile it works on (fixed when it starts).
    std::uint8_t activeUsage = NO_USAGE;
    float useTM = 0;
    int useTicks = 0, useNeededTicks = 0;
    std::int64_t useTileX = 0, useTileY = 0;
    std::uint64_t zEnergy = 0;
    std::uint16_t health = 0;
    std::uint64_t decayCarried = 0;    // decay short of a whole health point (rules.h)
    std::array<std::uint32_t, MAX_CRITERION> criteria{};
    status_t status{};
    bool onPortal = false;
    // Bookkeeping.
    steady::time_point lastHeard;
    rate_limit messages{};
    rate_limit stream{};
    bool changed = false;      // send an entity update at the end of this tick
    int ticksSinceUpdate = 0;
    bool dirty = false;        // to be saved
    bool closed = false;       // ended; removed from the table by the next sweep

    std::int8_t tendX() const noexcept { return static_cast<std::int8_t>(keyEast - keyWest); }
    std::int8_t tendY() const noexcept { return static_cast<std::int8_t>(keyNorth - keySouth); }
};

struct pending_challenge {
    char name[16];
    std::uint8_t packet[GENERIC_PACKET_SZ];  // IV and the 112 challenge bytes as sent
    steady::time_point expires;
};

// A player online as hosting sees one: name and field.
struct online_player {
    std::string name;
    std::uint8_t zone = OVERWORLD;
    std::int32_t fldX = 0, fldY = 0;
};

// Counters for tests and the log.
struct server_counters {
    std::uint64_t datagrams = 0;
    std::uint64_t gateDrops = 0;
    std::uint64_t rateDrops = 0;
    std::uint64_t refusedHandshakes = 0;
    std::uint64_t saves = 0;
    std::uint64_t saveErrors = 0;
    std::uint64_t messagesSent = 0;  // generic messages to players (what the load is made of)
};

class Server {
public:
    explicit Server(server_options options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens the store, settles the seed, starts the generator and binds the sockets. False with
    // `error` set (one line) on failure.
    bool start(std::string& error);

    // Serves until `stop` becomes true, then saves, says goodbye (message 1) to every player and
    // returns. The loop wakes at least every tick, so a stop is seen within 20 ms.
    void run(const std::atomic<bool>& stop);

    // One round of the loop: waits up to `timeoutMs` for datagrams and handles what arrived.
    void pollOnce(int timeoutMs);
    // One game tick of TICK_PERIOD: movement, portals, time, updates; the once-a-second duties
    // (tick value packet, idle drops, expired challenges, saving) when a second has passed.
    void tick();
    // Hands everything unsaved to the writer thread and waits until it is on disk (one
    // transaction). False (and logged) on a store error.
    bool saveNow();
    // Ends every session with message 1, saves, and ends the writer thread.
    void shutdown();

    // Handles one datagram as if it had arrived on socket `socketIndex`.
    void handleDatagram(std::size_t socketIndex, const std::uint8_t* bytes, std::size_t length,
                        const sockaddr_storage& from, socklen_t fromSZ);

    World& world() noexcept { return world_; }
    WorldStore& store() noexcept { return store_; }
    std::size_t sessionCount() const noexcept { return sessions_.size(); }
    std::size_t pendingCount() const noexcept { return pending_.size(); }
    const server_counters& counters() const noexcept { return counters_; }
    const session_t* findSession(const std::string& name) const;
    session_t* findSession(const std::string& name);
    // Deals `decay` of kind `damageKind` (damage_e) to a player: the wielded artifact's defence
    // absorbs its share, whole health points go (decay short of a point is carried), and the drop
    // reaches everyone who sees him in this tick. At 0 health he dies (diePlayer). True when this
    // blow killed him.
    bool hurtPlayer(session_t& s, std::uint64_t decay, int damageKind);
    // Effects (effects.cpp). Starts effect `effect` on the entity in `slot` for `seconds` (the
    // longer of this and what still runs stands) and tells the entity's viewers (13); nothing for
    // a slot without an entity, an effect outside the table or a duration not above 0.
    void inflictEffect(eint_t slot, int effect, float seconds);
    // Ends every effect timer of the slot; viewers of an entity still present get 13 with 0.
    void clearEffects(eint_t slot);
    // Whether the effect is present: its timer runs or (players) its bound block is near, and no
    // effect along its dominator chain is present.
    bool hasEffect(eint_t slot, int effect) const;
    // Launches a projectile of `type` (a type of the projectile pool) from a world position
    // along (dirX, dirY): it gets its own slot, flies at its type's speed from this tick on, is
    // stopped by walls unless its type has noClip, passes through `pierce` entities (at least one,
    // at most MAX_PIERCE) dealing `decay` and the effect to each, and dissipates after its type's
    // despawnTM. One shot by a player (fromPlayer) hits creatures, one shot by a creature hits
    // players; the shooter itself is never hit. Viewers get it (4) and the type's shoot event
    // (22). Returns its slot, or -1 when the pool or the slots are full or the type shoots nothing.
    eint_t launchProjectile(zint_t type, std::uint8_t zone, double worldX, double worldY, float dirX, float dirY,
                            std::uint64_t decay, int pierce, int effect, float effectSeconds, eint_t shooterSlot,
                            bool fromPlayer);
    std::size_t projectileCount() const noexcept;
    const projectile_t* projectileAt(eint_t slot) const noexcept;
    std::uint8_t hour() const noexcept;

    // Creatures (creatures.cpp). A creature_t pointer stays valid until the end of the tick it was
    // taken in; keep the slot across ticks and ask again.
    // The living creature in `slot`, or null.
    creature_t* creatureAt(eint_t slot);
    // Calls `visit` for every living creature of `zone` whose centre lies within `radius` tiles of
    // (worldX, worldY). The visitor may hurt or kill creatures; it may not spawn any.
    void forCreaturesNear(std::uint8_t zone, double worldX, double worldY, double radius,
                          const std::function<void(creature_t&)>& visit);
    // Deals `decay` of kind `damageKind` (damage_e) to a creature: the type's defence absorbs its
    // share, a type that takes knockback is pushed by (pushX, pushY) tiles (walls stop it unless it
    // has noClip), and the lower health reaches its viewers at once. At 0 it dies: it is removed
    // (message 3), its pool gets the room back, and an attacking player gets its kill criterion +1
    // (message 9) and its zEnergy. True when this blow killed it. Types that cannot be damaged
    // (maxHealth 0 or below) ignore it.
    bool hurtCreature(creature_t& c, std::uint64_t decay, int damageKind, session_t* attacker, float pushX,
                      float pushY);
    // Puts a creature of `type` at a world position (the zone's own tiles) when its pool has room
    // and a slot is free; its viewers get it at once. The slot, or -1.
    eint_t spawnCreature(zint_t type, std::uint8_t zone, double worldX, double worldY);
    // Living creatures, and those counted against `pool`.
    std::size_t creatureCount() const noexcept;
    std::uint16_t poolCount(const entityPool_t* pool) const;
    // Whether creatures spawn near players on their own (on by default; the tests place their own).
    void setSpawning(bool on) noexcept { creatures_.spawning = on; }
    // The limit a pool holds: its catalogue limit times the pool factor (1 in play; a load
    // measurement raises it to put more creatures into the world than play ever has).
    std::uint16_t poolLimit(const entityPool_t* pool) const noexcept;
    void setPoolFactor(unsigned factor) noexcept { creatures_.poolFactor = std::clamp(factor, 1u, 100u); }

    std::int32_t lastTickMicros() const noexcept { return lastTickMicros_; }

    // For hosting (hosting.h): the admin commands, backups and save requests. Players are named,
    // so hosting never holds a session.
    // The players online, in session order.
    std::vector<online_player> onlinePlayers() const;
    bool isOnline(const std::string& name) const { return findSession(name) != nullptr; }
    // One stream line (59 characters at most) to the player of that name (false when not online),
    // or to everyone.
    bool tell(const std::string& name, const char* line);
    void tellAll(const char* line);
    // Ends the named player's session from the server's side (message 1, "NAME left" to the
    // others); `why` goes to the log. False when nobody of that name is online.
    bool kick(const std::string& name, const char* why);
    // Moves the game clock forward to the start of `hour` (0–23; no change when it is that hour
    // already); block timers keep the real time they had left, and everyone gets the hour.
    void setHour(int hour);
    // Hands everything unsaved to the writer thread without waiting; the generation that is on
    // disk once savedGeneration() reaches it.
    std::uint64_t requestSave();
    std::uint64_t savedGeneration() const noexcept { return writer_.committed(); }
    std::uint64_t saveErrorCount() const noexcept { return writer_.errors(); }
    Hosting& hosting() noexcept { return *hosting_; }

    // Writes one log line (UTC time stamp, "[zven-server]" tag) to standard output.
    static void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

private:
    void handleRequest(std::size_t socketIndex, const std::uint8_t* bytes, const sockaddr_storage& from,
                       socklen_t fromSZ, const std::string& addrKey);
    void handleResponse(std::size_t socketIndex, const std::uint8_t* bytes, const sockaddr_storage& from,
                        socklen_t fromSZ, const std::string& addrKey);
    void admit(const pending_challenge& pending, const identity_key& key, std::size_t socketIndex,
               const sockaddr_storage& from, socklen_t fromSZ, const std::string& addrKey);
    void handleMessage(session_t& s, const struct client_request_t& request);
    void answerField(session_t& s, const segment_t& request);
    void usageMessage(session_t& s, const usage_t& usage);
    void chooseArtifact(session_t& s, std::int32_t roleSL, std::int32_t artifactSL);
    void returnToPort(session_t& s);
    // Death: half the zEnergy is lost (zEnergyMax stays), the running use and return end, health
    // is full again and the player wakes at his port; everyone reads "NAME died".
    void diePlayer(session_t& s);
    // Moves the player to his port tile (or the nearest walkable tile within PORT_LANDING_RADIUS).
    // False, with the player left where he is, when there is no room there.
    bool moveToPort(session_t& s);
    void stepUsage(session_t& s, float dt);
    bool beginUsage(session_t& s);
    void completeUsage(session_t& s);
    void stepTimers(session_t& s, float dt);
    // Combat (combat.cpp): the end of a sword's or a shooter's use, and the projectiles' flight.
    void fight(session_t& s, usage_kind_e kind, const usage_st& u);
    void slice(session_t& s, const sliceEntity_st& blade, float aimX, float aimY);
    void stepProjectiles(double dt);
    void flyProjectile(std::size_t index, double dt);
    void strike(const projectile_t& shot, eint_t target);
    void endProjectile(projectile_t& p);
    // Tells a player who arrives, or whose window moved from (oldZone, oldX, oldY), about the
    // projectiles that entered or left his window.
    void showProjectiles(session_t& s, bool arriving, std::uint8_t oldZone, std::int32_t oldX, std::int32_t oldY);
    truncated_entity_pk entityOf(const projectile_t& p) const;
    void cancelUsage(session_t& s);
    void sendToViewers(std::uint8_t zone, std::int32_t fldX, std::int32_t fldY, const message_t& m);
    void blockChanged(const block_l& change);
    void gainZEnergy(session_t& s, std::uint64_t amount);
    void interact(session_t& s, std::int64_t tileX, std::int64_t tileY);
    // Sets a block for a rule and tells the viewers; starts or drops the tile's block timer.
    bool setRuleBlock(zint_t zone, std::int64_t worldX, std::int64_t worldY, int layer, zint_t id);
    void noteTimer(zint_t zone, std::int64_t worldX, std::int64_t worldY, int layer, zint_t id);
    void runTimers();
    static int maxPlayerHealth();
    bool portIsAt(const session_t& s, zint_t wall, std::int64_t tileX, std::int64_t tileY) const;
    void relayStream(session_t& s, const char* text);
    // Effects (effects.cpp): the timers' tick, where an entity's viewers are, what a timer alone
    // or a bound block grants before dominance, and the running timers for a new viewer.
    void stepEffects();
    session_t* sessionBySlot(eint_t slot);
    const session_t* sessionBySlot(eint_t slot) const;
    bool effectViewers(eint_t slot, std::uint8_t& zone, std::int32_t& fldX, std::int32_t& fldY);
    bool effectBase(eint_t slot, int effect) const;
    void sendEffectsTo(const session_t& viewer, eint_t slot);
    // Block behaviour (block_behaviour.cpp): a player stepping onto a tile (traps), a key's use on
    // its lootbox, and the power a battery carries along wires after a wall changed at (x, y).
    void stepOnto(session_t& s, std::int64_t tileX, std::int64_t tileY);
    void openLootbox(session_t& s, std::int64_t tileX, std::int64_t tileY);
    void powerAround(zint_t zone, std::int64_t x, std::int64_t y, zint_t placed);
    void endSession(session_t& s, bool tellPlayer, const char* why);
    void sweep();

    void move(session_t& s, double dt);
    void jumpZone(session_t& s, zint_t destination);
    void placeAfterJump(session_t& s, zint_t zone, std::int64_t worldX, std::int64_t worldY);
    void fieldChanged(session_t& s, std::uint8_t oldZone, std::int32_t oldX, std::int32_t oldY);
    void everySecond(steady::time_point now);
    // Copies what changed since the last hand-over into a batch for the writer thread; returns the
    // newest generation handed over (what saveNow waits for).
    std::uint64_t handOver();

    // Creatures (creatures.cpp).
    void stepCreatures(double dt);
    void spawnRound();
    session_t* nearestPlayer(const creature_t& c, double radius);
    void behave(creature_t& c, double dt);
    void moveCreature(creature_t& c, double dt);
    bool creatureMayStep(const creature_t& c, std::int64_t tileX, std::int64_t tileY);
    void pushCreature(creature_t& c, float pushX, float pushY);
    void fileCreature(creature_t& c);
    void creatureFieldChanged(creature_t& c, std::uint8_t oldZone, std::int32_t oldX, std::int32_t oldY);
    void broadcastCreature(creature_t& c);
    void removeCreature(creature_t& c);
    void sweepCreatures();
    void showCreaturesTo(session_t& s);
    void creaturesAfterViewerMoved(session_t& s, std::uint8_t oldZone, std::int32_t oldX, std::int32_t oldY);
    truncated_entity_pk entityOf(const creature_t& c) const;
    creature_t* woollySheepAt(std::uint8_t zone, std::int64_t tileX, std::int64_t tileY);
    bool shearSheep(session_t& s, std::int64_t tileX, std::int64_t tileY);
    void collectWisp(creature_t& wisp);

    truncated_entity_pk entityOf(const session_t& s) const;
    void send(const session_t& s, const message_t& m);
    void sendToAll(const message_t& m);
    void broadcastEntity(const session_t& s, std::uint8_t type);
    static bool sees(const session_t& viewer, std::uint8_t zone, std::int32_t fldX, std::int32_t fldY);
    stored_player snapshot(const session_t& s) const;
    void restore(session_t& s, const stored_player& p);
    bool spawnPoint(std::int64_t& worldX, std::int64_t& worldY);
    eint_t takeSlot();

    server_options options_;
    WorldStore store_;
    World world_;
    std::vector<int> sockets_;
    std::vector<std::unique_ptr<session_t>> sessions_;
    std::unordered_map<std::string, session_t*> byAddress_;
    std::unordered_map<std::string, pending_challenge> pending_;
    std::vector<bool> slotUsed_;
    // Players who left, kept until the batch that holds them has committed (generation; 0 while
    // not handed over yet), so a quick return never reads an older copy from the store.
    struct left_player {
        stored_player player;
        std::uint64_t generation = 0;
    };
    std::unordered_map<std::string, left_player> leftPlayers_;
    StoreWriter writer_;
    std::uint64_t handedOver_ = 0;  // generation of the newest batch given to writer_
    // Every tick's duration, saving included: a log line each minute and one at the stop.
    TickStats minuteTicks_, runTicks_;
    int secondsThisMinute_ = 0;
    // Block timers (TIME_CHECK blocks set by play), by tile and layer, and their queue by due time;
    // a queue entry whose timer has since changed is skipped.
    struct timer_key {
        zint_t zone;
        std::int64_t x, y;
        std::int32_t layer;
        auto operator<=>(const timer_key&) const = default;
    };
    std::map<timer_key, stored_timer> timers_;
    std::vector<projectile_t> projectiles_;  // at most the projectile pool's limit live
    std::vector<std::pair<double, eint_t>> hitScratch_;  // a shot's candidates in one tick
    std::multimap<std::int64_t, timer_key> timerQueue_;
    bool timersDirty_ = false;
    // Effect timers by entity slot; only entities with a running timer have an entry, so the
    // table is bounded by the slots (MAX_ENTITY).
    std::unordered_map<eint_t, effect_timers> effects_;
    struct effect_action {
        eint_t slot;
        int heal;
        std::array<std::uint64_t, MAX_DAMAGE> decay;
    };
    std::vector<effect_action> effectScratch_;
    std::int64_t gameMillis_ = 0;  // game time; whole ticks of 20 ms, so hours turn exactly
    std::uint8_t lastHour_ = 0;
    bool clockDirty_ = false;
    std::int32_t lastTickMicros_ = 0;
    std::uint64_t tickCount_ = 0;
    steady::time_point nextSecond_;
    rate_limit refusalLog_{};
    rate_limit handshakes_{};  // requests answered or looked up, all addresses together
    server_counters counters_;
    creature_table creatures_;
    std::unique_ptr<Hosting> hosting_;  // made by start()
};

// A name for the log: printable ASCII kept (up to `size` bytes or a zero), everything else '?'.
std::string printable(const char* name, std::size_t size);

// Text form of an address ("127.0.0.1:38652", "[::1]:38652") for the log.
std::string addressText(const sockaddr_storage& addr, socklen_t addrSZ);

}  // namespace zven::server
