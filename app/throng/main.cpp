// throng: opens a window, or with --headless runs the same scenes on the simulated clock and
// prints a JSON summary of the run.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/throng/Bootstrap.h"
#include "app/throng/CommandLine.h"
#include "app/throng/HeadlessRunner.h"
#include "app/throng/ReplayRunner.h"
#include "app/throng/WindowRunner.h"
#include "game/replay/ReplayRecorder.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    throng::ParseResult parsed = throng::parseCommandLine(args);
    if (!parsed.ok) {
        std::cerr << "throng: " << parsed.error << "\n" << throng::usage();
        return 2;
    }
    const throng::Options& o = parsed.options;
    if (o.help) {
        std::cout << throng::usage();
        return 0;
    }
    if (!o.replayFile.empty()) return throng::runReplay(o);
    std::string error;
    if (!throng::bootstrap(o, error)) {
        std::cerr << "throng: " << error << "\n";
        throng::shutdown();
        return 2;
    }
    game::ReplayRecorder recorder;
    game::ReplayRecorder* rec = nullptr;
    if (!o.recordFile.empty()) {
        if (!recorder.open(o.recordFile, o.seed, o.scene, error)) {
            std::cerr << "throng: " << error << "\n";
            throng::shutdown();
            return 2;
        }
        rec = &recorder;
    }
    // The replay is finished while the scene still stands: its last state check reads it.
    auto finishRecording = [&](int rc) {
        if (rec && !recorder.finish(error)) {
            std::cerr << "throng: " << error << "\n";
            if (rc == 0) rc = 1;
        }
        return rc;
    };
    if (!o.headless || !o.screenshot.empty()) {
        int rc = finishRecording(throng::runWindow(o, rec));
        throng::shutdown();
        return rc;
    }
    engine::core::Json summary = throng::runHeadless(o, rec);
    int rc = finishRecording(0);
    std::cout << summary.dump() << std::endl;
    throng::shutdown();
    return rc;
}
