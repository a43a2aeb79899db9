// Fixture for tests of the network thread: the real thread_network runs in the test process, in a
// fresh working directory with player/identity, against a ScriptedPeer on the test's own loopback
// address. Standard output goes to a file the test can read while the thread runs, so failure
// lines are checked word for word. The content catalogue is built once (lights, sounds, block
// types are the real ones).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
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

namespace zven::test {

using namespace std::chrono_literals;

inline void ignoreTexture(std::uint32_t* texture, const element_t*) { *texture = 1; }

inline void buildCatalogueOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        setTextureLoader(ignoreTexture);
        libMain();
    });
}

// Polls `condition` every 5 ms until it holds or `timeout` passes.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = 3000ms) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Reads a value of the world state under its lock.
template <class Read>
auto underLock(Read read) {
    std::lock_guard<std::mutex> lock(worldMutex);
    return read();
}

class NetworkThreadTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::fflush(stdout);
        buildCatalogueOnce();
    }

    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        ASSERT_EQ(mkdir("player", 0700), 0);
        ASSERT_EQ(mkdir("player/identity", 0700), 0);
        std::fflush(stdout);
        savedStdout_ = dup(1);
        const int out = open(dir_.file("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(out, 0);
        dup2(out, 1);
        close(out);

        resetLogicData();
        zVenRun.store(true);
        Connection.store(OFFLINE_NET);
        ConnectButton.store(false);
        network_ = std::thread(thread_network);
    }

    void TearDown() override {
        Connection.store(OFFLINE_NET);
        zVenRun.store(false);
        if (network_.joinable()) network_.join();
        zVenRun.store(true);
        std::fflush(stdout);
        dup2(savedStdout_, 1);
        close(savedStdout_);
        if (HasFailure()) std::fprintf(stderr, "client output:\n%s\n", output().c_str());
        std::filesystem::current_path(previous_);
        resetLogicData();
        sound_request_t drained[MAX_SOUND_REQUESTS];
        underLock([&] { return takeSounds(drained); });
    }

    // What the network thread printed so far.
    std::string output() const {
        std::ifstream in(dir_.file("stdout.txt"));
        return {std::istreambuf_iterator<char>(in), {}};
    }
    bool printed(const std::string& line, std::chrono::milliseconds timeout = 3000ms) const {
        return eventually([&] { return output().find(line + "\n") != std::string::npos; }, timeout);
    }

    // Writes a 16-byte identity for `name` (the peer's default key unless given).
    void writeIdentity(const std::string& name, const std::uint8_t* key = nettest::testKey) const {
        std::ofstream out("player/identity/" + name + ".zid", std::ios::binary);
        out.write(reinterpret_cast<const char*>(key), 16);
    }

    // Connects as "tester" (identity: the peer's key) through the peer's handshake; true once the
    // client is in game and has sent its first field request, which is returned in `first`.
    bool connect(ScriptedPeer& peer, const std::string& address, const OwnEntity& own, FieldRequest* first = nullptr) {
        writeIdentity("tester");
        if (!requestConnect(address.c_str(), "tester", false)) return false;
        HandshakeScript script;
        script.own = own;
        if (!peer.serveHandshake(script)) return false;
        auto request = peer.waitFor(5);
        if (!request) return false;
        if (first != nullptr) *first = fieldRequestOf(*request);
        return Connection.load() == CONNECTED_NET;
    }

    TempDir dir_;
    std::filesystem::path previous_;
    int savedStdout_ = -1;
    std::thread network_;
};

}  // namespace zven::test
