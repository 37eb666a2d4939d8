#include "engine/core/Parallel.h"

#include <algorithm>
#include <memory>
#include <thread>

#ifdef THRONG_HAVE_TBB
#include <chrono>

#include "engine/core/FrameProfile.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#endif

namespace engine::core {

namespace {
int g_threads = 0;  // 0: not set, use the machine's
#ifdef THRONG_HAVE_TBB
std::unique_ptr<tbb::global_control>& control() {
    static std::unique_ptr<tbb::global_control> c;
    return c;
}
#endif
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
#ifdef THRONG_HAVE_TBB
    control().reset();
    if (g_threads > 0)
        control() = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, size_t(g_threads));
#endif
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
    const int i = tbb::this_task_arena::current_thread_index();
    return i < 0 ? 0 : i;
#else
    return 0;
#endif
}

int Parallel::maxWorkers() {
#ifdef THRONG_HAVE_TBB
    return std::max({1, tbb::this_task_arena::max_concurrency(), machineThreads(), threads()});
#else
    return 1;
#endif
}

void Parallel::run(uint32_t count, uint32_t grain, Chunk chunk, void* ctx) {
#ifdef THRONG_HAVE_TBB
    const bool timed = FrameProfile::enabled();
    const auto start = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    // One share of the range per thread, handed out up front: a region costs far less to start
    // and join than with work stealing (bench/core: an empty region on 8 threads 7.5 -> 4.7 us),
    // and the frame's passes are even enough per index not to need rebalancing.
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, count, grain),
                      [&](const tbb::blocked_range<uint32_t>& r) { chunk(ctx, r.begin(), r.end()); },
                      tbb::static_partitioner());
    if (timed) FrameProfile::addParallel(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
#else
    chunk(ctx, 0, count);
#endif
}

}  // namespace engine::core
