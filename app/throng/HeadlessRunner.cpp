#include "app/throng/HeadlessRunner.h"

#include <chrono>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "game/registry/GameRegistry.h"
#include "game/registry/MatchStateHash.h"
#include "game/replay/ReplayRecorder.h"

using namespace game;

namespace throng {

using namespace engine::core;

Json runHeadless(const Options& o, game::ReplayRecorder* recorder) {
    Engine& engine = Engine::instance();
    auto bot = o.autoplay ? game::makeAutoplayBot(o.matches, o.bot) : nullptr;
    const double defaultSeconds = 10.0;
    auto start = std::chrono::steady_clock::now();
    int64_t frames = 0;
    double simulated = 0;
    double afterEnd = -1;
    game::MatchStateHasher hasher;
    Json hashes = Json::array();
    while (!engine.quitRequested()) {
        if (o.frames && frames >= *o.frames) break;
        if (o.duration && simulated + 1e-9 >= *o.duration) break;
        if (!o.frames && !o.duration) {
            if (!bot && simulated + 1e-9 >= defaultSeconds) break;
            if (bot && bot->finished()) {
                if (afterEnd < 0) afterEnd = simulated;
                if (simulated - afterEnd >= 2.0) break;
            }
            if (simulated > 600.0 * (bot ? o.matches : 1)) break;  // a safety net for a match that never ends
        }
        if (bot) bot->beforeFrame(simulated);
        double dt = Time::simulatedFrameTime();
        if (recorder) recorder->frame(dt);
        else engine.frame(dt);
        simulated += dt;
        ++frames;
        if (o.hashEvery && frames % o.hashEvery == 0) hashes.push_back(game::hashText(hasher.hash()));
    }
    double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    Json summary;
    summary["seed"] = o.seed;
    summary["scene"] = engine.scene().name();
    summary["frames"] = frames;
    summary["simulated_seconds"] = std::round(simulated * 1000.0) / 1000.0;
    summary["wall_ms"] = std::round(wallMs * 100.0) / 100.0;
    summary["ms_per_frame"] = frames ? std::round(wallMs / static_cast<double>(frames) * 10000.0) / 10000.0 : 0.0;
    game::fillSummary(summary);
    if (o.hashEvery) {
        // hashes[k] is the match state after frame (k + 1) * hash_every.
        summary["hash_every"] = o.hashEvery;
        summary["hashes"] = hashes;
    }
    return summary;
}

}  // namespace throng
