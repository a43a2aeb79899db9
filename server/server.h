// zven-server's engine: the sockets, the handshake, the sessions and their messages, the players'
// movement, the tick that runs the parts of the game in order, time of day and batched saving.
// The parts own their state: creatures (creature_table.h), projectiles (projectiles.h), effect
// timers (effect_timers.h), block timers (block_timers.h) and the usage rules (usage_rules.h); they
// ask for each other through GameLink, which the engine answers by handing each call to its
// owner. What every part shares: the world (world.h), the sessions (session.h), the entity slots
// (body.h), the send path (outbox.h) and the visibility pass (visibility.h).
//
// Everything runs on the one thread that calls run() (or pollOnce()/tick() directly, as the tests
// and the benchmark do), except the SQLite writing and the sending. Once a second the tick hands a
// copy of what changed to the store's writer thread (store_writer.h) and goes on without waiting
// for the disk; every tick and every round of pollOnce hand what they sent to the sender thread
// (sender.h, through outbox.h), which seals and sends it. Shared with other threads: the stop flag
// (an atomic) and those two hand-overs (a mutex inside StoreWriter and one inside Sender, and each
// player's count of waiting packets, an atomic).
//
// Datagram path (handleDatagram):
//   from an address with a session  → client_gate.h → the message's handler
//   128 bytes from an address with a pending challenge → challenge response
//   128 bytes from any other address → challenge request (a name, answered only when registered)
//   anything else → dropped
// Every table is bounded: sessions (--max-players), entity slots (10000), pending challenges
// (MAX_PENDING, 5 s each), keys per name (identity_registry.h), cached fields (world.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "block_timers.h"
#include "creature_table.h"
#include "effect_timers.h"
#include "game_link.h"
#include "handshake.h"
#include "hosting.h"
#include "options.h"
#include "outbox.h"
#include "projectiles.h"
#include "replay_guard.h"
#include "save_alarm.h"
#include "session.h"
#include "store_writer.h"
#include "tick_stats.h"
#include "usage_rules.h"
#include "visibility.h"
#include "world.h"
#include "world_store.h"

namespace zven::server {

inline constexpr int REFRESH_TICKS = 25;            // a moving player is re-sent every 25 to 49 ticks
inline constexpr std::int64_t MORNING_HOUR = 6;     // a new world's clock starts here: the first day hour
inline constexpr std::int64_t SPAWN_WORLD_X = -64;  // centre of the spawn area, world tiles
inline constexpr std::int64_t SPAWN_WORLD_Y = -64;
inline constexpr int SPAWN_SEARCH_RADIUS = 64;
inline constexpr std::size_t MAX_DATAGRAMS_PER_POLL = 512;
inline constexpr std::chrono::milliseconds SHUTDOWN_SEND_WAIT{2000};  // for the goodbyes to leave

// A player online as hosting sees one: name and field.
struct online_player {
    std::string name;
    std::uint8_t zone = OVERWORLD;
    std::int32_t fldX = 0, fldY = 0;
};

class Server : public GameLink {
public:
    // `transmit` replaces sendmmsg for the sender thread (tests that hold or watch it).
    explicit Server(server_options options, Sender::transmit_fn transmit = nullptr);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens the store, settles the seed, starts the generator and binds the sockets. False with
    // `error` set (one line) on failure.
    bool start(std::string& error);
    // Serves until `stop` becomes true, then saves, says goodbye (message 1) to every player and
    // returns what shutdown() returns. The loop wakes at least every tick, so a stop is seen
    // within 20 ms.
    bool run(const std::atomic<bool>& stop);
    // One round of the loop: waits up to `timeoutMs` for datagrams and handles what arrived.
    void pollOnce(int timeoutMs);
    // One game tick of TICK_PERIOD: movement, the parts of the game, time, updates; the
    // once-a-second duties (tick value packet, idle drops, expired challenges, saving) when a
    // second has passed.
    void tick();
    // Hands everything unsaved to the writer thread and waits until it is on disk (one
    // transaction). False (and logged) on a store error.
    bool saveNow();
    // Ends every session with message 1, saves, ends the writer thread and waits (at most
    // SHUTDOWN_SEND_WAIT) until the goodbyes have left. True when everything
    // is on disk and no stored field or player failed to read during the run; false means the
    // operator has to look (the log says what), and zven-server exits with status 1.
    bool shutdown();
    // Hands what was posted to the sender thread and waits until it has left, at most `limit`:
    // for tests and the benchmark, which drive the loop themselves and then read their sockets.
    bool flushSends(std::chrono::milliseconds limit = std::chrono::seconds(5)) { return out_.flush(limit); }
    // Handles one datagram as if it had arrived on socket `socketIndex`.
    void handleDatagram(std::size_t socketIndex, const std::uint8_t* bytes, std::size_t length,
                        const sockaddr_storage& from, socklen_t fromSZ);

    World& world() noexcept { return world_; }
    WorldStore& store() noexcept { return store_; }
    CreatureTable& creatures() noexcept { return creatures_; }
    Projectiles& projectiles() noexcept { return projectiles_; }
    std::size_t sessionCount() const noexcept { return sessions_.size(); }
    std::size_t pendingCount() const noexcept { return handshake_.pending(); }
    const server_counters& counters() const noexcept { return counters_; }
    sender_figures senderFigures() const noexcept { return out_.senderFigures(); }
    const session_t* findSession(const std::string& name) const { return sessions_.byName(name); }
    session_t* findSession(const std::string& name) { return sessions_.byName(name); }
    std::uint8_t hour() const noexcept;
    std::int64_t hourMillis() const noexcept;  // one game hour in milliseconds of the game clock
    std::int32_t lastTickMicros() const noexcept { return lastTickMicros_; }
    // The pools of creatures and projectiles hold their catalogue limit times `factor` (1 to 100;
    // a load measurement raises it to put more into the world than play ever has).
    void setPoolFactor(unsigned factor) noexcept;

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

    // GameLink: each call goes to the part that owns the state.
    bool hurtPlayer(session_t& s, std::uint64_t decay, int damageKind) override;
    void gainZEnergy(session_t& s, std::uint64_t amount) override;
    void placePlayer(session_t& s, zint_t zone, std::int64_t worldX, std::int64_t worldY) override;
    creature_t* creatureAt(eint_t slot) override;
    void forCreaturesNear(std::uint8_t zone, double worldX, double worldY, double radius,
                          const std::function<void(creature_t&)>& visit) override;
    bool hurtCreature(creature_t& c, std::uint64_t decay, int damageKind, session_t* attacker, float pushX,
                      float pushY) override;
    void healCreature(creature_t& c, int points) override;
    creature_t* woollySheepAt(std::uint8_t zone, std::int64_t tileX, std::int64_t tileY) override;
    bool shearSheep(session_t& s, std::int64_t tileX, std::int64_t tileY) override;
    void inflictEffect(eint_t slot, int effect, float seconds) override;
    void clearEffects(eint_t slot) override;
    bool hasEffect(eint_t slot, int effect) const override;
    void sendEffectsTo(const session_t& viewer, eint_t slot) override;
    eint_t launchProjectile(zint_t type, std::uint8_t zone, double worldX, double worldY, float dirX, float dirY,
                            std::uint64_t decay, int pierce, int effect, float effectSeconds, eint_t shooterSlot,
                            bool fromPlayer) override;
    bool setRuleBlock(zint_t zone, std::int64_t worldX, std::int64_t worldY, int layer, zint_t id) override;
    void noteTimer(zint_t zone, std::int64_t worldX, std::int64_t worldY, int layer, zint_t id) override;
    bool changesRefused() const override { return saveAlarm_.editsRefused(); }

private:
    // A response from `peer`: a proven login is admitted.
    void handleResponse(const peer_t& peer, const std::uint8_t* bytes, const std::string& addrKey);
    // A new session for a proven login: the same name or address logged in before is replaced; a
    // known player comes back where he was, a newcomer starts near the spawn.
    void admit(const proven_login& login, const peer_t& peer, const std::string& addrKey);
    bool spawnPoint(std::int64_t& worldX, std::int64_t& worldY);

    void handleMessage(session_t& s, const struct client_request_t& request);
    void answerField(session_t& s, const segment_t& request);
    void relayStream(session_t& s, const char* text);
    // Ends a session (message 1 when `tellPlayer`); it leaves the table at the next sweep.
    void endSession(session_t& s, bool tellPlayer, const char* why);

    // Movement: a tick of a player's walk, zone portals, and what his viewers and
    // his own window learn when he crosses into another field.
    void move(session_t& s, double dt);
    void jumpZone(session_t& s, zint_t destination);
    void crossed(session_t& s, const place_t& left);

    // A player whose send queue overflowed: everything he sees, sent anew.
    void resendView(session_t& s);
    void everySecond(steady::time_point now);
    // Copies what changed since the last hand-over into a batch for the writer thread; returns the
    // newest generation handed over (what saveNow waits for).
    std::uint64_t handOver();
    // Once a second after the hand-over: what the players and the log are told while saves fail.
    void watchSaves(steady::time_point now);

    server_options options_;
    WorldStore store_;
    World world_;
    std::vector<int> sockets_;
    server_counters counters_;
    SessionTable sessions_;
    EntitySlots slots_;
    Outbox out_;
    Visibility visibility_;
    game_parts parts_;
    CreatureTable creatures_;
    Projectiles projectiles_;
    EffectTimers effects_;
    BlockTimers blockTimers_;
    UsageRules rules_;
    Handshake handshake_;
    ReplayGuard replays_;
    SaveAlarm saveAlarm_;
    std::uint64_t replayDropsLogged_ = 0;  // counters_.replayDrops at the last minute line
    std::uint64_t fullRefusalsLogged_ = 0;  // the sender's fullRefusals at its last log line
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
    std::int64_t gameMillis_ = 0;  // game time; whole ticks of 20 ms, so hours turn exactly
    std::uint8_t lastHour_ = 0;
    bool clockDirty_ = false;
    std::int32_t lastTickMicros_ = 0;
    std::uint64_t tickCount_ = 0;
    steady::time_point nextSecond_;
    std::unique_ptr<Hosting> hosting_;  // made by start()
};

}  // namespace zven::server
