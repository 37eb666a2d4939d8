#pragma once
// One headless match played by the bot, recorded as one JSON object: how it ended, the final
// groups, the eliminations with their killers, a timeline sampled every second, the time each
// leader spent pinned and the frames in which a leader stood outside the city.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "tools/sim/Overrides.h"

namespace sim {

struct MatchSetup {
    std::string assets = "assets";
    std::string scene = "Game";
    std::string bot = "decent";
    std::vector<Override> overrides;
    std::string prefsDir;           // settings of the run (a folder of its own per match)
    double maxMatchSeconds = 300;   // simulated; a match still running then is recorded with end null
    std::string recordTo;           // a replay file of the match (--keep-replays); empty: none
};

// Loads the scene with the overrides applied and plays one match; runs the engine in this
// process. On a load failure the result holds "end": "error" and the message.
engine::core::Json runMatch(const MatchSetup& setup, uint64_t seed);

// Loads the scene once with the overrides and returns the error, or "" when it loads.
std::string checkSceneLoads(const MatchSetup& setup);

}  // namespace sim
