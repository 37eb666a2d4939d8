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
// another, so what a region costs to start and to end matters as much as its work; moving a
// cache line from one core to another is the unit of that cost. A region is published on one
// line (its job and where each thread's share of the chunks starts), which the waiting workers
// watch. Each thread has its own share: a claim counter on a line of its own that only grows
// (a region's share is the next few values), taken from first by its owner and then by the
// others once they run out, and a count of what was finished from it, which the calling thread
// reads to know the region is done. After a region the workers keep watching for the next one
// a while (without a system call at first, so a region that follows serial work starts at once)
// before they sleep.
class Pool {
public:
    explicit Pool(int workers)
        : parties_(uint32_t(workers) + 1), shares_(parties_), extraBases_(parties_ > kInline ? parties_ - kInline : 0),
          expected_(parties_, 0) {
        // More threads than cores for this process: a spinning worker would hold a core the
        // others need, so every wait gives the core away from the start.
        polite_ = int(parties_) > Parallel::machineThreads();
        callerJob_.base.resize(parties_);
        threads_.reserve(size_t(workers));
        for (int i = 0; i < workers; ++i) threads_.emplace_back([this, i] { work(uint32_t(i) + 1); });
    }
    ~Pool() {
        stop_.store(true, std::memory_order_relaxed);
        publish(0, 1, 0, nullptr, nullptr);  // an empty region every worker looks at, and sees the stop
        for (std::thread& t : threads_) t.join();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    void run(uint32_t count, uint32_t grain, ChunkFn chunk, void* ctx) {
        // Several chunks per thread, so the threads even out at the end of a region (a chunk
        // from a thread's own share costs it tens of nanoseconds), and not so many that the
        // claims cost more than the work in them.
        const uint64_t most = uint64_t(kChunksPerThread) * parties_;
        uint64_t chunks = (uint64_t(count) + grain - 1) / grain;
        if (chunks > most) {
            grain = uint32_t((uint64_t(count) + most - 1) / most);
            chunks = (uint64_t(count) + grain - 1) / grain;
        }
        publish(count, grain, uint32_t(chunks), chunk, ctx);
        scan(0, callerJob_);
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
    static constexpr uint32_t kInline = 8;  // shares whose start is on the job's line
    // The published region. `seq` is odd while the calling thread writes it (only a worker
    // that fell behind a region can read it then, and it reads again).
    struct alignas(128) JobLine {
        std::atomic<uint32_t> seq{0};
        std::atomic<uint32_t> count{0}, grain{1}, chunks{0};
        std::atomic<ChunkFn> chunk{nullptr};
        std::atomic<void*> ctx{nullptr};
        std::atomic<uint32_t> base[kInline] = {};
    };
    static_assert(sizeof(std::atomic<ChunkFn>) == 8 && sizeof(std::atomic<void*>) == 8, "the job fills one line");
    // A thread's copy of the region it is taking chunks of.
    struct Snapshot {
        uint32_t seq = 0, count = 0, grain = 1, chunks = 0;
        ChunkFn chunk = nullptr;
        void* ctx = nullptr;
        std::vector<uint32_t> base;
    };
    // Both words of a share on lines of their own (128 bytes: the neighbouring-line prefetch
    // of some cores pairs lines), so taking chunks and counting them do not meet.
    struct Share {
        // Claims of this share since the pool began; a region's are [base, base + size).
        alignas(128) std::atomic<uint32_t> claimed{0};
        // Chunks of this share finished since the pool began, by anyone.
        alignas(128) std::atomic<uint64_t> finished{0};
    };

    static constexpr uint32_t kChunksPerThread = 8;  // at most
    static constexpr uint32_t kYieldEvery = 64;  // pauses between yields, when yielding
    // A worker waiting for the next region: pauses only, then pauses and yields, then sleeps.
    static constexpr auto kHot = std::chrono::microseconds(50);
    static constexpr auto kSpin = std::chrono::microseconds(300);
    // A pause loop that took this long between two looks at the clock lost its core: the
    // machine has more runnable threads than cores, and waits yield for a while.
    static constexpr auto kPreempted = std::chrono::microseconds(200);
    static constexpr auto kCrowdedFor = std::chrono::milliseconds(100);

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

    std::atomic<uint32_t>& baseOf(uint32_t s) { return s < kInline ? job_.base[s] : extraBases_[s - kInline]; }
    uint32_t firstOf(uint32_t s, uint32_t chunks) const { return uint32_t(uint64_t(chunks) * s / parties_); }

    void publish(uint32_t count, uint32_t grain, uint32_t chunks, ChunkFn chunk, void* ctx) {
        const uint32_t seq = job_.seq.load(std::memory_order_relaxed);
        job_.seq.store(seq + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        job_.count.store(count, std::memory_order_relaxed);
        job_.grain.store(grain, std::memory_order_relaxed);
        job_.chunks.store(chunks, std::memory_order_relaxed);
        job_.chunk.store(chunk, std::memory_order_relaxed);
        job_.ctx.store(ctx, std::memory_order_relaxed);
        // Share s gets chunks [s * chunks / parties, (s + 1) * chunks / parties), claimed from
        // where its counter stands (every claim of the last region was made).
        for (uint32_t s = 0; s < parties_; ++s) {
            callerJob_.base[s] = uint32_t(expected_[s]);
            baseOf(s).store(callerJob_.base[s], std::memory_order_relaxed);
            expected_[s] += firstOf(s + 1, chunks) - firstOf(s, chunks);
        }
        job_.seq.store(seq + 2, std::memory_order_release);
        callerJob_.seq = seq + 2;
        callerJob_.count = count;
        callerJob_.grain = grain;
        callerJob_.chunks = chunks;
        callerJob_.chunk = chunk;
        callerJob_.ctx = ctx;
        // A worker counts itself a sleeper before its last look at the job: either it sees
        // the region or this sees it (both sides order through a full fence).
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_relaxed) > 0) {
            // Waking a thread costs the waker about as much as a short region (tens of
            // microseconds on a virtual machine): this thread wakes one, and each woken worker
            // wakes two more, so the region's work starts here at once.
            wake_.fetch_add(1, std::memory_order_seq_cst);
            wakeSleepers(1);
        }
    }

    // The region published last, as `seq` (even) shows it; false when it changed meanwhile.
    bool read(uint32_t seq, Snapshot& out) {
        out.seq = seq;
        out.count = job_.count.load(std::memory_order_relaxed);
        out.grain = job_.grain.load(std::memory_order_relaxed);
        out.chunks = job_.chunks.load(std::memory_order_relaxed);
        out.chunk = job_.chunk.load(std::memory_order_relaxed);
        out.ctx = job_.ctx.load(std::memory_order_relaxed);
        for (uint32_t s = 0; s < parties_; ++s) out.base[s] = baseOf(s).load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        return job_.seq.load(std::memory_order_relaxed) == seq;
    }

    // Takes and runs what is left of share s of the region in `job`. A claim is a value of the
    // share's counter inside the region's range, so one made from an old copy of a finished
    // region fails: every value of that range was taken before the region ended.
    void drain(uint32_t s, const Snapshot& job) {
        std::atomic<uint32_t>& claimed = shares_[s].claimed;
        const uint32_t base = job.base[s], size = firstOf(s + 1, job.chunks) - firstOf(s, job.chunks);
        // Another's share: its finished count (written once as its owner gets through it)
        // tells whether anything can be left, without reading the line the owner claims from.
        if (s != uint32_t(t_index) && uint32_t(shares_[s].finished.load(std::memory_order_relaxed)) - base >= size) return;
        uint32_t v = claimed.load(std::memory_order_acquire);
        uint64_t ran = 0;
        while (v - base < size) {  // unsigned: a value below the range is not in it either
            if (!claimed.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
            const uint32_t b = (firstOf(s, job.chunks) + (v - base)) * job.grain;
            job.chunk(job.ctx, b, uint32_t(std::min<uint64_t>(job.count, uint64_t(b) + job.grain)));
            ++ran;
            ++v;
        }
        if (ran > 0) shares_[s].finished.fetch_add(ran, std::memory_order_release);
    }

    // Its own share first, then the others' from the next one on, so thieves start apart.
    void scan(uint32_t me, const Snapshot& job) {
        for (uint32_t k = 0; k < parties_; ++k) drain((me + k) % parties_, job);
    }

    bool crowded(Clock::time_point now) const {
        return polite_ || now.time_since_epoch().count() < crowdedUntil_.load(std::memory_order_relaxed);
    }

    // Until the job shows a region after `seen`; returns its `seq`.
    uint32_t waitForRegion(uint32_t seen) {
        auto fresh = [&](uint32_t q) { return q != seen && (q & 1) == 0; };
        uint32_t q = job_.seq.load(std::memory_order_acquire);
        if (fresh(q)) return q;
        auto start = Clock::now(), last = start;
        for (uint32_t spins = 1;; ++spins) {
            pause();
            q = job_.seq.load(std::memory_order_acquire);
            if (fresh(q)) return q;
            if (spins % kYieldEvery != 0) continue;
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
            if (job_.seq.load(std::memory_order_seq_cst) == seen) {
                while (wake_.load(std::memory_order_seq_cst) == epoch) sleepUntilWoken(epoch);
            }
            if (sleepers_.fetch_sub(1, std::memory_order_seq_cst) > 1) wakeSleepers(2);
            start = last = Clock::now();
        }
    }

    void work(uint32_t me) {
        t_index = int(me);
        Snapshot job;
        job.base.resize(parties_);
        uint32_t seen = 0;
        for (;;) {
            seen = waitForRegion(seen);
            if (!read(seen, job)) continue;  // a region it fell behind; the next one is due
            if (stop_.load(std::memory_order_relaxed)) return;
            scan(me, job);
        }
    }

    const uint32_t parties_;  // the workers and the calling thread
    JobLine job_;
    std::vector<Share> shares_;
    std::vector<std::atomic<uint32_t>> extraBases_;  // shares' starts past the job's line
    // The calling thread's own: chunks handed out per share since the pool began, and its copy
    // of the region.
    std::vector<uint64_t> expected_;
    Snapshot callerJob_;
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
