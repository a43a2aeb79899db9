// A token bucket: `rate` tokens a second up to `burst`. One thread uses a bucket.
#pragma once

#include <algorithm>
#include <chrono>

namespace zven::server {

using steady = std::chrono::steady_clock;

struct rate_limit {
    double tokens;
    double rate;
    double burst;
    steady::time_point last;

    // Refills for the time since the last call, then takes one token when at least `keep` more
    // stay behind (a reserve that only callers passing a smaller `keep` may spend).
    bool take(steady::time_point now, double keep = 0.0) noexcept {
        refill(now);
        if (tokens < 1.0 + keep) return false;
        tokens -= 1.0;
        return true;
    }
    // Whether the bucket has filled up again by `now`: then it is as good as a new one.
    bool full(steady::time_point now) const noexcept {
        return tokens + std::chrono::duration<double>(now - last).count() * rate >= burst;
    }

private:
    void refill(steady::time_point now) noexcept {
        const double elapsed = std::chrono::duration<double>(now - last).count();
        last = now;
        if (elapsed > 0) tokens = std::min(burst, tokens + elapsed * rate);
    }
};

}  // namespace zven::server
