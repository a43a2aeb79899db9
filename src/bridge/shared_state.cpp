/*
 * Defines the shared flags, atomics and world tables that shared_state.h declares, each with its
 * starting value. It also keeps the last connection failure text behind a mutex of its own.
 * recordFailureLine stamps that text with steadyMicros, recentFailureLine hands it out only while
 * it is recent enough, and clearFailureLine forgets it.
 */
#include "bridge/shared_state.h"

#include <chrono>
#include <cstring>

namespace zven {

std::atomic<bool> zVenRun{true};
// Each p-pointer is a const alias bound to its atomic at start, so pRun and &zVenRun always name
// the same flag and can never be pointed elsewhere.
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
std::atomic<std::int64_t> lastDatagramUs{0};

std::int64_t steadyMicros() noexcept {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {
// The failure line has its own small lock: it is written by the network thread while it may not
// hold the world lock, and read once a frame by the start screen.
std::mutex failureMutex;
char failureLine[FAILURE_LINE_SZ] = {};
std::int64_t failureUs = 0;
bool failureSet = false;
}  // namespace

void recordFailureLine(const char* line) noexcept {
    std::lock_guard<std::mutex> lock(failureMutex);
    // Clearing the line first means a null argument still records an empty line with a time stamp.
    failureLine[0] = '\0';
    if (line != nullptr) {
        std::strncpy(failureLine, line, FAILURE_LINE_SZ - 1);
        failureLine[FAILURE_LINE_SZ - 1] = '\0';
    }
    failureUs = steadyMicros();
    failureSet = true;
}

bool recentFailureLine(char* out, std::size_t outSZ, std::int64_t nowUs, std::int64_t maxAgeUs) noexcept {
    if (out == nullptr || outSZ == 0) return false;
    out[0] = '\0';
    std::lock_guard<std::mutex> lock(failureMutex);
    // For example, with a line recorded at 10000000 and maxAgeUs of 5000000, a nowUs of 14000000
    // passes and 16000000 is too old. A nowUs of 9000000, which is earlier than the stamp, is
    // refused as well.
    if (!failureSet || nowUs - failureUs > maxAgeUs || nowUs < failureUs) return false;
    std::strncpy(out, failureLine, outSZ - 1);
    out[outSZ - 1] = '\0';
    return true;
}

void clearFailureLine() noexcept {
    std::lock_guard<std::mutex> lock(failureMutex);
    failureLine[0] = '\0';
    failureSet = false;
}
zint_t entityTable[MAX_ENTITY];

}  // namespace zven
