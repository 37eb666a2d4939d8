// The cost of one parallel region of engine::core::Parallel by itself: an empty body and a
// trivial one over 10,000 indices, at the grains the frame's passes use, on 1 and 8 threads,
// back to back and after 200 us of serial work on the calling thread (as in a frame, where
// serial stretches separate the regions). What a frame pays per region on top of its work
// (the frame has about fifteen of them).
//
//   flock /work/.bench.lock taskset -c 7-14 build/bench/core/bench_parallel

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "engine/core/Parallel.h"

using engine::core::Parallel;

namespace {

void BM_EmptyRegion(benchmark::State& state) {
    Parallel::setThreads(int(state.range(0)));
    const auto count = uint32_t(state.range(1));
    const auto grain = uint32_t(state.range(2));
    std::atomic<uint32_t> chunks{0};
    for (auto _ : state) {
        Parallel::forRange(count, grain, [&](uint32_t, uint32_t) { chunks.fetch_add(1, std::memory_order_relaxed); });
    }
    state.counters["chunks_per_region"] = double(chunks.load()) / double(state.iterations());
    Parallel::setThreads(0);
}
BENCHMARK(BM_EmptyRegion)
    ->ArgNames({"threads", "count", "grain"})
    ->Args({1, 10000, 512})
    ->Args({8, 10000, 512})
    ->Args({8, 10000, 64})
    ->Args({8, 64, 1})
    ->Unit(benchmark::kMicrosecond);

// A light per-index body (about what a pose or write pass does per agent).
void BM_LightRegion(benchmark::State& state) {
    Parallel::setThreads(int(state.range(0)));
    const auto count = uint32_t(state.range(1));
    std::vector<float> in(count, 1.0f), out(count);
    for (auto _ : state) {
        Parallel::forRange(count, 512, [&](uint32_t b, uint32_t e) {
            for (uint32_t i = b; i < e; ++i) out[i] = in[i] * 2.0f + 1.0f;
        });
        benchmark::DoNotOptimize(out.data());
    }
    Parallel::setThreads(0);
}
BENCHMARK(BM_LightRegion)->ArgNames({"threads", "count"})->Args({1, 10000})->Args({8, 10000})->Unit(benchmark::kMicrosecond);

// The light region right after serial work: only the region is timed.
void BM_RegionAfterSerialWork(benchmark::State& state) {
    Parallel::setThreads(int(state.range(0)));
    const uint32_t count = 10000;
    std::vector<float> in(count, 1.0f), out(count);
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto until = Clock::now() + std::chrono::microseconds(200);
        while (Clock::now() < until) {
        }
        const auto t0 = Clock::now();
        Parallel::forRange(count, 512, [&](uint32_t b, uint32_t e) {
            for (uint32_t i = b; i < e; ++i) out[i] = in[i] * 2.0f + 1.0f;
        });
        benchmark::DoNotOptimize(out.data());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    Parallel::setThreads(0);
}
BENCHMARK(BM_RegionAfterSerialWork)->ArgNames({"threads"})->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
