#include "app/throng/ReplayRunner.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "app/throng/Bootstrap.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/gfx/GfxSystem.h"
#include "engine/gfx/Screenshot.h"
#include "engine/platform/EventPump.h"
#include "engine/platform/Window.h"
#include "engine/render/Screen.h"
#include "game/registry/MatchStateHash.h"
#include "game/replay/BuildId.h"
#include "game/replay/ReplayFormat.h"
#include "game/replay/ReplayPlayer.h"

namespace throng {
namespace {

using Clock = std::chrono::steady_clock;
using engine::input::FedEvent;
using engine::input::Key;

// A scratch settings folder holding the recording's settings file, removed on the way out.
class ScratchSettings {
public:
    ~ScratchSettings() {
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }
    bool create(const std::string& text, std::string& error) {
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
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

std::string seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f s", s);
    return buf;
}

// Prints the verdict; returns the exit code.
int report(const game::ReplayPlayer& player) {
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

int runHeadlessReplay(game::ReplayPlayer& player) {
    while (!player.finished() && !player.divergenceReported()) player.step();
    return report(player);
}

// Watching in a window: P or space pauses, the right arrow plays one frame (and pauses), the
// up and down arrows double and halve the speed (1/8 to 8 times), Escape closes. The window
// stays open on the last frame; with --screenshot it writes the picture there and closes.
int runWindowReplay(const Options& o, const game::Replay& replay, game::ReplayPlayer& player) {
    std::string error;
    engine::platform::WindowConfig cfg;
    cfg.title = "Throng replay";
    cfg.width = replay.width;
    cfg.height = replay.height;
    auto window = engine::platform::Window::create(cfg, error);
    if (!window) {
        std::cerr << "throng: " << error << " (use --headless to check the replay without a window)\n";
        return 1;
    }
    engine::platform::EventPump pump;
    pump.setGeometry(window->width(), window->height(), window->drawableWidth(), window->drawableHeight());
    auto& engine = engine::core::Engine::instance();
    engine::audio::AudioSystem* audio = engine.system<engine::audio::AudioSystem>();
    if (!audio) audio = &engine.addSystem<engine::audio::AudioSystem>();
    if (!audio->openDevice(error)) engine::core::Debug::logWarning("Sound is off: " + error);
    engine::gfx::GfxConfig gfxConfig;
    if (const char* font = std::getenv("THRONG_FONT"); font && *font) gfxConfig.fontPath = font;
    auto& gfx = engine.addSystem<engine::gfx::GfxSystem>(gfxConfig);
    if (!gfx.init(error)) {
        std::cerr << "throng: " << error << "\n";
        return 1;
    }

    bool paused = false, stepOnce = false, quit = false;
    double speed = 1.0;
    player.keepLiveInputOut([&](const FedEvent& e) {
        if (e.kind != FedEvent::Kind::KeyDown) return;
        switch (e.key) {
            case Key::P:
            case Key::Space: paused = !paused; break;
            case Key::RightArrow: paused = stepOnce = true; break;
            case Key::UpArrow: speed = std::min(speed * 2, 8.0); break;
            case Key::DownArrow: speed = std::max(speed / 2, 0.125); break;
            case Key::Escape: quit = true; break;
            default: return;
        }
        engine::core::Debug::log("Replay: frame " + std::to_string(player.framesPlayed()) + " of " +
                                 std::to_string(player.frameCount()) + (paused ? ", paused" : ", playing") +
                                 ", speed " + std::to_string(speed).substr(0, 5));
    });

    bool told = false, ok = true;
    auto due = Clock::now();
    while (!quit && !engine.quitRequested()) {
        pump.poll();
        if (pump.quitRequested()) break;
        if (pump.takeFullscreenToggle()) window->setFullscreen(!window->fullscreen());
        if (pump.takeResized() || window->refreshSize()) {
            window->refreshSize();
            pump.setGeometry(window->width(), window->height(), window->drawableWidth(), window->drawableHeight());
        }
        bool run = !player.finished() && pump.active() && (!paused || stepOnce);
        if (run) {
            stepOnce = false;
            double dt = player.nextFrameSeconds();
            player.step();
            if (player.divergenceReported() && !told) {
                told = true;
                const auto& d = *player.divergence();
                engine::core::Debug::logWarning("Replay: the match parts from the recording at frame " +
                                                std::to_string(d.frame));
                for (const auto& line : d.differences) engine::core::Debug::logWarning("  " + line);
            }
            due += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dt / speed));
        } else {
            // Paused, finished or out of focus: keep drawing, nothing moves.
            engine::gfx::GfxSystem* g = engine.system<engine::gfx::GfxSystem>();
            if (g) g->renderNow();
            due = Clock::now() + std::chrono::milliseconds(30);
        }
        if (player.finished() && !o.screenshot.empty()) {
            std::vector<uint8_t> rgba;
            int w = 0, h = 0;
            gfx.capture(rgba, w, h);
            if (!engine::gfx::Screenshot::writePng(o.screenshot, w, h, rgba, error)) {
                std::cerr << "throng: " << error << "\n";
                ok = false;
            }
            break;
        }
        window->swap();
        auto now = Clock::now();
        if (due > now) {
            std::this_thread::sleep_until(due);
        } else if (now - due > std::chrono::milliseconds(250)) {
            due = now;  // fell behind (a slow machine or a high speed): do not race to catch up
        }
    }
    gfx.shutdown();
    audio->closeDevice();
    return !ok || player.divergence() ? 1 : 0;
}

}  // namespace

int runReplay(const Options& o) {
    game::Replay replay;
    std::string error;
    if (!game::readReplayFile(o.replayFile, replay, error)) {
        std::cerr << "throng: " << error << "\n";
        return 2;
    }
    if (replay.buildId != game::replayBuildId()) {
        std::cerr << "throng: warning: " << o.replayFile << " was recorded by build \"" << replay.buildId
                  << "\", this is \"" << game::replayBuildId() << "\"; it plays on and reports where it parts\n";
    }
    ScratchSettings settings;
    if (!settings.create(replay.settings, error)) {
        std::cerr << "throng: " << error << "\n";
        return 2;
    }
    Options run = o;
    run.seed = replay.seed;
    run.scene = replay.scene;
    run.width = replay.width;
    run.height = replay.height;
    run.prefsDir = settings.dir();
    run.autoplay = false;
    if (!bootstrap(run, error)) {
        std::cerr << "throng: " << o.replayFile << ": the recorded run cannot start: " << error << "\n";
        shutdown();
        return 2;
    }
    int code = 0;
    {
        game::ReplayPlayer player(replay);
        code = o.headless ? runHeadlessReplay(player) : runWindowReplay(o, replay, player);
    }
    shutdown();
    return code;
}

}  // namespace throng
