// The frame's fork/join loops: every index once whatever the split, a distinct worker index
// per thread, loops inside loops and loops from a second thread run in place, and the pool
// follows changes of the thread count. The stress cases go through the workers' waits: regions
// back to back, regions published just as the workers give up spinning and go to sleep,
// regions after they sleep, pools torn down in each of those states, and more threads than
// cores; a lost wake-up or a lost chunk shows as a hang, which the watchdog turns into a
// failure.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/Parallel.h"

using engine::core::Parallel;

namespace {

struct ThreadsGuard {
    ~ThreadsGuard() { Parallel::setThreads(0); }
};

using Clock = std::chrono::steady_clock;

// Ends the process with a message when a test holds longer than it may (a region that never
// finishes would otherwise hang the suite until ctest's own timeout).
class Watchdog {
public:
    explicit Watchdog(const char* what, std::chrono::seconds limit = std::chrono::seconds(120))
        : thread_([this, what, limit] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "ParallelTest: %s did not finish: a region hangs\n", what);
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::thread thread_;
};

void busyFor(std::chrono::microseconds d) {
    const auto until = Clock::now() + d;
    while (Clock::now() < until) {
    }
}

// One region over `count` indices that must each be seen once; false when one was not.
bool coveredOnce(uint32_t count, uint32_t grain, std::vector<std::atomic<uint32_t>>& hits, uint32_t round) {
    Parallel::forRange(count, grain, [&](uint32_t b, uint32_t e) {
        for (uint32_t i = b; i < e; ++i) hits[i].store(round, std::memory_order_relaxed);
    });
    for (uint32_t i = 0; i < count; ++i)
        if (hits[i].load(std::memory_order_relaxed) != round) return false;
    return true;
}

TEST(ParallelTest, EveryIndexRunsOnceForAnySplitAndThreadCount) {
    ThreadsGuard guard;
    struct Case {
        int threads;
        uint32_t count, grain;
    };
    for (const Case& c : {Case{1, 1000, 64}, Case{4, 1, 1}, Case{4, 1000, 1}, Case{4, 10007, 512}, Case{7, 300000, 1},
                          Case{3, 5000, 0}}) {
        Parallel::setThreads(c.threads);
        std::vector<std::atomic<int>> hits(c.count);
        for (int round = 0; round < 20; ++round)  // back to back, as a frame's regions come
            Parallel::forRange(c.count, c.grain, [&](uint32_t b, uint32_t e) {
                ASSERT_LT(b, e);
                ASSERT_LE(e, c.count);
                for (uint32_t i = b; i < e; ++i) hits[i].fetch_add(1, std::memory_order_relaxed);
            });
        for (uint32_t i = 0; i < c.count; ++i)
            ASSERT_EQ(hits[i].load(), 20) << "threads " << c.threads << ", count " << c.count << ", index " << i;
    }
}

TEST(ParallelTest, WorkerIndicesAreDistinctAndBelowTheLimit) {
    ThreadsGuard guard;
    Parallel::setThreads(6);
    std::vector<std::atomic<std::thread::id>> owner(size_t(Parallel::maxWorkers()));
    std::atomic<bool> clash{false}, outOfRange{false};
    for (int round = 0; round < 50; ++round)
        Parallel::forRange(6000, 16, [&](uint32_t, uint32_t) {
            const int w = Parallel::workerIndex();
            if (w < 0 || w >= Parallel::maxWorkers()) {
                outOfRange = true;
                return;
            }
            std::thread::id none{};
            const std::thread::id me = std::this_thread::get_id();
            if (!owner[size_t(w)].compare_exchange_strong(none, me) && none != me) clash = true;
        });
    EXPECT_FALSE(outOfRange);
    EXPECT_FALSE(clash) << "two threads shared a worker index";
}

TEST(ParallelTest, NestedLoopsAndLoopsFromAnotherThreadRunInPlace) {
    ThreadsGuard guard;
    Parallel::setThreads(4);
    std::atomic<long> sum{0};
    Parallel::forRange(64, 1, [&](uint32_t b, uint32_t e) {
        for (uint32_t i = b; i < e; ++i)
            Parallel::forRange(100, 10, [&](uint32_t ib, uint32_t ie) { sum += long(ie - ib); });
    });
    EXPECT_EQ(sum.load(), 64 * 100);

    // Two threads asking at once: each loop still covers its whole range exactly once.
    std::atomic<long> a{0}, b{0};
    std::thread other([&] {
        for (int r = 0; r < 200; ++r) Parallel::forRange(1000, 8, [&](uint32_t x, uint32_t y) { a += long(y - x); });
    });
    for (int r = 0; r < 200; ++r) Parallel::forRange(1000, 8, [&](uint32_t x, uint32_t y) { b += long(y - x); });
    other.join();
    EXPECT_EQ(a.load(), 200 * 1000);
    EXPECT_EQ(b.load(), 200 * 1000);

    // A new thread count between loops: the next loop uses it, nothing is lost.
    std::set<int> seen;
    for (int threads : {2, 5, 1, 3}) {
        Parallel::setThreads(threads);
        std::atomic<long> n{0};
        Parallel::forRange(5000, 32, [&](uint32_t x, uint32_t y) { n += long(y - x); });
        EXPECT_EQ(n.load(), 5000) << threads << " threads";
    }
}

TEST(ParallelTest, RegionsAroundTheWorkersSleepAndWakeRunWhole) {
    ThreadsGuard guard;
    Watchdog watchdog("regions around sleep and wake");
    // Gaps on the calling thread between regions: none (the workers spin), about where they
    // stop spinning and sleep (the spin lasts a few hundred microseconds), and well after.
    std::vector<std::chrono::microseconds> gaps;
    for (int us = 0; us < 8; ++us) gaps.emplace_back(us);
    for (int us = 200; us <= 420; us += 10) gaps.emplace_back(us);
    gaps.emplace_back(1500);
    std::vector<std::atomic<uint32_t>> hits(4096);
    uint32_t round = 0;
    for (int threads : {2, 3, 8}) {
        Parallel::setThreads(threads);
        for (int repeat = 0; repeat < 3; ++repeat)
            for (const auto gap : gaps) {
                busyFor(gap);
                // A short region and one with more chunks than threads, back to back.
                ASSERT_TRUE(coveredOnce(64, 1, hits, ++round)) << threads << " threads, after " << gap.count() << " us";
                ASSERT_TRUE(coveredOnce(4096, 7, hits, ++round)) << threads << " threads, after " << gap.count() << " us";
            }
    }
}

// A region of one chunk per thread whose chunks wait for each other: it completes only when
// every worker is awake and took part, so a worker left asleep (a lost wake-up) fails it.
TEST(ParallelTest, EveryWorkerWakesForARegion) {
    ThreadsGuard guard;
    Watchdog watchdog("every worker wakes");
    for (int threads : {2, 4}) {
        Parallel::setThreads(threads);
        for (int us : {0, 5, 250, 275, 300, 325, 350, 400, 1500}) {
            for (int repeat = 0; repeat < 3; ++repeat) {
                busyFor(std::chrono::microseconds(us));
                std::atomic<int> arrived{0};
                std::atomic<bool> late{false};
                Parallel::forRange(uint32_t(threads), 1, [&](uint32_t, uint32_t) {
                    arrived.fetch_add(1);
                    const auto until = Clock::now() + std::chrono::seconds(20);
                    while (arrived.load() < threads) {
                        if (Clock::now() > until) {
                            late = true;
                            return;
                        }
                        std::this_thread::yield();
                    }
                });
                ASSERT_FALSE(late) << threads << " threads, after " << us << " us: a worker did not come";
            }
        }
    }
}

TEST(ParallelTest, ManyShortRegionsBackToBack) {
    ThreadsGuard guard;
    Watchdog watchdog("short regions back to back");
    std::vector<std::atomic<uint32_t>> hits(512);
    uint32_t round = 0;
    for (int threads : {2, 4, 8}) {
        Parallel::setThreads(threads);
        for (int r = 0; r < 20000; ++r) {
            const uint32_t count = 1 + uint32_t(r % 97) * 5;  // from one chunk to a few per thread
            ASSERT_TRUE(coveredOnce(count, 1 + uint32_t(r % 3), hits, ++round)) << threads << " threads, region " << r;
        }
    }
}

TEST(ParallelTest, PoolsTornDownWhileWorkersSpinSleepOrWake) {
    ThreadsGuard guard;
    Watchdog watchdog("pool teardown");
    std::vector<std::atomic<uint32_t>> hits(1000);
    uint32_t round = 0;
    const std::chrono::microseconds gaps[] = {std::chrono::microseconds(0), std::chrono::microseconds(40),
                                              std::chrono::microseconds(300), std::chrono::microseconds(2000)};
    const int counts[] = {3, 8, 1, 5, 2, 7};
    for (int k = 0; k < 48; ++k) {
        Parallel::setThreads(counts[k % 6]);
        ASSERT_TRUE(coveredOnce(1000, 3, hits, ++round)) << counts[k % 6] << " threads";
        // The next setThreads replaces the pool in whatever state this leaves its workers.
        busyFor(gaps[k % 4]);
    }
}

TEST(ParallelTest, MoreThreadsThanCoresStillFinish) {
    ThreadsGuard guard;
    Watchdog watchdog("more threads than cores");
    Parallel::setThreads(std::min(256, 4 * Parallel::machineThreads() + 1));
    std::vector<std::atomic<uint32_t>> hits(20000);
    uint32_t round = 0;
    for (int r = 0; r < 200; ++r) ASSERT_TRUE(coveredOnce(r % 2 ? 20000 : 64, 1, hits, ++round)) << "region " << r;
}

}  // namespace

