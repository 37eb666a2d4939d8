#include "engine/core/Parallel.h"

#include <algorithm>
#include <memory>
#include <thread>

#ifdef THRONG_HAVE_TBB
#include <chrono>

#include "engine/core/FrameProfile.h"

#include <atomic>
#include <mutex>
#include <vector>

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

// The frame's regions are short (tens to hundreds of microseconds) and come one after another,
// so what a region costs to start matters as much as its work. TBB's workers go to sleep within
// microseconds and a region right after serial work then ran on the calling thread alone while
// they woke. This pool's workers spin for a while after each region before they sleep, and
// take chunks of the range from one shared counter.
class Pool {
public:
    explicit Pool(int workers) {
        for (int i = 0; i < workers; ++i) threads_.emplace_back([this, i] { work(i + 1, 0); });
    }
    ~Pool() {
        stop_.store(true);
        claim_.fetch_add(kGenOne);  // a new generation wakes everyone to see the stop
        claim_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    void run(uint32_t count, uint32_t grain, void (*chunk)(void*, uint32_t, uint32_t), void* ctx) {
        // A few chunks per thread, so a slow one is not waited for, and not so many that taking
        // them from the shared counter costs more than the work in them.
        const uint64_t most = 4 * (uint64_t(threads_.size()) + 1);
        uint64_t chunks = (uint64_t(count) + grain - 1) / grain;
        if (chunks > most) {
            grain = uint32_t((uint64_t(count) + most - 1) / most);
            chunks = (uint64_t(count) + grain - 1) / grain;
        }
        count_ = count;
        grain_ = grain;
        chunk_ = chunk;
        ctx_ = ctx;
        done_.store(0, std::memory_order_relaxed);
        const uint64_t gen = (claim_.load(std::memory_order_relaxed) >> kGenShift) + 1;
        const uint64_t word = (gen << kGenShift) | (chunks << kChunksShift);
        claim_.store(word);  // sequentially consistent with the sleepers' count, as below
        if (sleepers_.load() > 0) claim_.notify_all();
        runChunks(word >> kGenShift);
        while (done_.load(std::memory_order_acquire) < chunks) pause();
    }

private:
    static constexpr int kGenShift = 40, kChunksShift = 20;
    static constexpr uint64_t kGenOne = uint64_t(1) << kGenShift;
    static constexpr uint64_t kField = (uint64_t(1) << 20) - 1;
    // How long a worker keeps looking for the next region before it sleeps.
    static constexpr auto kSpin = std::chrono::microseconds(300);

    static void pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::this_thread::yield();
#endif
    }

    // Claims and runs chunks of generation `gen` until none is left. A chunk is claimed only by
    // a thread that saw its generation, so the job's fields stay put while it runs.
    void runChunks(uint64_t gen) {
        uint64_t word = claim_.load(std::memory_order_acquire);
        for (;;) {
            if ((word >> kGenShift) != gen) return;
            const uint64_t next = word & kField, chunks = (word >> kChunksShift) & kField;
            if (next >= chunks) return;
            if (!claim_.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel, std::memory_order_acquire))
                continue;
            const auto b = uint32_t(next * grain_);
            const uint32_t e = std::min<uint64_t>(count_, uint64_t(b) + grain_);
            chunk_(ctx_, b, e);
            done_.fetch_add(1, std::memory_order_release);
            word = claim_.load(std::memory_order_acquire);
        }
    }

    // `seen` is the generation when the pool was made: a worker that starts late still takes
    // part in (or skips) what was published meanwhile, and sees a stop.
    void work(int index, uint64_t seen) {
        t_index = index;
        for (;;) {
            uint64_t word = claim_.load(std::memory_order_acquire);
            const auto until = std::chrono::steady_clock::now() + kSpin;
            for (int spins = 0; (word >> kGenShift) == seen; ++spins) {
                pause();
                word = claim_.load(std::memory_order_acquire);
                if ((spins & 63) != 63 || (word >> kGenShift) != seen) continue;
                // Give the core away now and then: on a machine with more runnable threads
                // than cores (tests side by side, two matches at once) a spinning worker would
                // otherwise hold it for its whole time slice.
                std::this_thread::yield();
                if (std::chrono::steady_clock::now() > until) {
                    sleepers_.fetch_add(1);
                    // A region published before this count rose is seen by the check below.
                    word = claim_.load();
                    while ((word >> kGenShift) == seen) {
                        claim_.wait(word, std::memory_order_acquire);
                        word = claim_.load(std::memory_order_acquire);
                    }
                    sleepers_.fetch_sub(1, std::memory_order_acq_rel);
                }
            }
            if (stop_.load()) return;
            seen = word >> kGenShift;
            runChunks(seen);
        }
    }

    std::vector<std::thread> threads_;
    // Generation (24 bits), chunk count (20) and next chunk (20) of the running region.
    std::atomic<uint64_t> claim_{0};
    std::atomic<uint64_t> done_{0};
    std::atomic<int> sleepers_{0};
    std::atomic<bool> stop_{false};
    uint32_t count_ = 0, grain_ = 1;
    void (*chunk_)(void*, uint32_t, uint32_t) = nullptr;
    void* ctx_ = nullptr;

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
