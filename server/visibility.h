// Who sees what: the one visibility pass of the server. A player sees every entity whose field his
// window (the 3 × 3 fields around his own) holds. When an entity's body moves to another field, or
// arrives in the world or leaves it, every player whose window it leaves gets message 3 and every
// player whose window it enters gets message 4 (and the entity's running effect timers, 13); when
// a player's window moves, he gets 3 for every entity it no longer holds and 4 (with effects) for
// every entity it now holds. Players, creatures and projectiles all go through here.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "body.h"
#include "game_link.h"
#include "outbox.h"
#include "server_wire.h"
#include "session.h"

namespace zven::server {

// A kind of entity besides the players (creatures, projectiles), as the pass walks it when a
// viewer's window moves.
class SeenKind {
public:
    // Calls `visit` for every body of the kind in the world now.
    virtual void forEachSeen(const std::function<void(const body_t&)>& visit) const = 0;
    // Message 4 for one of the bodies forEachSeen visits.
    virtual message_t entityMessage(const body_t& body) const = 0;
    // Whether a viewer who comes to see one also gets its running effect timers.
    virtual bool carriesEffects() const noexcept = 0;

protected:
    ~SeenKind() = default;
};

class Visibility {
public:
    Visibility(const SessionTable& sessions, Outbox& out, GameLink& link) noexcept
        : sessions_(sessions), out_(out), link_(link) {}

    // The kinds a viewer whose window moved learns of after the players, in this order.
    void addKind(const SeenKind& kind) { kinds_.push_back(&kind); }

    // `body` moved from the field `from` to `to`; no `from` when it has just come into the world,
    // no `to` when it has left it. `here` is its message 4; with `effects`, a player who comes to
    // see it also gets its running effect timers. The player whose body it is gets nothing.
    void bodyMoved(const body_t& body, const std::optional<place_t>& from, const std::optional<place_t>& to,
                   const message_t& here, bool effects);

    // The window of `viewer` moved from the one around `from` to the one around his field now; no
    // `from` when he has just arrived.
    void windowMoved(const session_t& viewer, const std::optional<place_t>& from);

private:
    // Tells `viewer` about one body: gone when his window held it before and not now, here when
    // the other way round.
    void tell(const session_t& viewer, bool before, bool after, const body_t& body, const message_t& here,
              bool effects);

    const SessionTable& sessions_;
    Outbox& out_;
    GameLink& link_;
    std::vector<const SeenKind*> kinds_;
};

}  // namespace zven::server
