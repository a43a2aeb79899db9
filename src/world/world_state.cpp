// Storage of the client's world state; see world_state.h for who writes what and the guarding.
#include "world/world_state.h"

namespace zven {

// entitySelf starts out pointing at entityDF, so it is never null before the own entity is known.
entity_t entityDF{};
entity_t* entitySelf = &entityDF;
std::uint32_t criterionSelf[MAX_CRITERION] = {};
status_t statusSelf{};

event_t event[MAX_EVENT_SLOTS] = {};
zint_t effectSequence[MAX_EFFECT] = {NO_EFFECT, NO_EFFECT, NO_EFFECT, NO_EFFECT, NO_EFFECT, NO_EFFECT};

// Copies the event into the first slot whose subType is NO_EVENT; when every slot is taken, the
// event is dropped and false is returned.
bool storeEvent(const event_t& incoming) noexcept {
    for (event_t& slot : event) {
        if (slot.subType != NO_EVENT) continue;
        slot = incoming;
        return true;
    }
    return false;
}

namespace {
sound_request_t soundQueue[MAX_SOUND_REQUESTS];
int soundCount = 0;
}  // namespace

// A full queue drops the request and returns false.
bool queueSound(const element_t* sample, float relX, float relY) noexcept {
    if (soundCount == MAX_SOUND_REQUESTS) return false;
    soundQueue[soundCount++] = {sample, relX, relY};
    return true;
}

// `out` must have room for MAX_SOUND_REQUESTS entries; every queued request is copied and the
// queue is emptied.
int takeSounds(sound_request_t* out) noexcept {
    const int count = soundCount;
    for (int i = 0; i < count; ++i) out[i] = soundQueue[i];
    soundCount = 0;
    return count;
}

field_t local[3][3];
bool sendTK[3][3] = {};
segment_t segmentSF{};
bool forceSegments = false;
bool autSeed = false;

std::atomic<bool> fieldBlockTK[3][3][2];
std::atomic<bool> fieldLightTK[3][3][2];
std::atomic<bool> blockTK[3][3][FIELD_SIZE][FIELD_SIZE][2];
std::atomic<bool> lightTK[3 * FIELD_SIZE][3 * FIELD_SIZE][2];

}  // namespace zven
