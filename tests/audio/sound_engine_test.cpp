// The sound engine heard through OpenAL Soft's wave-file backend: where a sound is heard and how
// loud, which slot a request takes, dropping and reuse of slots, stopping, damaged samples and
// requests from two threads.
//
// OpenAL Soft reads its configuration once per process, so the suite writes one configuration
// (wave backend, stereo float output, no limiter or dither, no HRTF) before the first device opens.
// The backend mixes in real time and writes the WAV header when the device closes, so a listening
// test plays a short tone, waits for it to end, shuts the engine down and then reads the file.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "audio/sound_engine.h"
#include "bridge/shared_state.h"
#include "elements.h"
#include "test_samples.h"

using namespace zven;
using zven::test::memory_sample;
namespace fs = std::filesystem;

namespace {

// Waits until `done` holds; false if it still does not after ten seconds (a hang guard, not a
// timing requirement).
bool waitFor(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool allQuiet() {
    for (const sound_slot_state& s : soundSlotStates())
        if (s.busy) return false;
    return !musicPlaying();
}

// Index of the slots that are busy, in order.
std::vector<int> busySlots() {
    std::vector<int> busy;
    auto states = soundSlotStates();
    for (int i = 0; i < SOUND_SLOTS; ++i)
        if (states[i].busy) busy.push_back(i);
    return busy;
}

class SoundEngine : public testing::Test {
protected:
    static void SetUpTestSuite() {
        fs::path base = fs::temp_directory_path() / ("zven_audio_" + std::to_string(getpid()));
        confPath = base.string() + ".conf";
        wavePath = base.string() + ".wav";
        std::ofstream conf(confPath);
        conf << "[general]\n"
                "drivers = wave\n"
                "channels = stereo\n"
                "sample-type = float32\n"
                "output-limiter = false\n"
                "dither = false\n"
                "hrtf = false\n"
                "[wave]\n"
                "file = "
             << wavePath << "\n";
        conf.close();
        setenv("ALSOFT_CONF", confPath.c_str(), 1);
        unsetenv("ALSOFT_DRIVERS");
    }
    static void TearDownTestSuite() {
        fs::remove(confPath);
        fs::remove(wavePath);
    }

    void SetUp() override {
        pivotX = pivotY = 0.0f;
        zVenAudioInit();
        ASSERT_TRUE(soundAvailable()) << "the wave-file backend did not open";
    }
    void TearDown() override {
        zVenAudioShutdown();
        pivotX = pivotY = 0.0f;
    }

    static std::string confPath;
    static std::string wavePath;

    // Samples made once per process. The long ones outlast any test that does not wait for
    // them; the short one ends within a quarter of a second.
    struct tones_t {
        memory_sample longTone = memory_sample::tone(3.0, 48000, 0.1);
        memory_sample shortTone = memory_sample::tone(0.25, 48000, 0.1);
        memory_sample marker = memory_sample::tone(2.0, 44100, 0.1);
        memory_sample marker2 = memory_sample::tone(2.0, 44100, 0.1);
    };
    static const tones_t& tones() {
        static const tones_t made;
        return made;
    }
    const memory_sample& longTone = tones().longTone;
    const memory_sample& shortTone = tones().shortTone;
    const memory_sample& marker = tones().marker;
    const memory_sample& marker2 = tones().marker2;
};
std::string SoundEngine::confPath;
std::string SoundEngine::wavePath;

//-----------------------------------------------------------------------------
// Where and how loud
//-----------------------------------------------------------------------------

struct heard_t {
    double left = 0.0;  // energy (sum of squared samples) per channel
    double right = 0.0;
    int rate = 0;
    int channels = 0;
};

class Listening : public SoundEngine {
protected:
    // Runs `play` on a freshly opened device, waits until everything has ended and returns what
    // the device wrote.
    heard_t hear(const std::function<void()>& play) {
        zVenAudioShutdown();
        zVenAudioInit();
        EXPECT_TRUE(soundAvailable());
        play();
        EXPECT_TRUE(waitFor(allQuiet)) << "the sound never ended";
        zVenAudioShutdown();

        heard_t h;
        SF_INFO info{};
        SNDFILE* in = sf_open(wavePath.c_str(), SFM_READ, &info);
        EXPECT_NE(in, nullptr) << sf_strerror(nullptr);
        if (!in) return h;
        h.rate = info.samplerate;
        h.channels = info.channels;
        std::vector<float> frames(static_cast<std::size_t>(info.frames * info.channels));
        sf_readf_float(in, frames.data(), info.frames);
        sf_close(in);
        if (info.channels != 2) return h;
        for (std::size_t i = 0; i + 1 < frames.size(); i += 2) {
            h.left += double(frames[i]) * frames[i];
            h.right += double(frames[i + 1]) * frames[i + 1];
        }
        return h;
    }

    memory_sample tone = memory_sample::tone(0.05, 48000, 0.5);
};

// Distance gain of the inverse model with reference distance 1 and rolloff 0.1.
double distanceGain(double d) { return 1.0 / (1.0 + 0.1 * (std::max(d, 1.0) - 1.0)); }

TEST_F(Listening, PositionVolumeAndListenerDecideWhatIsHeard) {
    // References: the tone on the listener, and one tile to the east (the reference distance).
    heard_t centre = hear([&] { playSound(tone.element(), 0.0f, 0.0f); });
    heard_t east1 = hear([&] { playSound(tone.element(), 1.0f, 0.0f); });

    EXPECT_EQ(centre.rate, 48000);
    EXPECT_EQ(centre.channels, 2);
    ASSERT_GT(centre.left, 0.0);
    EXPECT_NEAR(centre.left, centre.right, 1e-6 * centre.left) << "(0, 0) is not centred";
    ASSERT_GT(east1.right, 0.0);
    EXPECT_LT(east1.left, 1e-3 * east1.right) << "a sound due east is not on the right";

    // Expected energy per channel: a multiple of the centre's channel energy (C) or of the east
    // reference's right channel (E); the amplitude gain is squared.
    enum ref_e { C, E, SILENT };
    struct case_t {
        const char* name;
        float pivotX, pivotY;  // listener position
        float relX, relY;      // request
        float volume;
        bool music;
        ref_e leftRef, rightRef;
        double gain;  // amplitude gain relative to the reference
    };
    const double g10 = distanceGain(10.0), g30 = distanceGain(30.0);
    const case_t cases[] = {
        {"east at 10 tiles", 0, 0, 10, 0, 1, false, SILENT, E, g10},
        {"west at 10 tiles", 0, 0, -10, 0, 1, false, E, SILENT, g10},
        {"east at 30 tiles", 0, 0, 30, 0, 1, false, SILENT, E, g30},
        {"closer than the reference distance", 0, 0, 0.5f, 0, 1, false, SILENT, E, 1.0},
        {"listener moved, request on it", 100, -40, 0, 0, 1, false, C, C, 1.0},
        {"listener moved, east at 10 tiles", 100, -40, 10, 0, 1, false, SILENT, E, g10},
        {"master volume 0.5", 0, 0, 0, 0, 0.5f, false, C, C, 0.5},
        {"music with the listener moved", 100, -40, 0, 0, 1, true, C, C, 1.0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        heard_t h = hear([&] {
            pivotX = c.pivotX;
            pivotY = c.pivotY;
            zVenAudioHandle();
            zVenAudioSetVolume(c.volume);
            if (c.music)
                playMusic(tone.element());
            else
                playSound(tone.element(), c.relX, c.relY);
            EXPECT_EQ(busySlots().size(), c.music ? 0u : 1u);
        });
        auto expected = [&](ref_e r) { return r == C ? centre.left : r == E ? east1.right : 0.0; };
        const double scale = c.gain * c.gain;
        const double el = expected(c.leftRef) * scale, er = expected(c.rightRef) * scale;
        EXPECT_NEAR(h.left, el, 0.02 * std::max(el, 1e-3 * east1.right));
        EXPECT_NEAR(h.right, er, 0.02 * std::max(er, 1e-3 * east1.right));
    }
}

//-----------------------------------------------------------------------------
// Slots
//-----------------------------------------------------------------------------

TEST_F(SoundEngine, TwoRequestsTakeSlotsZeroAndOne) {
    playSound(longTone.element(), 0, 0);
    playSound(marker.element(), 3, -2);
    auto states = soundSlotStates();
    EXPECT_TRUE(states[0].busy);
    EXPECT_EQ(states[0].sample, longTone.element());
    EXPECT_TRUE(states[1].busy);
    EXPECT_EQ(states[1].sample, marker.element());
    EXPECT_EQ(busySlots(), (std::vector<int>{0, 1}));
}

TEST_F(SoundEngine, SixtyFifthRequestIsDroppedAndStopSoundsFreesEverySlot) {
    for (int i = 0; i < SOUND_SLOTS; ++i) playSound(longTone.element(), float(i), 0);
    ASSERT_EQ(busySlots().size(), std::size_t(SOUND_SLOTS));
    playSound(marker.element(), 0, 0);
    for (const sound_slot_state& s : soundSlotStates()) {
        EXPECT_TRUE(s.busy);
        EXPECT_EQ(s.sample, longTone.element()) << "the 65th request replaced a playing sound";
    }

    playMusic(longTone.element());
    EXPECT_TRUE(musicPlaying());
    stopSounds();
    EXPECT_TRUE(busySlots().empty());
    EXPECT_FALSE(musicPlaying());

    // Stopped slots are free again, from the lowest.
    playSound(marker.element(), 0, 0);
    playSound(marker2.element(), 0, 0);
    EXPECT_EQ(busySlots(), (std::vector<int>{0, 1}));
    EXPECT_EQ(soundSlotStates()[0].sample, marker.element());
    EXPECT_EQ(soundSlotStates()[1].sample, marker2.element());
}

TEST_F(SoundEngine, EndedSlotsAreReusedLowestFirst) {
    // Decode both samples first (a first request decodes), so that the four requests below
    // follow each other well within the short sample's length.
    playSound(shortTone.element(), 0, 0);
    playSound(longTone.element(), 0, 0);
    stopSounds();

    playSound(shortTone.element(), 0, 0);  // slot 0, ends soon
    playSound(longTone.element(), 0, 0);   // slot 1
    playSound(shortTone.element(), 0, 0);  // slot 2, ends soon
    playSound(longTone.element(), 0, 0);   // slot 3
    auto placed = soundSlotStates();
    ASSERT_EQ(placed[0].sample, shortTone.element());
    ASSERT_EQ(placed[1].sample, longTone.element());
    ASSERT_EQ(placed[2].sample, shortTone.element());
    ASSERT_EQ(placed[3].sample, longTone.element());
    ASSERT_TRUE(waitFor([] { return busySlots() == std::vector<int>{1, 3}; }))
        << "the short sounds did not end";

    playSound(marker.element(), 0, 0);
    EXPECT_EQ(busySlots(), (std::vector<int>{0, 1, 3}));
    playSound(marker2.element(), 0, 0);
    EXPECT_EQ(busySlots(), (std::vector<int>{0, 1, 2, 3}));
    playSound(marker.element(), 0, 0);
    EXPECT_EQ(busySlots(), (std::vector<int>{0, 1, 2, 3, 4}));
    auto states = soundSlotStates();
    EXPECT_EQ(states[0].sample, marker.element());
    EXPECT_EQ(states[1].sample, longTone.element());
    EXPECT_EQ(states[2].sample, marker2.element());
}

TEST_F(SoundEngine, RequestsFromTwoThreadsNeverShareASlot) {
    playSound(marker.element(), 0, 0);  // decode both samples before the race
    playSound(longTone.element(), 0, 0);
    stopSounds();

    auto requests = [&](const element_t* sample) {
        for (int i = 0; i < SOUND_SLOTS / 2 + 1; ++i) playSound(sample, float(i), 1);
    };
    // One request each beyond the 64: both of those must be dropped, whoever comes last.
    std::thread network(requests, marker.element());
    requests(longTone.element());
    network.join();

    auto states = soundSlotStates();
    int fromMain = 0, fromNetwork = 0;
    for (const sound_slot_state& s : states) {
        EXPECT_TRUE(s.busy);
        fromMain += s.sample == longTone.element();
        fromNetwork += s.sample == marker.element();
    }
    EXPECT_EQ(fromMain + fromNetwork, SOUND_SLOTS);
    EXPECT_GE(fromMain, SOUND_SLOTS / 2 - 1);
    EXPECT_GE(fromNetwork, SOUND_SLOTS / 2 - 1);

    std::thread stopper(stopSounds);
    stopper.join();
    EXPECT_TRUE(busySlots().empty());
}

//-----------------------------------------------------------------------------
// Samples
//-----------------------------------------------------------------------------

TEST_F(SoundEngine, EveryEmbeddedSampleIsDecodedAndPlays) {
    // Init ran in SetUp; run it again on a fresh device to see what it prints.
    zVenAudioShutdown();
    testing::internal::CaptureStdout();
    zVenAudioInit();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("Sound Off"), std::string::npos) << printed;

    const element_t* samples[] = {&select_flac,   &damage_flac, &generic_flac,     &foliage_flac, &metal_flac,
                                  &mushroom_flac, &chime_flac,  &shoot_flame_flac, &ignite_flac};
    for (const element_t* sample : samples) {
        playSound(sample, 0, 0);
        // A request takes a slot only once its sample is decoded. (An ended sample frees its
        // slot, so the next one may take the same slot again: look for it anywhere.)
        bool placed = false;
        for (const sound_slot_state& s : soundSlotStates()) placed = placed || s.sample == sample;
        EXPECT_TRUE(placed) << "an embedded sample was not played";
    }
}

TEST_F(SoundEngine, DamagedSamplesStaySilentAndAreReportedOnce) {
    memory_sample garbage = memory_sample::raw({'f', 'L', 'a', 'C', 0, 0, 0, 34, 1, 2, 3, 4, 5});
    memory_sample empty = memory_sample::raw({});
    memory_sample silentFlac = memory_sample::tone(0.0, 48000, 0.0);  // a valid file with no frames

    testing::internal::CaptureStdout();
    for (int round = 0; round < 3; ++round) {
        playSound(garbage.element(), 0, 0);
        playSound(empty.element(), 0, 0);
        playSound(silentFlac.element(), 0, 0);
        playSound(nullptr, 0, 0);
        playMusic(garbage.element());
    }
    std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(busySlots().empty());
    for (const sound_slot_state& s : soundSlotStates()) EXPECT_EQ(s.sample, nullptr);
    EXPECT_FALSE(musicPlaying());
    std::size_t lines = 0;
    for (std::size_t at = printed.find("> Sound Off"); at != std::string::npos;
         at = printed.find("> Sound Off", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u) << "one line per damaged sample, not per request:\n" << printed;

    // The engine is unharmed: a good sample still plays in the first slot.
    playSound(longTone.element(), 0, 0);
    EXPECT_EQ(busySlots(), std::vector<int>{0});
}

}  // namespace
