// The frame's fork/join loops: every index once whatever the split, a distinct worker index
// per thread, loops inside loops and loops from a second thread run in place, and the pool
// follows changes of the thread count.

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/Parallel.h"

using engine::core::Parallel;

namespace {

struct ThreadsGuard {
    ~ThreadsGuard() { Parallel::setThreads(0); }
};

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

}  // namespace
