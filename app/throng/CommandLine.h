#pragma once
// The command line of the throng executable.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace throng {

struct Options {
    bool headless = false;
    bool autoplay = false;
    int matches = 2;  // with autoplay: matches the bot plays before the run ends
    std::string bot = "decent";  // with autoplay: how the bot plays, decent or casual
    uint64_t seed = 1;
    std::optional<double> duration;  // simulated seconds
    std::optional<int> frames;
    std::string logFile;
    std::string prefsDir;
    std::string screenshot;
    std::string scene;  // empty: the first scene of the build list
    std::string assetsDir = "assets";
    int width = 1280;
    int height = 720;
    int threads = 0;  // worker threads of the frame's parallel passes; 0: one per core
    bool help = false;
    bool verbose = false;  // every log line on the terminal, not only warnings and errors
    int hashEvery = 0;       // headless: the match state hash every N frames into the summary
    std::string recordFile;  // --record: write a replay of the run
    std::string replayFile;  // --replay: play a recorded run back
    bool strictScenes = false;  // a scene key that no field takes fails the load (exit 2)
    bool unpaced = false;  // window: no frame pacing and no vertical sync, fixed game step per frame

};

struct ParseResult {
    bool ok = false;
    Options options;
    std::string error;  // what was wrong, for the usage message
};

ParseResult parseCommandLine(const std::vector<std::string>& args);
std::string usage();

}  // namespace throng
