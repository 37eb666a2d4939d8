// The stable maths (engine/core/StableMath) beside the C library's float functions, one call
// at a time over 4096 arguments of the kind the game passes (angles of a few turns, ground
// vectors). Items are calls; compare the rows of one run.
//
//   build/bench/replay/bench_stable_math --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/StableMath.h"

namespace {

namespace stable = engine::core::stable;
constexpr int kArgs = 4096;

// kArgs values of f(i).
template <typename F>
std::vector<float> table(F f) {
    std::vector<float> a(kArgs);
    for (int i = 0; i < kArgs; ++i) a[i] = f(static_cast<float>(i));
    return a;
}

// Angles of a few turns either way; [-1, 1]; ground vectors of every direction and a spread
// of lengths.
const std::vector<float> kAngles = table([](float i) { return -12.0f + 24.0f * i / kArgs; });
const std::vector<float> kUnit = table([](float i) { return -1.0f + 2.0f * i / kArgs; });
const std::vector<float> kXs = table([](float i) { return std::cos(0.37f * i) * (0.1f + std::fmod(i, 97.0f)); });
const std::vector<float> kYs = table([](float i) { return std::sin(0.37f * i) * (0.1f + std::fmod(i, 89.0f)); });

template <typename F>
void one(benchmark::State& state, const std::vector<float>& args, F f) {
    for (auto _ : state) {
        float sum = 0;
        for (float x : args) sum += f(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kArgs);
}

template <typename F>
void two(benchmark::State& state, F f) {
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < kArgs; ++i) sum += f(kYs[i], kXs[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kArgs);
}

void BM_Sin_Libm(benchmark::State& s) { one(s, kAngles, [](float x) { return std::sin(x); }); }
void BM_Sin_Stable(benchmark::State& s) { one(s, kAngles, [](float x) { return stable::sin(x); }); }
void BM_SinCos_Libm(benchmark::State& s) { one(s, kAngles, [](float x) { return std::sin(x) + std::cos(x); }); }
void BM_SinCos_Stable(benchmark::State& s) {
    one(s, kAngles, [](float x) {
        float sn, cs;
        stable::sincos(x, sn, cs);
        return sn + cs;
    });
}
void BM_Tan_Libm(benchmark::State& s) { one(s, kUnit, [](float x) { return std::tan(x); }); }
void BM_Tan_Stable(benchmark::State& s) { one(s, kUnit, [](float x) { return stable::tan(x); }); }
void BM_Asin_Libm(benchmark::State& s) { one(s, kUnit, [](float x) { return std::asin(x); }); }
void BM_Asin_Stable(benchmark::State& s) { one(s, kUnit, [](float x) { return stable::asin(x); }); }
void BM_Atan2_Libm(benchmark::State& s) { two(s, [](float y, float x) { return std::atan2(y, x); }); }
void BM_Atan2_Stable(benchmark::State& s) { two(s, [](float y, float x) { return stable::atan2(y, x); }); }
void BM_Hypot_Libm(benchmark::State& s) { two(s, [](float y, float x) { return std::hypot(y, x); }); }
void BM_Hypot_Stable(benchmark::State& s) { two(s, [](float y, float x) { return stable::hypot(y, x); }); }

}  // namespace

BENCHMARK(BM_Sin_Libm);
BENCHMARK(BM_Sin_Stable);
BENCHMARK(BM_SinCos_Libm);
BENCHMARK(BM_SinCos_Stable);
BENCHMARK(BM_Tan_Libm);
BENCHMARK(BM_Tan_Stable);
BENCHMARK(BM_Asin_Libm);
BENCHMARK(BM_Asin_Stable);
BENCHMARK(BM_Atan2_Libm);
BENCHMARK(BM_Atan2_Stable);
BENCHMARK(BM_Hypot_Libm);
BENCHMARK(BM_Hypot_Stable);
