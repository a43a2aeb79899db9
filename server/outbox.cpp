// The send path; see outbox.h.
#include "outbox.h"

#include <cstring>

namespace zven::server {

std::uint8_t* Outbox::reserve(const session_t& to, packet_kind_e kind, std::size_t size, bool bounded) {
    std::uint8_t* at = sender_.reserve(to.link.channel, kind, size, bounded && unbounded_ == 0);
    if (at == nullptr && to.link.channel) ++counters_.sendDrops;
    return at;
}

void Outbox::posted() {
    if (rounds_ == 0) flush(SEND_WAIT_BY_HAND);
}

void Outbox::send(const session_t& to, const message_t& m) {
    if (m.dataSZ > MAX_MESSAGE_DATA_SZ) return;
    // The goodbye always goes: a client that misses it waits for a server that has gone.
    std::uint8_t* at = reserve(to, PACKET_GENERIC, MESSAGE_DATA_OFFSET + m.dataSZ, m.type != SM_CLOSE);
    if (at == nullptr) return;
    at[0] = m.type;
    std::memcpy(at + MESSAGE_DATA_OFFSET, m.data, m.dataSZ);
    ++counters_.messagesSent;
    posted();
}

void Outbox::sendToAll(const message_t& m) {
    {
        Round all(*this);  // by hand, the players' packets go together
        for (const auto& s : sessions_)
            if (!s->books.closed) send(*s, m);
    }
    posted();
}

void Outbox::sendToViewers(const place_t& place, const message_t& m) {
    {
        Round all(*this);
        for (const auto& s : sessions_)
            if (!s->books.closed && windowHolds(s->place(), place)) send(*s, m);
    }
    posted();
}

void Outbox::sendSegment(const session_t& to, const field_t& field, zint_t zone, std::uint8_t posX) {
    // The columns are copied now: the field may change before the sender thread seals them.
    std::uint8_t plain[SEGMENT_CIPHER_SZ];
    if (!segmentPlain(field, zone, posX, plain)) return;
    if (std::uint8_t* at = reserve(to, PACKET_SEGMENT, sizeof plain, true)) {
        std::memcpy(at, plain, sizeof plain);
        posted();
    }
}

void Outbox::sendTickValue(const session_t& to, std::int32_t micros) {
    if (std::uint8_t* at = reserve(to, PACKET_CLEAR, VALUE_PACKET_SZ, true)) {
        writeTickValue(micros, at);
        posted();
    }
}

void Outbox::sendClear(const peer_t& to, const std::uint8_t* bytes, std::size_t size) {
    // An address without a session gets a channel for this one packet; the handshake's budget
    // bounds how many there are.
    const auto channel = std::make_shared<send_channel>(to, identity_key{});
    if (std::uint8_t* at = sender_.reserve(channel, PACKET_CLEAR, size, true)) {
        std::memcpy(at, bytes, size);
        posted();
    }
}

bool Outbox::flush(std::chrono::milliseconds limit) {
    sender_.handOver();
    return sender_.waitSent(limit);
}

}  // namespace zven::server
