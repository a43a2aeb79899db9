// The visibility pass; see visibility.h.
#include "visibility.h"

namespace zven::server {

// When before equals after, nothing is sent.
void Visibility::tell(const session_t& viewer, bool before, bool after, const body_t& body, const message_t& here,
                      bool effects) {
    if (before && !after) out_.send(viewer, writeRemoveEntity(body.slot));
    if (!before && after) {
        out_.send(viewer, here);
        if (effects) link_.sendEffectsTo(viewer, body.slot);
    }
}

void Visibility::bodyMoved(const body_t& body, const std::optional<place_t>& from, const std::optional<place_t>& to,
                           const message_t& here, bool effects) {
    for (const auto& q : sessions_) {
        // A session is compared as a body, so the player does not get messages about his own body.
        if (q->books.closed || static_cast<const body_t*>(q.get()) == &body) continue;
        const place_t window = q->place();
        tell(*q, from && windowHolds(window, *from), to && windowHolds(window, *to), body, here, effects);
    }
}

void Visibility::windowMoved(const session_t& viewer, const std::optional<place_t>& from) {
    const place_t window = viewer.place();
    // `here` is a callable, so message 4 is built only for a body that enters the window.
    auto show = [&](const body_t& body, auto&& here, bool effects) {
        const place_t at = body.place();
        const bool before = from && windowHolds(*from, at), after = windowHolds(window, at);
        // A leaving body gets an empty message, which tell does not send.
        if (before != after) tell(viewer, before, after, body, after ? here() : message_t{}, effects);
    };
    for (const auto& q : sessions_) {
        if (q->books.closed || q.get() == &viewer) continue;
        show(
            *q, [&] { return writeEntity(SM_ENTITY, entityOf(*q)); }, true);
    }
    // Other kinds follow the players, in the order addKind registered them.
    for (const SeenKind* kind : kinds_)
        kind->forEachSeen([&](const body_t& body) {
            show(
                body, [&] { return kind->entityMessage(body); }, kind->carriesEffects());
        });
}

}  // namespace zven::server
