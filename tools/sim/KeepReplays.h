#pragma once
// --keep-replays: the matches of a sweep to keep as replays, so a strange one can be watched
// (`throng --replay FILE`). "worst:N" keeps the N worst matches, a seed keeps that seed's
// match, and a comma list mixes both ("worst:3,17,42"). A kept match is played again with the
// recorder on; a fresh process per match makes it the same match.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "tools/sim/MatchRun.h"

namespace sim {

struct KeepReplays {
    size_t worst = 0;
    std::vector<uint64_t> seeds;
    bool any() const { return worst > 0 || !seeds.empty(); }
};

bool parseKeepReplays(const std::string& text, KeepReplays& out, std::string& error);

// The seeds to keep: the seeds named (those the sweep played), then the worst others. Worst
// first: a match that did not play out (crashed, hung, failed, never started, unfinished),
// then the most frames with a leader outside the city or the camera in a building, then the
// longest pinned leader, then the lower seed.
std::vector<uint64_t> chooseReplays(const KeepReplays& keep, const std::vector<engine::core::Json>& matches);

// The assets a replay of this setup plays with: `setup.assets` itself, or, when the sweep
// changed the scene (--set), a copy in `dir` whose scene has the changes in it. False with a
// message when the copy cannot be made.
bool replayAssets(const MatchSetup& setup, const std::filesystem::path& dir, std::string& assets, std::string& error);

}  // namespace sim
