// Challenge requests flooding the real executable: one host sending as fast as it likes keeps
// nobody out, and when many hosts together fill the shared ceiling, players who have logged in
// before still get in. Every login must succeed within two seconds, the client's patience.
// Loopback addresses 127.0.86.x (one host), 127.0.87.x and 127.0.88.x (many hosts).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "server_process.h"

namespace {

using namespace servertest::process;
using clock_type = std::chrono::steady_clock;

std::array<std::uint8_t, 16> keyFor(int player) {
    std::array<std::uint8_t, 16> key{};
    for (int i = 0; i < 16; ++i) key[i] = static_cast<std::uint8_t>(player * 31 + i + 1);
    return key;
}

std::string nameFor(int player) { return "p" + std::to_string(player); }

void registerPlayers(const test::TempDir& dir, int count) {
    std::filesystem::create_directories(dir.file("identities"));
    for (int p = 0; p < count; ++p) {
        const auto key = keyFor(p);
        ASSERT_TRUE(writeFileAtomically(dir.file("identities/" + nameFor(p) + ".zid"), key.data(), key.size(), 0600));
    }
}

// Sockets on the given addresses sending challenge requests for a registered name to the server,
// `perSecond` in all, round robin, from a thread of their own until stopped (at most 60 s).
class Flood {
public:
    Flood(const std::vector<std::string>& from, const std::string& server, int perSecond) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(38652);
        inet_pton(AF_INET, server.c_str(), &to.sin_addr);
        for (const std::string& address : from) {
            const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in at{};
            at.sin_family = AF_INET;
            inet_pton(AF_INET, address.c_str(), &at.sin_addr);
            if (sock < 0 || bind(sock, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
                if (sock >= 0) close(sock);
                continue;
            }
            sockets_.push_back(sock);
        }
        thread_ = std::thread([this, to, perSecond] {
            std::uint8_t request[GENERIC_PACKET_SZ] = {'p', '0'};
            const int perSlice = std::max(1, perSecond / 100);  // every 10 ms
            std::size_t next = 0;
            const auto end = clock_type::now() + std::chrono::seconds(60);
            auto slice = clock_type::now();
            while (!stop_.load() && clock_type::now() < end && !sockets_.empty()) {
                for (int i = 0; i < perSlice; ++i, next = (next + 1) % sockets_.size())
                    if (sendto(sockets_[next], request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&to),
                               sizeof to) == static_cast<ssize_t>(sizeof request))
                        sent_.fetch_add(1);
                slice += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(slice);
            }
        });
    }
    ~Flood() {
        stop_.store(true);
        thread_.join();
        for (int sock : sockets_) close(sock);
    }
    std::size_t hosts() const { return sockets_.size(); }
    // Waits until `count` requests have gone out (false after 10 s).
    bool waitSent(std::uint64_t count) const {
        for (int i = 0; i < 1000 && sent_.load() < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return sent_.load() >= count;
    }

private:
    std::vector<int> sockets_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> sent_{0};
};

// Logs `player` in from `address`; the time it took, or nothing when it failed.
std::optional<std::chrono::milliseconds> timedLogin(const std::string& address, const std::string& server, int player) {
    BotClient bot(address);
    if (!bot.setServer(server, 38652)) return std::nullopt;
    const auto started = clock_type::now();
    if (bot.login(nameFor(player).c_str(), keyFor(player).data(), 2000) != bot::LOGIN_OK) return std::nullopt;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - started);
    bot.send(writeLeave());
    return took;
}

TEST(Flood, OneHostAtAHighRateKeepsNobodyOut) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    registerPlayers(dir, 9);
    ServerProcess server(dir, "127.0.86.1");
    ASSERT_TRUE(server.start()) << server.logText();
    {
        // Ten times what the server answers from all hosts together.
        Flood flood({"127.0.86.2"}, "127.0.86.1", 2000);
        ASSERT_EQ(flood.hosts(), 1u);
        ASSERT_TRUE(flood.waitSent(500));
        for (int p = 0; p < 9; ++p) {
            const auto took = timedLogin("127.0.86." + std::to_string(10 + p), "127.0.86.1", p);
            ASSERT_TRUE(took.has_value()) << nameFor(p) << "\n" << server.logText();
            EXPECT_LT(took->count(), 2000) << nameFor(p);
        }
    }
    EXPECT_EQ(server.stop(SIGTERM), 0);
}

TEST(Flood, PlayersWhoCameBeforeComeFirstWhenManyHostsFlood) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    registerPlayers(dir, 6);
    ServerProcess server(dir, "127.0.87.1");
    ASSERT_TRUE(server.start()) << server.logText();
    for (int p = 0; p < 6; ++p)
        ASSERT_TRUE(timedLogin("127.0.87." + std::to_string(10 + p), "127.0.87.1", p).has_value()) << server.logText();
    // 400 hosts, each within its own budget but far above the shared ceiling together.
    std::vector<std::string> hosts;
    for (int i = 1; i <= 254; ++i) hosts.push_back("127.0.88." + std::to_string(i));
    for (int i = 100; i < 246; ++i) hosts.push_back("127.0.87." + std::to_string(i));
    {
        Flood flood(hosts, "127.0.87.1", 3 * static_cast<int>(hosts.size()));
        ASSERT_EQ(flood.hosts(), hosts.size());
        ASSERT_TRUE(flood.waitSent(2 * hosts.size()));
        for (int p = 0; p < 6; ++p) {
            const auto took = timedLogin("127.0.87." + std::to_string(10 + p), "127.0.87.1", p);
            ASSERT_TRUE(took.has_value()) << nameFor(p) << " came back\n" << server.logText();
            EXPECT_LT(took->count(), 2000) << nameFor(p);
        }
    }
    EXPECT_EQ(server.stop(SIGTERM), 0);
}

}  // namespace
