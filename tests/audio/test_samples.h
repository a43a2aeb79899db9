// Samples made by the tests: FLAC tones of a chosen length and loudness, and damaged bytes, held
// in memory the way the program embeds its assets (a 64-bit byte count, then the bytes).
#pragma once

#include <cstdint>
#include <vector>

#include "bridge/element.h"

namespace zven::test {

class memory_sample {
public:
    // A mono 16-bit FLAC sine tone (440 Hz) of `seconds` at `rate` Hz with peak `amplitude`.
    static memory_sample tone(double seconds, int rate, double amplitude);
    // The given bytes as they stand.
    static memory_sample raw(const std::vector<unsigned char>& bytes);

    const element_t* element() const { return reinterpret_cast<const element_t*>(words.data()); }

private:
    std::vector<std::uint64_t> words;  // count, then the bytes; 8-byte aligned like element_t
};

}  // namespace zven::test
