// Test samples: FLAC tones encoded with libsndfile into a temporary file, then held in memory.
#include "test_samples.h"

#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace zven::test {

memory_sample memory_sample::raw(const std::vector<unsigned char>& bytes) {
    memory_sample s;
    // The buffer is one header word plus the bytes rounded up to whole 8-byte words, and assign
    // zeroes the padding; 13 bytes give 1 + (13 + 7) / 8 = 3 words, and an empty input gives a
    // single word holding 0.
    s.words.assign(1 + (bytes.size() + 7) / 8, 0);
    // The first word is the byte count that element() readers see before the payload.
    s.words[0] = bytes.size();
    // The guard keeps memcpy from receiving the data pointer of an empty vector, which may be
    // null.
    if (!bytes.empty()) std::memcpy(s.words.data() + 1, bytes.data(), bytes.size());
    return s;
}

memory_sample memory_sample::tone(double seconds, int rate, double amplitude) {
    namespace fs = std::filesystem;
    // The process id plus this per-process counter gives each call its own temporary file name.
    static int made = 0;
    fs::path path = fs::temp_directory_path() /
                    ("zven_tone_" + std::to_string(getpid()) + "_" + std::to_string(made++) + ".flac");
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    // The frame count is truncated: 0.5 s at 8000 Hz gives 4000 frames.
    const auto frames = static_cast<sf_count_t>(seconds * rate);
    std::vector<short> pcm(static_cast<std::size_t>(frames));
    for (sf_count_t i = 0; i < frames; ++i)
        pcm[static_cast<std::size_t>(i)] =
            static_cast<short>(std::lround(32767.0 * amplitude * std::sin(2.0 * M_PI * 440.0 * i / rate)));
    sf_writef_short(out, pcm.data(), frames);
    // The file is closed before it is read back, so that the reader sees the finished FLAC stream.
    sf_close(out);

    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    in.close();
    // The file is removed once its bytes are in memory; the returned sample holds only the copy.
    fs::remove(path);
    return raw(bytes);
}

}  // namespace zven::test
