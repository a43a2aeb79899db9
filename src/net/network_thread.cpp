// The network thread: its loop, the handshake, the receive loop and the dispatch; see
// network_thread.h.
//
// Index
//   [SECTION] Waiting and small helpers
//   [SECTION] Field window: requests, segments, generation
//   [SECTION] Dispatch of server messages
//   [SECTION] Handshake
//   [SECTION] Receive loop and clean-up
#include "net/network_thread.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include <elements.h>

#include "bridge/block_catalogue.h"
#include "bridge/entity_catalogue.h"
#include "bridge/shared_state.h"
#include "bridge/zven_util.h"
#include "net/identity.h"
#include "net/packet.h"
#include "net/session_state.h"
#include "net/wire_writer.h"
#include "world/field_window.h"
#include "world/lighting.h"
#include "world/stream_list.h"
#include "world/world_state.h"
#include "worldgen/world_generator.h"

namespace zven {

namespace {

using clock_type = std::chrono::steady_clock;

//-----------------------------------------------------------------------------
// [SECTION] Waiting and small helpers
//-----------------------------------------------------------------------------

void printLine(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// The nonsense report, flushed at once like every other line of this thread.
void reportNonsense(int code) {
    nonsense(code);
    std::fflush(stdout);
}

enum wait_e : int { WAIT_READY = 0, WAIT_TIMEOUT = 1, WAIT_STOPPED = 2 };

// Waits until `sock` has a datagram or `timeout` has passed, in slices short enough to notice a
// cleared run flag; an interrupted select goes on with the time that is left.
wait_e waitReadable(int sock, std::chrono::milliseconds timeout) {
    const auto deadline = clock_type::now() + timeout;
    while (pRun->load()) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - clock_type::now());
        if (left.count() <= 0) return WAIT_TIMEOUT;
        const auto slice = std::min<std::int64_t>(left.count(), 100000);
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(sock, &readable);
        timeval wait{0, static_cast<suseconds_t>(slice)};
        const int ready = select(sock + 1, &readable, nullptr, nullptr, &wait);
        if (ready > 0) return WAIT_READY;
        if (ready < 0 && errno != EINTR) return WAIT_TIMEOUT;
    }
    return WAIT_STOPPED;
}

// A position difference in tiles, worked out in double from values that passed the gate (finite,
// but any size) and bounded before it becomes a float.
float relativeTiles(double value) noexcept {
    constexpr double LIMIT = 1.0e6;  // far beyond hearing; keeps the float finite and exact enough
    return static_cast<float>(std::clamp(value, -LIMIT, LIMIT));
}

struct own_field_t {
    zint_t zone;
    std::int32_t fldX, fldY;
};

// Caller holds worldMutex.
own_field_t ownField() noexcept { return {entitySelf->zone, entitySelf->fldX, entitySelf->fldY}; }

//-----------------------------------------------------------------------------
// [SECTION] Field window: requests, segments, generation
//-----------------------------------------------------------------------------

// When the field request in flight was last sent; the receive loop sends it again after
// FIELD_RETRY_AFTER without an answer. Network thread only.
clock_type::time_point lastFieldRequest;

void sendFieldRequest(const segment_t& request) {
    sendClientMessage(writeFieldRequest(request), &clientSelf);
    lastFieldRequest = clock_type::now();
}

// Light for the whole window, then the flags: the renderer reads only the finished map.
void relightWindow() {
    fillLightMap();
    raiseAllFieldLight();
}

// Re-issues the request for the first pending cell, or lights the complete window.
void relocate() {
    segment_t request{};
    bool found;
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        const own_field_t own = ownField();
        found = relocateSegment(own.zone, own.fldX, own.fldY);
        request = segmentSF;
    }
    if (found)
        sendFieldRequest(request);
    else
        relightWindow();
}

void receiveSegment(const received_segment_t& segment) {
    segment_fit_e fit;
    segment_t request{};
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        const own_field_t own = ownField();
        fit = storeSegment(segment.location, segment.block, own.zone, own.fldX, own.fldY);
        request = segmentSF;
    }
    switch (fit) {
        case SEGMENT_STORED: sendFieldRequest(request); break;
        case SEGMENT_COMPLETE:
        case SEGMENT_MISFIT: relocate(); break;
        case SEGMENT_UNWANTED: break;  // a stale or forged answer; the request in flight stands
    }
}

// The field being generated; 360 kB, so it is made once and kept for the thread's lifetime.
field_t& scratchField() {
    thread_local std::unique_ptr<field_t> scratch = std::make_unique<field_t>();
    return *scratch;
}

void generateRequestedField() {
    int lclX = 0, lclY = 0;
    segment_t target{};
    bool wanted;
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        if (!autSeed) {
            reportNonsense(2101);
            return;
        }
        const own_field_t own = ownField();
        wanted = generationTarget(own.zone, own.fldX, own.fldY, lclX, lclY, target);
    }
    if (wanted) {
        field_t& field = scratchField();
        std::memset(static_cast<void*>(&field), 0, sizeof field);
        field.zone = target.zone;
        field.fldX = target.fldX;
        field.fldY = target.fldY;
        useGenerator(&field);
        std::lock_guard<std::mutex> lock(worldMutex);
        storeGeneratedField(lclX, lclY, field);
    }
    relocate();
}

//-----------------------------------------------------------------------------
// [SECTION] Dispatch of server messages
//-----------------------------------------------------------------------------

void removeEntity(eint_t slot) {
    std::lock_guard<std::mutex> lock(worldMutex);
    const entity_t& stored = entity[slot];
    if (stored.subType != PLAYER && stored.subType < MAX_ENTITY_TYPE && entityType[stored.subType].maxHealth > 0)
        queueSound(&damage_flac, 0.0f, 0.0f);
    if (&entity[slot] != entitySelf) entityTable[slot] = 0;
}

void updateEntity(truncated_entity_pk state) {
    window_step_t step;
    segment_t request{};
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        entity_t& stored = entity[state.slot];
        if (&stored == entitySelf) {
            // A block usage is one action, never a held state on this side.
            if (state.player.currentUsage == BLOCK_USAGE) state.player.currentUsage = NO_USAGE;
            const segment_t before{stored.zone, stored.fldX, stored.fldY, 0};
            step = stepWindow(before, state.zone, state.fldX, state.fldY);
            request = segmentSF;
        }
        if (entityTable[state.slot] != 0 && state.health < stored.health) {
            const own_field_t own = ownField();
            const double x = (static_cast<double>(state.posX) - entitySelf->posX) +
                             (static_cast<double>(state.fldX) - own.fldX) * FIELD_SIZE;
            const double y = (static_cast<double>(state.posY) - entitySelf->posY) +
                             (static_cast<double>(state.fldY) - own.fldY) * FIELD_SIZE;
            queueSound(&damage_flac, relativeTiles(x), relativeTiles(y));
            state.damageTM = 1.0f;
        }
        storeTruncatedEntity(state, stored);
        entityTable[state.slot] = 1;
    }
    if (step.relight) {
        fillLightMap();
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y)
                if (step.lightCells[x][y]) {
                    fieldLightTK[x][y][0].store(true);
                    fieldLightTK[x][y][1].store(true);
                }
    }
    if (step.send) sendFieldRequest(request);
}

void changeBlock(const block_l& change) {
    light_change_t light{false, 0};
    int cx = 0, cy = 0;
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        const own_field_t own = ownField();
        // The window holds the player's zone only; a change elsewhere has no place in it.
        if (change.zone != own.zone) return;
        int lclX = 0, lclY = 0;
        if (!windowCellOf(change.fldX, change.fldY, own.fldX, own.fldY, lclX, lclY)) {
            reportNonsense(2042);
            return;
        }
        const int layer = change.layer;  // 0 or 1, and the tile inside the field: checked by the gate
        zint_t& tile = local[lclX][lclY].block[change.posX][change.posY][layer];
        const zint_t old = tile;
        tile = change.block;
        blockTK[lclX][lclY][change.posX][change.posY][layer].store(true);

        cx = lclX * FIELD_SIZE + change.posX;
        cy = lclY * FIELD_SIZE + change.posY;
        light = blockLightChange(change.block, old, layer, local[lclX][lclY].block[change.posX][change.posY][1]);
        if (!light.full && layer == 1) updateShade(cx, cy, change.block);

        const block_st& oldBlock = block[layer][old];
        if (oldBlock.mine_sound != nullptr && oldBlock.subType != TIME_CHECK) {
            const double x = change.posX - static_cast<double>(entitySelf->posX) + (lclX - 1) * FIELD_SIZE;
            const double y = change.posY - static_cast<double>(entitySelf->posY) + (lclY - 1) * FIELD_SIZE;
            queueSound(oldBlock.mine_sound, relativeTiles(x), relativeTiles(y));
        }
    }
    if (light.full) {
        fillLightMap();
        raiseLightSquare(cx, cy, light.range);
    }
}

void receiveSeed(std::int32_t seed) {
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        // Fields made from two seeds would disagree at their borders: the first seed of a
        // connection stands.
        if (autSeed && (seed != currentSeed || generatorReady())) return;
        autSeed = true;
    }
    initGenerator(seed);
}

bool dispatch(const server_message_t& message) {
    switch (message.type) {
        case SM_CLOSE:
            printLine("> Connection closed: Remote");
            recordFailureLine("> Connection closed: Remote");
            return false;
        case SM_REMOVE_ENTITY: removeEntity(message.removeSL); break;
        case SM_ENTITY_RELOAD: {
            {
                std::lock_guard<std::mutex> lock(worldMutex);
                forceSegments = true;
                queueSound(nullptr, 0.0f, 0.0f);  // stop every playing sound
            }
            updateEntity(message.entity);
            break;
        }
        case SM_ENTITY: updateEntity(message.entity); break;
        case SM_BLOCK: changeBlock(message.block); break;
        case SM_CRITERION: {
            std::lock_guard<std::mutex> lock(worldMutex);
            criterionSelf[message.criterion.Template] = message.criterion.value;
            break;
        }
        case SM_HOUR: applyTimeOfDay(message.hour); break;
        case SM_EFFECT: {
            std::lock_guard<std::mutex> lock(worldMutex);
            entity[message.effect.entitySL].effectTM[message.effect.subType].remaining = message.effect.remainTM;
            break;
        }
        case SM_SEED: receiveSeed(message.seed); break;
        case SM_GENERATE_FIELD: generateRequestedField(); break;
        case SM_REQUEST_AGAIN: relocate(); break;
        case SM_STREAM: appendStreamLine(message.stream, STREAM_LINE_SZ); break;
        case SM_EVENT: {
            std::lock_guard<std::mutex> lock(worldMutex);
            storeEvent(message.event);  // a 65th event at once is dropped
            break;
        }
        case SM_STATUS: {
            std::lock_guard<std::mutex> lock(worldMutex);
            statusSelf = message.status;
            break;
        }
        default: break;
    }
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Handshake
//-----------------------------------------------------------------------------

constexpr std::chrono::milliseconds HANDSHAKE_WAIT{5000};

struct attempt_t {
    addrinfo* addresses = nullptr;
    bool socketOpen = false;
};

// A failure line goes to standard output and to the start screen.
bool fail(const char* line) {
    printLine(line);
    recordFailureLine(line);
    return false;
}

// A failure line and a hint on what to do: both printed (the hint on one line), both on the start
// screen (the hint as it is broken there).
bool fail(const char* line, const std::string& hint) {
    printLine(line);
    std::string printed = "> " + hint;
    std::replace(printed.begin(), printed.end(), '\n', ' ');
    printLine(printed.c_str());
    recordFailureLine((std::string(line) + "\n" + hint).c_str());
    return false;
}

// A server does not answer a name it has no identity for, so an unanswered challenge is also what
// a newcomer sees before the host has registered him. The hint names the identity file to send.
std::string unknownIdentityHint(const std::string& identityFile) {
    return "The server may not know you yet: send its host\nyour file " + identityFile;
}

// Receives the next reply of the handshake into `reply` (zero-filled, up to 128 bytes) after at
// most HANDSHAKE_WAIT, and checks its source. `stage` names the step in the failure lines; a
// `timeoutHint` follows the line of a timeout.
bool receiveReply(int sock, std::uint8_t (&reply)[GENERIC_PACKET_SZ], std::size_t& length, const char* stage,
                  const std::string& timeoutHint = std::string()) {
    const wait_e waited = waitReadable(sock, HANDSHAKE_WAIT);
    if (waited == WAIT_STOPPED) return false;
    char line[96];
    if (waited == WAIT_TIMEOUT) {
        std::snprintf(line, sizeof line, "> Connection Failed: Timed Out (%s)", stage);
        return timeoutHint.empty() ? fail(line) : fail(line, timeoutHint);
    }
    std::memset(reply, 0, sizeof reply);
    sockaddr_storage from{};
    socklen_t fromSZ = sizeof from;
    ssize_t got;
    do {
        got = recvfrom(sock, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &fromSZ);
    } while (got < 0 && errno == EINTR);
    // The server's address was stored whole; a reply must match it over the shorter length.
    const socklen_t compared = std::min(fromSZ, clientSelf.addrSZ);
    if (got < 0 || compared == 0 || std::memcmp(&from, &clientSelf.addr, compared) != 0) {
        std::snprintf(line, sizeof line, "> Connection Failed: Invalid pre-state source (%s)", stage);
        return fail(line);
    }
    length = static_cast<std::size_t>(got);
    return true;
}

bool handshake(attempt_t& attempt) {
    // 1. Resolve and choose the address.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    if (getaddrinfo(serverCT, nullptr, &hints, &attempt.addresses) != 0 || attempt.addresses == nullptr) {
        attempt.addresses = nullptr;
        return fail("> Connection Failed: Unable to resolve Hostname");
    }
    const addrinfo* chosen = chooseAddress(attempt.addresses);
    if (chosen->ai_family != AF_INET6 && chosen->ai_family != AF_INET)
        return fail("> Connection Failed: Unsupported AI Family");
    if (chosen->ai_addrlen > sizeof(sockaddr_storage))
        return fail("> Connection Failed: Unsupported AI Family");

    // 2. The socket; an IPv6 one also reaches IPv4-mapped addresses.
    const int sock = socket(chosen->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (sock < 0) return fail("> Connection Failed: Unable to open a Socket");
    if (chosen->ai_family == AF_INET6) {
        int off = 0;
        setsockopt(sock, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    }
    installSocket(sock);
    attempt.socketOpen = true;

    // 3. The server address with the game's port.
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        std::memcpy(&clientSelf.addr, chosen->ai_addr, chosen->ai_addrlen);
        if (chosen->ai_family == AF_INET6)
            reinterpret_cast<sockaddr_in6*>(&clientSelf.addr)->sin6_port = htons(SERVER_PORT);
        else
            reinterpret_cast<sockaddr_in*>(&clientSelf.addr)->sin_port = htons(SERVER_PORT);
        clientSelf.addrSZ = chosen->ai_addrlen;
    }

    // 4. The player name; an empty one is the default name of this version.
    char name[PLAYER_NAME_SZ] = {};
    std::memcpy(name, connectName, sizeof name - 1);
    if (name[0] == '\0') std::snprintf(name, sizeof name, "Default%d", ZVEN_VERSION);

    // 5. The identity.
    const std::string path = identityPath(name, serverCT, connectDerivative);
    std::uint8_t uuid[KEY_SZ];
    std::string problem;
    switch (loadOrCreateIdentity(path, uuid, problem)) {
        case IDENTITY_LOADED:
        case IDENTITY_CREATED: break;
        case IDENTITY_UNSAVED:
            std::printf("> Identity could not be saved to %s (%s); using it for this connection only\n",
                        path.c_str(), problem.c_str());
            std::fflush(stdout);
            break;
        case IDENTITY_REFUSED: {
            const std::string line = "> Connection Failed: Identity file " + path + " is unusable (" + problem + ")";
            return fail(line.c_str());
        }
    }
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        std::memcpy(clientSelf.uuid, uuid, KEY_SZ);
        std::memcpy(clientSelf.name, name, sizeof name);
    }

    // 6. The challenge request: the name field in the clear.
    std::uint8_t packet[GENERIC_PACKET_SZ] = {};
    std::memcpy(packet, name, sizeof name);
    sendto(sock, packet, sizeof packet, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&clientSelf.addr),
           clientSelf.addrSZ);

    // 7. The challenge, answered by encrypting it with the identity under its own IV.
    std::size_t length = 0;
    if (!receiveReply(sock, packet, length, "Challenge", unknownIdentityHint(path))) return false;
    if (!encryptPayload(uuid, packet, packet + IV_SZ, packet + IV_SZ, GENERIC_PAYLOAD_SZ))
        return fail("> Connection Failed: Unexpected Packet");
    sendto(sock, packet, sizeof packet, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&clientSelf.addr),
           clientSelf.addrSZ);

    // 8. The own entity; any other reply, or a slot outside the entity table, ends the attempt.
    // Taken, it is stored with the window around it, and the first field is asked for.
    if (!receiveReply(sock, packet, length, "Initialization")) return false;
    truncated_entity_pk own{};
    if (!readHandshakeReply(packet, length, uuid, own)) return fail("> Connection Failed: Unexpected Packet");
    segment_t request{};
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        entity_t& self = entity[own.slot];
        std::memset(static_cast<void*>(&self), 0, sizeof self);
        storeTruncatedEntity(own, self);
        entityTable[own.slot] = 1;
        entitySelf = &self;
        self.sub.Player.criterion = criterionSelf;
        localPositions(self.zone, self.fldX, self.fldY);
        requestWholeWindow(self.zone, self.fldX, self.fldY);
        forceSegments = false;
        request = segmentSF;
    }
    lastDatagramUs.store(steadyMicros());
    pMenu->store(INGAME_MENU);
    pConnection->store(CONNECTED_NET);
    sendFieldRequest(request);
    printLine("> Connection Succeeded");
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Receive loop and clean-up
//-----------------------------------------------------------------------------

bool anyFieldPending() {
    for (auto& column : sendTK)
        for (bool pending : column)
            if (pending) return true;
    return false;
}

// Sends the request in flight again when it has gone unanswered too long.
void retryLostRequest() {
    if (clock_type::now() - lastFieldRequest < FIELD_RETRY_AFTER || !anyFieldPending()) return;
    segment_t request;
    {
        std::lock_guard<std::mutex> lock(worldMutex);
        request = segmentSF;
    }
    sendFieldRequest(request);
}

void receiveLoop() {
    const int sock = sockSF->load();
    // One byte more than the largest datagram, so a longer one shows its length and is dropped.
    std::uint8_t buffer[MAX_DATAGRAM_SZ + 1];
    incoming_t incoming;
    while (true) {
        if (pConnection->load() != CONNECTED_NET || !pRun->load()) {
            sendClientMessage(writeLeave(), &clientSelf);
            return;
        }
        std::chrono::milliseconds wait{1000};
        if (anyFieldPending()) {
            const auto due = std::chrono::duration_cast<std::chrono::milliseconds>(
                lastFieldRequest + FIELD_RETRY_AFTER - clock_type::now());
            wait = std::clamp(due, std::chrono::milliseconds{1}, wait);
        }
        const wait_e waited = waitReadable(sock, wait);
        if (waited == WAIT_READY) {
            sockaddr_storage from{};
            socklen_t fromSZ = sizeof from;
            const ssize_t got = recvfrom(sock, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from),
                                         &fromSZ);
            if (got >= 0 && isServerSource(from, fromSZ, clientSelf)) {
                lastDatagramUs.store(steadyMicros());
                readDatagram(buffer, std::min<std::size_t>(static_cast<std::size_t>(got), sizeof buffer),
                             clientSelf.uuid, incoming);
                if (static_cast<std::size_t>(got) > MAX_DATAGRAM_SZ) incoming.kind = IN_DROPPED;
                if (!applyIncoming(incoming)) return;
            }
        }
        retryLostRequest();
    }
}

void cleanUp(attempt_t& attempt) {
    if (attempt.addresses != nullptr) freeaddrinfo(attempt.addresses);
    attempt.addresses = nullptr;
    pMenu->store(START_MENU);
    pConnection->store(OFFLINE_NET);
    // Senders look at the connection state before they send; closing waits for any send that
    // already holds the descriptor.
    if (attempt.socketOpen) closeSocket();
    resetLogicData();
}

}  // namespace

const addrinfo* chooseAddress(const addrinfo* list) noexcept {
    const addrinfo* last = nullptr;
    for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET6) return entry;
        last = entry;
    }
    return last;
}

bool applyIncoming(const incoming_t& incoming) {
    switch (incoming.kind) {
        case IN_VALUE: muspT.store(incoming.value); break;
        case IN_MESSAGE: return dispatch(incoming.message);
        case IN_SEGMENT: receiveSegment(incoming.segment); break;
        case IN_MISFIT_SEGMENT: relocate(); break;
        case IN_DROPPED:
            if (incoming.reportCode != 0) reportNonsense(incoming.reportCode);
            break;
    }
    return true;
}

void runConnection() {
    attempt_t attempt;
    if (handshake(attempt)) receiveLoop();
    cleanUp(attempt);
}

void thread_network() {
    // A send to a vanished peer must not end the program.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);

    while (pRun->load()) {
        if (!pConnectButton->load()) {
            usleep(1000);
            continue;
        }
        // The state leaves "offline" before the request is taken, so the main thread refuses any
        // further connect click while this attempt reads the request (session_state.h).
        pConnection->store(WAITING_NET);
        pMenu->store(CONNECTING_MENU);
        pConnectButton->store(false);
        runConnection();
    }
}

}  // namespace zven
