// One whole headless frame of a running match (fixed steps with physics and contacts, input,
// behaviours, the follow system, repeating calls, navigation, late update, visibility,
// animation, particles) on the game's own city, with every pedestrian spawned at once and
// walking; beside it DetourCrowd's update of as many agents on the same mesh, walking between
// the same wander nodes, in three settings (see bench/support/DetourCrowdReference.h).
//
//   build/bench/match/bench_match --benchmark_counters_tabular=true
//
// Arguments: followers/threads. Counters:
//   moving          agents faster than 0.1 m/s (median over the measured frames)
//   median_ms       median frame, min_ms the fastest; the benchmark's own time is the mean
//   us_per_moving   median frame per moving agent
//   late_pct        share of path requests answered more than two frames after the asking
//   tree_paths_s, searches_s   requests answered from trees / by searches, per game second
//   frames_total    frames measured so far in this process, sizing runs included (what a
//                   callgrind count limited to measuredFrame divides by; BM_MatchFrameFixed
//                   always measures the same 60)
// Phases: with THRONG_BENCH_PHASES=1 in the environment each BM_MatchFrame run also prints,
// on stderr, the wall time per frame of every engine pass and system hook and how much of it
// ran in parallel loops spread over the workers (the rest ran on the frame's own thread).
// Instruction counts: run one benchmark under callgrind with collection limited to
// measuredFrame (see docs/performance.md).

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <filesystem>
#include <vector>

#include "app/throng/Bootstrap.h"
#include "bench/support/DetourCrowdReference.h"
#include "engine/core/Engine.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavSystem.h"
#include "game/crowd/GX_AllNodes.h"
#include "game/crowd/GX_Follower.h"
#include "game/match/GX_GameManager.h"
#include "game/match/GX_GameTimer.h"

using namespace game;

namespace {

// Repeated runs (--benchmark_repetitions=3) report their fastest beside mean and median.
double fastest(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

using engine::core::Engine;

constexpr double kDt = 1.0 / 30.0;

// Loads the game scene and starts a match whose whole crowd is spawned at once.
bool startMatch(int followers, int threads, const char* scene = "Game") {
    engine::core::Debug::setStderr(false);
    throng::Options o;
    o.headless = true;
    o.seed = 1;
    o.scene = scene;
    o.threads = threads;
    o.prefsDir = (std::filesystem::temp_directory_path() / "throng-bench-prefs").string();
    std::string error;
    if (!throng::bootstrap(o, error)) return false;
    GX_GameManager* gm = GX_GameManager::Instance.get();
    if (!gm) return false;
    gm->globalFollowersLimit = followers;
    gm->startingPeopleCount = followers;
    for (GX_GameTimer* t : engine::core::findObjectsOfType<GX_GameTimer>()) t->targetTime = 1e9f;
    Engine::instance().advance(1.0);
    gm->StartGame();
    // The first paths come in and the crowd starts recruiting.
    Engine::instance().advance(4.0);
    return true;
}

int movingFollowers(const GX_GameManager& gm) {
    int n = 0;
    for (const auto& ref : gm.objList) {
        const engine::core::GameObject* go = ref.get();
        const GX_Follower* f = go ? go->getComponent<GX_Follower>() : nullptr;
        const engine::nav::NavMeshAgent* a = f ? f->thisAgent.get() : nullptr;
        if (a && glm::length(a->velocity()) > 0.1f) ++n;
    }
    return n;
}

// Kept out of line so callgrind can count this alone (--toggle-collect=*measuredFrame*).
// Google Benchmark runs a benchmark more than once to size it, and callgrind counts every
// call, so the frames measured in the whole process are counted too (frames_total).
long long measuredFrames = 0;
[[gnu::noinline]] void measuredFrame() {
    ++measuredFrames;
    Engine::instance().frame(kDt);
}
[[gnu::noinline]] void measuredCrowdUpdate(bench::DetourCrowdReference& crowd) {
    ++measuredFrames;
    crowd.update(float(kDt));
}

bool phasesWanted() {
    const char* v = std::getenv("THRONG_BENCH_PHASES");
    return v && *v && std::string(v) != "0";
}

// The phase table of the frames just measured, largest first.
void printPhases(int followers, int threads, long long frames) {
    using engine::core::FrameProfile;
    std::vector<FrameProfile::Entry> e = FrameProfile::entries();
    std::sort(e.begin(), e.end(), [](const auto& a, const auto& b) { return a.seconds > b.seconds; });
    double total = 0, parallel = 0;
    // "phase: part" entries time a part of a phase that is listed too: not summed again.
    for (const auto& p : e)
        if (p.name.find(": ") == std::string::npos) total += p.seconds, parallel += p.parallel;
    const double f = frames > 0 ? 1000.0 / double(frames) : 0;
    std::fprintf(stderr, "\n%d followers, %d threads: %lld frames, phases in ms per frame (parallel = inside loops over the workers)\n",
                 followers, threads, frames);
    std::fprintf(stderr, "  %-40s %9s %9s %9s\n", "phase", "total", "parallel", "serial");
    for (const auto& p : e) {
        if (p.seconds * f < 0.005) continue;
        std::fprintf(stderr, "  %-40s %9.3f %9.3f %9.3f\n", p.name.c_str(), p.seconds * f, p.parallel * f,
                     (p.seconds - p.parallel) * f);
    }
    std::fprintf(stderr, "  %-40s %9.3f %9.3f %9.3f\n", "all phases", total * f, parallel * f, (total - parallel) * f);
}

struct FrameStats {
    std::vector<double> ms;
    std::vector<int> moving;
    void report(benchmark::State& state, int agents) {
        std::sort(ms.begin(), ms.end());
        std::sort(moving.begin(), moving.end());
        const double median = ms.empty() ? 0 : ms[ms.size() / 2];
        const double movingMedian = moving.empty() ? 0 : moving[moving.size() / 2];
        state.counters["agents"] = agents;
        state.counters["moving"] = movingMedian;
        state.counters["median_ms"] = median;
        state.counters["min_ms"] = ms.empty() ? 0 : ms.front();
        state.counters["worst_over_median"] = median > 0 ? ms.back() / median : 0;
        state.counters["us_per_moving"] = movingMedian > 0 ? median * 1000.0 / movingMedian : 0;
    }
};

// Every `retargetEvery` frames (0: never) each follower asks for a new path in the same frame.
void runMatchFrames(benchmark::State& state, int retargetEvery) {
    const int followers = int(state.range(0));
    const int threads = int(state.range(1));
    if (!startMatch(followers, threads)) {
        state.SkipWithError("the game scene did not load");
        return;
    }
    GX_GameManager* gm = GX_GameManager::Instance.get();
    engine::nav::NavSystem* nav = Engine::instance().system<engine::nav::NavSystem>();
    FrameStats stats;
    long long treePaths = 0, searches = 0, served = 0, late = 0, frames = 0;
    const bool phases = phasesWanted();
    engine::core::FrameProfile::setEnabled(phases);
    engine::core::FrameProfile::clear();
    for (auto _ : state) {
        if (retargetEvery > 0 && frames % retargetEvery == 0) {
            for (auto& ref : gm->objList)
                if (auto* go = ref.get())
                    if (auto* f = go->getComponent<GX_Follower>()) f->lastSetTime = f->lastSetTime2 = -100.0f;
        }
        const auto t0 = std::chrono::steady_clock::now();
        measuredFrame();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(ms / 1000.0);
        stats.ms.push_back(ms);
        if (nav) {
            const engine::nav::NavFrameStats& s = nav->world().lastFrameStats();
            treePaths += s.treePaths;
            searches += s.searchesCompleted;
            served += s.requestsServed;
            late += s.requestsLate;
        }
        if (frames++ % 10 == 0) stats.moving.push_back(movingFollowers(*gm));
    }
    if (phases) {
        printPhases(followers, threads, frames);
        engine::core::FrameProfile::setEnabled(false);
    }
    stats.report(state, int(gm->objList.size()));
    state.counters["threads"] = threads;
    state.counters["frames_total"] = double(measuredFrames);
    const double gameSeconds = double(frames) * kDt;
    state.counters["tree_paths_s"] = gameSeconds > 0 ? double(treePaths) / gameSeconds : 0;
    state.counters["searches_s"] = gameSeconds > 0 ? double(searches) / gameSeconds : 0;
    state.counters["late_pct"] = served > 0 ? 100.0 * double(late) / double(served) : 0;
    throng::shutdown();
}

void BM_MatchFrame(benchmark::State& state) { runMatchFrames(state, 0); }
BENCHMARK(BM_MatchFrame)
    ->ArgNames({"followers", "threads"})
    ->Args({500, 1})
    ->Args({2000, 1})
    ->Args({10000, 1})
    ->Args({10000, 8})
    ->Args({50000, 8})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// The same frames, a fixed 60 of them right after the start: what callgrind counts with
// --toggle-collect=*measuredFrame*, so the instructions of two builds compare exactly (the
// timed runs above measure as many frames as their time allows, later frames cost more as
// groups grow, and under callgrind the count of frames depends on how slow it ran).
BENCHMARK(BM_MatchFrame)
    ->Name("BM_MatchFrameFixed")
    ->ArgNames({"followers", "threads"})
    ->Args({10000, 1})
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The whole crowd re-targets in one frame every second: answered from the trees, no frame
// should cost much more than the median.
void BM_MatchRetargetBurst(benchmark::State& state) { runMatchFrames(state, 30); }
BENCHMARK(BM_MatchRetargetBurst)->ArgNames({"followers", "threads"})->Args({10000, 1})->UseManualTime()->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// Heap held per follower: the match with N followers against the same match with none, after
// the same frames.
void BM_MatchMemory(benchmark::State& state) {
    const int followers = int(state.range(0));
    // The heap in use: chunks from the arenas, and the large blocks malloc maps on their own.
    struct Held {
        double arena = -1, mapped = -1;
    };
    auto heldAfterStart = [](int n) -> Held {
        if (!startMatch(n, 1)) return {};
        const struct mallinfo2 m = mallinfo2();
        Held h{double(m.uordblks), double(m.hblkhd)};
        throng::shutdown();
        return h;
    };
    double arenaPerFollower = 0, mappedPerFollower = 0;
    for (auto _ : state) {
        const Held none = heldAfterStart(0);
        const Held many = heldAfterStart(followers);
        if (none.arena < 0 || many.arena < 0) {
            state.SkipWithError("the game scene did not load");
            return;
        }
        arenaPerFollower = (many.arena - none.arena) / followers;
        mappedPerFollower = (many.mapped - none.mapped) / followers;
    }
    state.counters["followers"] = followers;
    // The whole heap a follower costs. Its two parts move between each other from run to run:
    // malloc maps blocks of 128 KB and more on their own, a threshold that rises as such blocks
    // are freed, so the same table may land in either.
    state.counters["bytes_per_follower"] = arenaPerFollower + mappedPerFollower;
    state.counters["arena_per_follower"] = arenaPerFollower;
    state.counters["mapped_per_follower"] = mappedPerFollower;
}
BENCHMARK(BM_MatchMemory)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// DetourCrowd's update of as many agents on the game scene's own mesh, with the game's
// radius, walking speed and acceleration, walking between the game's wander nodes.
void BM_DetourCrowd(benchmark::State& state, bench::CrowdSetting setting) {
    const int n = int(state.range(0));
    if (!startMatch(0, 1)) {
        state.SkipWithError("the game scene did not load");
        return;
    }
    engine::nav::NavSystem* nav = Engine::instance().system<engine::nav::NavSystem>();
    GX_AllNodes* nodes = GX_AllNodes::Instance.get();
    if (!nav || !nav->world().mesh() || !nodes || nodes->Nodes.empty()) {
        state.SkipWithError("no navigation mesh or wander nodes");
        return;
    }
    engine::core::Random::initState(5);
    auto pick = [nodes]() {
        const engine::core::Transform* t = nodes->getOneRandomNode();
        return t ? t->position() : engine::core::Vec3(0.0f);
    };
    bench::DetourCrowdReference crowd(nav->world().mesh()->detour(), n, setting, 0.35f, 4.0f, 4.0f, pick);
    for (int i = 0; i < 30; ++i) {
        crowd.update(float(kDt));
        crowd.retargetArrived();
    }
    FrameStats stats;
    int frame = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        measuredCrowdUpdate(crowd);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(ms / 1000.0);
        stats.ms.push_back(ms);
        if (frame++ % 10 == 0) stats.moving.push_back(crowd.moving());
        crowd.retargetArrived();
    }
    stats.report(state, crowd.agents());
    state.counters["frames_total"] = double(measuredFrames);
    state.SetLabel(bench::crowdSettingName(setting));
    throng::shutdown();
}
BENCHMARK_CAPTURE(BM_DetourCrowd, defaults, bench::CrowdSetting::Defaults)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_DetourCrowd, low_quality, bench::CrowdSetting::LowQuality)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_DetourCrowd, separation_only, bench::CrowdSetting::SeparationOnly)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

}  // namespace
