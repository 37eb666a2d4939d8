// Watching a replay in a desktop window (the browser's page loop is in web/WebReplay.cpp).

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

#include "app/throng/DesktopWindow.h"
#include "app/throng/ReplayRunner.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/gfx/GfxSystem.h"
#include "engine/gfx/Screenshot.h"
#include "engine/platform/EventPump.h"
#include "engine/platform/Window.h"

namespace throng {

using Clock = std::chrono::steady_clock;
using engine::input::FedEvent;

// Watching in a window (the controls are ReplayViewer's). The window stays open on the last
// frame; with --screenshot it writes the picture there and closes.
int watchReplay(const Options& o, std::unique_ptr<ReplaySession>& session) {
    const game::Replay& replay = session->replay;
    game::ReplayPlayer& player = *session->player;
    engine::platform::WindowConfig cfg;
    cfg.title = "Throng replay";
    cfg.width = replay.width;
    cfg.height = replay.height;
    engine::platform::EventPump pump;
    auto window = openWindow(cfg, pump, "use --headless to check the replay without a window");
    if (!window) return 1;
    auto& engine = engine::core::Engine::instance();
    engine::gfx::GfxSystem* drawing = startSoundAndDrawing(engine);
    if (!drawing) return 1;
    auto& gfx = *drawing;
    auto& audio = audioSystem(engine);

    ReplayViewer viewer;
    player.keepLiveInputOut([&](const FedEvent& e) { viewer.apply(e, player); });

    bool ok = true;
    auto due = Clock::now();
    while (!viewer.quit && !engine.quitRequested()) {
        bool resized = false;  // the replay keeps its recorded screen; the window only scales it
        if (!pollWindow(*window, pump, resized)) break;
        bool run = !player.finished() && pump.active() && (!viewer.paused || viewer.stepOnce);
        if (run) {
            viewer.stepOnce = false;
            double dt = player.nextFrameSeconds();
            player.step();
            viewer.afterStep(player);
            due += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dt / viewer.speed));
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
            std::string error;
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
    audio.closeDevice();
    return !ok || player.divergence() ? 1 : 0;
}

}  // namespace throng
