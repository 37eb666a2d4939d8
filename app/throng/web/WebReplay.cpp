// Watching a replay in the browser: the page calls back once per display refresh and the
// replay's frames are played on the page's clock at the chosen speed. The canvas keeps the
// recorded screen size and is fitted to the page with its proportions. The controls are
// ReplayViewer's. A hidden page stops the replay until it is shown again. When the replay ends the
// verdict is printed as headless ("replay matches ..." or where it parts) and the last frame
// stays.

#include <iostream>
#include <memory>
#include <string>

#include "app/throng/ReplayRunner.h"
#include "app/throng/web/PageProbe.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/gfx/GfxSystem.h"
#include "engine/platform/EventPump.h"
#include "engine/platform/Window.h"
#include "engine/platform/web/Page.h"
#include "engine/render/Screen.h"

namespace throng {

using engine::core::Debug;
using engine::input::FedEvent;
using engine::platform::Page;

namespace {

constexpr const char* kPackagedFont = "/fonts/DejaVuSans-Bold.ttf";
// At most this many replay frames per display refresh (a high speed on a slow machine).
constexpr int kMaxFramesPerRefresh = 16;

struct WebReplayRun {
    std::unique_ptr<ReplaySession> session;
    std::unique_ptr<engine::platform::Window> window;
    engine::platform::EventPump pump;
    engine::audio::AudioSystem* audio = nullptr;
    engine::gfx::GfxSystem* gfx = nullptr;
    ReplayViewer viewer;  // Escape has no window to close in a page
    bool hidden = false, reported = false, drawn = false;
    double due = 0;  // page time at which the next replay frame is due

    game::ReplayPlayer& player() { return *session->player; }

    // The canvas holds the match's screen as the recording had it, pixel for pixel.
    void followScreen() {
        const int w = engine::render::Screen::width(), h = engine::render::Screen::height();
        if (w > 0 && h > 0 && (w != window->drawableWidth() || h != window->drawableHeight())) {
            window->resize(w, h);
            Page::fitCanvas();
        }
        pump.setGeometry(window->width(), window->height(), window->drawableWidth(), window->drawableHeight());
        PageProbe::setGeometry(window->width(), window->height(), window->drawableWidth(), window->drawableHeight());
    }

    bool frame() {
        pump.poll();
        const double now = Page::now();
        bool ran = false;
        for (int n = 0; n < kMaxFramesPerRefresh && !hidden && !player().finished() &&
                        (!viewer.paused || viewer.stepOnce) && due <= now;
             ++n) {
            viewer.stepOnce = false;
            const double dt = player().nextFrameSeconds();
            player().step();
            viewer.afterStep(player());
            PageProbe::frameDone(dt, 0.0);
            ran = true;
            due += dt / viewer.speed;
        }
        PageProbe::setPaused(hidden || viewer.paused);
        // Paused, hidden or finished: nothing is due; fallen far behind: do not race to catch up.
        if (hidden || viewer.paused || player().finished() || now - due > 0.25) due = now;
        if (ran) followScreen();
        if (!ran) gfx->renderNow();
        if (!drawn) {
            drawn = true;
            Page::firstFrameDrawn();
        }
        if (player().finished() && !reported) {
            reported = true;
            reportReplay(player());
        }
        return true;
    }
};

}  // namespace

int watchReplay(const Options&, std::unique_ptr<ReplaySession>& session) {
    std::string error;
    engine::platform::WindowConfig cfg;
    cfg.title = "Throng replay";
    cfg.width = session->replay.width;
    cfg.height = session->replay.height;
    cfg.msaaSamples = 0;
    cfg.resizable = false;  // the match sees the recorded screen; the page scales the canvas
    auto window = engine::platform::Window::create(cfg, error);
    if (!window) {
        std::cerr << "throng: " << error << " (use --headless to check the replay without a window)\n";
        return 1;
    }
    Page::fitCanvas();
    auto& engine = engine::core::Engine::instance();
    auto* audio = engine.system<engine::audio::AudioSystem>();
    if (!audio) audio = &engine.addSystem<engine::audio::AudioSystem>();
    if (!audio->openDevice(error)) Debug::logWarning("Sound is off: " + error);
    engine::gfx::GfxConfig gc;
    gc.fontPath = kPackagedFont;
    auto& gfx = engine.addSystem<engine::gfx::GfxSystem>(gc);
    if (!gfx.init(error)) {
        std::cerr << "throng: " << error << "\n";
        return 1;
    }

    auto* run = new WebReplayRun();  // lives as long as the page, and the session with it
    run->session = std::move(session);
    run->window = std::move(window);
    run->audio = audio;
    run->gfx = &gfx;
    run->followScreen();
    run->player().keepLiveInputOut([run](const FedEvent& e) { run->viewer.apply(e, run->player()); });
    run->due = Page::now();
    run->hidden = Page::hidden();
    Page::onVisibilityChange([run](bool hidden) {
        run->hidden = hidden;
        run->audio->setPaused(hidden);
        PageProbe::setPaused(hidden || run->viewer.paused);
    });
    Page::runFrames([run] { return run->frame(); });
}

}  // namespace throng
