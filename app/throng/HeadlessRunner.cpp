/*
 * Drives the loaded scene frame by frame on simulated time, as fast as the machine allows, until a
 * stop rule is met. Each pass tests the limits, lets the bot act, runs one frame through the
 * recorder or the engine, and then updates the counters and any state hashes. Wall time is
 * measured alongside but decides nothing: the stop rules use only simulated seconds, the frame
 * count and the states of the bot and engine. The totals then become the JSON summary, with timing
 * detail on stderr when verbose.
 */
#include "app/throng/HeadlessRunner.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "game/match/GX_GameManager.h"
#include "game/registry/GameRegistry.h"
#include "game/registry/MatchStateHash.h"
#include "game/replay/ReplayRecorder.h"

using namespace game;

namespace throng {

using namespace engine::core;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Wall time by what the frames did, told apart by the match flags before and after each frame.
class PhaseTimes {
public:
    // Picks the slot from the running flag on both sides of the frame: false to true is the start,
    // true to true the match, true to false the end. When it was false both times, isGameEnded
    // tells frames after a match from those before one.
    void frame(bool runningBefore, bool runningAfter, double ms) {
        Slot& s = !runningBefore && runningAfter ? start_
                  : runningBefore && runningAfter ? match_
                  : runningBefore                 ? end_
                  : GX_GameManager::isGameEnded    ? after_
                                                  : before_;
        s.ms += ms;
        ++s.frames;
    }
    void bot(double ms) { botMs_ += ms; }
    void write(double loadMs, double summaryMs) const {
        std::fprintf(stderr,
                     "headless wall time: load %.0f ms; before the match %.0f ms (%lld frames); match start %.0f ms "
                     "(%lld); match %.0f ms (%lld frames, %.2f ms each); match end %.0f ms (%lld); after the end %.0f ms "
                     "(%lld frames); the autoplay bot between frames %.0f ms; summary %.0f ms\n",
                     loadMs, before_.ms, before_.frames, start_.ms, start_.frames, match_.ms, match_.frames,
                     match_.frames ? match_.ms / static_cast<double>(match_.frames) : 0.0, end_.ms, end_.frames,
                     after_.ms, after_.frames, botMs_, summaryMs);
    }

private:
    struct Slot {
        double ms = 0;
        long long frames = 0;
    };
    Slot before_, start_, match_, end_, after_;
    double botMs_ = 0;
};

}  // namespace

Json runHeadless(const Options& o, game::ReplayRecorder* recorder, double loadMs) {
    Engine& engine = Engine::instance();
    auto bot = o.autoplay ? game::makeAutoplayBot(o.matches, o.bot) : nullptr;
    const double defaultSeconds = 10.0;
    const Clock::time_point start = Clock::now();
    int64_t frames = 0;
    double simulated = 0;
    // Negative means the bot has not finished yet; later it holds the simulated time at which that
    // was first seen.
    double afterEnd = -1;
    game::MatchStateHasher hasher;
    Json hashes = Json::array();
    PhaseTimes phases;
    if (o.verbose) {
        FrameProfile::setEnabled(true);
        FrameProfile::clear();
    }
    while (!engine.quitRequested()) {
        // The limits are tested before a frame runs, so --frames 3 gives exactly 3 frames unless
        // something else stops the run sooner. With --duration as well, whichever limit comes
        // first wins.
        if (o.frames && frames >= *o.frames) break;
        // The small margin absorbs rounding in the summed steps: ten steps of 0.1 add up to
        // slightly less than 1.0, and without it a 1 second run would take an eleventh.
        if (o.duration && simulated + 1e-9 >= *o.duration) break;
        // With neither limit given, a run without a bot stops at 10 simulated seconds, and one
        // with a bot goes on for 2 seconds after it finishes. The cap grows with the matches asked
        // for: 3 matches allow 1800 seconds.
        if (!o.frames && !o.duration) {
            if (!bot && simulated + 1e-9 >= defaultSeconds) break;
            if (bot && bot->finished()) {
                if (afterEnd < 0) afterEnd = simulated;
                if (simulated - afterEnd >= 2.0) break;
            }
            if (simulated > 600.0 * (bot ? o.matches : 1)) break;  // a safety net for a match that never ends
        }
        if (bot) {
            const Clock::time_point botStart = Clock::now();
            bot->beforeFrame(simulated);
            phases.bot(msSince(botStart));
        }
        double dt = Time::simulatedFrameTime();
        // Read after the bot has acted, so that a difference from the flag read after the frame
        // comes from the frame itself.
        const bool runningBefore = GX_GameManager::isGameStarted;
        const Clock::time_point frameStart = Clock::now();
        if (recorder) recorder->frame(dt);
        else engine.frame(dt);
        phases.frame(runningBefore, GX_GameManager::isGameStarted, msSince(frameStart));
        simulated += dt;
        ++frames;
        // Testing hashEvery first keeps a zero out of the modulo. `frames` is already counted up,
        // so with 10 a run of 25 frames is hashed after frames 10 and 20.
        if (o.hashEvery && frames % o.hashEvery == 0) hashes.push_back(game::hashText(hasher.hash()));
    }
    // Taken before the summary is built; it covers the bot and the hashing as well as the frames,
    // and so does ms_per_frame.
    double wallMs = msSince(start);
    const Clock::time_point summaryStart = Clock::now();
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
    if (o.verbose) {
        phases.write(loadMs, msSince(summaryStart));
        // Where the frames went, pass by pass (and how much of each ran across the workers).
        FrameProfile::setEnabled(false);
        std::fprintf(stderr, "headless frame phases (ms over %lld frames, of it across the workers):", static_cast<long long>(frames));
        for (const FrameProfile::Entry& e : FrameProfile::entries()) {
            // Entries that total less than one millisecond over the whole run are left out.
            if (e.seconds * 1000.0 < 1.0) continue;
            std::fprintf(stderr, " %s %.0f (%.0f);", e.name.c_str(), e.seconds * 1000.0, e.parallel * 1000.0);
        }
        std::fprintf(stderr, "\n");
    }
    return summary;
}

}  // namespace throng
