// Sound engine: positional sound effects over OpenAL Soft.
//
// One playback device at 48 000 Hz with one listener, 64 effect slots (one OpenAL source each)
// and one non-positional music slot. The embedded FLAC samples are decoded once, with
// libsndfile from memory, into OpenAL buffers, so a request costs no decoding.
//
// Positions are in tiles in the player's continuous frame (pivotX, pivotY): a request at
// (relPosX, relPosY) sounds at (pivot + rel, 0) in the world and stays there while the player
// moves; the listener stands at the pivot, looks down -z with +y up, so east is heard to the
// right. Attenuation: inverse distance, clamped below the reference distance 1, rolloff 0.1.
//
// Samples are expected mono (the client's are): only a mono sample is placed in space; OpenAL
// plays a stereo one as it stands, unpositioned.
//
// Threads: every function may be called from any thread; one mutex serialises them. OpenAL mixes
// on its own device thread. Without a device, or for a sample that cannot be decoded, the calls
// do nothing; one line on standard output says that sound is off.
#pragma once

#include <array>

#include "bridge/element.h"

namespace zven {

inline constexpr int SOUND_SLOTS = 64;

// Opens the default device and sets up listener, slots and samples. Once per run (a second call
// while the engine is up does nothing).
void zVenAudioInit();

// Stops everything and releases sources, buffers, context and device. Later calls do nothing
// until zVenAudioInit runs again.
void zVenAudioShutdown();

// Plays `file` once at (relPosX, relPosY) tiles from the player: the lowest slot that is free
// (never used, or its sound has ended or was stopped). With all 64 busy the request is dropped.
void playSound(const element_t* file, float relPosX, float relPosY);

// Plays `file` in the music slot, replacing what played there; heard centred, not attenuated.
void playMusic(const element_t* file);

// Stops every effect slot and the music slot; their slots are free again.
void stopSounds();

// Moves the listener to (pivotX, pivotY, 0). Main thread, once a frame after the pivot moved.
void zVenAudioHandle();

// Master volume, a linear factor (1 at start). Negative or non-finite values are ignored.
void zVenAudioSetVolume(float volume);

// What each effect slot holds: busy while its sound plays, and the sample it last played.
struct sound_slot_state {
    bool busy;
    const element_t* sample;
};
std::array<sound_slot_state, SOUND_SLOTS> soundSlotStates();

// Whether the music slot is playing.
bool musicPlaying();

// Whether a device is open and sound can be heard.
bool soundAvailable();

}  // namespace zven
