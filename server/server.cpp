// zven-server's engine; see server.h for the datagram path and the bounds.
#include "server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unordered_set>
#include <utility>

#include "bridge/block_catalogue.h"
#include "bridge/entity_catalogue.h"
#include "client_gate.h"
#include "log.h"
#include "net/wire_writer.h"

namespace zven::server {

// The parts are built from references to members named before them in this list, and the alarm's
// thresholds are read from options_. This relies on those members being declared earlier in the
// class, because C++ initializes members in declaration order, not in the order written here.
Server::Server(server_options options, Sender::transmit_fn transmit)
    : options_(std::move(options)),
      world_(&store_),
      out_(sessions_, counters_, std::move(transmit)),
      visibility_(sessions_, out_, *this),
      parts_{world_, sessions_, slots_, out_, visibility_, *this, options_},
      creatures_(parts_),
      projectiles_(parts_),
      effects_(parts_),
      blockTimers_(parts_),
      rules_(parts_),
      handshake_(options_, out_, counters_),
      saveAlarm_(std::chrono::milliseconds(options_.saveWarnMs), std::chrono::milliseconds(options_.saveRefuseMs)) {
    // Only creatures and projectiles are registered as kinds with visibility_. Players reach it
    // through the explicit windowMoved and bodyMoved calls made on join, on leave and on field
    // crossings in this file.
    visibility_.addKind(creatures_);
    visibility_.addKind(projectiles_);
    // run() sets this again when its loop starts, so the first once-a-second round counts from the
    // start of the loop rather than from construction.
    nextSecond_ = steady::now() + std::chrono::seconds(1);
}

Server::~Server() {
    out_.stop();  // the sender thread sends through the sockets: it ends first
    // The sockets are closed only after out_.stop() has returned. Closed earlier, their descriptor
    // numbers could be reused while the sender thread still sends through them.
    for (int sock : sockets_) ::close(sock);
}

//-----------------------------------------------------------------------------
// [SECTION] Start-up
//-----------------------------------------------------------------------------

bool Server::start(std::string& error) {
    // The test is written as a negation so that a NaN speed also fails. A zero or negative player
    // speed is taken to mean the catalogue tables were never filled.
    if (!(entityType[PLAYER].speed > 0.0f)) {
        error = "the content catalogue is not built (libMain must run first)";
        return false;
    }
    // OPEN_NEW_WORLD is chosen only when options_.newWorld is set. On failure the store's own text
    // is already in `error`.
    if (!store_.open(options_.worldDir, error, options_.newWorld ? OPEN_NEW_WORLD : OPEN_WORLD)) return false;

    // The store's own reading errors stop the start: each of them would otherwise start something
    // over that the store still holds (a seed, the clock, the timers, the list of edited fields).
    const auto damaged = [&](const char* what) {
        // The lambda returns false, so `return damaged(...)` both fills `error` and ends start()
        // in one step.
        error = std::string("cannot read ") + what + " in " + options_.worldDir + "/world.sqlite: " +
                store_.lastError() + "; restore a backup of " + options_.worldDir;
        return false;
    };
    std::int64_t stored = 0;
    std::int32_t seed = 0;
    // The read has three outcomes. FAILED stops the start, MISSING marks a new world, and FOUND
    // means the stored value is used. A store that has never held a seed is therefore treated as a
    // new world.
    const store_read_e seedRead = store_.readMeta("seed", stored);
    if (seedRead == store_read_e::FAILED) return damaged("the seed");
    const bool newWorld = seedRead == store_read_e::MISSING;
    if (!newWorld) {
        // The stored seed always wins over --seed. A different value given on the command line is
        // only logged.
        seed = static_cast<std::int32_t>(stored);
        if (options_.seed && *options_.seed != seed)
            log("the world in %s already has seed %d; --seed %d ignored", options_.worldDir.c_str(), seed,
                *options_.seed);
    } else {
        if (options_.seed) {
            seed = *options_.seed;
        } else if (!fillRandom(&seed, sizeof seed)) {
            error = "no random source for the world seed";
            return false;
        }
        // The seed is written at once, so a restart before the first save generates the same
        // terrain.
        if (!store_.writeMeta("seed", seed)) {
            error = "cannot store the seed: " + store_.lastError();
            return false;
        }
    }
    std::int64_t clockMs = 0;
    if (newWorld) {
        // A new world starts in the morning, so a newcomer's first minutes are in daylight; the
        // clock is stored at once so a restart before the first save keeps it.
        gameMillis_ = MORNING_HOUR * hourMillis();
        if (!store_.writeMeta("clock", gameMillis_)) {
            error = "cannot store the clock: " + store_.lastError();
            return false;
        }
    } else {
        const store_read_e clockRead = store_.readMeta("clock", clockMs);
        if (clockRead == store_read_e::FAILED) return damaged("the game clock");
        // A missing clock or a negative stored value leaves gameMillis_ at whatever it already
        // held.
        if (clockRead == store_read_e::FOUND && clockMs >= 0) gameMillis_ = clockMs;
    }
    std::vector<stored_timer> timers;
    if (!store_.readTimers(timers)) return damaged("the block timers");
    // The timers are loaded before world_.start() and before the first tick, so
    // blockTimers_.step() sees every stored timer from the start.
    blockTimers_.load(timers);
    // Set from the loaded clock, so the first tick does not take the current hour for a change and
    // broadcast it.
    lastHour_ = hour();
    if (!world_.start(seed, &error)) {
        // rfind(..., 0) == 0 is a prefix test. Only world reading errors, which begin with "cannot
        // read", get the backup hint.
        if (error.rfind("cannot read", 0) == 0) error += "; restore a backup of " + options_.worldDir;
        return false;
    }
    if (!writer_.start(store_, error)) return false;

    // Sockets: one dual-stack socket on every address, or one per address of each --bind.
    std::string listening;
    // Sockets are non-blocking, so a drained socket returns instead of blocking the loop. The 1
    // MiB buffer requests are not checked, and the kernel may grant a different size.
    auto openSocket = [&](const sockaddr* at, socklen_t atSZ, int family, bool dualStack) -> bool {
        const int sock = socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
        if (sock < 0) return false;
        if (family == AF_INET6) {
            // The wildcard socket turns IPV6_V6ONLY off so it also takes IPv4 peers as mapped
            // addresses. An explicit IPv6 --bind keeps it on, so an IPv4 address of the same name
            // gets its own socket.
            const int v6only = dualStack ? 0 : 1;
            setsockopt(sock, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
        }
        const int buffer = 1 << 20;
        setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        // On failure errno still describes the bind, and the callers turn it into their error
        // text.
        if (bind(sock, at, atSZ) != 0) {
            ::close(sock);
            return false;
        }
        sockets_.push_back(sock);
        sockaddr_storage local{};
        socklen_t localSZ = sizeof local;
        // getsockname reports the port actually bound. With port 0 the log shows the port the
        // kernel picked.
        getsockname(sock, reinterpret_cast<sockaddr*>(&local), &localSZ);
        listening += (listening.empty() ? "" : ", ") + addressText(local, localSZ);
        return true;
    };
    if (options_.binds.empty()) {
        sockaddr_in6 any{};
        any.sin6_family = AF_INET6;
        any.sin6_addr = in6addr_any;
        any.sin6_port = htons(options_.port);
        if (!openSocket(reinterpret_cast<sockaddr*>(&any), sizeof any, AF_INET6, true)) {
            // A system without IPv6 still gets a server on every IPv4 address.
            sockaddr_in any4{};
            any4.sin_family = AF_INET;
            any4.sin_addr.s_addr = htonl(INADDR_ANY);
            any4.sin_port = htons(options_.port);
            // errno here comes from the IPv4 attempt, the last one made.
            if (!openSocket(reinterpret_cast<sockaddr*>(&any4), sizeof any4, AF_INET, false)) {
                error = "cannot bind UDP port " + std::to_string(options_.port) + ": " + std::strerror(errno);
                return false;
            }
        }
    } else {
        // Each name may resolve to several addresses, and every IPv4 or IPv6 one gets a socket.
        // One bound address is enough for the name. `why` keeps only the last failure's text.
        for (const std::string& name : options_.binds) {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_DGRAM;
            hints.ai_protocol = IPPROTO_UDP;
            hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
            addrinfo* list = nullptr;
            const std::string port = std::to_string(options_.port);
            // Any resolver failure, or an empty result, ends the start.
            if (getaddrinfo(name.c_str(), port.c_str(), &hints, &list) != 0 || list == nullptr) {
                error = "--bind " + name + ": no such address";
                return false;
            }
            int bound = 0;
            std::string why;
            for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
                if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
                if (openSocket(a->ai_addr, a->ai_addrlen, a->ai_family, false))
                    ++bound;
                else
                    why = std::strerror(errno);
            }
            freeaddrinfo(list);
            if (bound == 0) {
                error = "--bind " + name + ": cannot bind UDP port " + port + (why.empty() ? "" : ": " + why);
                return false;
            }
        }
    }
    log("start: seed %d%s, world %s, identities %s, listening on %s, at most %d players, hour %u", seed,
        newWorld ? " (a new world)" : "", options_.worldDir.c_str(), options_.identitiesDir.c_str(), listening.c_str(),
        options_.maxPlayers, static_cast<unsigned>(hour()));
    // Hosting is made only once the store, the writer and the sockets are up, and a failure to
    // start it fails the whole start.
    hosting_ = std::make_unique<Hosting>(*this, options_);
    if (!hosting_->start(error)) return false;
    std::error_code ec;
    // A missing registry does not stop the server; the message only tells the operator why every
    // login will fail.
    if (!std::filesystem::is_directory(options_.identitiesDir, ec))
        log("the identity registry %s does not exist yet: nobody can log in until an identity is registered "
            "(zven-server register NAME FILE --identities %s)",
            options_.identitiesDir.c_str(), options_.identitiesDir.c_str());
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Loop
//-----------------------------------------------------------------------------

bool Server::run(const std::atomic<bool>& stop) {
    // Ticks follow a fixed schedule (next += TICK_PERIOD), so a late tick is followed by earlier
    // ones and the average rate holds. A loop more than 5 periods behind drops the missed ticks
    // instead of running them back to back.
    auto next = steady::now() + TICK_PERIOD;
    nextSecond_ = steady::now() + std::chrono::seconds(1);
    while (!stop.load(std::memory_order_relaxed)) {
        const auto now = steady::now();
        if (now >= next) {
            tick();
            next += TICK_PERIOD;
            if (steady::now() - next > 5 * TICK_PERIOD) next = steady::now() + TICK_PERIOD;  // fell behind
            continue;
        }
        const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(next - now);
        // The wait is rounded up to whole milliseconds. For example, 1500 µs gives 2 ms and 1 µs
        // gives 1 ms, so poll does not wake before the tick is due and spin.
        pollOnce(static_cast<int>((wait.count() + 999) / 1000));
    }
    return shutdown();
}

void Server::pollOnce(int timeoutMs) {
    Outbox::Round round(out_);  // what the datagrams' answers send goes to the sender thread at the end
    std::vector<pollfd> fds;
    for (int sock : sockets_) fds.push_back({sock, POLLIN, 0});
    // Before start() there are no sockets, and this returns without polling.
    if (fds.empty()) return;
    // A negative timeout would make poll wait forever, so it is clamped to 0. Timeouts and poll
    // errors both return and leave the loop to check the tick.
    if (poll(fds.data(), fds.size(), std::max(0, timeoutMs)) <= 0) return;
    std::uint8_t buffer[2048];
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if ((fds[i].revents & POLLIN) == 0) continue;
        // Each socket yields at most MAX_DATAGRAMS_PER_POLL datagrams per poll, so a flooded
        // socket cannot keep run() from reaching its next tick.
        for (std::size_t n = 0; n < MAX_DATAGRAMS_PER_POLL; ++n) {
            sockaddr_storage from{};
            socklen_t fromSZ = sizeof from;
            const ssize_t got = recvfrom(fds[i].fd, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC,
                                         reinterpret_cast<sockaddr*>(&from), &fromSZ);
            // A negative result includes EAGAIN once the socket is drained, and it ends this
            // socket's round.
            if (got < 0) break;
            // MSG_TRUNC reports the datagram's real length: anything above the buffer is no packet
            // of ours and is dropped unread.
            if (static_cast<std::size_t>(got) > sizeof buffer) continue;
            // The socket's index is passed on so that replies and a new session's channel use the
            // socket the datagram arrived on.
            handleDatagram(i, buffer, static_cast<std::size_t>(got), from, fromSZ);
        }
    }
}

void Server::handleDatagram(std::size_t socketIndex, const std::uint8_t* bytes, std::size_t length,
                            const sockaddr_storage& from, socklen_t fromSZ) {
    ++counters_.datagrams;
    // An address that addressKey cannot turn into a key gives an empty string, and the datagram is
    // dropped.
    const std::string key = addressKey(from, fromSZ);
    if (key.empty() || socketIndex >= std::max<std::size_t>(sockets_.size(), 1)) return;
    const peer_t peer{sockets_.empty() ? -1 : sockets_[socketIndex], from, fromSZ};
    const auto now = steady::now();
    if (session_t* found = sessions_.byAddress(key)) {
        session_t& s = *found;
        // The player's client may have restarted on the same address and answers its challenge.
        // Its response is told by the challenge's IV before the session's key is tried on it:
        // read with that key, one response in about 64 would pass as a message of the old session
        // and the new login would never be answered.
        if (handshake_.carriesChallengeIv(key, bytes, length)) {
            handleResponse(peer, bytes, key);
            return;
        }
        // The rate limit is taken before any decryption, so datagrams beyond the session's budget
        // cost no cipher work.
        if (!s.books.messages.take(now)) {
            ++counters_.rateDrops;
            return;
        }
        client_request_t request;
        const gate_e result = readClientDatagram(bytes, length, s.link.key.data(), request);
        if (result == GATE_OK) {
            // A copy of a datagram the identity sent before (in this session or an earlier one).
            if (!replays_.fresh(s.link.name, bytes)) {
                ++counters_.replayDrops;
                if (options_.verbose) log("dropped from %s: sent before", printable(s.link.name, 16).c_str());
                return;
            }
            s.books.lastHeard = now;
            handleMessage(s, request);
            return;
        }
        // A datagram the session's key does not open, but which is shaped like a login request, is
        // handled as a new handshake from this address, for example after the client restarted.
        if (looksLikeRequest(bytes, length)) {
            handshake_.request(peer, bytes, key);
            return;
        }
        ++counters_.gateDrops;
        if (options_.verbose) log("dropped from %s: %s", printable(s.link.name, 16).c_str(), gateReason(result));
        return;
    }
    // No session: only handshake traffic.
    if (length != GENERIC_PACKET_SZ) return;
    if (handshake_.pendingFor(key)) handleResponse(peer, bytes, key);
    else handshake_.request(peer, bytes, key);
}

//-----------------------------------------------------------------------------
// [SECTION] Sessions
//-----------------------------------------------------------------------------

void Server::handleResponse(const peer_t& peer, const std::uint8_t* bytes, const std::string& addrKey) {
    // Only a response that proves the identity yields a login. Anything else ends here without an
    // answer from this method.
    if (const std::optional<proven_login> login = handshake_.response(peer, bytes, addrKey))
        admit(*login, peer, addrKey);
}

void Server::admit(const proven_login& login, const peer_t& peer, const std::string& addrKey) {
    // strnlen bounds the copy by the buffer, so a name that fills every byte still yields a proper
    // string. `shown` is the form used in log lines.
    const std::string name(login.name, strnlen(login.name, sizeof login.name));
    const std::string shown = printable(login.name, sizeof login.name);
    const std::string where = addressText(peer.addr, peer.addrSZ);
    // The same name again: the newer login wins and the older session is told it is over — unless
    // it sits at this very address, where the client now waits for its type-6 reply and would take
    // a goodbye for a failed login.
    for (const auto& other : sessions_)
        if (!other->books.closed && name == other->link.name)
            endSession(*other, other->link.addrKey != addrKey, "replaced by a new login");
    if (session_t* old = sessions_.byAddress(addrKey))
        endSession(*old, false, "replaced by a new login from its address");
    // Ended sessions are removed before the player count is checked. A re-login on a full server
    // therefore succeeds, because the session it replaces no longer counts.
    sessions_.sweep();

    if (static_cast<int>(sessions_.size()) >= options_.maxPlayers) {
        ++counters_.refusedHandshakes;
        log("refused handshake from %s for \"%s\": the server is full (%d players)", where.c_str(), shown.c_str(),
            options_.maxPlayers);
        return;
    }
    stored_player saved;
    bool known = false;
    // A player who left is looked up in leftPlayers_ first. His copy there is kept until its save
    // is committed, and the store may still hold an older one.
    if (auto left = leftPlayers_.find(name); left != leftPlayers_.end()) {
        saved = left->second.player;
        known = true;
    } else {
        const store_read_e read = store_.readPlayer(name, saved);
        if (read == store_read_e::FAILED) {
            // Never a fresh start over a stored player: his progress is still in the store.
            ++counters_.refusedHandshakes;
            ++counters_.unreadablePlayers;
            log("refused handshake from %s for \"%s\": the stored player cannot be read (%s); restore a backup of "
                "the world",
                where.c_str(), shown.c_str(), store_.lastError().c_str());
            return;
        }
        // MISSING leaves `known` false, and the player starts fresh at the spawn point below.
        known = read == store_read_e::FOUND;
    }
    // A negative slot means none is free. Nothing has been changed yet, so the refusal leaves no
    // half-made session.
    const eint_t slot = slots_.take();
    if (slot < 0) {
        ++counters_.refusedHandshakes;
        log("refused handshake from %s for \"%s\": no free entity slot", where.c_str(), shown.c_str());
        return;
    }
    auto made = std::make_unique<session_t>();
    session_t& s = *made;
    s.link.peer = peer;
    s.link.addrKey = addrKey;
    s.link.key = login.key;
    // The channel gets its address and key here, before any packet is posted to it, and they stay
    // fixed for the session's life.
    s.link.channel = std::make_shared<send_channel>(peer, login.key);
    std::memcpy(s.link.name, login.name, sizeof s.link.name);
    // Byte 15 is zeroed so the copy always ends in a terminator for %s and for name comparisons.
    s.link.name[15] = 0;
    s.slot = slot;
    const auto now = steady::now();
    s.books.lastHeard = now;
    // Field fetches come in bursts (64 segments per edited field, 9 fields), so the message budget
    // is generous; stream lines get one a second with a small burst.
    s.books.messages = rate_limit{800, 400, 800, now};
    s.books.stream = rate_limit{3, 1, 3, now};

    if (known) {
        restorePlayer(s, saved);
    } else {
        // spawnPoint's result is not checked. x and y start at the fixed spawn tile, and +0.5
        // below centres the player on whichever tile they hold.
        std::int64_t x = SPAWN_WORLD_X, y = SPAWN_WORLD_Y;
        spawnPoint(x, y);
        s.zone = OVERWORLD;
        s.worldX = static_cast<double>(x) + 0.5;
        s.worldY = static_cast<double>(y) + 0.5;
        s.fldX = fieldOf(x);
        s.fldY = fieldOf(y);
        s.health = static_cast<std::uint16_t>(maxPlayerHealth());
        s.status.priv.portStone = NO_WALL;
        s.status.priv.portZone = OVERWORLD;
        s.status.priv.portFldX = s.fldX;
        s.status.priv.portFldY = s.fldY;
        s.status.priv.portPosX = static_cast<std::uint8_t>(tileOf(x));
        s.status.priv.portPosY = static_cast<std::uint8_t>(tileOf(y));
    }
    s.speed = entityType[PLAYER].speed * world_.friction(s.zone, floorTile(s.worldX), floorTile(s.worldY));
    // A player who arrives on a portal tile is marked as standing on it, so move() does not send
    // him through until he has stepped off and back on.
    s.onPortal = block[1][world_.blockAt(s.zone, floorTile(s.worldX), floorTile(s.worldY), 1)].subType == ZONE_PORTAL;
    // Marked dirty so the next once-a-second hand-over writes the new or restored player to the
    // store.
    s.books.dirty = true;
    sessions_.add(std::move(made));
    handshake_.remember(peer);

    // The own entity goes first, then the seed, hour and status. Criteria are sent only when
    // non-zero.
    out_.send(s, writeEntity(SM_OWN_ENTITY, entityOf(s)));
    out_.send(s, writeSeed(world_.seed()));
    out_.send(s, writeHour(hour()));
    out_.send(s, writeStatus(s.status));
    for (int c = 0; c < MAX_CRITERION; ++c)
        if (s.criteria[c] != 0) out_.send(s, writeCriterion(c, s.criteria[c]));
    // The newcomer learns of everything in his window; those in whose window he stands, of him.
    visibility_.windowMoved(s, std::nullopt);
    visibility_.bodyMoved(s, std::nullopt, s.place(), writeEntity(SM_ENTITY, entityOf(s)), false);
    char line[STREAM_LINE_SZ];
    std::snprintf(line, sizeof line, "%s joined", s.link.name);
    out_.sendToAll(writeStream(line));
    // The broadcast about refused changes went out before this player joined, so he is told on his
    // own.
    if (saveAlarm_.editsRefused()) out_.send(s, writeStream(EDITS_REFUSED_LINE));
    log("join \"%s\" from %s, slot %d, %s field (%d, %d), %zu players", shown.c_str(), where.c_str(), slot,
        s.zone == CAVERN ? "cavern" : "overworld", s.fldX, s.fldY, sessions_.size());
}

bool Server::spawnPoint(std::int64_t& worldX, std::int64_t& worldY) {
    // The search is centred on the fixed spawn tile and goes at most SPAWN_SEARCH_RADIUS out in
    // the overworld.
    return world_.nearestWalkable(OVERWORLD, SPAWN_WORLD_X, SPAWN_WORLD_Y, SPAWN_SEARCH_RADIUS, worldX, worldY);
}

void Server::handleMessage(session_t& s, const client_request_t& r) {
    if (options_.verbose)
        log("message %u from \"%s\"", static_cast<unsigned>(r.type), printable(s.link.name, 16).c_str());
    switch (r.type) {
        case CM_LEAVE:
            endSession(s, false, "left");
            // The sweep frees the session record at once. Nothing after the break touches `s`,
            // which no longer exists.
            sessions_.sweep();
            break;
        case CM_MOVE: {
            // Values up to WEST press a key and larger values release one. direction % 4 folds
            // both onto the same four cases, and any result other than NORTH, EAST or SOUTH lands
            // on the west key.
            const bool press = r.direction <= WEST;
            switch (r.direction % 4) {
                case NORTH: s.keyNorth = press; break;
                case EAST: s.keyEast = press; break;
                case SOUTH: s.keySouth = press; break;
                default: s.keyWest = press; break;
            }
            s.books.changed = true;
            break;
        }
        case CM_FIELD_REQUEST:
            answerField(s, r.segment);
            break;
        case CM_CHOOSE_ARTIFACT: rules_.chooseArtifact(s, r.choice.role, r.choice.artifact); break;
        case CM_USAGE: rules_.usageMessage(s, r.usage); break;
        case CM_RETURN_TO_PORT: rules_.returnToPort(s); break;
        case CM_STREAM:
            relayStream(s, r.stream);
            break;
        default:  // menu opened: no effect on the world
            break;
    }
}

void Server::answerField(session_t& s, const segment_t& request) {
    // Only the requester's own 3 × 3 window is answered with contents: nobody maps the world.
    if (!windowHolds(s.place(), place_t{static_cast<std::uint8_t>(request.zone), request.fldX, request.fldY})) {
        out_.send(s, writeRequestAgain());
        return;
    }
    // An unedited field is never sent: the client builds it itself from the seed it got at login.
    if (!world_.isEdited(request.zone, request.fldX, request.fldY)) {
        out_.send(s, writeGenerateField());
        return;
    }
    const field_t* f = world_.field(request.zone, request.fldX, request.fldY);
    // An edited field that world_ cannot hand out right now is asked for again rather than sent
    // empty.
    if (f == nullptr) {
        out_.send(s, writeRequestAgain());
        return;
    }
    out_.sendSegment(s, *f, request.zone, request.posX);
}

void Server::relayStream(session_t& s, const char* text) {
    // The budget is taken before the empty check, so empty lines and commands also use up the
    // stream allowance.
    if (!s.books.stream.take(steady::now())) {
        ++counters_.rateDrops;
        return;
    }
    if (text[0] == 0) return;
    if (text[0] == '/') {  // a command: answered to the caller alone, never relayed
        if (hosting_) hosting_->command(s.link.name, text);
        return;
    }
    char line[STREAM_LINE_SZ];  // "name: text", cut to 59 characters
    // snprintf cuts the line to STREAM_LINE_SZ - 1 characters and always terminates it.
    std::snprintf(line, sizeof line, "%s: %s", s.link.name, text);
    out_.sendToAll(writeStream(line));
    if (options_.verbose) log("stream %s", printable(line, sizeof line).c_str());
}

void Server::endSession(session_t& s, bool tellPlayer, const char* why) {
    // The closed flag makes a second end of the same session a no-op, for example an idle timeout
    // after a kick in the same second.
    if (s.books.closed) return;
    s.books.closed = true;
    // The goodbye is posted before the body is removed from the viewers, and only when asked. A
    // replaced login at the same address gets none.
    if (tellPlayer) out_.send(s, writeClose());
    visibility_.bodyMoved(s, s.place(), std::nullopt, message_t{}, false);
    // Generation 0 marks the copy as not yet handed to the writer. A second leave under the same
    // name overwrites the older copy.
    leftPlayers_[std::string(s.link.name)] = left_player{storedPlayer(s), 0};
    // From here on, datagrams from this address find no session. The record itself stays until the
    // next sweep.
    sessions_.forgetAddress(s);
    effects_.forget(s.slot);  // effects end with the session; the slot may go to someone else
    // The effects on the slot are dropped before the slot is returned, so the next owner of the
    // slot starts with none.
    slots_.give(s.slot);
    char line[STREAM_LINE_SZ];
    std::snprintf(line, sizeof line, "%s left", s.link.name);
    out_.sendToAll(writeStream(line));
    log("leave \"%s\" (%s), %zu players", printable(s.link.name, 16).c_str(), why, sessions_.open());
}

//-----------------------------------------------------------------------------
// [SECTION] Movement
//-----------------------------------------------------------------------------

void Server::move(session_t& s, double dt) {
    const int tx = s.tendX(), ty = s.tendY();
    float nx = 0, ny = 0;
    if (tx != 0 || ty != 0) {
        // The direction is normalized so diagonals are not faster. For tx = ty = 1, the length is
        // √2 and nx = ny ≈ 0.707.
        const float length = std::sqrt(static_cast<float>(tx * tx + ty * ty));
        nx = static_cast<float>(tx) / length;
        ny = static_cast<float>(ty) / length;
    }
    const std::int64_t startX = floorTile(s.worldX), startY = floorTile(s.worldY);
    // Friction is read at the tile the step starts from, not at the one it ends on.
    const float speed = entityType[PLAYER].speed * world_.friction(s.zone, startX, startY);
    const std::uint8_t zone = s.zone;
    const axes_step step =
        stepAxes(s, nx, ny, speed, dt, [&](std::int64_t x, std::int64_t y) { return world_.walkable(zone, x, y); });
    // A change of direction or of speed is broadcast; a steady walk is not, apart from the
    // periodic refresh below.
    if (step.movedX != s.dirX || step.movedY != s.dirY || speed != s.speed) s.books.changed = true;
    s.dirX = step.movedX;
    s.dirY = step.movedY;
    s.speed = speed;
    const bool moving = step.movedX != 0 || step.movedY != 0;
    if (moving) {
        s.books.dirty = true;
        // Refreshes are spread over the ticks by slot, so players who started together do not
        // all fall due in the same tick.
        if (++s.books.ticksSinceUpdate >= REFRESH_TICKS &&
            (tickCount_ + static_cast<std::uint64_t>(s.slot)) % REFRESH_TICKS == 0)
            s.books.changed = true;
    }
    place_t left;
    // refile reports the place left when the player crossed into another field, and the viewers
    // and the window follow him.
    if (s.refile(left)) {
        crossed(s, left);
        s.books.changed = true;
    }
    const zint_t wall = world_.blockAt(s.zone, step.tileX, step.tileY, 1);
    const bool portal = block[1][wall].subType == ZONE_PORTAL;
    // A portal takes a player who steps onto it, not one who arrived on it and still stands there.
    if (portal && !s.onPortal && block[1][wall].sub.portal.destination != s.zone &&
        block[1][wall].sub.portal.destination <= CAVERN)
        jumpZone(s, block[1][wall].sub.portal.destination);
    else
        s.onPortal = portal;
    // A trap fires once per step onto its tile, not for every tick spent standing there.
    // (A portal tile is no trap, and only a portal moves the player here.)
    if ((step.tileX != startX || step.tileY != startY) && !portal) rules_.stepOnto(s, step.tileX, step.tileY);
}

void Server::jumpZone(session_t& s, zint_t destination) {
    std::int64_t x = 0, y = 0;
    // The landing is searched within 16 tiles of the same coordinates in the destination zone.
    if (!world_.nearestWalkable(destination, floorTile(s.worldX), floorTile(s.worldY), 16, x, y)) {
        s.onPortal = true;  // nowhere to land: stay, and do not try again until the player steps off
        return;
    }
    placePlayer(s, destination, x, y);
}

void Server::placePlayer(session_t& s, zint_t zone, std::int64_t worldX, std::int64_t worldY) {
    const place_t left = s.place();
    rules_.cancelUsage(s);  // its tile lies in the world the player just left
    s.zone = static_cast<std::uint8_t>(zone);
    s.worldX = static_cast<double>(worldX) + 0.5;
    s.worldY = static_cast<double>(worldY) + 0.5;
    s.fldX = fieldOf(worldX);
    s.fldY = fieldOf(worldY);
    // Landing on a portal marks it as stood on, so the player is not sent straight back.
    s.onPortal = block[1][world_.blockAt(s.zone, worldX, worldY, 1)].subType == ZONE_PORTAL;
    s.books.dirty = true;
    crossed(s, left);
    // Message 12 makes the client drop its window and fetch the nine fields around the landing.
    out_.send(s, writeEntity(SM_ENTITY_RELOAD, entityOf(s)));
    s.books.changed = true;
}

void Server::crossed(session_t& s, const place_t& left) {
    // The body moves for the viewers before the player's own window moves.
    visibility_.bodyMoved(s, left, s.place(), writeEntity(SM_ENTITY, entityOf(s)), true);
    visibility_.windowMoved(s, left);
}

//-----------------------------------------------------------------------------
// [SECTION] Tick
//-----------------------------------------------------------------------------

void Server::tick() {
    const auto started = steady::now();
    Outbox::Round round(out_);
    ++tickCount_;
    // dt is the nominal period, not the time measured since the last tick.
    const double dt = std::chrono::duration<double>(TICK_PERIOD).count();
    for (const auto& s : sessions_)
        if (!s->books.closed) move(*s, dt);
    // Every player moves before any rules step, so the rules see everyone's new position.
    for (const auto& s : sessions_)
        if (!s->books.closed) rules_.step(*s, static_cast<float>(dt));
    creatures_.step(dt, tickCount_);
    projectiles_.step(dt);
    effects_.step();
    // At most one entity message per changed player per tick goes to his viewers. Sending it
    // resets the refresh count that move() uses.
    for (const auto& s : sessions_) {
        if (s->books.closed || !s->books.changed) continue;
        out_.sendToViewers(s->place(), writeEntity(SM_ENTITY, entityOf(*s)));
        s->books.changed = false;
        s->books.ticksSinceUpdate = 0;
    }
    // The game clock advances only with ticks actually run, so ticks dropped in run() when it
    // falls behind add no game time.
    gameMillis_ += std::chrono::duration_cast<std::chrono::milliseconds>(TICK_PERIOD).count();
    blockTimers_.step(gameMillis_);
    // The clock is marked every tick, so every save batch carries the current game time.
    clockDirty_ = true;
    const std::uint8_t now = hour();
    if (now != lastHour_) {
        lastHour_ = now;
        out_.sendToAll(writeHour(now));
    }
    if (started >= nextSecond_) {
        everySecond(started);
        nextSecond_ += std::chrono::seconds(1);
        // After a stall of more than a second the schedule restarts from now, instead of calling
        // everySecond once for each missed second.
        if (nextSecond_ <= started) nextSecond_ = started + std::chrono::seconds(1);
    }
    if (hosting_) hosting_->tick();
    // The sweep comes after everySecond and hosting, which may end sessions through idle timeouts
    // and kicks.
    sessions_.sweep();
    creatures_.sweep();
    for (const auto& s : sessions_) {
        // A player who lost messages to a full queue gets his view anew once it has mostly gone.
        if (s->books.closed || !s->link.channel) continue;
        const send_channel& channel = *s->link.channel;
        // While the server's whole queue is more than half full, the views wait: sent past the
        // bound, many at once would fill it again.
        if (channel.refused != s->books.resentAfter &&
            channel.waiting.load(std::memory_order_relaxed) < SEND_QUEUE_LIMIT / 4 &&
            out_.waitingBytes() < SEND_BYTES_LIMIT / 2)
            resendView(*s);
    }
    // The hand-over comes last, so the resent views and every message of this tick leave together.
    out_.handOver();  // the sender thread seals and sends what this tick made
    lastTickMicros_ = static_cast<std::int32_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(steady::now() - started).count());
    minuteTicks_.add(lastTickMicros_);
    runTicks_.add(lastTickMicros_);
}

void Server::resendView(session_t& s) {
    const std::uint64_t refused = s.link.channel->refused;
    // For example, with refused 30 and resentAfter 10, the log reports 20 dropped messages and
    // resentAfter becomes 30.
    log("sending \"%s\" his view again: %llu messages were dropped with his or the server's send queue full",
        printable(s.link.name, 16).c_str(), static_cast<unsigned long long>(refused - s.books.resentAfter));
    s.books.resentAfter = refused;
    // Whole, past the bound: it replaces what was lost, and a window holds a bounded number of
    // entities. As after a zone jump, message 12 makes his client fetch its nine fields again,
    // which brings back the blocks he missed.
    Outbox::Unbounded whole(out_);
    out_.send(s, writeEntity(SM_ENTITY_RELOAD, entityOf(s)));
    out_.send(s, writeHour(hour()));
    out_.send(s, writeStatus(s.status));
    for (int c = 0; c < MAX_CRITERION; ++c)
        if (s.criteria[c] != 0) out_.send(s, writeCriterion(c, s.criteria[c]));
    // The player's own effects are resent too, since messages about them may have been among those
    // dropped.
    effects_.sendTo(s, s.slot);
    visibility_.windowMoved(s, std::nullopt);
}

void Server::everySecond(steady::time_point now) {
    for (const auto& s : sessions_)
        if (!s->books.closed) out_.sendTickValue(*s, lastTickMicros_);
    for (const auto& s : sessions_)
        if (!s->books.closed && now - s->books.lastHeard > std::chrono::seconds(options_.idleSeconds))
            endSession(*s, true, "silent too long");
    handshake_.expire(now);
    // fullRefusals only grows, so the difference from the last logged value is the number refused
    // since then.
    if (const std::uint64_t full = out_.senderFigures().fullRefusals; full != fullRefusalsLogged_) {
        log("send queue of the server full: %llu messages dropped in the last second",
            static_cast<unsigned long long>(full - fullRefusalsLogged_));
        fullRefusalsLogged_ = full;
    }
    handOver();  // the writer thread does the disk work; the tick goes on
    // The alarm is fed after the hand-over, once a second, which is the pace SaveAlarm expects.
    watchSaves(now);
    // The minute's figures are logged and cleared after 60 calls of this method.
    if (++secondsThisMinute_ == 60) {
        log("ticks in the last minute: median %d us, p99 %d us, max %d us, %llu ticks; %llu replayed datagrams dropped",
            minuteTicks_.quantile(0.5), minuteTicks_.quantile(0.99), minuteTicks_.max(),
            static_cast<unsigned long long>(minuteTicks_.count()),
            static_cast<unsigned long long>(counters_.replayDrops - replayDropsLogged_));
        replayDropsLogged_ = counters_.replayDrops;
        minuteTicks_.clear();
        secondsThisMinute_ = 0;
    }
    // The 3 × 3 window of every session in sessions_ is kept in memory. world_.trim also gets the
    // writer's committed generation.
    std::unordered_set<field_key, field_key_hash> pinned;
    for (const auto& s : sessions_)
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) pinned.insert({s->zone, s->fldX + dx, s->fldY + dy});
    world_.trim(pinned, writer_.committed());
}

std::int64_t Server::hourMillis() const noexcept {
    // The hour lasts at least 1 ms, so hour() never divides by zero. For example, hourSeconds
    // 0.0004 rounds to 0 ms and becomes 1.
    return std::max<std::int64_t>(1, std::llround(options_.hourSeconds * 1000.0));
}

// For example, an hourMillis() of 60000 and a gameMillis_ of 1,500,000 give 25 whole hours, which
// is hour 1.
std::uint8_t Server::hour() const noexcept { return static_cast<std::uint8_t>((gameMillis_ / hourMillis()) % 24); }

void Server::setPoolFactor(unsigned factor) noexcept {
    // The factor is clamped to 1 through 100 before both pools get it.
    const unsigned f = std::clamp(factor, 1u, 100u);
    creatures_.setPoolFactor(f);
    projectiles_.setPoolFactor(f);
}

//-----------------------------------------------------------------------------
// [SECTION] Saving
//-----------------------------------------------------------------------------

std::uint64_t Server::handOver() {
    const std::uint64_t committed = writer_.committed();
    for (auto it = leftPlayers_.begin(); it != leftPlayers_.end();)
        it = it->second.generation != 0 && it->second.generation <= committed ? leftPlayers_.erase(it) : ++it;
    counters_.saves = writer_.saves();
    counters_.saveErrors = writer_.errors();

    // The generation is used only if the batch carries something. An empty batch consumes no
    // number.
    const std::uint64_t generation = handedOver_ + 1;
    save_batch batch;
    if (clockDirty_) batch.clock = gameMillis_;
    // The dirty fields are tagged with the generation that will carry them.
    world_.takeDirty(generation, batch.fields);
    batch.timers = blockTimers_.takeChanged();
    // Players who left first, so a player who is back has his session's newer copy written.
    for (auto& [name, left] : leftPlayers_)
        if (left.generation == 0) {
            batch.players[name] = left.player;
            left.generation = generation;
        }
    for (const auto& s : sessions_)
        if (!s->books.closed && s->books.dirty) {
            // The batch is a map by name, so an open session's copy overwrites a left copy of the
            // same name put in just before.
            batch.players[s->link.name] = storedPlayer(*s);
            s->books.dirty = false;
        }
    clockDirty_ = false;
    // With nothing to write, the last generation handed over is returned, and saveNow() waits for
    // that one instead.
    if (batch.empty()) return handedOver_;
    writer_.submit(std::move(batch), generation);
    handedOver_ = generation;
    return handedOver_;
}

void Server::watchSaves(steady::time_point now) {
    const auto failingFor = [&] {
        // The time is cut to whole seconds for the log.
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(saveAlarm_.failingFor(now)).count());
    };
    switch (saveAlarm_.update(writer_.failing(), now)) {
        case SaveAlarm::SAVES_FAILING:
            log("saving has failed for %lld s (%llu failed saves so far): the players are told", failingFor(),
                static_cast<unsigned long long>(writer_.errors()));
            out_.sendToAll(writeStream(SAVES_FAILING_LINE));
            break;
        case SaveAlarm::EDITS_REFUSED:
            log("saving has failed for %lld s: no use that changes the world is taken until a save succeeds; "
                "a stop now loses everything since the last good save",
                failingFor());
            out_.sendToAll(writeStream(EDITS_REFUSED_LINE));
            break;
        case SaveAlarm::SAVES_BACK:
            log("saving works again");
            out_.sendToAll(writeStream(SAVES_BACK_LINE));
            break;
        case SaveAlarm::EDITS_BACK:
            log("saving works again: uses that change the world are taken again");
            out_.sendToAll(writeStream(EDITS_BACK_LINE));
            break;
        case SaveAlarm::SAVES_STEADY:
            break;
    }
}

bool Server::saveNow() {
    // saveNow() waits for the generation that holds everything handed over so far, including what
    // this call hands over.
    const bool ok = writer_.wait(handOver());
    counters_.saves = writer_.saves();
    counters_.saveErrors = writer_.errors();
    return ok;
}

bool Server::shutdown() {
    if (hosting_) hosting_->stop();  // a backup in progress is abandoned; the save below is what counts
    Outbox::Round round(out_);
    // Every open player gets a goodbye and a generation-0 copy in leftPlayers_, so the saveNow()
    // below writes all of them.
    for (const auto& s : sessions_) {
        if (s->books.closed) continue;
        out_.send(*s, writeClose());
        leftPlayers_[std::string(s->link.name)] = left_player{storedPlayer(*s), 0};
        s->books.closed = true;
        sessions_.forgetAddress(*s);
    }
    std::size_t players = 0;
    // Only copies not yet handed to the writer are counted, which is the number of players this
    // last save carries.
    for (const auto& [name, left] : leftPlayers_) players += left.generation == 0 ? 1 : 0;
    sessions_.clear();
    // The goodbyes leave while the store writes.
    out_.handOver();
    const bool handed = saveNow();
    // Shutdown succeeds only if both the final save and the writer's stop succeed.
    const bool saved = writer_.stop() && handed;
    // The wait for the goodbyes is bounded by SHUTDOWN_SEND_WAIT. Running out of time is only
    // logged and does not fail the shutdown.
    if (!out_.flush(SHUTDOWN_SEND_WAIT)) log("stop: not every goodbye was sent within %lld ms",
                                             static_cast<long long>(SHUTDOWN_SEND_WAIT.count()));
    const std::size_t unreadable = world_.unreadableFields() + counters_.unreadablePlayers;
    log("stop: %s (%zu players); ticks median %d us, p99 %d us, max %d us, %llu ticks; %llu replayed datagrams dropped",
        saved ? "world saved" : "SAVE FAILED: what changed since the last good save is lost", players,
        runTicks_.quantile(0.5), runTicks_.quantile(0.99), runTicks_.max(),
        static_cast<unsigned long long>(runTicks_.count()), static_cast<unsigned long long>(counters_.replayDrops));
    if (unreadable > 0)
        log("the store is damaged: %zu stored fields and %llu stored players could not be read (see above); restore a "
            "backup of %s",
            world_.unreadableFields(), static_cast<unsigned long long>(counters_.unreadablePlayers),
            options_.worldDir.c_str());
    // Unreadable fields or players make the shutdown fail even when the save succeeded, so the
    // damage is not missed.
    return saved && unreadable == 0;
}

//-----------------------------------------------------------------------------
// [SECTION] Calls between the parts of the game
//-----------------------------------------------------------------------------

bool Server::hurtPlayer(session_t& s, std::uint64_t decay, int damageKind) {
    return rules_.hurtPlayer(s, decay, damageKind);
}

void Server::gainZEnergy(session_t& s, std::uint64_t amount) { rules_.gainZEnergy(s, amount); }

creature_t* Server::creatureAt(eint_t slot) { return creatures_.at(slot); }

void Server::forCreaturesNear(std::uint8_t zone, double worldX, double worldY, double radius,
                              const std::function<void(creature_t&)>& visit) {
    creatures_.forNear(zone, worldX, worldY, radius, visit);
}

bool Server::hurtCreature(creature_t& c, std::uint64_t decay, int damageKind, session_t* attacker, float pushX,
                          float pushY) {
    return creatures_.hurt(c, decay, damageKind, attacker, pushX, pushY);
}

void Server::healCreature(creature_t& c, int points) { creatures_.heal(c, points); }

creature_t* Server::woollySheepAt(std::uint8_t zone, std::int64_t tileX, std::int64_t tileY) {
    return creatures_.woollySheepAt(zone, tileX, tileY);
}

bool Server::shearSheep(session_t& s, std::int64_t tileX, std::int64_t tileY) {
    return creatures_.shear(s, tileX, tileY);
}

void Server::inflictEffect(eint_t slot, int effect, float seconds) { effects_.inflict(slot, effect, seconds); }

void Server::clearEffects(eint_t slot) { effects_.clear(slot); }

bool Server::hasEffect(eint_t slot, int effect) const { return effects_.has(slot, effect); }

void Server::sendEffectsTo(const session_t& viewer, eint_t slot) { effects_.sendTo(viewer, slot); }

eint_t Server::launchProjectile(zint_t type, std::uint8_t zone, double worldX, double worldY, float dirX, float dirY,
                                std::uint64_t decay, int pierce, int effect, float effectSeconds, eint_t shooterSlot,
                                bool fromPlayer) {
    return projectiles_.launch(type, zone, worldX, worldY, dirX, dirY, decay, pierce, effect, effectSeconds,
                               shooterSlot, fromPlayer);
}

bool Server::setRuleBlock(zint_t zone, std::int64_t worldX, std::int64_t worldY, int layer, zint_t id) {
    return rules_.setRuleBlock(zone, worldX, worldY, layer, id);
}

void Server::noteTimer(zint_t zone, std::int64_t worldX, std::int64_t worldY, int layer, zint_t id) {
    // Timers are stamped with the current game clock. That is why setHour() shifts them along with
    // the clock.
    blockTimers_.note(zone, worldX, worldY, layer, id, gameMillis_);
}

//-----------------------------------------------------------------------------
// [SECTION] Hosting
//-----------------------------------------------------------------------------

std::vector<online_player> Server::onlinePlayers() const {
    std::vector<online_player> online;
    // Closed sessions that have not been swept yet are left out.
    for (const auto& s : sessions_)
        if (!s->books.closed) online.push_back(online_player{s->link.name, s->zone, s->fldX, s->fldY});
    return online;
}

bool Server::tell(const std::string& name, const char* line) {
    const session_t* s = findSession(name);
    // Only the named player gets the line. The result tells the caller whether he was found.
    if (s != nullptr) out_.send(*s, writeStream(line));
    return s != nullptr;
}

void Server::tellAll(const char* line) { out_.sendToAll(writeStream(line)); }

bool Server::kick(const std::string& name, const char* why) {
    session_t* s = findSession(name);
    // A kicked player gets a goodbye. His record is removed at the next sweep.
    if (s != nullptr) endSession(*s, true, why);
    return s != nullptr;
}

void Server::setHour(int hourWanted) {
    // Out-of-range values and the current hour change nothing.
    if (hourWanted < 0 || hourWanted > 23 || hourWanted == hour()) return;
    const std::int64_t hourMs = std::max<std::int64_t>(1, std::llround(options_.hourSeconds * 1000.0));
    const std::int64_t dayMs = 24 * hourMs;
    // For example, with hourMs 60000, dayMs is 1,440,000. At a gameMillis_ of 1,500,000, asking
    // for hour 0 gives 1,440,000, which is not later, so next becomes 2,880,000. The clock only
    // ever moves forward.
    std::int64_t next = gameMillis_ / dayMs * dayMs + hourWanted * hourMs;
    if (next <= gameMillis_) next += dayMs;
    // Timers are due at game times; moved with the clock they keep the time they had left.
    blockTimers_.shift(next - gameMillis_);
    gameMillis_ = next;
    clockDirty_ = true;
    lastHour_ = hour();
    out_.sendToAll(writeHour(lastHour_));
}

// The returned generation lets the caller learn later whether this save has been committed.
std::uint64_t Server::requestSave() { return handOver(); }

}  // namespace zven::server
