#include "ui/frame_pacing.h"

namespace zven {

double idleSleepSeconds(bool focused, bool iconified, double frameStart, double now) noexcept {
    if (focused && !iconified) return 0.0;
    const double elapsed = now - frameStart;
    // A negative or NaN elapsed time (clock stepped back) still waits at most one idle frame.
    if (!(elapsed >= 0.0)) return IDLE_FRAME_SECONDS;
    if (elapsed >= IDLE_FRAME_SECONDS) return 0.0;
    return IDLE_FRAME_SECONDS - elapsed;
}

}  // namespace zven
