// What the server does while the store keeps refusing its saves. The writer thread tries a failed
// batch again every second and loses nothing while the server runs, but everything since the
// last good save is at risk, so nobody may go on building unaware:
//
//   failing for WARN_AFTER     → the players are told on the stream, the log says so
//   failing for REFUSE_AFTER   → uses that change the world are refused until a save succeeds
//   a save succeeds again      → the players are told, changes are taken again
//
// Pure: the server feeds it the writer's state once a second and acts on the change it returns.
#pragma once

#include <chrono>

#include "rate_limit.h"

namespace zven::server {

// What the players read on the stream (59 characters at most).
inline constexpr const char* SAVES_FAILING_LINE = "The server cannot save the world right now";
inline constexpr const char* EDITS_REFUSED_LINE = "Saving fails: changes to the world are off";
inline constexpr const char* SAVES_BACK_LINE = "The world is saved again";
inline constexpr const char* EDITS_BACK_LINE = "The world is saved again: changes are on";

class SaveAlarm {
public:
    enum change_e : int {
        SAVES_STEADY = 0,   // nothing to tell
        SAVES_FAILING = 1,  // failing for warnAfter now
        EDITS_REFUSED = 2,  // failing for refuseAfter now: no more changes to the world
        SAVES_BACK = 3,     // a save succeeded after SAVES_FAILING
        EDITS_BACK = 4,     // a save succeeded after EDITS_REFUSED
    };

    SaveAlarm(std::chrono::milliseconds warnAfter, std::chrono::milliseconds refuseAfter)
        : warnAfter_(warnAfter), refuseAfter_(refuseAfter) {}

    // `failing`: the newest attempt to save failed.
    change_e update(bool failing, steady::time_point now) noexcept {
        if (!failing) {
            const change_e change = refused_ ? EDITS_BACK : warned_ ? SAVES_BACK : SAVES_STEADY;
            failing_ = warned_ = refused_ = false;
            return change;
        }
        if (!failing_) {
            failing_ = true;
            since_ = now;
        }
        if (!refused_ && now - since_ >= refuseAfter_) {
            refused_ = warned_ = true;
            return EDITS_REFUSED;
        }
        if (!warned_ && now - since_ >= warnAfter_) {
            warned_ = true;
            return SAVES_FAILING;
        }
        return SAVES_STEADY;
    }

    bool editsRefused() const noexcept { return refused_; }
    // How long saving has failed (0 while it works).
    std::chrono::milliseconds failingFor(steady::time_point now) const noexcept {
        return failing_ ? std::chrono::duration_cast<std::chrono::milliseconds>(now - since_)
                        : std::chrono::milliseconds(0);
    }

private:
    std::chrono::milliseconds warnAfter_, refuseAfter_;
    bool failing_ = false, warned_ = false, refused_ = false;
    steady::time_point since_{};
};

}  // namespace zven::server
