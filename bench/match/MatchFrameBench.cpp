// One whole headless frame of a running match (physics, navigation, follow system, contacts,
// standings) on the game's own city, at the default follower cap and at 2,000 and 10,000,
// beside DetourCrowd's update of the same number of agents on the same mesh.
//
//   build/bench/match/bench_match --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "app/throng/Bootstrap.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavSystem.h"
#include "game/crowd/GX_Follower.h"
#include "game/match/GX_GameManager.h"
#include "game/match/GX_GameTimer.h"

using namespace game;

namespace {

using engine::core::Engine;

constexpr double kDt = 1.0 / 30.0;

// Loads the game scene and starts a match whose whole crowd is spawned at once.
bool startMatch(int followers) {
    engine::core::Debug::setStderr(false);
    throng::Options o;
    o.headless = true;
    o.seed = 1;
    o.scene = "Game";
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
    // Let the first paths come in and the crowd start recruiting.
    Engine::instance().advance(4.0);
    return true;
}

void reportFrames(benchmark::State& state, std::vector<double>& ms, int followers, long long searches) {
    std::sort(ms.begin(), ms.end());
    double median = ms.empty() ? 0 : ms[ms.size() / 2];
    double worst = ms.empty() ? 0 : ms.back();
    state.counters["followers"] = followers;
    state.counters["median_ms"] = median;
    state.counters["worst_over_median"] = median > 0 ? worst / median : 0;
    state.counters["us_per_agent"] = followers ? median * 1000.0 / followers : 0;
    state.counters["paths_per_s"] = benchmark::Counter(static_cast<double>(searches), benchmark::Counter::kIsRate);
}

// Frames of a running match; every `retargetEvery` frames (0: never) each follower asks for a
// new path in the same frame.
void runMatchFrames(benchmark::State& state, int retargetEvery) {
    const int followers = static_cast<int>(state.range(0));
    if (!startMatch(followers)) {
        state.SkipWithError("the game scene did not load");
        return;
    }
    GX_GameManager* gm = GX_GameManager::Instance.get();
    std::vector<double> ms;
    long long searches = 0;
    engine::nav::NavSystem* nav = Engine::instance().system<engine::nav::NavSystem>();
    int frame = 0;
    for (auto _ : state) {
        if (retargetEvery > 0 && frame++ % retargetEvery == 0) {
            for (auto& ref : gm->objList) {
                if (auto* go = ref.get()) {
                    if (auto* f = go->getComponent<GX_Follower>()) f->lastSetTime = f->lastSetTime2 = -100.0f;
                }
            }
        }
        auto t0 = std::chrono::steady_clock::now();
        Engine::instance().frame(kDt);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        if (nav) searches += nav->world().lastFrameStats().searchesCompleted;
    }
    reportFrames(state, ms, followers, searches);
    throng::shutdown();
}

void BM_MatchFrame(benchmark::State& state) { runMatchFrames(state, 0); }
BENCHMARK(BM_MatchFrame)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The iteration budget spreads the searches, so no frame should cost much more than the median.
void BM_MatchRetargetBurst(benchmark::State& state) { runMatchFrames(state, 30); }
BENCHMARK(BM_MatchRetargetBurst)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// DetourCrowd's full update (avoidance, separation, path optimisation) of the same number of
// agents on the game scene's own mesh, wandering between the game's wander nodes.
void BM_DetourCrowdReference(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    if (!startMatch(0)) {
        state.SkipWithError("the game scene did not load");
        return;
    }
    engine::nav::NavSystem* nav = Engine::instance().system<engine::nav::NavSystem>();
    if (!nav || !nav->world().mesh()) {
        state.SkipWithError("no navigation mesh");
        return;
    }
    auto* mesh = const_cast<dtNavMesh*>(&nav->world().mesh()->detour());
    dtCrowd* crowd = dtAllocCrowd();
    crowd->init(n, 0.5f, mesh);
    dtCrowdAgentParams p{};
    p.radius = 0.35f;
    p.height = 1.8f;
    p.maxAcceleration = 8.0f;
    p.maxSpeed = 4.0f;
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                    DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    const float* ext = crowd->getQueryHalfExtents();
    engine::core::Random::initState(5);
    auto randomPoint = [&]() {
        float pt[3] = {engine::core::Random::range(-126.0f, 126.0f), 0, 0};
        // Street points: one coordinate on a street centre line.
        int street = engine::core::Random::range(0, 10);
        pt[2] = -126.0f + 28.0f * static_cast<float>(street);
        if (engine::core::Random::range(0, 2)) std::swap(pt[0], pt[2]);
        dtPolyRef ref = 0;
        float nearest[3];
        crowd->getNavMeshQuery()->findNearestPoly(pt, ext, crowd->getFilter(0), &ref, nearest);
        return std::pair{ref, std::array<float, 3>{nearest[0], nearest[1], nearest[2]}};
    };
    for (int i = 0; i < n; ++i) {
        auto [ref, pt] = randomPoint();
        int idx = crowd->addAgent(pt.data(), &p);
        auto [tref, tpt] = randomPoint();
        if (idx >= 0 && tref) crowd->requestMoveTarget(idx, tref, tpt.data());
    }
    for (int i = 0; i < 30; ++i) crowd->update(static_cast<float>(kDt), nullptr);
    std::vector<double> ms;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        crowd->update(static_cast<float>(kDt), nullptr);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    reportFrames(state, ms, n, 0);
    dtFreeCrowd(crowd);
    throng::shutdown();
}
BENCHMARK(BM_DetourCrowdReference)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
