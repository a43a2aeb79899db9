// The stop signals: SIGINT and SIGTERM raise the stop flag, and a thread blocked in a system call
// when one arrives carries on instead of failing with EINTR; the workers' sleeps last their whole
// span however many signals land meanwhile.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "bridge/zven_util.h"
#include "ui/app.h"

using namespace zven;

namespace {

// The scheduler state letter of thread `tid` of this process ('S' while it sleeps in a call).
char threadState(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

// Waits (at most two seconds) until thread `tid` sleeps in the kernel.
bool waitUntilBlocked(pid_t tid) {
    for (int i = 0; i < 200; ++i) {
        if (threadState(tid) == 'S') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

TEST(StopSignals, RaiseTheFlagAndLetABlockedReadGoOn) {
    installStopSignals();
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        struct sigaction installed {};
        ASSERT_EQ(sigaction(signal, nullptr, &installed), 0);
        EXPECT_NE(installed.sa_flags & SA_RESTART, 0);

        stopRequested.store(false);
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        std::atomic<pid_t> readerTid{0};
        ssize_t got = 0;
        int readError = 0;
        char byte = 0;
        std::thread reader([&] {
            readerTid.store(static_cast<pid_t>(syscall(SYS_gettid)));
            got = read(pipeEnds[0], &byte, 1);
            readError = got < 0 ? errno : 0;
        });
        while (readerTid.load() == 0) std::this_thread::yield();
        EXPECT_TRUE(waitUntilBlocked(readerTid.load()));
        ASSERT_EQ(pthread_kill(reader.native_handle(), signal), 0);
        // The handler has run once the flag is up; only then is the byte written, so the read was
        // interrupted while it waited. (ThreadSanitizer defers a handler until the interrupted call
        // returns: there the flag rises only after the write, and the wait ends by its bound.)
        for (int i = 0; i < 100 && !stopRequested.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(write(pipeEnds[1], "x", 1), 1);
        reader.join();
        EXPECT_TRUE(stopRequested.load());
        EXPECT_EQ(got, 1) << "read failed: " << readError;
        EXPECT_EQ(byte, 'x');
        close(pipeEnds[0]);
        close(pipeEnds[1]);
    }
    stopRequested.store(false);
}

TEST(StopSignals, SleepLastsItsWholeSpanThroughSignals) {
    installStopSignals();
    constexpr long span = 300000;  // microseconds
    std::atomic<bool> done{false};
    std::atomic<pid_t> sleeperTid{0};
    std::chrono::steady_clock::duration slept{};
    std::thread sleeper([&] {
        sleeperTid.store(static_cast<pid_t>(syscall(SYS_gettid)));
        const auto start = std::chrono::steady_clock::now();
        sleepMicroseconds(span);
        slept = std::chrono::steady_clock::now() - start;
        done.store(true);
    });
    while (sleeperTid.load() == 0) std::this_thread::yield();
    int sent = 0;
    for (int i = 0; i < 5 && !done.load(); ++i) {
        if (waitUntilBlocked(sleeperTid.load()) && !done.load() && pthread_kill(sleeper.native_handle(), SIGINT) == 0) ++sent;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    sleeper.join();
    EXPECT_GT(sent, 0);
    EXPECT_GE(std::chrono::duration_cast<std::chrono::microseconds>(slept).count(), span);
    stopRequested.store(false);
}
