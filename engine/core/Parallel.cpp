#include "engine/core/Parallel.h"

#include <algorithm>
#include <memory>
#include <thread>

#ifdef THRONG_HAVE_TBB
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "engine/core/FrameProfile.h"

#ifdef __linux__
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <oneapi/tbb/info.h>
#endif

namespace engine::core {

namespace {
int g_threads = 0;  // 0: not set, use the machine's
int poolWorkers_ = -1;
thread_local int t_index = 0;         // the pool's workers are 1.., every other thread 0
thread_local bool t_inRegion = false;  // inside a region's body
}  // namespace

int Parallel::machineThreads() {
#ifdef THRONG_HAVE_TBB
    return std::max(1, tbb::info::default_concurrency());
#else
    return 1;
#endif
}

void Parallel::setThreads(int threads) {
    g_threads = std::clamp(threads, 0, 256);
}

int Parallel::threads() {
#ifdef THRONG_HAVE_TBB
    return g_threads > 0 ? g_threads : machineThreads();
#else
    return 1;
#endif
}

int Parallel::workerIndex() {
#ifdef THRONG_HAVE_TBB
    return t_index;
#else
    return 0;
#endif
}

int Parallel::maxWorkers() {
#ifdef THRONG_HAVE_TBB
    return std::max({1, machineThreads(), threads()});
#else
    return 1;
#endif
}

#ifdef THRONG_HAVE_TBB
namespace {

using Clock = std::chrono::steady_clock;
using ChunkFn = void (*)(void*, uint32_t, uint32_t);

// The frame's regions are short (many of them tens of microseconds) and come one after
// another, so what a region costs to start and to end matters as much as its work. The pool
// keeps the threads of a region apart: each has its own share of the chunks on its own cache
// line, takes from it first and then from the others' once it runs out, and counts what it
// finished on another line of that share, which the calling thread reads to know the region is
// done. A thread that has nothing to take never writes a line the others read. After a region
// the workers keep looking at their share for the next one a while (without a system call at
// first, so a region that follows serial work starts at once) before they sleep.
class Pool {
public:
    explicit Pool(int workers) : parties_(uint32_t(workers) + 1), shares_(parties_), expected_(parties_, 0) {
        int cores = Parallel::machineThreads();
        // More threads than cores for this process: a spinning worker would hold a core the
        // others need, so every wait gives the core away from the start.
        polite_ = int(parties_) > cores;
        threads_.reserve(size_t(workers));
        for (int i = 0; i < workers; ++i) threads_.emplace_back([this, i] { work(uint32_t(i) + 1); });
    }
    ~Pool() {
        stop_.store(true, std::memory_order_relaxed);
        publish(Job{});  // an empty region every worker looks at, and sees the stop
        for (std::thread& t : threads_) t.join();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    void run(uint32_t count, uint32_t grain, ChunkFn chunk, void* ctx) {
        // A few chunks per thread, so a slow one is not waited for, and not so many that the
        // claims cost more than the work in them.
        const uint64_t most = uint64_t(kChunksPerThread) * parties_;
        uint64_t chunks = (uint64_t(count) + grain - 1) / grain;
        if (chunks > most) {
            grain = uint32_t((uint64_t(count) + most - 1) / most);
            chunks = (uint64_t(count) + grain - 1) / grain;
        }
        publish(Job{count, grain, uint32_t(chunks), chunk, ctx});
        Local local;
        scan(0, local);
        // Done when every share's chunks are finished, whoever took them.
        Clock::time_point since{};
        for (uint32_t s = 0; s < parties_; ++s) {
            std::atomic<uint64_t>& finished = shares_[s].finished;
            for (uint32_t spins = 1; finished.load(std::memory_order_acquire) < expected_[s]; ++spins) {
                pause();
                if (spins % kYieldEvery != 0) continue;
                // The thread running the last chunk may have lost its core (more threads
                // than cores): give it back.
                const auto now = Clock::now();
                if (since == Clock::time_point{}) since = now;
                if (crowded(now) || now - since > kHot) std::this_thread::yield();
            }
        }
    }

private:
    struct Job {
        uint32_t count = 0, grain = 1, chunks = 0;
        ChunkFn chunk = nullptr;
        void* ctx = nullptr;
    };
    // A thread's copy of the job it is taking chunks of.
    struct Local {
        uint32_t gen = 0;
        Job job;
    };
    // Both words of a share on lines of their own (128 bytes: the neighbouring-line prefetch
    // of some cores pairs lines), so taking chunks and counting them do not meet.
    struct Share {
        // Generation (32 bits), end (16) and next chunk (16) of this share of the region.
        alignas(128) std::atomic<uint64_t> word{0};
        // Chunks of this share finished since the pool began, by anyone.
        alignas(128) std::atomic<uint64_t> finished{0};
    };

    static constexpr uint32_t kChunksPerThread = 4;  // at most, with one per thread 1028 < 2^16
    static constexpr uint32_t kYieldEvery = 64;        // pauses between yields, when yielding
    // A worker waiting for the next region: pauses only, then pauses and yields, then sleeps.
    static constexpr auto kHot = std::chrono::microseconds(50);
    static constexpr auto kSpin = std::chrono::microseconds(300);
    // A pause loop that took this long between two looks at the clock lost its core: the
    // machine has more runnable threads than cores, and waits yield for a while.
    static constexpr auto kPreempted = std::chrono::microseconds(200);
    static constexpr auto kCrowdedFor = std::chrono::milliseconds(100);

    static uint32_t genOf(uint64_t w) { return uint32_t(w >> 32); }
    static uint32_t endOf(uint64_t w) { return uint32_t(w >> 16) & 0xffff; }
    static uint32_t nextOf(uint64_t w) { return uint32_t(w) & 0xffff; }

    static void pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::this_thread::yield();
#endif
    }

#ifdef __linux__
    void sleepUntilWoken(uint32_t epoch) {
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&wake_), FUTEX_WAIT_PRIVATE, epoch, nullptr, nullptr, 0);
    }
    void wakeSleepers(int n) { syscall(SYS_futex, reinterpret_cast<uint32_t*>(&wake_), FUTEX_WAKE_PRIVATE, n, nullptr, nullptr, 0); }
#else
    void sleepUntilWoken(uint32_t epoch) { wake_.wait(epoch, std::memory_order_seq_cst); }
    void wakeSleepers(int) { wake_.notify_all(); }
#endif

    void publish(const Job& job) {
        job_ = job;
        ++gen_;
        // Share s gets chunks [s * chunks / parties, (s + 1) * chunks / parties): the calling
        // thread's first, the workers' in their order. Its own share last: the workers start
        // on theirs meanwhile.
        for (uint32_t k = 1; k <= parties_; ++k) {
            const uint32_t s = k % parties_;
            const auto b = uint32_t(uint64_t(job.chunks) * s / parties_);
            const auto e = uint32_t(uint64_t(job.chunks) * (s + 1) / parties_);
            expected_[s] += e - b;
            shares_[s].word.store((uint64_t(gen_) << 32) | (uint64_t(e) << 16) | b, std::memory_order_release);
        }
        // A worker counts itself a sleeper before its last look at its share: either it sees
        // the share above or this sees it (both sides order through a full fence).
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_relaxed) > 0) {
            // Waking a thread costs the waker about as much as a short region (tens of
            // microseconds on a virtual machine): this thread wakes one, and each woken worker
            // wakes two more, so the region's work starts here at once.
            wake_.fetch_add(1, std::memory_order_seq_cst);
            wakeSleepers(1);
        }
    }

    // Takes and runs what is left of share s. A claim tells the generation it belongs to: a
    // region stays until every chunk of it is finished, so the job of a claimed chunk is
    // still the one published, whatever this thread last saw.
    void drain(uint32_t s, Local& local) {
        std::atomic<uint64_t>& word = shares_[s].word;
        uint64_t w = word.load(std::memory_order_acquire);
        if (nextOf(w) >= endOf(w)) return;  // nothing left: no write to a line others read
        uint64_t ran = 0;
        for (;;) {
            w = word.fetch_add(1, std::memory_order_acq_rel);
            if (nextOf(w) >= endOf(w)) break;
            if (genOf(w) != local.gen) {
                local.gen = genOf(w);
                local.job = job_;
            }
            const Job& j = local.job;
            const uint32_t b = nextOf(w) * j.grain;
            j.chunk(j.ctx, b, uint32_t(std::min<uint64_t>(j.count, uint64_t(b) + j.grain)));
            ++ran;
        }
        if (ran > 0) shares_[s].finished.fetch_add(ran, std::memory_order_release);
    }

    // Its own share first, then the others' from the next one on, so thieves start apart.
    void scan(uint32_t me, Local& local) {
        for (uint32_t k = 0; k < parties_; ++k) drain((me + k) % parties_, local);
    }

    bool crowded(Clock::time_point now) const {
        return polite_ || now.time_since_epoch().count() < crowdedUntil_.load(std::memory_order_relaxed);
    }

    // Until the worker's share shows a generation other than `seen`.
    uint64_t waitForRegion(uint32_t me, uint32_t seen) {
        std::atomic<uint64_t>& word = shares_[me].word;
        uint64_t w = word.load(std::memory_order_acquire);
        auto start = Clock::now(), last = start;
        for (uint32_t spins = 1; genOf(w) == seen; ++spins) {
            pause();
            w = word.load(std::memory_order_acquire);
            if (spins % kYieldEvery != 0 || genOf(w) != seen) continue;
            const auto now = Clock::now();
            if (now - last > kPreempted)
                crowdedUntil_.store((now + kCrowdedFor).time_since_epoch().count(), std::memory_order_relaxed);
            last = now;
            if (now - start < kHot && !crowded(now)) continue;
            if (now - start < kSpin) {
                std::this_thread::yield();
                continue;
            }
            sleepers_.fetch_add(1, std::memory_order_seq_cst);
            const uint32_t epoch = wake_.load(std::memory_order_seq_cst);
            w = word.load(std::memory_order_seq_cst);
            if (genOf(w) == seen) {
                while (wake_.load(std::memory_order_seq_cst) == epoch) sleepUntilWoken(epoch);
                w = word.load(std::memory_order_acquire);
            }
            if (sleepers_.fetch_sub(1, std::memory_order_seq_cst) > 1) wakeSleepers(2);
            start = last = Clock::now();
        }
        return w;
    }

    void work(uint32_t me) {
        t_index = int(me);
        Local local;
        uint32_t seen = 0;
        for (;;) {
            seen = genOf(waitForRegion(me, seen));
            if (stop_.load(std::memory_order_relaxed)) return;
            scan(me, local);
        }
    }

    const uint32_t parties_;  // the workers and the calling thread
    std::vector<Share> shares_;
    // Written by the calling thread only, between regions (read as a claim allows).
    Job job_;
    uint32_t gen_ = 0;
    std::vector<uint64_t> expected_;  // per share: chunks handed out since the pool began
    bool polite_ = false;
    alignas(128) std::atomic<int> sleepers_{0};
    std::atomic<uint32_t> wake_{0};  // moves on when sleepers are woken
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);
    std::atomic<Clock::rep> crowdedUntil_{0};
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

std::unique_ptr<Pool>& pool() {
    static std::unique_ptr<Pool> p;
    return p;
}
std::mutex& poolMutex() {
    static std::mutex m;
    return m;
}

}  // namespace
#endif

void Parallel::run(uint32_t count, uint32_t grain, Chunk chunk, void* ctx) {
#ifdef THRONG_HAVE_TBB
    // A loop inside a loop body, or a second thread while one runs a region: in place.
    if (t_inRegion) {
        chunk(ctx, 0, count);
        return;
    }
    std::unique_lock<std::mutex> lock(poolMutex(), std::try_to_lock);
    if (!lock.owns_lock()) {
        chunk(ctx, 0, count);
        return;
    }
    const int want = threads() - 1;
    if (!pool() || poolWorkers_ != want) {
        pool().reset();
        pool() = std::make_unique<Pool>(want);
        poolWorkers_ = want;
    }
    const bool timed = FrameProfile::enabled();
    const auto start = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    t_inRegion = true;
    pool()->run(count, grain, chunk, ctx);
    t_inRegion = false;
    if (timed) FrameProfile::addParallel(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
#else
    chunk(ctx, 0, count);
#endif
}

}  // namespace engine::core
