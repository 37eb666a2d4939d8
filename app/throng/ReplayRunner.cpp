/*
 * Plays a recorded run back under the conditions stored with it and turns the outcome into an exit
 * code. The recording is read first, its settings are written to a scratch folder, and bootstrap()
 * then starts the engine from options overridden by the recording. After that the player is
 * stepped either in a tight loop or by the window's loop, where ReplayViewer holds the pause, step
 * and speed state. The player must be gone before shutdown(), and the scratch folder has to
 * outlive the engine.
 */
#include "app/throng/ReplayRunner.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/throng/Bootstrap.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "game/registry/MatchStateHash.h"
#include "game/replay/BuildId.h"

namespace throng {

// An empty dir_ means no folder was made, so nothing is removed. The error_code overload keeps a
// failed removal from throwing out of the destructor.
ScratchSettings::~ScratchSettings() {
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

// mkdtemp replaces the X's inside `pattern` itself, so the string holds the real folder name
// afterwards. dir_ is set straight away, so the destructor removes the folder even if a later step
// fails.
bool ScratchSettings::create(const std::string& text, std::string& error) {
    std::string pattern = (std::filesystem::temp_directory_path() / "throng-replay-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        error = "cannot make a scratch folder for the replay's settings";
        return false;
    }
    dir_ = pattern;
    if (text.empty()) return true;
    // The store names its own file; open it here to learn where.
    engine::core::Settings::open(dir_);
    std::ofstream out(engine::core::Settings::filePath(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) {
        error = "cannot write the replay's settings to " + dir_;
        return false;
    }
    return true;
}

namespace {

std::string seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f s", s);
    return buf;
}

// Stops at the first reported divergence rather than playing the rest of the recording.
int runHeadlessReplay(game::ReplayPlayer& player) {
    while (!player.finished() && !player.divergenceReported()) player.step();
    return reportReplay(player);
}

}  // namespace

// Events that change no control return early, so the state is logged only for the handled keys and
// taps.
void ReplayViewer::apply(const engine::input::FedEvent& e, const game::ReplayPlayer& player) {
    using engine::input::FedEvent;
    using engine::input::Key;
    if (e.kind == FedEvent::Kind::TouchDown) {
        paused = !paused;
    } else if (e.kind == FedEvent::Kind::KeyDown) {
        switch (e.key) {
            case Key::P:
            case Key::Space: paused = !paused; break;
            // Setting both flags lets the window's loop run one frame despite the pause; it then
            // clears stepOnce and the replay stays paused.
            case Key::RightArrow: paused = stepOnce = true; break;
            // From 1 the speed goes 2, 4, 8 and stays there; downwards it goes 0.5, 0.25, 0.125.
            case Key::UpArrow: speed = std::min(speed * 2, 8.0); break;
            case Key::DownArrow: speed = std::max(speed / 2, 0.125); break;
            case Key::Escape: quit = true; break;
            default: return;
        }
    } else {
        return;
    }
    // to_string writes six decimals, so the first five characters turn 0.125000 into "0.125" and
    // 1.000000 into "1.000".
    engine::core::Debug::log("Replay: frame " + std::to_string(player.framesPlayed()) + " of " +
                             std::to_string(player.frameCount()) + (paused ? ", paused" : ", playing") +
                             ", speed " + std::to_string(speed).substr(0, 5));
}

void ReplayViewer::afterStep(const game::ReplayPlayer& player) {
    // divergence() is dereferenced only past this test, and told_ keeps the warning from repeating
    // on each later step.
    if (told_ || !player.divergenceReported()) return;
    told_ = true;
    const auto& d = *player.divergence();
    engine::core::Debug::logWarning("Replay: the match parts from the recording at frame " + std::to_string(d.frame));
    for (const auto& line : d.differences) engine::core::Debug::logWarning("  " + line);
}

int reportReplay(const game::ReplayPlayer& player) {
    if (const auto& d = player.divergence()) {
        std::cout << "replay diverges at frame " << d->frame << " (" << seconds(d->seconds) << ")\n";
        if (d->checkFrame) {
            std::cout << "  at the state check of frame " << d->checkFrame << ", recorded -> replayed:\n";
        }
        for (const auto& line : d->differences) std::cout << "  " << line << "\n";
        std::cout.flush();
        return 1;
    }
    std::cout << "replay matches (" << player.framesPlayed() << " frames, " << seconds(player.secondsPlayed())
              << ", final state " << game::hashText(player.lastHash()) << ")" << std::endl;
    return 0;
}

int runReplay(const Options& o) {
    auto session = std::make_unique<ReplaySession>();
    game::Replay& replay = session->replay;
    std::string error;
    if (!game::readReplayFile(o.replayFile, replay, error)) {
        std::cerr << "throng: " << error << "\n";
        return 2;
    }
    // A different build only earns a warning, since the state checks during playback show whether
    // the match really differs.
    if (replay.buildId != game::replayBuildId()) {
        std::cerr << "throng: warning: " << o.replayFile << " was recorded by build \"" << replay.buildId
                  << "\", this is \"" << game::replayBuildId() << "\"; it plays on and reports where it parts\n";
    }
    if (!session->settings.create(replay.settings, error)) {
        std::cerr << "throng: " << error << "\n";
        return 2;
    }
    // Only what the recording fixes is overridden; the thread count, assets folder and log options
    // still come from this command line.
    Options run = o;
    run.seed = replay.seed;
    run.scene = replay.scene;
    run.width = replay.width;
    run.height = replay.height;
    run.prefsDir = session->settings.dir();
    run.autoplay = false;
    if (!bootstrap(run, error)) {
        std::cerr << "throng: " << o.replayFile << ": the recorded run cannot start: " << error << "\n";
        shutdown();
        return 2;
    }
    session->player = std::make_unique<game::ReplayPlayer>(replay);
    // The window path receives the owning pointer by reference and may take it over, which is why
    // it is tested for null afterwards.
    int code = o.headless ? runHeadlessReplay(*session->player) : watchReplay(o, session);
    // The player leaves the engine before it shuts down; the scratch settings go last.
    if (session) session->player.reset();
    shutdown();
    return code;
}

}  // namespace throng
