// Checks the nine embedded sound samples: each decodes from memory as 16-bit mono FLAC at its
// rate, lasts under a second, starts and ends in silence (no click), never clips, and none is
// much louder than the others (loudness = the largest RMS over 10 ms windows).
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "elements.h"

namespace {

// Read-only libsndfile virtual I/O over an embedded element.
struct MemoryFile {
    // The element's bytes are only read, never copied; pos is the read cursor and stays within [0,
    // size].
    const unsigned char* data;
    sf_count_t size, pos = 0;
};

sf_count_t vLength(void* user) { return static_cast<MemoryFile*>(user)->size; }
sf_count_t vSeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    // SEEK_END measures from size; the clamp keeps pos inside the data, so from pos 80 of 100
    // bytes a SEEK_CUR of +50 lands on 100.
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : f->size;
    f->pos = std::clamp<sf_count_t>(base + offset, 0, f->size);
    return f->pos;
}
sf_count_t vRead(void* ptr, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    // Reads at most the bytes left, so at the end it returns 0, which libsndfile takes as end of
    // file.
    sf_count_t n = std::min(count, f->size - f->pos);
    std::memcpy(ptr, f->data + f->pos, std::size_t(n));
    f->pos += n;
    return n;
}
// Reports zero bytes written, since the file is only opened with SFM_READ.
sf_count_t vWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t vTell(void* user) { return static_cast<MemoryFile*>(user)->pos; }

struct Decoded {
    SF_INFO info{};
    std::vector<short> samples;
};

Decoded decode(const zven::element_t& e) {
    SF_VIRTUAL_IO io{vLength, vSeek, vRead, vWrite, vTell};
    MemoryFile file{e.data(), sf_count_t(e.size)};
    Decoded d;
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &d.info, &file);
    if (!sf) {
        ADD_FAILURE() << "does not decode: " << sf_strerror(nullptr);
        return d;
    }
    // Samples are interleaved, one short per channel per frame; for the mono samples this is just
    // the frame count.
    d.samples.resize(std::size_t(d.info.frames * d.info.channels));
    // A short read records a failure but still returns what was decoded, so the size checks below
    // see it.
    EXPECT_EQ(sf_read_short(sf, d.samples.data(), sf_count_t(d.samples.size())), sf_count_t(d.samples.size()));
    sf_close(sf);
    return d;
}

double loudness(const Decoded& d) {
    // w is 10 ms of samples, e.g. 480 at 48000 Hz; windows advance by w / 2, so each overlaps the
    // next by half.
    std::size_t w = std::size_t(d.info.samplerate / 100);
    double best = 0;
    for (std::size_t s = 0; s + w <= d.samples.size(); s += w / 2) {
        double sum = 0;
        for (std::size_t i = s; i < s + w; ++i) sum += double(d.samples[i]) * d.samples[i];
        // RMS is scaled to full scale: a window held at 16384 gives 0.5.
        best = std::max(best, std::sqrt(sum / double(w)) / 32768.0);
    }
    return best;
}

struct Sample {
    const char* name;
    const zven::element_t& element;
    int rate;
};

// Each rate must match the rate stored in that FLAC file.
const Sample kSamples[] = {
    {"select", zven::select_flac, 44100},   {"damage", zven::damage_flac, 48000},
    {"generic", zven::generic_flac, 48000}, {"foliage", zven::foliage_flac, 48000},
    {"metal", zven::metal_flac, 48000},     {"mushroom", zven::mushroom_flac, 48000},
    {"chime", zven::chime_flac, 48000},     {"shoot_flame", zven::shoot_flame_flac, 44100},
    {"ignite", zven::ignite_flac, 48000},
};

TEST(AssetSounds, EverySampleIsShortCleanMono16BitFlac) {
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.name);
        Decoded d = decode(s.element);
        ASSERT_FALSE(d.samples.empty());
        EXPECT_EQ(d.info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_FLAC);
        EXPECT_EQ(d.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
        EXPECT_EQ(d.info.channels, 1);
        EXPECT_EQ(d.info.samplerate, s.rate);
        // Length comes from the frame count, e.g. 24000 frames at 48000 Hz is 0.5 s.
        double seconds = double(d.info.frames) / s.rate;
        EXPECT_LT(seconds, 1.0);
        EXPECT_GT(seconds, 0.02);
        int peak = 0;
        for (short v : d.samples) peak = std::max(peak, std::abs(int(v)));
        EXPECT_LT(peak, 32000) << "clipped or at full scale";
        // The peak must exceed a quarter of full scale, 8192.
        EXPECT_GT(peak, 32768 / 4) << "too quiet";
        // Fades at both ends: the first and last samples are (nearly) silent.
        EXPECT_LT(std::abs(int(d.samples.front())), 100);
        EXPECT_LT(std::abs(int(d.samples.back())), 100);
    }
}

TEST(AssetSounds, SamplesAreEquallyLoud) {
    std::vector<double> levels;
    for (const Sample& s : kSamples) levels.push_back(loudness(decode(s.element)));
    auto [lo, hi] = std::minmax_element(levels.begin(), levels.end());
    // A floor on the quietest level also keeps the ratio below from dividing by a near-zero value.
    EXPECT_GT(*lo, 0.05);
    EXPECT_LT(*hi / *lo, 2.0) << "loudest " << *hi << ", quietest " << *lo;
}

}  // namespace
