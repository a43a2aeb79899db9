#include "bridge/shared_state.h"

namespace zven {

std::atomic<bool> zVenRun{true};
std::atomic<bool>* const pRun = &zVenRun;
std::atomic<std::int32_t> currentMenu{START_MENU};
std::atomic<std::int32_t>* const pMenu = &currentMenu;
std::atomic<std::int32_t> Connection{OFFLINE_NET};
std::atomic<std::int32_t>* const pConnection = &Connection;
std::atomic<bool> ConnectButton{false};
std::atomic<bool>* const pConnectButton = &ConnectButton;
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
