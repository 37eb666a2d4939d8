// What the autoplay bot costs on the big city (10,000 pedestrians), beside one whole headless
// frame of the same match:
//   Frame                  one engine frame of the running match (no bot)
//   BotLook                the bot's sight, five times a second in play: the followers of the
//                          match manager's list (component looked up once per follower and kept),
//                          each projected to the screen, those on it checked for a building
//                          in front of the camera; the labels of the other groups
//   BotDecision            one whole decision: the sight, then the heading the decent bot takes
//                          from it (crowds to flee or hunt, the densest pedestrians in view, the
//                          way there round the blocks)
//   FollowerComponentScan  what it cost before: a component look-up on every follower of the
//                          list at every decision
//   AdvertCheck            whether an advert shows (twice a second in play): the ads service's
//                          top advert
//   AdvertObjectScan       what it cost before: a scan of every object for the overlay
//
//   build/bench/bot/bench_bot            (run on the quiet cores: taskset -c 8-14)

#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/throng/Bootstrap.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/HouseAdsService.h"
#include "engine/services/ServicesSystem.h"
#include "game/crowd/FollowersInView.h"
#include "game/crowd/GX_Follower.h"
#include "game/match/GX_GameManager.h"
#include "game/match/GX_GameTimer.h"
#include "game/monetisation/HouseAdOverlay.h"
#include "game/registry/BotBrain.h"

using namespace game;
using engine::core::Engine;

namespace {

constexpr double kDt = 1.0 / 30.0;

// The big city's match, its pedestrians spawned and walking.
bool running() {
    static bool ok = [] {
        engine::core::Debug::setStderr(false);
        throng::Options o;
        o.headless = true;
        o.seed = 1;
        o.scene = "Metropolis";
        o.prefsDir = (std::filesystem::temp_directory_path() / "throng-bench-bot-prefs").string();
        std::string error;
        if (!throng::bootstrap(o, error)) return false;
        GX_GameManager* gm = GX_GameManager::Instance.get();
        if (!gm) return false;
        for (GX_GameTimer* t : engine::core::findObjectsOfType<GX_GameTimer>()) t->targetTime = 1e9f;
        gm->StartGame();
        Engine::instance().advance(5.0);
        return true;
    }();
    return ok;
}

void Frame(benchmark::State& state) {
    if (!running()) return state.SkipWithError("the Metropolis scene did not start");
    for (auto _ : state) Engine::instance().advance(kDt);
    state.counters["followers"] = static_cast<double>(GX_GameManager::Instance->objList.size());
}

void BotLook(benchmark::State& state) {
    if (!running()) return state.SkipWithError("the Metropolis scene did not start");
    BotBrain brain(BotProfile::Decent);
    brain.reset(0);
    BotSight sight;
    double t = 5;
    brain.look(t, sight);  // the first look of a match also looks up every follower once
    for (auto _ : state) {
        brain.look(t, sight);
        benchmark::DoNotOptimize(sight.prey.data());
        t += 0.2;
    }
    state.counters["seen"] = static_cast<double>(sight.prey.size());
    state.counters["listed"] = static_cast<double>(FollowersInView::all().size());
}

void BotDecision(benchmark::State& state) {
    if (!running()) return state.SkipWithError("the Metropolis scene did not start");
    BotBrain brain(BotProfile::Decent);
    brain.reset(0);
    double t = 5;
    // The first decision of a match also looks up every follower and builds the street graph.
    BotSight first;
    if (brain.look(t, first)) brain.decide(first);
    for (auto _ : state) {
        benchmark::DoNotOptimize(brain.heading(t));
        t += 0.2;
    }
}

void FollowerComponentScan(benchmark::State& state) {
    if (!running()) return state.SkipWithError("the Metropolis scene did not start");
    const GX_GameManager& gm = *GX_GameManager::Instance.get();
    for (auto _ : state) {
        int takeable = 0;
        for (const auto& ref : gm.objList) {
            const engine::core::GameObject* go = ref.get();
            if (!go || !go->activeInHierarchy()) continue;
            const GX_Follower* f = go->getComponent<GX_Follower>();
            takeable += f && !f->isFollowingLeader ? 1 : 0;
        }
        benchmark::DoNotOptimize(takeable);
    }
}

void AdvertCheck(benchmark::State& state) {
    if (!running()) return state.SkipWithError("the Metropolis scene did not start");
    for (auto _ : state) {
        auto* services = engine::services::ServicesSystem::find();
        auto* ads = services ? services->houseAds() : nullptr;
        benchmark::DoNotOptimize(ads && ads->top());
    }
}

void AdvertObjectScan(benchmark::State& state) {
    if (!running()) return state.SkipWithError("the Metropolis scene did not start");
    for (auto _ : state) benchmark::DoNotOptimize(engine::core::findObjectsOfType<HouseAdOverlay>().size());
}

}  // namespace

BENCHMARK(Frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BotLook)->Unit(benchmark::kMicrosecond);
BENCHMARK(BotDecision)->Unit(benchmark::kMicrosecond);
BENCHMARK(FollowerComponentScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(AdvertCheck)->Unit(benchmark::kMicrosecond);
BENCHMARK(AdvertObjectScan)->Unit(benchmark::kMicrosecond);
