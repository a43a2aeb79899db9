// glibc's srand/rand sequence on a private state (see glibc_random.h).
#include "worldgen/glibc_random.h"

#include <cstring>

namespace zven {

glibc_random::glibc_random() {
    std::memset(state_, 0, sizeof state_);
    // initstate_r writes into the previous state when data_.state is set, so data_ starts zeroed.
    // A 128-byte state selects TYPE_3, the state srand/rand use.
    initstate_r(1, state_, sizeof state_, &data_);
}

void glibc_random::seed(unsigned int seedIQ) {
    srandom_r(seedIQ, &data_);
}

std::int32_t glibc_random::next() {
    std::int32_t result = 0;
    random_r(&data_, &result);
    return result;
}

}  // namespace zven
