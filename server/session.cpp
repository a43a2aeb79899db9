// Sessions: the player's record on the wire and in the store, and the session table.
#include "session.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "client_gate.h"

namespace zven::server {

// Starts from the body's record and then overwrites the player's part. The name is copied as 16
// bytes and byte 15 is forced to zero, so a 16-character name arrives cut to 15.
truncated_entity_pk entityOf(const session_t& s) noexcept {
    truncated_entity_pk e = entityOf(static_cast<const body_t&>(s));
    std::memcpy(e.name, s.link.name, sizeof e.name);
    e.name[15] = 0;
    e.tendX = s.tendX();
    e.tendY = s.tendY();
    e.health = s.health;
    e.zEnergy = s.zEnergy;
    e.player.role = s.role;
    e.player.artifact = s.artifact;
    e.player.currentUsage = s.use.currentUsage;
    e.player.useTM = s.use.useTM;
    e.player.useRelX = s.use.useRelX;
    e.player.useRelY = s.use.useRelY;
    return e;
}

// The position is kept as an offset inside the field (insideField), beside the field coordinates.
// The use and the books are not stored.
stored_player storedPlayer(const session_t& s) {
    stored_player p;
    p.name = s.link.name;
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

void restorePlayer(session_t& s, const stored_player& p) {
    s.zone = p.zone <= CAVERN ? p.zone : static_cast<std::uint8_t>(OVERWORLD);
    s.fldX = p.fldX;
    s.fldY = p.fldY;
    // A non-finite offset falls back to the field's middle, 64. A stored 200.0 is clamped to
    // 127.99, which gives worldX = fldX * FIELD_SIZE + 127.99.
    const float px = std::isfinite(p.posX) ? std::clamp(p.posX, 0.0f, 127.99f) : 64.0f;
    const float py = std::isfinite(p.posY) ? std::clamp(p.posY, 0.0f, 127.99f) : 64.0f;
    s.worldX = static_cast<double>(p.fldX) * FIELD_SIZE + px;
    s.worldY = static_cast<double>(p.fldY) * FIELD_SIZE + py;
    s.role = p.role < MAX_ROLE ? p.role : static_cast<std::uint8_t>(WARRIOR);
    // The artifact is checked against the role after the role has been corrected, so these two
    // lines must stay in this order.
    s.artifact = validArtifact(s.role, p.artifact) ? p.artifact : 0;
    s.zEnergy = p.zEnergy;
    s.health = p.health;
    s.criteria = p.criteria;
    s.status = p.status;
    s.status.priv.portTM = 0;  // a return does not outlast the session it began in
}

// Stops at the first zero byte or at `size`, whichever comes first. For example, "a\tb" becomes
// "a?b".
std::string printable(const char* name, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size && name[i] != 0; ++i)
        out.push_back(name[i] >= 0x20 && name[i] < 0x7f ? name[i] : '?');
    return out;
}

std::size_t SessionTable::open() const noexcept {
    return static_cast<std::size_t>(
        std::count_if(sessions_.begin(), sessions_.end(), [](const auto& s) { return !s->books.closed; }));
}

// The map points at the object the unique_ptr owns, so the pointer stays valid when the vector
// grows. A second session with the same addrKey takes over the map entry.
session_t& SessionTable::add(std::unique_ptr<session_t> session) {
    session_t& s = *session;
    byAddress_[s.link.addrKey] = &s;
    sessions_.push_back(std::move(session));
    return s;
}

// Leaves byAddress_ untouched, so forgetAddress has to run for a session before it is swept, or
// the map would keep a pointer to the freed session.
void SessionTable::sweep() {
    sessions_.erase(std::remove_if(sessions_.begin(), sessions_.end(), [](const auto& s) { return s->books.closed; }),
                    sessions_.end());
}

void SessionTable::clear() {
    sessions_.clear();
    byAddress_.clear();
}

session_t* SessionTable::byAddress(const std::string& addrKey) {
    auto found = byAddress_.find(addrKey);
    return found != byAddress_.end() ? found->second : nullptr;
}

// Scans every session in the table, skipping closed ones. The non-const form returns the const
// result cast back.
session_t* SessionTable::bySlot(eint_t slot) noexcept {
    return const_cast<session_t*>(std::as_const(*this).bySlot(slot));
}

const session_t* SessionTable::bySlot(eint_t slot) const noexcept {
    for (const auto& s : sessions_)
        if (!s->books.closed && s->slot == slot) return s.get();
    return nullptr;
}

session_t* SessionTable::byName(const std::string& name) noexcept {
    return const_cast<session_t*>(std::as_const(*this).byName(name));
}

const session_t* SessionTable::byName(const std::string& name) const noexcept {
    for (const auto& s : sessions_)
        if (!s->books.closed && name == s->link.name) return s.get();
    return nullptr;
}

}  // namespace zven::server
