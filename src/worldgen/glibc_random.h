// The pseudo-random sequence of glibc's srand/rand, kept in a private state.
//
// World generation draws the sequence that glibc's rand() yields after srand() (its additive-feedback
// generator with a 128-byte TYPE_3 state), because the server draws the same one. Using the
// reentrant random_r family on a state of our own keeps the generator apart from the rest of the
// process: nobody else's rand() calls shift our draws, and ours shift nobody else's.
// Depends on glibc (srandom_r, random_r, initstate_r). One instance is not thread-safe.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace zven {

class glibc_random {
public:
    // Seeded with 1, as glibc's generator is before any srand.
    glibc_random();
    glibc_random(const glibc_random&) = delete;
    glibc_random& operator=(const glibc_random&) = delete;

    // As srand(seed).
    void seed(unsigned int seedIQ);
    // As rand(): the next value, 0 … RAND_MAX.
    std::int32_t next();

private:
    alignas(std::int32_t) char state_[128];
    random_data data_{};
};

}  // namespace zven
