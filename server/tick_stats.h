// Durations of ticks, in a fixed histogram of 10 µs steps up to 100 ms (longer ones count in the
// last step, and the maximum keeps their real value): median, 99th percentile and maximum for
// the log, without keeping every sample. One thread uses it (the loop's).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace zven::server {

class TickStats {
public:
    static constexpr std::int32_t STEP_US = 10;
    static constexpr std::size_t STEPS = 10000;

    void add(std::int32_t micros) noexcept {
        const std::int32_t us = std::max<std::int32_t>(0, micros);
        ++steps_[std::min<std::size_t>(static_cast<std::size_t>(us / STEP_US), STEPS - 1)];
        ++count_;
        max_ = std::max(max_, us);
    }
    void clear() noexcept {
        steps_.fill(0);
        count_ = 0;
        max_ = 0;
    }
    std::uint64_t count() const noexcept { return count_; }
    std::int32_t max() const noexcept { return max_; }
    // The q-th quantile (0 < q ≤ 1) rounded down to its 10 µs step (the maximum for the last
    // step); 0 without samples.
    std::int32_t quantile(double q) const noexcept {
        if (count_ == 0) return 0;
        const auto rank = static_cast<std::uint64_t>(q * static_cast<double>(count_) + 0.999999);
        std::uint64_t seen = 0;
        for (std::size_t i = 0; i < STEPS; ++i) {
            seen += steps_[i];
            if (seen >= std::max<std::uint64_t>(1, rank))
                return i == STEPS - 1 ? max_ : std::min(max_, static_cast<std::int32_t>(i * STEP_US));
        }
        return max_;
    }

private:
    std::array<std::uint32_t, STEPS> steps_{};
    std::uint64_t count_ = 0;
    std::int32_t max_ = 0;
};

}  // namespace zven::server
