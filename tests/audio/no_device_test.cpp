// Without a usable audio device every sound call does nothing, nothing crashes, and one line says
// that sound is off.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "audio/sound_engine.h"
#include "bridge/shared_state.h"
#include "elements.h"

using namespace zven;

namespace {

TEST(NoAudioDevice, CallsDoNothingAndSoundOffIsSaidOnce) {
    // Before OpenAL first reads its configuration: offer it only a backend that does not exist.
    setenv("ALSOFT_DRIVERS", "no-such-backend", 1);

    testing::internal::CaptureStdout();
    zVenAudioInit();
    for (int i = 0; i < 3; ++i) {
        playSound(&select_flac, 0, 0);
        playSound(&damage_flac, 10, -3);
        playMusic(&chime_flac);
        pivotX = 5.0f * float(i);
        zVenAudioHandle();
        zVenAudioSetVolume(0.5f);
        stopSounds();
    }
    zVenAudioInit();  // a second attempt fails the same way
    zVenAudioShutdown();
    playSound(&select_flac, 0, 0);  // after shutdown as well
    std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_FALSE(soundAvailable());
    EXPECT_FALSE(musicPlaying());
    for (const sound_slot_state& s : soundSlotStates()) {
        EXPECT_FALSE(s.busy);
        EXPECT_EQ(s.sample, nullptr);
    }
    std::size_t lines = 0;
    for (std::size_t at = printed.find("> Sound Off"); at != std::string::npos;
         at = printed.find("> Sound Off", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << "one line per failed start-up, nothing per request:\n" << printed;
    EXPECT_NE(printed.find("> Sound Off: No Audio Device\n"), std::string::npos) << printed;
}

}  // namespace
