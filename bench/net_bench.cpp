// Connect to a complete, lit window: the real network thread connects to a scripted peer on
// 127.0.13.1 that answers the handshake and then "generate it yourself" for every field. One
// iteration runs from the connect request to the moment the light map of the full window is
// published; the disconnect that follows is not timed. Goal: at most 150 ms on loopback.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "bridge/catalogue.h"
#include "bridge/shared_state.h"
#include "bridge/texture_loader.h"
#include "net/network_thread.h"
#include "net/session_state.h"
#include "support/scripted_peer.h"
#include "support/temp_dir.h"
#include "world/world_state.h"

using namespace zven;
using namespace std::chrono_literals;

namespace {

void ignoreTexture(std::uint32_t* texture, const element_t*) { *texture = 1; }

bool windowLit() {
    if (!fieldLightTK[2][2][1].load()) return false;
    std::lock_guard<std::mutex> lock(worldMutex);
    for (auto& column : sendTK)
        for (bool pending : column)
            if (pending) return false;
    return true;
}

void BM_connectToLitWindow(benchmark::State& state) {
    static bool catalogue = false;
    if (!catalogue) {
        setTextureLoader(ignoreTexture);
        libMain();
        catalogue = true;
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    const zven::test::TempDir dir;
    if (!dir.ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::filesystem::current_path(dir.path());
    mkdir("player", 0700);
    mkdir("player/identity", 0700);
    {
        std::ofstream key("player/identity/bench.zid", std::ios::binary);
        key.write(reinterpret_cast<const char*>(nettest::testKey), 16);
    }
    resetLogicData();
    zVenRun.store(true);
    std::thread network(thread_network);
    zven::test::ScriptedPeer peer("127.0.13.1");
    if (!peer.ok()) state.SkipWithError("could not bind 127.0.13.1:38652");

    for (auto _ : state) {
        if (!peer.ok()) break;
        for (auto& column : fieldLightTK)
            for (auto& cell : column) cell[0].store(false), cell[1].store(false);
        const auto start = std::chrono::steady_clock::now();
        if (!requestConnect("127.0.13.1", "bench", false) || !peer.serveHandshake({})) {
            state.SkipWithError("handshake failed");
            break;
        }
        peer.sendGeneric(17, {0x39, 0x30, 0, 0});
        if (!peer.serveFields([&](const zven::test::FieldRequest&) { peer.sendGeneric(18); }, windowLit, 5000ms)) {
            state.SkipWithError("window not complete");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        Connection.store(OFFLINE_NET);
        peer.waitFor(1, 2000ms);
        while (currentMenu.load() != START_MENU) std::this_thread::sleep_for(1ms);
    }

    zVenRun.store(false);
    network.join();
    std::filesystem::current_path(previous);
}
BENCHMARK(BM_connectToLitWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
