#include "bridge/shared_state.h"

namespace zven {

std::atomic<bool> zVenRun{true};
std::atomic<bool>* const pRun = &zVenRun;
float zFactor = 0.0f;
float pivotX = 0.0f;
float pivotY = 0.0f;
std::atomic<std::uint8_t> currentHour{0};
std::atomic<std::int32_t> muspT{0};
const std::uint8_t uuidNull[16] = {};
std::mutex worldMutex;
entity_t entity[MAX_ENTITY];
zint_t entityTable[MAX_ENTITY];

}  // namespace zven
