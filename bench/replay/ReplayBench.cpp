// What recording and replaying cost: the match state hash and digest on a running match, and
// whole headless frames of an autoplay match played plainly, through the recorder (writing a
// file) and through the replay player, side by side. No drawing; frames are not paced.
//
//   build/bench/replay/bench_replay --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "app/throng/Bootstrap.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/match/GX_GameManager.h"
#include "game/registry/GameRegistry.h"
#include "game/registry/MatchStateHash.h"
#include "game/replay/ReplayFormat.h"
#include "game/replay/ReplayPlayer.h"
#include "game/replay/ReplayRecorder.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

using engine::core::Engine;

constexpr int kWarmFrames = 150;   // the bot taps play and the crowd gets going
constexpr int kFrames = 1500;      // 50 s of the match

fs::path scratch(const char* name) { return fs::temp_directory_path() / name; }

bool boot() {
    engine::core::Debug::setStderr(false);
    throng::Options o;
    o.headless = true;
    o.seed = 2;
    o.scene = "Game";
    o.prefsDir = scratch("throng-bench-replay-prefs").string();
    fs::remove_all(o.prefsDir);
    std::string error;
    return throng::bootstrap(o, error);
}

enum class Mode { Plain, Recording, Replaying };

// One iteration is one frame of the same autoplay match.
void frames(benchmark::State& state, Mode mode) {
    // A recording to replay, made first in the same way as the plain run.
    static Replay recorded;
    if (mode == Mode::Replaying) {
        if (!boot()) return state.SkipWithError("the game scene did not load");
        ReplayRecorder rec;
        std::string error;
        if (!rec.open(scratch("throng-bench.thr").string(), 2, "Game", error)) return state.SkipWithError(error.c_str());
        auto bot = makeAutoplayBot();
        for (int i = 0; i < kWarmFrames + kFrames; ++i) {
            bot->beforeFrame(i * engine::core::Time::simulatedFrameTime());
            rec.frame(engine::core::Time::simulatedFrameTime());
        }
        if (!rec.finish(error) || !readReplayFile(scratch("throng-bench.thr").string(), recorded, error)) {
            return state.SkipWithError(error.c_str());
        }
        throng::shutdown();
    }
    if (!boot()) return state.SkipWithError("the game scene did not load");
    auto bot = makeAutoplayBot();
    ReplayRecorder rec;
    std::unique_ptr<ReplayPlayer> player;
    std::string error;
    if (mode == Mode::Recording && !rec.open(scratch("throng-bench-rec.thr").string(), 2, "Game", error)) {
        return state.SkipWithError(error.c_str());
    }
    if (mode == Mode::Replaying) player = std::make_unique<ReplayPlayer>(recorded);
    const double dt = engine::core::Time::simulatedFrameTime();
    int frame = 0;
    auto step = [&] {
        if (mode == Mode::Replaying) {
            player->step();
        } else {
            bot->beforeFrame(frame * dt);
            if (mode == Mode::Recording) rec.frame(dt);
            else Engine::instance().frame(dt);
        }
        ++frame;
    };
    for (int i = 0; i < kWarmFrames; ++i) step();
    for (auto _ : state) step();
    if (player && player->divergence()) state.SkipWithError("the replay parted from its recording");
    if (mode == Mode::Recording) rec.finish(error);
    state.counters["followers"] = GX_GameManager::Instance ? static_cast<double>(GX_GameManager::Instance->objList.size()) : 0;
    throng::shutdown();
}

void BM_FramePlain(benchmark::State& s) { frames(s, Mode::Plain); }
void BM_FrameRecording(benchmark::State& s) { frames(s, Mode::Recording); }
void BM_FrameReplaying(benchmark::State& s) { frames(s, Mode::Replaying); }
BENCHMARK(BM_FramePlain)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameRecording)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameReplaying)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

// The hash and the digest alone, on the state after the warm-up and 50 s of match.
void hashing(benchmark::State& state, bool digest) {
    if (!boot()) return state.SkipWithError("the game scene did not load");
    auto bot = makeAutoplayBot();
    for (int i = 0; i < kWarmFrames + kFrames; ++i) {
        bot->beforeFrame(i * engine::core::Time::simulatedFrameTime());
        Engine::instance().frame(engine::core::Time::simulatedFrameTime());
    }
    MatchStateHasher hasher;
    for (auto _ : state) {
        if (digest) benchmark::DoNotOptimize(hasher.digest(false));
        else benchmark::DoNotOptimize(hasher.hash());
    }
    state.counters["followers"] = GX_GameManager::Instance ? static_cast<double>(GX_GameManager::Instance->objList.size()) : 0;
    throng::shutdown();
}
void BM_StateHash(benchmark::State& s) { hashing(s, false); }
void BM_StateDigest(benchmark::State& s) { hashing(s, true); }
BENCHMARK(BM_StateHash)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StateDigest)->Unit(benchmark::kMicrosecond);

}  // namespace
