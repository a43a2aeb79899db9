// The send path; see outbox.h.
#include "outbox.h"

namespace zven::server {

// Only messages posted through here count in messagesSent; segments, tick values and clear packets
// do not.
void Outbox::send(const session_t& to, const message_t& m) {
    ++counters_.messagesSent;
    sendMessage(to.link.peer, to.link.key.data(), m);
}

// Closed sessions are skipped, here and for the viewers of a place.
void Outbox::sendToAll(const message_t& m) {
    for (const auto& s : sessions_)
        if (!s->books.closed) send(*s, m);
}

void Outbox::sendToViewers(const place_t& place, const message_t& m) {
    for (const auto& s : sessions_)
        if (!s->books.closed && windowHolds(s->place(), place)) send(*s, m);
}

void Outbox::sendSegment(const session_t& to, const field_t& field, zint_t zone, std::uint8_t posX) {
    zven::server::sendSegment(to.link.peer, to.link.key.data(), field, zone, posX);
}

// Sent without the session key, unlike messages and segments.
void Outbox::sendTickValue(const session_t& to, std::int32_t micros) {
    zven::server::sendTickValue(to.link.peer, micros);
}

void Outbox::sendClear(const peer_t& to, const std::uint8_t* bytes, std::size_t size) {
    zven::server::sendClear(to, bytes, size);
}

}  // namespace zven::server
