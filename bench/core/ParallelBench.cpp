// The cost of one parallel region of engine::core::Parallel by itself, at 1, 2, 4 and 8
// threads: what a frame pays per region on top of its work (the frame has about twenty).
//   - BM_EmptyRegion: regions back to back with bodies that do nothing (the workers are
//     spinning between them): publish, claim every chunk, join.
//   - BM_ShortRegion: 64 chunks of about 1 us of arithmetic each, back to back; `ideal_us` is
//     the work measured on one thread divided by the threads, `over_ideal_us` what the region
//     took beyond that (start, the spread of chunks, the wait for the last one).
//   - BM_LightRegion: a light per-index body over 10,000 indices (about a pose pass).
//   - BM_RegionAfterSerialWork: the light region right after a stretch of serial work on the
//     calling thread, as in a frame; only the region is timed. After 200 us the workers are
//     still looking for work, after 2000 us they have gone to sleep and must be woken.
//
//   flock /work/.bench.lock taskset -c 7-14 build/bench/core/bench_parallel

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "engine/core/Parallel.h"

using engine::core::Parallel;

namespace {

using Clock = std::chrono::steady_clock;

void BM_EmptyRegion(benchmark::State& state) {
    Parallel::setThreads(int(state.range(0)));
    const auto count = uint32_t(state.range(1));
    const auto grain = uint32_t(state.range(2));
    for (auto _ : state) {
        Parallel::forRange(count, grain, [](uint32_t b, uint32_t e) {
            benchmark::DoNotOptimize(b);
            benchmark::DoNotOptimize(e);
        });
    }
    // The split, counted apart (a shared counter in the timed bodies would be most of the cost).
    struct alignas(128) Count {
        uint64_t chunks = 0;
    };
    std::vector<Count> counts(size_t(Parallel::maxWorkers()));
    for (int r = 0; r < 100; ++r)
        Parallel::forRange(count, grain, [&](uint32_t, uint32_t) { ++counts[size_t(Parallel::workerIndex())].chunks; });
    uint64_t chunks = 0;
    for (const Count& c : counts) chunks += c.chunks;
    state.counters["chunks_per_region"] = double(chunks) / 100.0;
    Parallel::setThreads(0);
}
BENCHMARK(BM_EmptyRegion)
    ->ArgNames({"threads", "count", "grain"})
    ->Args({1, 64, 1})
    ->Args({2, 64, 1})
    ->Args({4, 64, 1})
    ->Args({8, 64, 1})
    ->Args({8, 10000, 512})
    ->Args({8, 10000, 64})
    ->Unit(benchmark::kMicrosecond);

// About a microsecond of dependent arithmetic the compiler cannot fold away.
uint64_t work(uint64_t seed, int steps) {
    uint64_t x = seed | 1;
    for (int i = 0; i < steps; ++i) x = x * 6364136223846793005ull + 1442695040888963407ull;
    return x;
}

int stepsForOneMicrosecond() {
    static const int steps = [] {
        int s = 1000;
        for (;;) {
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(work(1, s * 64));
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / 64;
            if (us >= 0.5 || s > (1 << 24)) return int(s / us);
            s *= 2;
        }
    }();
    return steps;
}

void BM_ShortRegion(benchmark::State& state) {
    Parallel::setThreads(int(state.range(0)));
    const int steps = stepsForOneMicrosecond();
    constexpr uint32_t kChunks = 64;
    std::vector<uint64_t> out(kChunks * 8);
    auto body = [&](uint32_t b, uint32_t e) {
        for (uint32_t i = b; i < e; ++i) out[i * 8] = work(i, steps);
    };
    // The work alone, on this thread.
    const auto w0 = Clock::now();
    for (int r = 0; r < 20; ++r) body(0, kChunks);
    const double workUs = std::chrono::duration<double, std::micro>(Clock::now() - w0).count() / 20;
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Parallel::forRange(kChunks, 1, [&](uint32_t b, uint32_t e) { body(b, e); });
        total += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        benchmark::DoNotOptimize(out.data());
    }
    const double ideal = workUs / double(Parallel::threads());
    state.counters["work_us"] = workUs;
    state.counters["ideal_us"] = ideal;
    state.counters["over_ideal_us"] = total / double(state.iterations()) - ideal;
    Parallel::setThreads(0);
}
BENCHMARK(BM_ShortRegion)->ArgNames({"threads"})->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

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

void BM_RegionAfterSerialWork(benchmark::State& state) {
    Parallel::setThreads(int(state.range(0)));
    const auto serial = std::chrono::microseconds(state.range(1));
    const uint32_t count = 10000;
    std::vector<float> in(count, 1.0f), out(count);
    for (auto _ : state) {
        const auto until = Clock::now() + serial;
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
BENCHMARK(BM_RegionAfterSerialWork)
    ->ArgNames({"threads", "serial_us"})
    ->Args({1, 200})
    ->Args({8, 200})
    ->Args({8, 2000})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
