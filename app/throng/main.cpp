// throng: opens a window, or with --headless runs the same scenes on the simulated clock and
// prints a JSON summary of the run.

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/throng/Bootstrap.h"
#include "app/throng/CommandLine.h"
#include "app/throng/HeadlessRunner.h"
#include "app/throng/ReplayRunner.h"
#include "app/throng/WindowRunner.h"
#include "engine/core/Engine.h"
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
    const auto loadStart = std::chrono::steady_clock::now();
    if (!throng::bootstrap(o, error)) {
        std::cerr << "throng: " << error << "\n";
        throng::shutdown();
        return 2;
    }
    // Static: a browser page's frame loop goes on recording after main() has returned.
    static game::ReplayRecorder recorder;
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
    // With --strict-scenes a scene loaded during the run that fails ends it, as at the start.
    auto strictLoadFailed = [&] {
        const std::string& failed = engine::core::Engine::instance().lastLoadError();
        if (!o.strictScenes || failed.empty()) return false;
        std::cerr << "throng: " << failed << "\n";
        return true;
    };
    if (!o.headless || !o.screenshot.empty()) {
        int rc = finishRecording(throng::runWindow(o, rec));
        if (strictLoadFailed()) rc = 2;
        throng::shutdown();
        return rc;
    }
    const double loadMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loadStart).count();
    engine::core::Json summary = throng::runHeadless(o, rec, loadMs);
    int rc = finishRecording(0);
    if (strictLoadFailed()) {
        throng::shutdown();
        return 2;
    }
    std::cout << summary.dump() << std::endl;
    const auto shutdownStart = std::chrono::steady_clock::now();
    throng::shutdown();
    if (o.verbose) {
        std::fprintf(stderr, "headless wall time: shutdown %.0f ms\n",
                     std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - shutdownStart).count());
    }
    return rc;
}
