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

double frame_rate_meter::count(double now) noexcept {
    if (frames_ < 0 || !(now >= start_)) {
        start_ = now;
        frames_ = (now == now) ? 0 : -1;  // NaN starts nothing
        return -1.0;
    }
    ++frames_;
    const double elapsed = now - start_;
    if (elapsed < period_ || elapsed <= 0.0) return -1.0;
    const double rate = static_cast<double>(frames_) / elapsed;
    start_ = now;
    frames_ = 0;
    return rate;
}

}  // namespace zven
