// The browser's windowed run: the same frame as the desktop's WindowRunner, called back by
// the page once per display refresh instead of a blocking loop. The canvas follows the
// viewport (SDL reports its resizes), a hidden page pauses the game and its sound, each save
// is written back to the browser's storage, and the first frame takes the loading bar away.
// With --record the page's loop records the run: the replay is finished when the run ends (its
// frame or time budget, or two seconds after an autoplay match) or when the player presses the
// page's "Save the replay" button, and the page offers it as a download.

#include "app/throng/WindowRunner.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "app/throng/RunLimit.h"
#include "app/throng/web/PageProbe.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/gfx/GfxSystem.h"
#include "engine/platform/EventPump.h"
#include "engine/platform/FramePacer.h"
#include "engine/platform/Window.h"
#include "engine/platform/web/Page.h"
#include "engine/render/Screen.h"
#include "game/registry/GameRegistry.h"
#include "game/replay/ReplayRecorder.h"

namespace throng {

using namespace engine::core;
using engine::platform::Page;

namespace {

// Fonts and pictures ship inside the page's data package.
constexpr const char* kPackagedFont = "/fonts/DejaVuSans-Bold.ttf";

engine::audio::AudioSystem& audioSystem(Engine& engine) {
    if (auto* a = engine.system<engine::audio::AudioSystem>()) return *a;
    return engine.addSystem<engine::audio::AudioSystem>();
}

struct WebRun {
    Options options;
    std::unique_ptr<engine::platform::Window> window;
    engine::platform::EventPump pump;
    engine::platform::FramePacer pacer{Time::effectiveFrameRate()};
    engine::audio::AudioSystem* audio = nullptr;
    engine::gfx::GfxSystem* gfx = nullptr;
    std::unique_ptr<game::AutoplayBot> bot;
    game::ReplayRecorder* recorder = nullptr;  // main()'s, which outlives it (static)
    double t0 = Page::now();
    RunLimit limit{options};
    bool hidden = false;
    bool paused = false;
    bool printedSummary = false;

    void applyGeometry() {
        window->refreshSize();
        pump.setGeometry(window->width(), window->height(), window->drawableWidth(), window->drawableHeight());
        engine::render::Screen::setResolution(window->drawableWidth(), window->drawableHeight());
        // CSS pixels are 1/96 inch; the device pixel ratio says how many drawn pixels each holds.
        if (window->width() > 0) {
            engine::render::Screen::setDpi(96.0f * static_cast<float>(window->drawableWidth()) /
                                           static_cast<float>(window->width()));
        }
        PageProbe::setGeometry(window->width(), window->height(), window->drawableWidth(), window->drawableHeight());
        if (recorder) recorder->screenChanged();
    }

    void setPaused(bool on) {
        if (on == paused) return;
        paused = on;
        Engine::instance().applicationFocus(!on);
        if (recorder) recorder->focusChanged(!on);
        audio->setPaused(on);
        if (!on) pacer.resume(Page::now() - t0);
        PageProbe::setPaused(on);
    }


    void printSummary(int64_t frames, double simulated) {
        printedSummary = true;
        double wall = Page::now() - t0;
        Json s;
        s["seed"] = options.seed;
        s["scene"] = Engine::instance().scene().name();
        s["frames"] = frames;
        s["simulated_seconds"] = std::round(simulated * 1000.0) / 1000.0;
        s["wall_ms"] = std::round(wall * 100000.0) / 100.0;
        s["fps"] = wall > 0 ? std::round(static_cast<double>(frames) / wall * 10.0) / 10.0 : 0.0;
        s["draw_calls"] = gfx->stats().drawCalls;
        game::fillSummary(s);
        std::cout << s.dump() << std::endl;
    }

    // Finishes the recording and hands the file to the page.
    void finishRecording() {
        if (!recorder || !recorder->isOpen()) return;
        Page::setSaveButton({});
        std::string error;
        if (!recorder->finish(error)) {
            std::cerr << "throng: " << error << "\n";
            return;
        }
        Debug::log("Replay recorded: " + options.recordFile + " (" + std::to_string(recorder->frames()) + " frames)");
        Page::offerFile(options.recordFile);
    }

    bool frame() {
        Engine& engine = Engine::instance();
        pump.poll();
        if (pump.quitRequested() || engine.quitRequested()) return false;
        if (pump.takeResized() || window->refreshSize()) applyGeometry();
        setPaused(hidden);
        if (paused) return true;
        pacer.setTargetFrameRate(Time::effectiveFrameRate());
        const double now = Page::now() - t0;
        // The display may refresh faster than the game's frame rate: skip the callbacks that
        // come early (a few milliseconds of slack keep a 30 fps game on every other 60 Hz one).
        if (PageProbe::frames() > 0 && pacer.sleepTime(now) > 0.004) return true;
        double dt = pacer.beginFrame(now);
        if (PageProbe::frames() == 0) dt = Time::simulatedFrameTime();
        if (bot) bot->beforeFrame(PageProbe::simulated());
        const double before = Page::now();
        if (recorder) recorder->frame(dt);
        else engine.frame(dt);
        PageProbe::frameDone(dt, Page::now() - before);
        if (PageProbe::frames() == 1) Page::firstFrameDrawn();
        Page::persistChangedFiles();
        if (!printedSummary && (options.frames || options.duration || options.autoplay) &&
            limit.reached(PageProbe::frames(), PageProbe::simulated(), bot.get())) {
            printSummary(PageProbe::frames(), PageProbe::simulated());
            finishRecording();
        }
        return true;
    }
};

}  // namespace

int runWindow(const Options& o, game::ReplayRecorder* recorder) {
    if (o.headless) {
        std::cerr << "throng: pictures of headless runs (--screenshot) are made by the desktop build\n";
        return 1;
    }
    auto* run = new WebRun();  // lives as long as the page
    run->options = o;
    run->recorder = recorder;
    std::string error;
    engine::platform::WindowConfig cfg;
    cfg.width = o.width;
    cfg.height = o.height;
    cfg.msaaSamples = 0;
    run->window = engine::platform::Window::create(cfg, error);
    if (!run->window) {
        std::cerr << "throng: " << error << "\n";
        return 1;
    }
    run->applyGeometry();
    if (recorder) Page::setSaveButton([run] { run->finishRecording(); });
    Engine& engine = Engine::instance();
    run->audio = &audioSystem(engine);
    if (!run->audio->openDevice(error)) Debug::logWarning("Sound is off: " + error);
    engine::gfx::GfxConfig gc;
    gc.fontPath = kPackagedFont;
    run->gfx = &engine.addSystem<engine::gfx::GfxSystem>(gc);
    if (!run->gfx->init(error)) {
        std::cerr << "throng: " << error << "\n";
        return 1;
    }
    if (o.autoplay) run->bot = game::makeAutoplayBot(o.matches);
    run->hidden = Page::hidden();
    Page::onVisibilityChange([run](bool hidden) {
        run->hidden = hidden;
        run->setPaused(hidden);  // at once: sound must stop even though no frame comes
    });
    Page::runFrames([run] { return run->frame(); });
}

}  // namespace throng
