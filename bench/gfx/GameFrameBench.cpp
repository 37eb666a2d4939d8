// A frame of a running match on the game's own scene, drawn at 1280x720 into an offscreen
// multisampled target as the game draws it (the software rasteriser when there is no GPU):
//   BM_GameFrameCpu    the engine's frame including every OpenGL call of the scene and the
//                      UI, without waiting for the GPU (glFinish outside the timer)
//   BM_GameFrameWhole  the same frame until the picture is finished (glFinish inside)
// Counters: draw_calls per frame (scene and UI), characters drawn, and process_cpu_ms: the
// CPU time of every thread of the process per frame (the software rasteriser's worker
// threads included), which a busy machine inflates far less than the wall-clock time.
//
//   build/bench/gfx/bench_gfx_game --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include "app/throng/Bootstrap.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/gfx/GfxSystem.h"
#include "engine/gfx/RenderTarget.h"
#include "engine/platform/OffscreenContext.h"
#include "engine/render/Screen.h"
#include "game/match/GX_GameManager.h"
#include "game/match/GX_GameTimer.h"

using namespace game;

namespace {

using engine::core::Engine;
constexpr double kDt = 1.0 / 30.0;

void runGameFrames(benchmark::State& state, bool waitForGpu) {
    const int followers = static_cast<int>(state.range(0));
    engine::core::Debug::setStderr(false);
    std::string error;
    auto context = engine::platform::OffscreenContext::create(error);
    if (!context) {
        state.SkipWithError(("no offscreen OpenGL: " + error).c_str());
        return;
    }
    throng::Options o;
    o.headless = true;
    o.seed = 1;
    o.scene = "Game";
    o.prefsDir = (std::filesystem::temp_directory_path() / "throng-bench-gfx-prefs").string();
    if (!throng::bootstrap(o, error)) {
        state.SkipWithError(("the game scene did not load: " + error).c_str());
        return;
    }
    engine::render::Screen::setResolution(1280, 720);
    engine::gfx::RenderTarget target;
    if (!target.create(1280, 720, 4) && !target.create(1280, 720, 0)) {
        state.SkipWithError("no 1280x720 framebuffer");
        throng::shutdown();
        return;
    }
    auto& gfx = Engine::instance().addSystem<engine::gfx::GfxSystem>();
    if (!gfx.init(error)) {
        state.SkipWithError(error.c_str());
        throng::shutdown();
        return;
    }
    gfx.setTarget(&target);
    GX_GameManager* gm = GX_GameManager::Instance.get();
    if (gm) {
        gm->globalFollowersLimit = followers;
        gm->startingPeopleCount = followers;
        for (GX_GameTimer* t : engine::core::findObjectsOfType<GX_GameTimer>()) t->targetTime = 1e9f;
        Engine::instance().advance(1.0);
        gm->StartGame();
        Engine::instance().advance(3.0);
    }
    glFinish();
    auto processMs = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
    };
    const double cpu0 = processMs();
    for (auto _ : state) {
        Engine::instance().frame(kDt);
        if (waitForGpu) {
            glFinish();
        } else {
            state.PauseTiming();
            glFinish();
            state.ResumeTiming();
        }
    }
    state.counters["process_cpu_ms"] = (processMs() - cpu0) / static_cast<double>(state.iterations());
    state.counters["draw_calls"] = gfx.stats().drawCalls;
    state.counters["characters"] = gfx.stats().scene.characters;
    gfx.setTarget(nullptr);
    gfx.shutdown();
    throng::shutdown();
}

void BM_GameFrameCpu(benchmark::State& state) { runGameFrames(state, false); }
void BM_GameFrameWhole(benchmark::State& state) { runGameFrames(state, true); }

}  // namespace

BENCHMARK(BM_GameFrameCpu)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(120);
BENCHMARK(BM_GameFrameWhole)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(120)->UseRealTime();
