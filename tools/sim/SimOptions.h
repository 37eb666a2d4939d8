#pragma once
// The command line of throng-sim.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sim/KeepReplays.h"
#include "tools/sim/Overrides.h"
#include "tools/sim/Seeds.h"

namespace sim {

struct SimOptions {
    enum class Command { Run, Report, Help };
    Command command = Command::Run;
    SeedRange seeds;
    std::string out;
    int jobs = 0;  // 0: the machine's cores, at most 6
    Shard shard;
    std::vector<Override> overrides;
    std::string bot = "decent";
    double timeoutSeconds = 120;
    std::string assets = "assets";
    std::string scene = "Game";
    bool check = false;       // exit 1 when a hard invariant fails
    bool progress = true;     // a progress bar when the error stream is a terminal
    std::vector<std::string> reportFiles;
    KeepReplays keepReplays;  // matches to keep as replays in <out>/replays
    // Test hooks for the worker pool: the match of this seed crashes, or hangs.
    std::vector<uint64_t> crashSeeds, hangSeeds;
};

struct SimParse {
    bool ok = false;
    SimOptions options;
    std::string error;
};

SimParse parseSimCommandLine(const std::vector<std::string>& args);
std::string simUsage();

}  // namespace sim
