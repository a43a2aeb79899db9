// zven-server's engine; see server.h for the datagram path and the bounds.
#include "server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <unordered_set>
#include <utility>

#include "bridge/block_catalogue.h"
#include "bridge/entity_catalogue.h"
#include "bridge/text_table.h"
#include "client_gate.h"
#include "net/wire_writer.h"

namespace zven::server {

namespace {

std::string addressKey(const sockaddr_storage& from, socklen_t fromSZ) {
    // Family, address and port only: padding and flow labels never split one peer in two.
    std::string key;
    if (from.ss_family == AF_INET && fromSZ >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(from);
        key.assign("4");
        key.append(reinterpret_cast<const char*>(&a.sin_addr), sizeof a.sin_addr);
        key.append(reinterpret_cast<const char*>(&a.sin_port), sizeof a.sin_port);
    } else if (from.ss_family == AF_INET6 && fromSZ >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(from);
        key.assign("6");
        key.append(reinterpret_cast<const char*>(&a.sin6_addr), sizeof a.sin6_addr);
        key.append(reinterpret_cast<const char*>(&a.sin6_port), sizeof a.sin6_port);
        key.append(reinterpret_cast<const char*>(&a.sin6_scope_id), sizeof a.sin6_scope_id);
    }
    return key;
}

// The client's challenge request: a zero-terminated, non-empty name in bytes 0..15 and zeros in
// bytes 16..127. Encrypted traffic never looks like this, so the test is also how a request is
// told from a response.
bool looksLikeRequest(const std::uint8_t* bytes, std::size_t length) {
    if (length != GENERIC_PACKET_SZ || bytes[0] == 0) return false;
    if (std::find(bytes, bytes + 16, 0) == bytes + 16) return false;
    return std::all_of(bytes + 16, bytes + GENERIC_PACKET_SZ, [](std::uint8_t b) { return b == 0; });
}

bool inWindow(std::uint8_t viewZone, std::int32_t viewX, std::int32_t viewY, std::uint8_t zone, std::int32_t fldX,
              std::int32_t fldY) {
    return viewZone == zone && std::abs(static_cast<std::int64_t>(fldX) - viewX) <= 1 &&
           std::abs(static_cast<std::int64_t>(fldY) - viewY) <= 1;
}

std::int64_t floorTile(double world) { return static_cast<std::int64_t>(std::floor(world)); }

float insideField(double world, std::int32_t field) {
    float pos = static_cast<float>(world - static_cast<double>(field) * FIELD_SIZE);
    if (!(pos >= 0.0f)) pos = 0.0f;
    if (pos >= static_cast<float>(FIELD_SIZE)) pos = std::nextafter(static_cast<float>(FIELD_SIZE), 0.0f);
    return pos;
}

}  // namespace

std::string printable(const char* name, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size && name[i] != 0; ++i)
        out.push_back(name[i] >= 0x20 && name[i] < 0x7f ? name[i] : '?');
    return out;
}

std::string addressText(const sockaddr_storage& addr, socklen_t addrSZ) {
    char host[INET6_ADDRSTRLEN] = "?";
    if (addr.ss_family == AF_INET && addrSZ >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(addr);
        inet_ntop(AF_INET, &a.sin_addr, host, sizeof host);
        return std::string(host) + ":" + std::to_string(ntohs(a.sin_port));
    }
    if (addr.ss_family == AF_INET6 && addrSZ >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(addr);
        inet_ntop(AF_INET6, &a.sin6_addr, host, sizeof host);
        return "[" + std::string(host) + "]:" + std::to_string(ntohs(a.sin6_port));
    }
    return "?";
}

bool rate_limit::take(steady::time_point now) noexcept {
    const double elapsed = std::chrono::duration<double>(now - last).count();
    last = now;
    if (elapsed > 0) tokens = std::min(burst, tokens + elapsed * rate);
    if (tokens < 1.0) return false;
    tokens -= 1.0;
    return true;
}

void Server::log(const char* format, ...) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc);
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::printf("%s [zven-server] %s\n", stamp, line);
    std::fflush(stdout);
}

Server::Server(server_options options)
    : options_(std::move(options)), world_(&store_), slotUsed_(MAX_ENTITY, false) {
    const auto now = steady::now();
    refusalLog_ = rate_limit{20, 5, 20, now};
    // Every request reads the registry directory: a flood of them must not eat the tick.
    handshakes_ = rate_limit{HANDSHAKES_PER_SECOND, HANDSHAKES_PER_SECOND, HANDSHAKES_PER_SECOND, now};
    nextSecond_ = now + std::chrono::seconds(1);
}

Server::~Server() {
    for (int sock : sockets_) ::close(sock);
}

//-----------------------------------------------------------------------------
// [SECTION] Start-up
//-----------------------------------------------------------------------------

bool Server::start(std::string& error) {
    if (!(entityType[PLAYER].speed > 0.0f)) {
        error = "the content catalogue is not built (libMain must run first)";
        return false;
    }
    if (!store_.open(options_.worldDir, error)) return false;

    std::int64_t stored = 0;
    std::int32_t seed = 0;
    if (store_.readMeta("seed", stored)) {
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
        if (!store_.writeMeta("seed", seed)) {
            error = "cannot store the seed: " + store_.lastError();
            return false;
        }
    }
    std::int64_t clockMs = 0;
    if (store_.readMeta("clock", clockMs) && clockMs >= 0) gameMillis_ = clockMs;
    for (const stored_timer& t : store_.readTimers()) {
        const timer_key key{t.zone, t.worldX, t.worldY, t.layer};
        timers_[key] = t;
        timerQueue_.emplace(t.due, key);
    }
    lastHour_ = hour();
    if (!world_.start(seed)) {
        error = "the world generator could not be started";
        return false;
    }
    if (!writer_.start(store_, error)) return false;

    // Sockets: one dual-stack socket on every address, or one per address of each --bind.
    std::string listening;
    auto openSocket = [&](const sockaddr* at, socklen_t atSZ, int family, bool dualStack) -> bool {
        const int sock = socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
        if (sock < 0) return false;
        if (family == AF_INET6) {
            const int v6only = dualStack ? 0 : 1;
            setsockopt(sock, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
        }
        const int buffer = 1 << 20;
        setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        if (bind(sock, at, atSZ) != 0) {
            ::close(sock);
            return false;
        }
        sockets_.push_back(sock);
        sockaddr_storage local{};
        socklen_t localSZ = sizeof local;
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
            if (!openSocket(reinterpret_cast<sockaddr*>(&any4), sizeof any4, AF_INET, false)) {
                error = "cannot bind UDP port " + std::to_string(options_.port) + ": " + std::strerror(errno);
                return false;
            }
        }
    } else {
        for (const std::string& name : options_.binds) {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_DGRAM;
            hints.ai_protocol = IPPROTO_UDP;
            hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
            addrinfo* list = nullptr;
            const std::string port = std::to_string(options_.port);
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
    log("start: seed %d, world %s, identities %s, listening on %s, at most %d players, hour %u", seed,
        options_.worldDir.c_str(), options_.identitiesDir.c_str(), listening.c_str(), options_.maxPlayers,
        static_cast<unsigned>(hour()));
    hosting_ = std::make_unique<Hosting>(*this, options_);
    if (!hosting_->start(error)) return false;
    std::error_code ec;
    if (!std::filesystem::is_directory(options_.identitiesDir, ec))
        log("the identity registry %s does not exist yet: nobody can log in until an identity is registered "
            "(zven-server register NAME FILE --identities %s)",
            options_.identitiesDir.c_str(), options_.identitiesDir.c_str());
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Loop
//-----------------------------------------------------------------------------

void Server::run(const std::atomic<bool>& stop) {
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
        pollOnce(static_cast<int>((wait.count() + 999) / 1000));
    }
    shutdown();
}

void Server::pollOnce(int timeoutMs) {
    std::vector<pollfd> fds;
    for (int sock : sockets_) fds.push_back({sock, POLLIN, 0});
    if (fds.empty()) return;
    if (poll(fds.data(), fds.size(), std::max(0, timeoutMs)) <= 0) return;
    std::uint8_t buffer[2048];
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if ((fds[i].revents & POLLIN) == 0) continue;
        for (std::size_t n = 0; n < MAX_DATAGRAMS_PER_POLL; ++n) {
            sockaddr_storage from{};
            socklen_t fromSZ = sizeof from;
            const ssize_t got = recvfrom(fds[i].fd, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC,
                                         reinterpret_cast<sockaddr*>(&from), &fromSZ);
            if (got < 0) break;
            // MSG_TRUNC reports the datagram's real length: anything above the buffer is no packet
            // of ours and is dropped unread.
            if (static_cast<std::size_t>(got) > sizeof buffer) continue;
            handleDatagram(i, buffer, static_cast<std::size_t>(got), from, fromSZ);
        }
    }
}

void Server::handleDatagram(std::size_t socketIndex, const std::uint8_t* bytes, std::size_t length,
                            const sockaddr_storage& from, socklen_t fromSZ) {
    ++counters_.datagrams;
    const std::string key = addressKey(from, fromSZ);
    if (key.empty() || socketIndex >= std::max<std::size_t>(sockets_.size(), 1)) return;
    const auto now = steady::now();
    auto found = byAddress_.find(key);
    if (found != byAddress_.end()) {
        session_t& s = *found->second;
        if (!s.messages.take(now)) {
            ++counters_.rateDrops;
            return;
        }
        client_request_t request;
        const gate_e result = readClientDatagram(bytes, length, s.key.data(), request);
        if (result == GATE_OK) {
            s.lastHeard = now;
            handleMessage(s, request);
            return;
        }
        // The player's client may have restarted on the same address and logs in again.
        if (pending_.count(key) != 0 && length == GENERIC_PACKET_SZ) {
            handleResponse(socketIndex, bytes, from, fromSZ, key);
            return;
        }
        if (looksLikeRequest(bytes, length)) {
            handleRequest(socketIndex, bytes, from, fromSZ, key);
            return;
        }
        ++counters_.gateDrops;
        if (options_.verbose) log("dropped from %s: %s", printable(s.name, 16).c_str(), gateReason(result));
        return;
    }
    // No session: only handshake traffic.
    if (length != GENERIC_PACKET_SZ) return;
    if (pending_.count(key) != 0)
        handleResponse(socketIndex, bytes, from, fromSZ, key);
    else
        handleRequest(socketIndex, bytes, from, fromSZ, key);
}

//-----------------------------------------------------------------------------
// [SECTION] Handshake
//-----------------------------------------------------------------------------

void Server::handleRequest(std::size_t socketIndex, const std::uint8_t* bytes, const sockaddr_storage& from,
                           socklen_t fromSZ, const std::string& addrKey) {
    const auto now = steady::now();
    const std::string where = addressText(from, fromSZ);
    auto refuse = [&](const std::string& why) {
        ++counters_.refusedHandshakes;
        if (refusalLog_.take(now)) log("refused handshake from %s: %s", where.c_str(), why.c_str());
    };
    if (!looksLikeRequest(bytes, GENERIC_PACKET_SZ)) {
        refuse("not a challenge request and no challenge pending for this address");
        return;
    }
    if (!handshakes_.take(now)) {
        ++counters_.rateDrops;
        return;
    }
    char name[16];
    std::memcpy(name, bytes, sizeof name);
    const std::string shown = printable(name, sizeof name);
    if (pending_.size() >= MAX_PENDING) {
        for (auto it = pending_.begin(); it != pending_.end();) it = it->second.expires <= now ? pending_.erase(it) : ++it;
        if (pending_.size() >= MAX_PENDING) {
            refuse("too many handshakes in progress");
            return;
        }
    }
    if (registeredKeys(options_.identitiesDir, name).empty()) {
        refuse("unknown name \"" + shown + "\"; to let it in, run: zven-server register '" + shown +
               "' FILE --identities " + options_.identitiesDir + " (FILE: the player's identity file)");
        return;
    }
    pending_challenge pending{};
    std::memcpy(pending.name, name, sizeof name);
    if (!fillRandom(pending.packet, sizeof pending.packet)) return;
    pending.expires = now + std::chrono::milliseconds(options_.challengeMs);
    peer_t peer{sockets_[socketIndex], from, fromSZ};
    // The challenge is exactly as large as the request: the server never amplifies.
    sendClear(peer, pending.packet, sizeof pending.packet);
    pending_[addrKey] = pending;  // a newer request replaces an older challenge of the address
    if (options_.verbose) log("challenge sent to %s for \"%s\"", where.c_str(), shown.c_str());
}

void Server::handleResponse(std::size_t socketIndex, const std::uint8_t* bytes, const sockaddr_storage& from,
                            socklen_t fromSZ, const std::string& addrKey) {
    const auto now = steady::now();
    auto found = pending_.find(addrKey);
    if (found == pending_.end()) return;
    const pending_challenge pending = found->second;
    pending_.erase(found);  // one answer per challenge
    const std::string where = addressText(from, fromSZ);
    const std::string shown = printable(pending.name, sizeof pending.name);
    auto refuse = [&](const char* why) {
        ++counters_.refusedHandshakes;
        if (refusalLog_.take(now)) log("refused handshake from %s for \"%s\": %s", where.c_str(), shown.c_str(), why);
    };
    if (pending.expires <= now) {
        refuse("challenge expired");
        return;
    }
    if (std::memcmp(bytes, pending.packet, IV_SZ) != 0) {
        refuse("response does not carry the challenge's IV");
        return;
    }
    std::uint8_t expected[GENERIC_PAYLOAD_SZ];
    for (const identity_key& key : registeredKeys(options_.identitiesDir, pending.name)) {
        if (!encryptPayload(key.data(), pending.packet, pending.packet + IV_SZ, expected, GENERIC_PAYLOAD_SZ)) continue;
        if (CRYPTO_memcmp(expected, bytes + IV_SZ, GENERIC_PAYLOAD_SZ) == 0) {
            admit(pending, key, socketIndex, from, fromSZ, addrKey);
            return;
        }
    }
    refuse("wrong key");
}

void Server::admit(const pending_challenge& pending, const identity_key& key, std::size_t socketIndex,
                   const sockaddr_storage& from, socklen_t fromSZ, const std::string& addrKey) {
    const std::string name(pending.name, strnlen(pending.name, sizeof pending.name));
    const std::string shown = printable(pending.name, sizeof pending.name);
    const std::string where = addressText(from, fromSZ);
    // The same name again: the newer login wins and the older session is told it is over — unless
    // it sits at this very address, where the client now waits for its type-6 reply and would take
    // a goodbye for a failed login.
    for (auto& other : sessions_)
        if (!other->closed && name == other->name)
            endSession(*other, other->addrKey != addrKey, "replaced by a new login");
    auto old = byAddress_.find(addrKey);
    if (old != byAddress_.end()) endSession(*old->second, false, "replaced by a new login from its address");
    sweep();

    if (static_cast<int>(sessions_.size()) >= options_.maxPlayers) {
        ++counters_.refusedHandshakes;
        log("refused handshake from %s for \"%s\": the server is full (%d players)", where.c_str(), shown.c_str(),
            options_.maxPlayers);
        return;
    }
    const eint_t slot = takeSlot();
    if (slot < 0) {
        ++counters_.refusedHandshakes;
        log("refused handshake from %s for \"%s\": no free entity slot", where.c_str(), shown.c_str());
        return;
    }
    auto made = std::make_unique<session_t>();
    session_t& s = *made;
    s.peer = peer_t{sockets_[socketIndex], from, fromSZ};
    s.addrKey = addrKey;
    s.key = key;
    std::memcpy(s.name, pending.name, sizeof s.name);
    s.name[15] = 0;
    s.slot = slot;
    const auto now = steady::now();
    s.lastHeard = now;
    // Field fetches come in bursts (64 segments per edited field, 9 fields), so the message budget
    // is generous; stream lines get one a second with a small burst.
    s.messages = rate_limit{800, 400, 800, now};
    s.stream = rate_limit{3, 1, 3, now};

    stored_player saved;
    auto left = leftPlayers_.find(name);
    bool known = false;
    if (left != leftPlayers_.end()) {
        saved = left->second.player;
        known = true;
    } else {
        known = store_.readPlayer(name, saved);
    }
    if (known) {
        restore(s, saved);
    } else {
        std::int64_t x = SPAWN_WORLD_X, y = SPAWN_WORLD_Y;
        spawnPoint(x, y);
        s.zone = OVERWORLD;
        s.worldX = static_cast<double>(x) + 0.5;
        s.worldY = static_cast<double>(y) + 0.5;
        s.fldX = fieldOf(x);
        s.fldY = fieldOf(y);
        s.health = static_cast<std::uint16_t>(std::max(0, entityType[PLAYER].maxHealth));
        s.status.priv.portStone = NO_WALL;
        s.status.priv.portZone = OVERWORLD;
        s.status.priv.portFldX = s.fldX;
        s.status.priv.portFldY = s.fldY;
        s.status.priv.portPosX = static_cast<std::uint8_t>(tileOf(x));
        s.status.priv.portPosY = static_cast<std::uint8_t>(tileOf(y));
    }
    s.speed = entityType[PLAYER].speed * world_.friction(s.zone, floorTile(s.worldX), floorTile(s.worldY));
    s.onPortal = block[1][world_.blockAt(s.zone, floorTile(s.worldX), floorTile(s.worldY), 1)].subType == ZONE_PORTAL;
    s.dirty = true;
    byAddress_[addrKey] = &s;
    sessions_.push_back(std::move(made));

    send(s, writeEntity(SM_OWN_ENTITY, entityOf(s)));
    send(s, writeSeed(world_.seed()));
    send(s, writeHour(hour()));
    send(s, writeStatus(s.status));
    for (int c = 0; c < MAX_CRITERION; ++c)
        if (s.criteria[c] != 0) send(s, writeCriterion(c, s.criteria[c]));
    const message_t arrival = writeEntity(SM_ENTITY, entityOf(s));
    for (auto& other : sessions_) {
        if (other.get() == &s || other->closed) continue;
        if (sees(s, other->zone, other->fldX, other->fldY)) {
            send(s, writeEntity(SM_ENTITY, entityOf(*other)));
            sendEffectsTo(s, other->slot);
        }
        if (sees(*other, s.zone, s.fldX, s.fldY)) send(*other, arrival);
    }
    showCreaturesTo(s);
    showProjectiles(s, true, s.zone, s.fldX, s.fldY);
    char line[STREAM_LINE_SZ];
    std::snprintf(line, sizeof line, "%s joined", s.name);
    sendToAll(writeStream(line));
    log("join \"%s\" from %s, slot %d, %s field (%d, %d), %zu players", shown.c_str(), where.c_str(), slot,
        s.zone == CAVERN ? "cavern" : "overworld", s.fldX, s.fldY, sessions_.size());
}

//-----------------------------------------------------------------------------
// [SECTION] Session messages
//-----------------------------------------------------------------------------

void Server::handleMessage(session_t& s, const client_request_t& r) {
    if (options_.verbose) log("message %u from \"%s\"", static_cast<unsigned>(r.type), printable(s.name, 16).c_str());
    switch (r.type) {
        case CM_LEAVE:
            endSession(s, false, "left");
            sweep();
            break;
        case CM_MOVE: {
            const bool press = r.direction <= WEST;
            switch (r.direction % 4) {
                case NORTH: s.keyNorth = press; break;
                case EAST: s.keyEast = press; break;
                case SOUTH: s.keySouth = press; break;
                default: s.keyWest = press; break;
            }
            s.changed = true;
            break;
        }
        case CM_FIELD_REQUEST:
            answerField(s, r.segment);
            break;
        case CM_CHOOSE_ARTIFACT:
            chooseArtifact(s, r.choice.role, r.choice.artifact);
            break;
        case CM_USAGE:
            usageMessage(s, r.usage);
            break;
        case CM_RETURN_TO_PORT:
            returnToPort(s);
            break;
        case CM_STREAM:
            relayStream(s, r.stream);
            break;
        default:  // menu opened: no effect on the world
            break;
    }
}

void Server::answerField(session_t& s, const segment_t& request) {
    // Only the requester's own 3 × 3 window is answered with contents: nobody maps the world.
    if (!inWindow(s.zone, s.fldX, s.fldY, static_cast<std::uint8_t>(request.zone), request.fldX, request.fldY)) {
        send(s, writeRequestAgain());
        return;
    }
    if (!world_.isEdited(request.zone, request.fldX, request.fldY)) {
        send(s, writeGenerateField());
        return;
    }
    const field_t* f = world_.field(request.zone, request.fldX, request.fldY);
    if (f == nullptr) {
        send(s, writeRequestAgain());
        return;
    }
    sendSegment(s.peer, s.key.data(), *f, request.zone, request.posX);
}

//-----------------------------------------------------------------------------
// [SECTION] Rules: usages, artifact choice, port
//-----------------------------------------------------------------------------

void Server::usageMessage(session_t& s, const usage_t& usage) {
    s.currentUsage = static_cast<std::uint8_t>(usage.usage);
    s.useRelX = usage.useRelX;
    s.useRelY = usage.useRelY;
    if (s.activeUsage != NO_USAGE) {
        // Letting go, switching usage or aiming at another tile breaks a cancelable use off; a
        // use that is not cancelable runs to its end on the tile it started on.
        const usage_st* running = usageOf(s.role, s.artifact, s.activeUsage);
        const bool cancelable = running == nullptr || running->cancelable;
        const bool elsewhere = s.currentUsage != s.activeUsage || floorTile(s.worldX + s.useRelX) != s.useTileX ||
                               floorTile(s.worldY + s.useRelY) != s.useTileY;
        if (elsewhere && cancelable) cancelUsage(s);
    }
    // A press starts at once, so a tap shorter than a tick (press and release in one poll) still
    // starts a use; one that is not cancelable then runs to its end.
    if (s.activeUsage == NO_USAGE && s.currentUsage != NO_USAGE) beginUsage(s);
    s.changed = true;
}

void Server::cancelUsage(session_t& s) {
    if (s.activeUsage == NO_USAGE) return;
    s.activeUsage = NO_USAGE;
    s.useTM = 0;
    s.useTicks = s.useNeededTicks = 0;
    s.changed = true;
}

bool Server::beginUsage(session_t& s) {
    const usage_kind_e kind = usageKind(s.role, s.artifact, s.currentUsage);
    const usage_st* u = usageOf(s.role, s.artifact, s.currentUsage);
    if (kind == USE_NOTHING || (u == nullptr && kind != USE_INTERACT)) return false;
    const std::int64_t tileX = floorTile(s.worldX + s.useRelX), tileY = floorTile(s.worldY + s.useRelY);
    const double dx = static_cast<double>(tileX) + 0.5 - s.worldX, dy = static_cast<double>(tileY) + 0.5 - s.worldY;
    const bool weapon = kind == USE_SLICE || kind == USE_SHOOT;  // the aim is a direction, not a tile
    const float reach = kind == USE_INTERACT ? INTERACT_REACH : u->range;
    if (!weapon && std::sqrt(dx * dx + dy * dy) > static_cast<double>(reach)) return false;
    if (u != nullptr && s.zEnergy < u->cost && !(kind == USE_SHOOT && paysWithArrow(s.role, s.artifact, s.status.priv.arrows)))
        return false;
    const zint_t floor = world_.blockAt(s.zone, tileX, tileY, 0), wall = world_.blockAt(s.zone, tileX, tileY, 1);
    float seconds = 0;
    if (weapon) {
        seconds = static_cast<float>(static_cast<double>(u->useTM) * options_.durationScale);
    } else if (kind == USE_INTERACT) {
        const bool hungry = healOf(wall, s.zEnergy) > 0 && s.health < maxPlayerHealth();
        if (litLamp(wall) == 0 && !hungry && !(isPortstone(wall) && !portIsAt(s, wall, tileX, tileY)) &&
            woollySheepAt(s.zone, tileX, tileY) == nullptr)
            return false;
    } else if (kind == USE_OPEN || kind == USE_ROTATE) {
        if (kind == USE_OPEN ? !opensLootbox(u->sub.lootBox, wall) : rotatedWire(wall) == 0) return false;
        seconds = static_cast<float>(static_cast<double>(u->useTM) * options_.durationScale);
    } else if (kind == USE_MINE) {
        const int layer = mineLayer(floor, wall);
        if (layer < 0) return false;
        seconds = mineSeconds(s.role, s.artifact, layer, layer == 1 ? wall : floor, options_.durationScale);
    } else {
        if (!mayPlace(u->sub.place.represent, u->sub.place.layer, floor, wall)) return false;
        seconds = static_cast<float>(static_cast<double>(u->useTM) * options_.durationScale);
    }
    s.activeUsage = s.currentUsage;
    s.useTileX = tileX;
    s.useTileY = tileY;
    s.useTM = 0;
    s.useTicks = 0;
    // Whole ticks, so a use of 10 s ends exactly in the 500th tick.
    s.useNeededTicks = std::max(0, static_cast<int>(std::ceil(seconds * TICKS_PER_SECOND - 1e-3)));
    s.changed = true;
    return true;
}

void Server::stepUsage(session_t& s, float dt) {
    if (s.activeUsage == NO_USAGE && (s.currentUsage == NO_USAGE || !beginUsage(s))) return;
    if (s.useTicks >= s.useNeededTicks) {
        completeUsage(s);
        return;
    }
    ++s.useTicks;
    s.useTM = static_cast<float>(s.useTicks) * dt;
    if (s.useTicks >= s.useNeededTicks) completeUsage(s);
}

void Server::completeUsage(session_t& s) {
    const std::uint8_t used = s.activeUsage;
    const std::int64_t tileX = s.useTileX, tileY = s.useTileY;
    s.activeUsage = NO_USAGE;
    s.useTM = 0;
    s.useTicks = s.useNeededTicks = 0;
    s.changed = true;
    const usage_kind_e kind = usageKind(s.role, s.artifact, used);
    if (kind == USE_INTERACT) {
        interact(s, tileX, tileY);
        return;
    }
    const usage_st* u = usageOf(s.role, s.artifact, used);
    if ((kind == USE_SLICE || kind == USE_SHOOT) && u != nullptr) {
        fight(s, kind, *u);
        return;
    }
    if (kind == USE_NOTHING || u == nullptr || s.zEnergy < u->cost) return;
    // The tile may have changed while the use ran (another player, a placement): check again.
    const zint_t floor = world_.blockAt(s.zone, tileX, tileY, 0), wall = world_.blockAt(s.zone, tileX, tileY, 1);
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
        if (!setRuleBlock(s.zone, tileX, tileY, layer,
                          layer == 1 ? wallAfterMining(wall) : static_cast<zint_t>(NO_FLOOR)))
            return;
        s.zEnergy -= u->cost;
        event_t decay{};
        decay.subType = DECAY_EVENT;
        decay.fldX = fieldOf(tileX);
        decay.fldY = fieldOf(tileY);
        decay.posX = static_cast<float>(tileOf(tileX)) + 0.5f;
        decay.posY = static_cast<float>(tileOf(tileY)) + 0.5f;
        sendToViewers(s.zone, decay.fldX, decay.fldY, writeEvent(decay));
        const std::int32_t criterionSL = block[layer][mined].mine_criterion;
        if (criterionSL >= 0 && criterionSL < MAX_CRITERION) {
            ++s.criteria[criterionSL];
            send(s, writeCriterion(criterionSL, s.criteria[criterionSL]));
        }
        std::uint64_t gain = block[layer][mined].zEnergy;
        if (hasEffect(s.slot, ENCHANTED_HARVEST))
            gain = gain > UINT64_MAX / ENCHANTED_HARVEST_FACTOR ? UINT64_MAX : gain * ENCHANTED_HARVEST_FACTOR;
        gainZEnergy(s, gain);
    } else {
        const zint_t represent = u->sub.place.represent;
        const int layer = u->sub.place.layer;
        if (!mayPlace(represent, layer, floor, wall)) return;
        if (!setRuleBlock(s.zone, tileX, tileY, layer, represent)) return;
        s.zEnergy -= u->cost;
    }
    s.dirty = true;
}

int Server::maxPlayerHealth() { return std::max(0, entityType[PLAYER].maxHealth); }

bool Server::portIsAt(const session_t& s, zint_t wall, std::int64_t tileX, std::int64_t tileY) const {
    const priv_player_t& p = s.status.priv;
    return p.portStone == wall && p.portZone == s.zone && p.portFldX == fieldOf(tileX) && p.portFldY == fieldOf(tileY) &&
           p.portPosX == tileOf(tileX) && p.portPosY == tileOf(tileY);
}

void Server::interact(session_t& s, std::int64_t tileX, std::int64_t tileY) {
    if (shearSheep(s, tileX, tileY)) return;  // a sheep stands in front of the wall
    const zint_t wall = world_.blockAt(s.zone, tileX, tileY, 1);
    if (const zint_t lit = litLamp(wall); lit != 0) {
        setRuleBlock(s.zone, tileX, tileY, 1, lit);
        return;
    }
    if (const int heal = healOf(wall, s.zEnergy); heal > 0) {
        // A player at full health leaves the dish for someone who needs it.
        if (s.health >= maxPlayerHealth()) return;
        if (!setRuleBlock(s.zone, tileX, tileY, 1, NO_WALL)) return;
        s.health = static_cast<std::uint16_t>(std::min(s.health + heal, maxPlayerHealth()));
        s.changed = s.dirty = true;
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
        s.dirty = true;
        send(s, writeStatus(s.status));
    }
}

bool Server::setRuleBlock(zint_t zone, std::int64_t worldX, std::int64_t worldY, int layer, zint_t id) {
    block_l change{};
    if (!world_.setBlock(zone, worldX, worldY, layer, id, &change)) return false;
    blockChanged(change);
    noteTimer(zone, worldX, worldY, layer, id);
    if (layer == 1) powerAround(zone, worldX, worldY, id);
    return true;
}

void Server::noteTimer(zint_t zone, std::int64_t worldX, std::int64_t worldY, int layer, zint_t id) {
    const timer_key key{zone, worldX, worldY, layer};
    if (block[layer][id].subType != TIME_CHECK) {
        if (timers_.erase(key) > 0) timersDirty_ = true;
        return;
    }
    const double seconds = static_cast<double>(block[layer][id].sub.timeCheck.duration) * options_.durationScale;
    const std::int64_t due = gameMillis_ + std::max<std::int64_t>(1, std::llround(seconds * 1000.0));
    timers_[key] = stored_timer{zone, worldX, worldY, layer, id, due};
    timerQueue_.emplace(due, key);
    timersDirty_ = true;
}

void Server::runTimers() {
    while (!timerQueue_.empty() && timerQueue_.begin()->first <= gameMillis_) {
        const auto [due, key] = *timerQueue_.begin();
        timerQueue_.erase(timerQueue_.begin());
        auto found = timers_.find(key);
        if (found == timers_.end() || found->second.due != due) continue;  // replaced or dropped since
        const stored_timer t = found->second;
        timers_.erase(found);
        timersDirty_ = true;
        // Only the block that started the timer turns: one mined or replaced meanwhile is left be.
        if (world_.blockAt(t.zone, t.worldX, t.worldY, t.layer) != t.block) continue;
        setRuleBlock(t.zone, t.worldX, t.worldY, t.layer, block[t.layer][t.block].sub.timeCheck.successor);
    }
}

void Server::gainZEnergy(session_t& s, std::uint64_t amount) {
    s.zEnergy = amount > UINT64_MAX - s.zEnergy ? UINT64_MAX : s.zEnergy + amount;
    if (s.zEnergy > s.status.priv.zEnergyMax) {
        s.status.priv.zEnergyMax = s.zEnergy;
        send(s, writeStatus(s.status));
    }
    s.changed = s.dirty = true;
}

void Server::blockChanged(const block_l& change) {
    sendToViewers(static_cast<std::uint8_t>(change.zone), change.fldX, change.fldY, writeBlock(change));
}

void Server::sendToViewers(std::uint8_t zone, std::int32_t fldX, std::int32_t fldY, const message_t& m) {
    for (auto& q : sessions_)
        if (!q->closed && sees(*q, zone, fldX, fldY)) send(*q, m);
}

void Server::chooseArtifact(session_t& s, std::int32_t roleSL, std::int32_t artifactSL) {
    const unlock_state player{s.role, s.status.priv.roleTM, s.status.priv.zEnergyMax, s.criteria.data()};
    char why[STREAM_LINE_SZ];
    if (checkArtifact(roleSL, artifactSL, player, why, sizeof why)) {
        if (roleSL != s.role) s.status.priv.roleTM = ROLE_COOLDOWN_SECONDS;
        if (roleSL != s.role || artifactSL != s.artifact) cancelUsage(s);
        s.role = static_cast<std::uint8_t>(roleSL);
        s.artifact = static_cast<zint_t>(artifactSL);
        s.dirty = true;
    } else {
        send(s, writeStream(why));
    }
    // Both answers carry the state the server holds, so a client that showed the choice early
    // falls back to what stands.
    send(s, writeStatus(s.status));
    send(s, writeEntity(SM_ENTITY, entityOf(s)));
    s.changed = true;
}

void Server::returnToPort(session_t& s) {
    priv_player_t& p = s.status.priv;
    if (p.portTM > 0) return;
    const bool within = s.zone == p.portZone &&
                        portDistance(s.fldX, s.fldY, insideField(s.worldX, s.fldX), insideField(s.worldY, s.fldY), p) <
                            portRadius(p);
    if (!within) {
        send(s, writeStream(T_PortOutOfRange.text));
        return;
    }
    // Above 0 is "running" to the client, which counts it up by its frame time from here.
    p.portTM = PORT_START_SECONDS;
    send(s, writeStatus(s.status));
}

void Server::stepTimers(session_t& s, float dt) {
    priv_player_t& p = s.status.priv;
    if (p.roleTM > 0) p.roleTM = std::max(0.0f, p.roleTM - dt);
    const float penalty = validArtifact(s.role, s.artifact) ? artifact[s.role][s.artifact].boostPenalty : 2.0f;
    p.boostTM = stepBoost(p.boostTM, s.speed, s.tendX(), s.tendY(), penalty, dt);
    if (p.portTM <= 0) return;
    const bool within = s.zone == p.portZone &&
                        portDistance(s.fldX, s.fldY, insideField(s.worldX, s.fldX), insideField(s.worldY, s.fldY), p) <
                            portRadius(p);
    if (!within) {  // walked out of the radius: the return is off
        p.portTM = 0;
        send(s, writeStatus(s.status));
        return;
    }
    p.portTM += dt;
    if (p.portTM + 1e-3f < PORT_RETURN_SECONDS) return;
    p.portTM = 0;
    if (!moveToPort(s)) send(s, writeStream(T_PortOutOfRange.text));
    send(s, writeStatus(s.status));
}

bool Server::moveToPort(session_t& s) {
    const priv_player_t& p = s.status.priv;
    const std::int64_t portX = static_cast<std::int64_t>(p.portFldX) * FIELD_SIZE + p.portPosX;
    const std::int64_t portY = static_cast<std::int64_t>(p.portFldY) * FIELD_SIZE + p.portPosY;
    std::int64_t x = 0, y = 0;
    if (!world_.nearestWalkable(p.portZone, portX, portY, PORT_LANDING_RADIUS, x, y)) return false;
    placeAfterJump(s, p.portZone, x, y);
    return true;
}

bool Server::hurtPlayer(session_t& s, std::uint64_t decay, int damageKind) {
    if (s.closed || s.health == 0) return false;
    if (validArtifact(s.role, s.artifact))
        decay = absorbWithEffects(decay, artifact[s.role][s.artifact].defense, damageKind, hasEffect(s.slot, SHATTERED));
    const std::uint32_t lost = healthLost(decay, s.decayCarried);
    if (lost == 0) return false;
    s.health = static_cast<std::uint16_t>(lost >= s.health ? 0 : s.health - lost);
    s.changed = s.dirty = true;
    if (s.health > 0) return false;
    diePlayer(s);
    return true;
}

void Server::diePlayer(session_t& s) {
    priv_player_t& p = s.status.priv;
    cancelUsage(s);
    clearEffects(s.slot);
    p.portTM = 0;
    s.zEnergy /= 2;
    s.health = static_cast<std::uint16_t>(maxPlayerHealth());
    s.decayCarried = 0;
    s.changed = s.dirty = true;
    // With no room at the port he wakes where he fell; the health and the loss hold either way.
    moveToPort(s);
    send(s, writeStatus(s.status));
    char line[64];
    std::snprintf(line, sizeof line, "%s died", s.name);
    sendToAll(writeStream(line));
}

void Server::relayStream(session_t& s, const char* text) {
    if (!s.stream.take(steady::now())) {
        ++counters_.rateDrops;
        return;
    }
    if (text[0] == 0) return;
    if (text[0] == '/') {  // a command: answered to the caller alone, never relayed
        if (hosting_) hosting_->command(s.name, text);
        return;
    }
    char line[STREAM_LINE_SZ];  // "name: text", cut to 59 characters
    std::snprintf(line, sizeof line, "%s: %s", s.name, text);
    sendToAll(writeStream(line));
    if (options_.verbose) log("stream %s", printable(line, sizeof line).c_str());
}

void Server::endSession(session_t& s, bool tellPlayer, const char* why) {
    if (s.closed) return;
    s.closed = true;
    if (tellPlayer) send(s, writeClose());
    const message_t gone = writeRemoveEntity(s.slot);
    for (auto& q : sessions_)
        if (!q->closed && sees(*q, s.zone, s.fldX, s.fldY)) send(*q, gone);
    leftPlayers_[std::string(s.name)] = left_player{snapshot(s), 0};
    byAddress_.erase(s.addrKey);
    effects_.erase(s.slot);  // effects end with the session; the slot may go to someone else
    if (s.slot >= 0 && s.slot < MAX_ENTITY) slotUsed_[s.slot] = false;
    char line[STREAM_LINE_SZ];
    std::snprintf(line, sizeof line, "%s left", s.name);
    sendToAll(writeStream(line));
    log("leave \"%s\" (%s), %zu players", printable(s.name, 16).c_str(), why,
        static_cast<std::size_t>(std::count_if(sessions_.begin(), sessions_.end(),
                                               [](const auto& q) { return !q->closed; })));
}

void Server::sweep() {
    sessions_.erase(std::remove_if(sessions_.begin(), sessions_.end(), [](const auto& q) { return q->closed; }),
                    sessions_.end());
}

//-----------------------------------------------------------------------------
// [SECTION] Tick
//-----------------------------------------------------------------------------

void Server::move(session_t& s, double dt) {
    const int tx = s.tendX(), ty = s.tendY();
    float nx = 0, ny = 0;
    if (tx != 0 || ty != 0) {
        const float length = std::sqrt(static_cast<float>(tx * tx + ty * ty));
        nx = static_cast<float>(tx) / length;
        ny = static_cast<float>(ty) / length;
    }
    std::int64_t tileX = floorTile(s.worldX), tileY = floorTile(s.worldY);
    const std::int64_t startX = tileX, startY = tileY;
    const float speed = entityType[PLAYER].speed * world_.friction(s.zone, tileX, tileY);
    float movedX = 0, movedY = 0;
    // Axis by axis, so a player slides along a wall instead of sticking to it. A player inside a
    // wall (placed on it) may always walk out.
    if (nx != 0) {
        const double next = s.worldX + static_cast<double>(nx) * speed * dt;
        const std::int64_t nextTile = floorTile(next);
        if (nextTile == tileX || world_.walkable(s.zone, nextTile, tileY)) {
            s.worldX = next;
            movedX = nx;
            tileX = nextTile;
        }
    }
    if (ny != 0) {
        const double next = s.worldY + static_cast<double>(ny) * speed * dt;
        const std::int64_t nextTile = floorTile(next);
        if (nextTile == tileY || world_.walkable(s.zone, tileX, nextTile)) {
            s.worldY = next;
            movedY = ny;
            tileY = nextTile;
        }
    }
    if (movedX != s.dirX || movedY != s.dirY || speed != s.speed) s.changed = true;
    s.dirX = movedX;
    s.dirY = movedY;
    s.speed = speed;
    const bool moving = movedX != 0 || movedY != 0;
    if (moving) {
        s.dirty = true;
        // Refreshes are spread over the ticks by slot, so players who started together do not
        // all fall due in the same tick.
        if (++s.ticksSinceUpdate >= REFRESH_TICKS && (tickCount_ + static_cast<std::uint64_t>(s.slot)) % REFRESH_TICKS == 0)
            s.changed = true;
    }
    const std::int32_t fx = fieldOf(tileX), fy = fieldOf(tileY);
    if (fx != s.fldX || fy != s.fldY) {
        const std::int32_t oldX = s.fldX, oldY = s.fldY;
        s.fldX = fx;
        s.fldY = fy;
        fieldChanged(s, s.zone, oldX, oldY);
        s.changed = true;
    }
    const zint_t wall = world_.blockAt(s.zone, tileX, tileY, 1);
    const bool portal = block[1][wall].subType == ZONE_PORTAL;
    // A portal takes a player who steps onto it, not one who arrived on it and still stands there.
    if (portal && !s.onPortal && block[1][wall].sub.portal.destination != s.zone &&
        block[1][wall].sub.portal.destination <= CAVERN)
        jumpZone(s, block[1][wall].sub.portal.destination);
    else
        s.onPortal = portal;
    // A trap fires once per step onto its tile, not for every tick spent standing there.
    // (A portal tile is no trap, and only a portal moves the player here.)
    if ((tileX != startX || tileY != startY) && !portal) stepOnto(s, tileX, tileY);
}

void Server::jumpZone(session_t& s, zint_t destination) {
    std::int64_t x = 0, y = 0;
    if (!world_.nearestWalkable(destination, floorTile(s.worldX), floorTile(s.worldY), 16, x, y)) {
        s.onPortal = true;  // nowhere to land: stay, and do not try again until the player steps off
        return;
    }
    placeAfterJump(s, destination, x, y);
}

void Server::placeAfterJump(session_t& s, zint_t zone, std::int64_t worldX, std::int64_t worldY) {
    const std::uint8_t oldZone = s.zone;
    const std::int32_t oldX = s.fldX, oldY = s.fldY;
    cancelUsage(s);  // its tile lies in the world the player just left
    s.zone = static_cast<std::uint8_t>(zone);
    s.worldX = static_cast<double>(worldX) + 0.5;
    s.worldY = static_cast<double>(worldY) + 0.5;
    s.fldX = fieldOf(worldX);
    s.fldY = fieldOf(worldY);
    s.onPortal = block[1][world_.blockAt(s.zone, worldX, worldY, 1)].subType == ZONE_PORTAL;
    s.dirty = true;
    fieldChanged(s, oldZone, oldX, oldY);
    // Message 12 makes the client drop its window and fetch the nine fields around the landing.
    send(s, writeEntity(SM_ENTITY_RELOAD, entityOf(s)));
    s.changed = true;
}

void Server::fieldChanged(session_t& s, std::uint8_t oldZone, std::int32_t oldX, std::int32_t oldY) {
    const message_t gone = writeRemoveEntity(s.slot);
    const message_t here = writeEntity(SM_ENTITY, entityOf(s));
    for (auto& q : sessions_) {
        if (q.get() == &s || q->closed) continue;
        // What q sees of s.
        const bool before = inWindow(q->zone, q->fldX, q->fldY, oldZone, oldX, oldY);
        const bool after = sees(*q, s.zone, s.fldX, s.fldY);
        if (before && !after) send(*q, gone);
        if (!before && after) {
            send(*q, here);
            sendEffectsTo(*q, s.slot);
        }
        // What s sees of q.
        const bool sawQ = inWindow(oldZone, oldX, oldY, q->zone, q->fldX, q->fldY);
        const bool seesQ = sees(s, q->zone, q->fldX, q->fldY);
        if (sawQ && !seesQ) send(s, writeRemoveEntity(q->slot));
        if (!sawQ && seesQ) {
            send(s, writeEntity(SM_ENTITY, entityOf(*q)));
            sendEffectsTo(s, q->slot);
        }
    }
    creaturesAfterViewerMoved(s, oldZone, oldX, oldY);
    showProjectiles(s, false, oldZone, oldX, oldY);
}

void Server::tick() {
    const auto started = steady::now();
    ++tickCount_;
    const double dt = std::chrono::duration<double>(TICK_PERIOD).count();
    for (auto& s : sessions_)
        if (!s->closed) move(*s, dt);
    for (auto& s : sessions_) {
        if (s->closed) continue;
        stepUsage(*s, static_cast<float>(dt));
        stepTimers(*s, static_cast<float>(dt));
    }
    stepCreatures(dt);
    stepProjectiles(dt);
    stepEffects();
    for (auto& s : sessions_) {
        if (s->closed || !s->changed) continue;
        broadcastEntity(*s, SM_ENTITY);
        s->changed = false;
        s->ticksSinceUpdate = 0;
    }
    gameMillis_ += std::chrono::duration_cast<std::chrono::milliseconds>(TICK_PERIOD).count();
    runTimers();
    clockDirty_ = true;
    const std::uint8_t now = hour();
    if (now != lastHour_) {
        lastHour_ = now;
        sendToAll(writeHour(now));
    }
    if (started >= nextSecond_) {
        everySecond(started);
        nextSecond_ += std::chrono::seconds(1);
        if (nextSecond_ <= started) nextSecond_ = started + std::chrono::seconds(1);
    }
    if (hosting_) hosting_->tick();
    sweep();
    sweepCreatures();
    lastTickMicros_ = static_cast<std::int32_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(steady::now() - started).count());
    minuteTicks_.add(lastTickMicros_);
    runTicks_.add(lastTickMicros_);
}

void Server::everySecond(steady::time_point now) {
    for (auto& s : sessions_)
        if (!s->closed) sendTickValue(s->peer, lastTickMicros_);
    for (auto& s : sessions_)
        if (!s->closed && now - s->lastHeard > std::chrono::seconds(options_.idleSeconds))
            endSession(*s, true, "silent too long");
    for (auto it = pending_.begin(); it != pending_.end();) it = it->second.expires <= now ? pending_.erase(it) : ++it;
    handOver();  // the writer thread does the disk work; the tick goes on
    if (++secondsThisMinute_ == 60) {
        log("ticks in the last minute: median %d us, p99 %d us, max %d us, %llu ticks", minuteTicks_.quantile(0.5),
            minuteTicks_.quantile(0.99), minuteTicks_.max(), static_cast<unsigned long long>(minuteTicks_.count()));
        minuteTicks_.clear();
        secondsThisMinute_ = 0;
    }
    std::unordered_set<field_key, field_key_hash> pinned;
    for (auto& s : sessions_)
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) pinned.insert({s->zone, s->fldX + dx, s->fldY + dy});
    world_.trim(pinned, writer_.committed());
}

std::uint8_t Server::hour() const noexcept {
    const std::int64_t hourMs = std::max<std::int64_t>(1, std::llround(options_.hourSeconds * 1000.0));
    return static_cast<std::uint8_t>((gameMillis_ / hourMs) % 24);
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

    const std::uint64_t generation = handedOver_ + 1;
    save_batch batch;
    if (clockDirty_) batch.clock = gameMillis_;
    world_.takeDirty(generation, batch.fields);
    if (timersDirty_) {
        std::vector<stored_timer> all;
        all.reserve(timers_.size());
        for (const auto& [key, t] : timers_) all.push_back(t);
        batch.timers = std::move(all);
    }
    // Players who left first, so a player who is back has his session's newer copy written.
    for (auto& [name, left] : leftPlayers_)
        if (left.generation == 0) {
            batch.players[name] = left.player;
            left.generation = generation;
        }
    for (auto& s : sessions_)
        if (!s->closed && s->dirty) {
            batch.players[s->name] = snapshot(*s);
            s->dirty = false;
        }
    clockDirty_ = false;
    timersDirty_ = false;
    if (batch.empty()) return handedOver_;
    writer_.submit(std::move(batch), generation);
    handedOver_ = generation;
    return handedOver_;
}

bool Server::saveNow() {
    const bool ok = writer_.wait(handOver());
    counters_.saves = writer_.saves();
    counters_.saveErrors = writer_.errors();
    return ok;
}

void Server::shutdown() {
    if (hosting_) hosting_->stop();  // a backup in progress is abandoned; the save below is what counts
    for (auto& s : sessions_) {
        if (s->closed) continue;
        send(*s, writeClose());
        leftPlayers_[std::string(s->name)] = left_player{snapshot(*s), 0};
        s->closed = true;
        byAddress_.erase(s->addrKey);
    }
    std::size_t players = 0;
    for (const auto& [name, left] : leftPlayers_) players += left.generation == 0 ? 1 : 0;
    sessions_.clear();
    const bool handed = saveNow();
    const bool saved = writer_.stop() && handed;
    log("stop: %s (%zu players); ticks median %d us, p99 %d us, max %d us, %llu ticks", saved ? "world saved" : "SAVE FAILED",
        players, runTicks_.quantile(0.5), runTicks_.quantile(0.99), runTicks_.max(),
        static_cast<unsigned long long>(runTicks_.count()));
}

//-----------------------------------------------------------------------------
// [SECTION] Helpers
//-----------------------------------------------------------------------------

truncated_entity_pk Server::entityOf(const session_t& s) const {
    truncated_entity_pk e{};
    std::memcpy(e.name, s.name, sizeof e.name);
    e.name[15] = 0;
    e.active = true;
    e.slot = s.slot;
    e.zone = s.zone;
    e.fldX = s.fldX;
    e.fldY = s.fldY;
    e.posX = insideField(s.worldX, s.fldX);
    e.posY = insideField(s.worldY, s.fldY);
    e.speed = s.speed;
    e.dirX = s.dirX;
    e.dirY = s.dirY;
    e.tendX = s.tendX();
    e.tendY = s.tendY();
    e.health = s.health;
    e.zEnergy = s.zEnergy;
    e.subType = PLAYER;
    e.player.role = s.role;
    e.player.artifact = s.artifact;
    e.player.currentUsage = s.currentUsage;
    e.player.useTM = s.useTM;
    e.player.useRelX = s.useRelX;
    e.player.useRelY = s.useRelY;
    return e;
}

void Server::send(const session_t& s, const message_t& m) {
    ++counters_.messagesSent;
    sendMessage(s.peer, s.key.data(), m);
}

void Server::sendToAll(const message_t& m) {
    for (auto& s : sessions_)
        if (!s->closed) send(*s, m);
}

void Server::broadcastEntity(const session_t& s, std::uint8_t type) {
    const message_t m = writeEntity(type, entityOf(s));
    for (auto& q : sessions_)
        if (!q->closed && sees(*q, s.zone, s.fldX, s.fldY)) send(*q, m);
}

bool Server::sees(const session_t& viewer, std::uint8_t zone, std::int32_t fldX, std::int32_t fldY) {
    return inWindow(viewer.zone, viewer.fldX, viewer.fldY, zone, fldX, fldY);
}

stored_player Server::snapshot(const session_t& s) const {
    stored_player p;
    p.name = s.name;
    p.zone = s.zone;
    p.fldX = s.fldX;
    p.fldY = s.fldY;
    p.posX = insideField(s.worldX, s.fldX);
    p.posY = insideField(s.worldY, s.fldY);
    p.role = s.role;
    p.artifact = s.artifact;
    p.zEnergy = s.zEnergy;
    p.health = s.health;
    p.criteria = s.criteria;
    p.status = s.status;
    return p;
}

void Server::restore(session_t& s, const stored_player& p) {
    s.zone = p.zone <= CAVERN ? p.zone : static_cast<std::uint8_t>(OVERWORLD);
    s.fldX = p.fldX;
    s.fldY = p.fldY;
    const float px = std::isfinite(p.posX) ? std::clamp(p.posX, 0.0f, 127.99f) : 64.0f;
    const float py = std::isfinite(p.posY) ? std::clamp(p.posY, 0.0f, 127.99f) : 64.0f;
    s.worldX = static_cast<double>(p.fldX) * FIELD_SIZE + px;
    s.worldY = static_cast<double>(p.fldY) * FIELD_SIZE + py;
    s.role = p.role < MAX_ROLE ? p.role : static_cast<std::uint8_t>(WARRIOR);
    s.artifact = validArtifact(s.role, p.artifact) ? p.artifact : 0;
    s.zEnergy = p.zEnergy;
    s.health = p.health;
    s.criteria = p.criteria;
    s.status = p.status;
    s.status.priv.portTM = 0;  // a return does not outlast the session it began in
}

bool Server::spawnPoint(std::int64_t& worldX, std::int64_t& worldY) {
    return world_.nearestWalkable(OVERWORLD, SPAWN_WORLD_X, SPAWN_WORLD_Y, SPAWN_SEARCH_RADIUS, worldX, worldY);
}

eint_t Server::takeSlot() {
    for (int i = 0; i < MAX_ENTITY; ++i)
        if (!slotUsed_[i]) {
            slotUsed_[i] = true;
            return static_cast<eint_t>(i);
        }
    return -1;
}

session_t* Server::findSession(const std::string& name) {
    return const_cast<session_t*>(std::as_const(*this).findSession(name));
}

const session_t* Server::findSession(const std::string& name) const {
    for (auto& s : sessions_)
        if (!s->closed && name == s->name) return s.get();
    return nullptr;
}

//-----------------------------------------------------------------------------
// [SECTION] Hosting
//-----------------------------------------------------------------------------

std::vector<online_player> Server::onlinePlayers() const {
    std::vector<online_player> online;
    for (const auto& s : sessions_)
        if (!s->closed) online.push_back(online_player{s->name, s->zone, s->fldX, s->fldY});
    return online;
}

bool Server::tell(const std::string& name, const char* line) {
    const session_t* s = findSession(name);
    if (s != nullptr) send(*s, writeStream(line));
    return s != nullptr;
}

void Server::tellAll(const char* line) { sendToAll(writeStream(line)); }

bool Server::kick(const std::string& name, const char* why) {
    session_t* s = findSession(name);
    if (s != nullptr) endSession(*s, true, why);
    return s != nullptr;
}

void Server::setHour(int hourWanted) {
    if (hourWanted < 0 || hourWanted > 23 || hourWanted == hour()) return;
    const std::int64_t hourMs = std::max<std::int64_t>(1, std::llround(options_.hourSeconds * 1000.0));
    const std::int64_t dayMs = 24 * hourMs;
    std::int64_t next = gameMillis_ / dayMs * dayMs + hourWanted * hourMs;
    if (next <= gameMillis_) next += dayMs;
    const std::int64_t jump = next - gameMillis_;
    gameMillis_ = next;
    // Timers are due at game times; moved with the clock they keep the time they had left.
    timerQueue_.clear();
    for (auto& [key, t] : timers_) {
        t.due += jump;
        timerQueue_.emplace(t.due, key);
    }
    timersDirty_ = timersDirty_ || !timers_.empty();
    clockDirty_ = true;
    lastHour_ = hour();
    sendToAll(writeHour(lastHour_));
}

std::uint64_t Server::requestSave() { return handOver(); }

}  // namespace zven::server
