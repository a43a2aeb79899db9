// Sound engine over OpenAL Soft; samples decoded from memory with libsndfile. See sound_engine.h.
//
// Index
//   [SECTION] State
//   [SECTION] Decoding
//   [SECTION] Set-up and release
//   [SECTION] Requests
#include "audio/sound_engine.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/shared_state.h"
#include "elements.h"

namespace zven {

namespace {

//-----------------------------------------------------------------------------
// [SECTION] State
//-----------------------------------------------------------------------------

constexpr ALCint OUTPUT_RATE = 48000;
constexpr ALfloat REFERENCE_DISTANCE = 1.0f;
constexpr ALfloat ROLLOFF = 0.1f;

// Longest sample accepted, in frames (ten minutes at 48 kHz): a guard against a damaged header
// that claims an absurd length, not a limit any real sample comes near.
constexpr sf_count_t MAX_SAMPLE_FRAMES = sf_count_t{48000} * 600;

// The samples the client plays, decoded at start-up.
const element_t* const knownSamples[] = {
    &select_flac, &damage_flac,   &generic_flac,     &foliage_flac, &metal_flac,
    &mushroom_flac, &chime_flac, &shoot_flame_flac, &ignite_flac,
};

struct decoded_sample {
    const element_t* file;
    ALuint buffer;  // 0: the sample could not be decoded and stays silent
};

struct effect_slot {
    ALuint source = 0;
    bool used = false;  // has played at least once
    const element_t* sample = nullptr;
};

// Everything below is guarded by engineMutex.
std::mutex engineMutex;
ALCdevice* device = nullptr;
ALCcontext* context = nullptr;
effect_slot slots[SOUND_SLOTS];
ALuint musicSource = 0;
std::vector<decoded_sample> samples;
float listenerX = 0.0f;
float listenerY = 0.0f;
float masterVolume = 1.0f;

bool engineUp() { return context != nullptr; }

// The asset's name for messages, or "an unnamed sample".
const char* sampleName(const element_t* file) {
    for (std::size_t i = 0; i < elementCount; ++i)
        if (elementTable[i].element == file) return elementTable[i].name;
    return "an unnamed sample";
}

//-----------------------------------------------------------------------------
// [SECTION] Decoding
//-----------------------------------------------------------------------------

// libsndfile reads the embedded bytes through these callbacks instead of a file.
struct memory_reader {
    const unsigned char* bytes;
    sf_count_t size;
    sf_count_t pos;
};

sf_count_t readerLength(void* user) { return static_cast<memory_reader*>(user)->size; }

sf_count_t readerSeek(sf_count_t offset, int whence, void* user) {
    auto* r = static_cast<memory_reader*>(user);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? r->pos : r->size;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    sf_count_t target = base + offset;
    if (target < 0 || target > r->size) return -1;
    r->pos = target;
    return r->pos;
}

sf_count_t readerRead(void* ptr, sf_count_t count, void* user) {
    auto* r = static_cast<memory_reader*>(user);
    sf_count_t n = count < r->size - r->pos ? count : r->size - r->pos;
    if (n <= 0) return 0;
    std::memcpy(ptr, r->bytes + r->pos, static_cast<std::size_t>(n));
    r->pos += n;
    return n;
}

sf_count_t readerWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t readerTell(void* user) { return static_cast<memory_reader*>(user)->pos; }

// Decodes `file` into a new OpenAL buffer (16-bit, mono or stereo, at the file's own rate; the
// mixer resamples to the device). Returns 0 when the bytes are not a readable sample.
ALuint decodeSample(const element_t* file) {
    SF_VIRTUAL_IO io{readerLength, readerSeek, readerRead, readerWrite, readerTell};
    memory_reader reader{file->data(), static_cast<sf_count_t>(file->size), 0};
    SF_INFO info{};
    SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &reader);
    if (!sound) return 0;

    std::vector<short> pcm;
    bool good = (info.channels == 1 || info.channels == 2) && info.samplerate > 0;
    if (good) {
        constexpr sf_count_t CHUNK = 4096;
        sf_count_t frames = 0;
        for (;;) {
            pcm.resize(static_cast<std::size_t>((frames + CHUNK) * info.channels));
            sf_count_t got = sf_readf_short(sound, pcm.data() + frames * info.channels, CHUNK);
            if (got <= 0) break;
            frames += got;
            if (frames > MAX_SAMPLE_FRAMES) {
                good = false;
                break;
            }
        }
        pcm.resize(static_cast<std::size_t>(frames * info.channels));
        good = good && frames > 0 && sf_error(sound) == SF_ERR_NO_ERROR;
    }
    sf_close(sound);
    if (!good) return 0;

    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return 0;
    alBufferData(buffer, info.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(short)), info.samplerate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

// The buffer of `file`, decoding it on first use (samples other than the client's nine, such as
// music). A sample that fails is remembered as silent and reported once.
ALuint bufferFor(const element_t* file) {
    for (const decoded_sample& s : samples)
        if (s.file == file) return s.buffer;
    ALuint buffer = decodeSample(file);
    samples.push_back({file, buffer});
    if (!buffer) {
        std::printf("> Sound Off for %s: it could not be decoded\n", sampleName(file));
        std::fflush(stdout);
    }
    return buffer;
}

//-----------------------------------------------------------------------------
// [SECTION] Set-up and release
//-----------------------------------------------------------------------------

void reportSoundOff(const char* why) {
    std::printf("> Sound Off: %s\n", why);
    std::fflush(stdout);
}

// Releases whatever of the engine exists. engineMutex held.
void releaseEngine() {
    if (context) {
        ALuint sources[SOUND_SLOTS + 1];
        ALsizei count = 0;
        for (effect_slot& slot : slots)
            if (slot.source) sources[count++] = slot.source;
        if (musicSource) sources[count++] = musicSource;
        if (count) {
            alSourceStopv(count, sources);
            alDeleteSources(count, sources);
        }
        for (const decoded_sample& s : samples)
            if (s.buffer) alDeleteBuffers(1, &s.buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    if (device) alcCloseDevice(device);
    context = nullptr;
    device = nullptr;
    for (effect_slot& slot : slots) slot = effect_slot{};
    musicSource = 0;
    samples.clear();
}

// Opens device and context and creates the sources. engineMutex held. False: sound is off.
bool openEngine() {
    device = alcOpenDevice(nullptr);
    if (!device) {
        reportSoundOff("No Audio Device");
        return false;
    }
    // 48 kHz output; plain stereo panning rather than HRTF, so east is simply the right channel.
    ALCint attributes[5] = {ALC_FREQUENCY, OUTPUT_RATE, 0, 0, 0};
    if (alcIsExtensionPresent(device, "ALC_SOFT_HRTF")) {
        attributes[2] = ALC_HRTF_SOFT;
        attributes[3] = ALC_FALSE;
    }
    context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) {
        reportSoundOff("The Audio Device could not be set up");
        releaseEngine();
        return false;
    }

    alGetError();
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
    alListener3f(AL_POSITION, listenerX, listenerY, 0.0f);
    alListenerf(AL_GAIN, masterVolume);

    ALuint sources[SOUND_SLOTS + 1];
    alGenSources(SOUND_SLOTS + 1, sources);
    if (alGetError() != AL_NO_ERROR) {
        reportSoundOff("The Audio Device has too few voices");
        releaseEngine();
        return false;
    }
    for (int i = 0; i < SOUND_SLOTS; ++i) {
        slots[i].source = sources[i];
        alSourcef(sources[i], AL_REFERENCE_DISTANCE, REFERENCE_DISTANCE);
        alSourcef(sources[i], AL_ROLLOFF_FACTOR, ROLLOFF);
    }
    // Music: fixed on the listener, so it is heard centred and unattenuated wherever it moves.
    musicSource = sources[SOUND_SLOTS];
    alSourcei(musicSource, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(musicSource, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(musicSource, AL_ROLLOFF_FACTOR, 0.0f);
    return true;
}

// A slot is busy while its source plays (or is paused); stopped or never started is free.
bool slotBusy(const effect_slot& slot) {
    if (!slot.used) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(slot.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
}

}  // namespace

void zVenAudioInit() {
    std::lock_guard lock(engineMutex);
    if (engineUp()) return;
    // A fresh engine: listener at the origin until the first world step, master volume 1.
    listenerX = listenerY = 0.0f;
    masterVolume = 1.0f;
    if (!openEngine()) return;

    std::string failed;
    for (const element_t* file : knownSamples) {
        ALuint buffer = decodeSample(file);
        samples.push_back({file, buffer});
        if (!buffer) (failed += ' ') += sampleName(file);
    }
    if (!failed.empty()) {
        std::printf("> Sound Off for Samples that could not be decoded:%s\n", failed.c_str());
        std::fflush(stdout);
    }
}

void zVenAudioShutdown() {
    std::lock_guard lock(engineMutex);
    releaseEngine();
}

//-----------------------------------------------------------------------------
// [SECTION] Requests
//-----------------------------------------------------------------------------

void playSound(const element_t* file, float relPosX, float relPosY) {
    std::lock_guard lock(engineMutex);
    if (!engineUp() || !file) return;
    ALuint buffer = bufferFor(file);
    if (!buffer) return;

    for (effect_slot& slot : slots) {
        if (slotBusy(slot)) continue;
        alGetError();
        alSourcei(slot.source, AL_BUFFER, static_cast<ALint>(buffer));
        alSource3f(slot.source, AL_POSITION, listenerX + relPosX, listenerY + relPosY, 0.0f);
        if (alGetError() != AL_NO_ERROR) return;  // e.g. a non-finite position: stay silent
        alSourcePlay(slot.source);
        slot.used = true;
        slot.sample = file;
        return;
    }
    // All 64 slots busy: the request is dropped.
}

void playMusic(const element_t* file) {
    std::lock_guard lock(engineMutex);
    if (!engineUp() || !file) return;
    ALuint buffer = bufferFor(file);
    if (!buffer) return;
    alSourceStop(musicSource);
    alSourcei(musicSource, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcePlay(musicSource);
}

void stopSounds() {
    std::lock_guard lock(engineMutex);
    if (!engineUp()) return;
    ALuint sources[SOUND_SLOTS + 1];
    for (int i = 0; i < SOUND_SLOTS; ++i) sources[i] = slots[i].source;
    sources[SOUND_SLOTS] = musicSource;
    alSourceStopv(SOUND_SLOTS + 1, sources);
}

void zVenAudioHandle() {
    // pivotX and pivotY belong to the main thread, which is the only caller.
    float x = pivotX;
    float y = pivotY;
    std::lock_guard lock(engineMutex);
    listenerX = x;
    listenerY = y;
    if (engineUp()) alListener3f(AL_POSITION, x, y, 0.0f);
}

void zVenAudioSetVolume(float volume) {
    if (!(volume >= 0.0f) || !std::isfinite(volume)) return;
    std::lock_guard lock(engineMutex);
    masterVolume = volume;
    if (engineUp()) alListenerf(AL_GAIN, volume);
}

std::array<sound_slot_state, SOUND_SLOTS> soundSlotStates() {
    std::lock_guard lock(engineMutex);
    std::array<sound_slot_state, SOUND_SLOTS> states{};
    for (int i = 0; i < SOUND_SLOTS; ++i) {
        states[i].busy = engineUp() && slotBusy(slots[i]);
        states[i].sample = slots[i].sample;
    }
    return states;
}

bool musicPlaying() {
    std::lock_guard lock(engineMutex);
    if (!engineUp()) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(musicSource, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

bool soundAvailable() {
    std::lock_guard lock(engineMutex);
    return engineUp();
}

}  // namespace zven
