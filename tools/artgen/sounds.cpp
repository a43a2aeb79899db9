// Sound synthesis from oscillators, filtered noise and envelopes. A fixed-seed random source
// makes every run produce the same files.
#include "sounds.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zven::art {

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kTargetRms = 0.22f;   // loudest 10 ms window after normalising
// When a sound is spiky, this peak cap wins over kTargetRms and the sound ends quieter than the
// target.
constexpr float kMaxPeak = 0.89f;     // about -1 dBFS

class Noise {
public:
    // The xorshift state must not be zero: zero stays zero and next() would return -1 forever. The
    // seeds used here are 1 to 8.
    explicit Noise(std::uint32_t seed) : s_(seed) {}
    float next() {   // white noise in [-1, 1)
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        // The low 24 bits divided by 2^23 lie in [0, 2), so subtracting 1 gives [-1, 1).
        return (s_ & 0xffffff) / float(0x800000) - 1.f;
    }

private:
    std::uint32_t s_;
};

// One-pole low-pass and a state-variable band-pass, enough to colour noise.
struct LowPass {
    float y = 0;
    float step(float x, float cutoff, int rate) {
        // The coefficient follows from the cutoff. For example, 1400 Hz at 48000: 2π·1400/48000 ≈
        // 0.183 and exp(-0.183) ≈ 0.833, so a ≈ 0.167 and each step moves y 16.7% of the way to x.
        float a = 1.f - std::exp(-kTwoPi * cutoff / rate);
        y += a * (x - y);
        return y;
    }
};
struct BandPass {
    float low = 0, band = 0;
    float step(float x, float centre, float q, int rate) {
        // Clamping the centre to rate/6 caps f at 2·sin(π/6) = 1. Every centre used here (at most
        // 4700 Hz) is below that cap at both 44100 and 48000.
        float f = 2.f * std::sin(3.14159265f * std::min(centre, rate / 6.f) / rate);
        float high = x - low - band / q;
        band += f * high;
        low += f * band;
        return band;
    }
};

// The length truncates, for example 44100 × 0.06 = 2646 samples.
std::vector<float> silence(int rate, float seconds) { return std::vector<float>(std::size_t(rate * seconds), 0.f); }

// Attack-decay envelope: linear rise over `attack` seconds, then exponential fall with `decay`.
float env(float t, float attack, float decay) {
    // Rises to exactly 1 at t = attack, where the exponential branch also starts at 1, so the
    // envelope has no jump.
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// Normalise, then fade in and out so the first and last samples are silent.
void finish(Sound& s) {
    float rms = windowRms(s.data, s.rate);
    // A sound with no full 10 ms window has rms 0 and keeps gain 1 here. An all-silent sound then
    // gets kMaxPeak/0 = infinity below, and min still leaves 1.
    float gain = rms > 0 ? kTargetRms / rms : 1.f;
    float peak = 0;
    for (float v : s.data) peak = std::max(peak, std::fabs(v));
    // Example: rms 0.1 asks for gain 2.2, but with peak 0.5 the cap is 0.89/0.5 = 1.78, so the
    // peak lands at 0.89 and the RMS falls below the target.
    gain = std::min(gain, kMaxPeak / peak);
    for (float& v : s.data) v *= gain;
    // Fades come after the gain, so they never enter the loudness measurement. At 48000 they are
    // 96 and 960 samples long.
    int in = s.rate / 500, out = s.rate / 50;   // 2 ms in, 20 ms out
    int n = int(s.data.size());
    for (int i = 0; i < in && i < n; ++i) s.data[i] *= float(i) / in;
    // At i = 0 the factor is 0, so the first and last samples are exactly zero.
    for (int i = 0; i < out && i < n; ++i) s.data[n - 1 - i] *= float(i) / out;
}

Sound select() {
    Sound s{"select.flac", 44100, silence(44100, 0.06f)};
    Noise n(1);
    for (std::size_t i = 0; i < s.data.size(); ++i) {
        float t = float(i) / s.rate;
        float tone = std::sin(kTwoPi * 1750.f * t) * env(t, 0.001f, 0.012f);
        float body = std::sin(kTwoPi * 880.f * t) * env(t, 0.001f, 0.02f) * 0.5f;
        s.data[i] = tone + body + n.next() * env(t, 0.0005f, 0.003f) * 0.4f;
    }
    finish(s);
    return s;
}

Sound damage() {
    Sound s{"damage.flac", 48000, silence(48000, 0.32f)};
    Noise n(2);
    LowPass lp;
    float phase = 0;
    for (std::size_t i = 0; i < s.data.size(); ++i) {
        float t = float(i) / s.rate;
        // The pitch falls from 170 Hz toward 60 Hz. Phase is accumulated sample by sample because
        // sin(2π·f·t) with a changing f would bend the pitch wrongly.
        float f = 60.f + 110.f * std::exp(-t / 0.05f);   // pitch falls like a blow
        phase += kTwoPi * f / s.rate;
        float thud = std::sin(phase) * env(t, 0.003f, 0.08f);
        float hit = lp.step(n.next(), 1400.f, s.rate) * env(t, 0.001f, 0.03f) * 2.5f;
        s.data[i] = thud + hit;
    }
    finish(s);
    return s;
}

// Stone crumbling: a few grainy noise bursts.
Sound generic() {
    Sound s{"generic.flac", 48000, silence(48000, 0.38f)};
    Noise n(3);
    BandPass bp;
    LowPass lp;
    const float starts[] = {0.f, 0.045f, 0.09f, 0.16f};
    const float levels[] = {1.f, 0.6f, 0.45f, 0.25f};
    for (std::size_t i = 0; i < s.data.size(); ++i) {
        float t = float(i) / s.rate, e = 0;
        for (int k = 0; k < 4; ++k)
            if (t >= starts[k]) e += levels[k] * env(t - starts[k], 0.002f, 0.035f);
        // Each n.next() call advances the shared noise state. Adding, removing or reordering a
        // draw changes every later sample of this sound.
        float grit = bp.step(n.next(), 900.f, 1.2f, s.rate);
        float low = lp.step(n.next(), 300.f, s.rate) * 3.f;
        s.data[i] = (grit + low) * e;
    }
    finish(s);
    return s;
}

// Leaves: bright, fluttering noise.
Sound foliage() {
    Sound s{"foliage.flac", 48000, silence(48000, 0.42f)};
    Noise n(4);
    BandPass bp;
    for (std::size_t i = 0; i < s.data.size(); ++i) {
        float t = float(i) / s.rate;
        // The product of sines stays within ±1, so the flutter gain swings between 0.1 and 1.0.
        float flutter = 0.55f + 0.45f * std::sin(kTwoPi * 23.f * t) * std::sin(kTwoPi * 7.f * t);
        float e = env(t, 0.03f, 0.12f) * flutter;
        // The band-pass centre sweeps between 1700 and 4700 Hz five times a second.
        s.data[i] = bp.step(n.next(), 3200.f + 1500.f * std::sin(kTwoPi * 5.f * t), 0.9f, s.rate) * e;
    }
    finish(s);
    return s;
}

// Struck metal: inharmonic partials ringing out.
Sound metal() {
    Sound s{"metal.flac", 48000, silence(48000, 0.7f)};
    Noise n(5);
    const float freqs[] = {620.f, 1507.f, 2443.f, 3389.f, 4820.f};
    const float amps[] = {1.f, 0.7f, 0.5f, 0.35f, 0.2f};
    const float decays[] = {0.22f, 0.15f, 0.1f, 0.07f, 0.05f};
    for (std::size_t i = 0; i < s.data.size(); ++i) {
        float t = float(i) / s.rate, v = 0;
        // Higher partials decay faster, 0.22 s down to 0.05 s, so the ring darkens as it fades.
        for (int k = 0; k < 5; ++k) v += amps[k] * std::sin(kTwoPi * freqs[k] * t) * env(t, 0.0008f, decays[k]);
        v += n.next() * env(t, 0.0005f, 0.004f) * 0.8f;
        s.data[i] = v;
    }
    finish(s);
    return s;
}

// Mushroom: a soft, wobbling pop that bends upwards.
Sound mushroom() {
    Sound s{"mushroom.flac", 48000, silence(48000, 0.3f)};
    Noise n(6);
    LowPass lp;
    float phase = 0;
    for (std::size_t i = 0; i < s.data.size(); ++i) {
        float t = float(i) / s.rate;
        // The pitch glides from 180 Hz toward 440 Hz with a ±25 Hz, 30 Hz wobble on top.
        float f = 180.f + 260.f * (1.f - std::exp(-t / 0.06f)) + 25.f * std::sin(kTwoPi * 30.f * t);
        phase += kTwoPi * f / s.rate;
        float pop = std::sin(phase) * env(t, 0.006f, 0.07f);
        float squish = lp.step(n.next(), 700.f, s.rate) * env(t, 0.01f, 0.05f) * 1.5f;
        s.data[i] = pop + squish;
    }
    finish(s);
    return s;
}

// Chime: a small bell with a second strike a fifth higher.
Sound chime() {
    Sound s{"chime.flac", 48000, silence(48000, 0.9f)};
    auto bell = [&](float t, float f0) {
        const float ratios[] = {1.f, 2.76f, 5.4f};
        const float amps[] = {1.f, 0.45f, 0.2f};
        float v = 0;
        // Decay times per partial are 0.3, 0.15 and 0.1 s.
        for (int k = 0; k < 3; ++k) v += amps[k] * std::sin(kTwoPi * f0 * ratios[k] * t) * env(t, 0.002f, 0.3f / (1 + k));
        return v;
    };
    for (std::size_t i = 0; i < s.data.size(); ++i) {
        float t = float(i) / s.rate;
        float v = bell(t, 1046.5f);
        // The shifted time starts the second bell's envelope from zero at 90 ms. 1568/1046.5 ≈
        // 1.498, close to a fifth.
        if (t > 0.09f) v += 0.7f * bell(t - 0.09f, 1568.f);
        s.data[i] = v;
    }
    finish(s);
    return s;
}

// A burst of flame: noise swept from low to high and back, like a whoosh.
Sound shootFlame() {
    Sound s{"shoot_flame.flac", 44100, silence(44100, 0.5f)};
    Noise n(7);
    BandPass bp;
    LowPass rumble;
    for (std::size_t i = 0; i < s.data.size(); ++i) {
        float t = float(i) / s.rate;
        // The centre peaks at 2600 Hz when t = 0.225 s and returns to 400 Hz at 0.45 s, where it
        // then stays.
        float centre = 400.f + 2200.f * std::sin(3.14159f * std::min(t / 0.45f, 1.f));
        float e = env(t, 0.05f, 0.12f);
        // Draws above 0.985 occur in about 0.75% of samples, since 0.015 of the width-2 range.
        float crackle = n.next() > 0.985f ? 1.f : 0.f;
        s.data[i] = (bp.step(n.next(), centre, 0.8f, s.rate) + rumble.step(n.next(), 180.f, s.rate) * 2.f) * e +
                    crackle * env(t, 0.01f, 0.15f) * 0.5f;
    }
    finish(s);
    return s;
}

// Ignition: a sharp strike, a low whump and a tail of crackles.
Sound ignite() {
    Sound s{"ignite.flac", 48000, silence(48000, 0.65f)};
    Noise n(8);
    LowPass lp;
    BandPass bp;
    float phase = 0;
    for (std::size_t i = 0; i < s.data.size(); ++i) {
        float t = float(i) / s.rate;
        float strike = bp.step(n.next(), 4000.f, 1.5f, s.rate) * env(t, 0.0005f, 0.01f) * 2.f;
        phase += kTwoPi * (90.f + 60.f * std::exp(-t / 0.1f)) / s.rate;
        float whump = (std::sin(phase) * 0.6f + lp.step(n.next(), 500.f, s.rate) * 2.f) * env(t, 0.03f, 0.12f);
        // The second draw happens only after a hit, so the number of noise draws per sample
        // varies.
        float crackle = (n.next() > 0.992f ? n.next() : 0.f) * env(t, 0.05f, 0.2f) * 1.5f;
        s.data[i] = strike + whump + crackle;
    }
    finish(s);
    return s;
}

}  // namespace

float windowRms(const std::vector<float>& data, int rate) {
    // The window is 10 ms (480 samples at 48000), stepped by half a window. Samples after the last
    // full window are not measured.
    std::size_t w = std::size_t(rate / 100);
    float best = 0;
    for (std::size_t start = 0; start + w <= data.size(); start += w / 2) {
        double sum = 0;
        for (std::size_t i = start; i < start + w; ++i) sum += double(data[i]) * data[i];
        best = std::max(best, float(std::sqrt(sum / w)));
    }
    return best;
}

std::vector<Sound> makeSounds() {
    return {select(), damage(), generic(), foliage(), metal(), mushroom(), chime(), shootFlame(), ignite()};
}

bool writeFlac(const std::string& path, const Sound& s) {
    SF_INFO info{};
    info.samplerate = s.rate;
    info.channels = 1;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    std::vector<short> pcm(s.data.size());
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = short(std::lround(std::clamp(s.data[i], -1.f, 1.f) * 32767.f));
    // The write succeeds only if every sample was written. sf_close still runs on a short write,
    // and both results must hold.
    bool ok = sf_write_short(f, pcm.data(), sf_count_t(pcm.size())) == sf_count_t(pcm.size());
    return sf_close(f) == 0 && ok;
}

}  // namespace zven::art
