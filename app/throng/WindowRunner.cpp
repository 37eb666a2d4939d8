#include "app/throng/WindowRunner.h"

#include "app/throng/DesktopWindow.h"
#include "app/throng/RunLimit.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/gfx/GfxSystem.h"
#include "engine/gfx/RenderTarget.h"
#include "engine/gfx/Screenshot.h"
#include "engine/platform/EventPump.h"
#include "engine/platform/FramePacer.h"
#include "engine/platform/OffscreenContext.h"
#include "engine/platform/Window.h"
#include "engine/render/Screen.h"
#include "game/registry/GameRegistry.h"
#include "game/replay/ReplayRecorder.h"

using namespace game;

namespace throng {

using namespace engine::core;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

bool saveScreenshot(engine::gfx::GfxSystem& gfx, const std::string& path) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    gfx.capture(rgba, w, h);
    std::string error;
    if (!engine::gfx::Screenshot::writePng(path, w, h, rgba, error)) {
        std::cerr << "throng: " << error << "\n";
        return false;
    }
    // For the picture check: where the frame's texts are and in which colour.
    if (const char* texts = std::getenv("THRONG_SCREENSHOT_TEXTS"); texts && *texts &&
        !engine::gfx::Screenshot::writeTexts(texts, h, gfx.ui().texts(), error)) {
        std::cerr << "throng: " << error << "\n";
        return false;
    }
    return true;
}

Json summary(const Options& o, int64_t frames, double simulated, double wall, const engine::gfx::GfxSystem& gfx) {
    Json s;
    s["seed"] = o.seed;
    s["scene"] = Engine::instance().scene().name();
    s["frames"] = frames;
    s["simulated_seconds"] = std::round(simulated * 1000.0) / 1000.0;
    s["wall_ms"] = std::round(wall * 100000.0) / 100.0;
    s["ms_per_frame"] = frames ? std::round(wall * 1000.0 / static_cast<double>(frames) * 10000.0) / 10000.0 : 0.0;
    if (!o.headless) s["paced"] = !o.unpaced;
    s["fps"] = wall > 0 ? std::round(static_cast<double>(frames) / wall * 10.0) / 10.0 : 0.0;
    s["draw_calls"] = gfx.stats().drawCalls;
    s["characters_drawn"] = gfx.stats().scene.characters;
    s["instanced"] = gfx.stats().scene.instanced;
    if (!o.screenshot.empty()) s["screenshot"] = o.screenshot;
    game::fillSummary(s);
    return s;
}

int runOffscreen(const Options& o, game::ReplayRecorder* recorder) {
    std::string error;
    auto context = engine::platform::OffscreenContext::create(error);
    if (!context) {
        std::cerr << "throng: cannot draw without a window: " << error << "\n";
        return 1;
    }
    engine::render::Screen::setResolution(o.width, o.height);
    if (recorder) recorder->screenChanged();
    engine::gfx::RenderTarget target;
    if (!target.create(o.width, o.height, msaaSamples()) && !target.create(o.width, o.height, 0)) {
        std::cerr << "throng: the OpenGL driver cannot make a " << o.width << "x" << o.height << " framebuffer\n";
        return 1;
    }
    Engine& engine = Engine::instance();
    audioSystem(engine);
    auto& gfx = engine.addSystem<engine::gfx::GfxSystem>(gfxConfig());
    if (!gfx.init(error)) {
        std::cerr << "throng: " << error << "\n";
        return 1;
    }
    gfx.setTarget(&target);
    auto bot = o.autoplay ? game::makeAutoplayBot(o.matches, o.bot) : nullptr;
    RunLimit limit{o};
    const auto t0 = Clock::now();
    int64_t frames = 0;
    double simulated = 0;
    while (!engine.quitRequested() && !limit.reached(frames, simulated, bot.get())) {
        if (!o.frames && !o.duration && !bot && simulated >= 10.0) break;
        if (simulated > 600) break;
        if (bot) bot->beforeFrame(simulated);
        double dt = Time::simulatedFrameTime();
        if (recorder) recorder->frame(dt);
        else engine.frame(dt);
        simulated += dt;
        ++frames;
    }
    bool ok = o.screenshot.empty() || saveScreenshot(gfx, o.screenshot);
    std::cout << summary(o, frames, simulated, seconds(t0), gfx).dump() << std::endl;
    gfx.setTarget(nullptr);
    gfx.shutdown();
    return ok ? 0 : 1;
}

}  // namespace

int runWindow(const Options& o, game::ReplayRecorder* recorder) {
    if (o.headless) return runOffscreen(o, recorder);

    engine::platform::WindowConfig cfg;
    cfg.width = o.width;
    cfg.height = o.height;
    cfg.msaaSamples = msaaSamples();
    cfg.vsync = !o.unpaced;
    engine::platform::EventPump pump;
    auto window = openWindow(cfg, pump, "use --headless to run without a window");
    if (!window) return 1;
    engine::render::Screen::setResolution(window->drawableWidth(), window->drawableHeight());
    if (recorder) recorder->screenChanged();

    Engine& engine = Engine::instance();
    engine::gfx::GfxSystem* drawing = startSoundAndDrawing(engine);
    if (!drawing) return 1;
    auto& gfx = *drawing;
    auto& audio = audioSystem(engine);

    auto bot = o.autoplay ? game::makeAutoplayBot(o.matches, o.bot) : nullptr;
    RunLimit limit{o};
    // With vertical sync the display paces the frames: each swap waits for it, and the pacer
    // only caps the rate at the display's refresh (a driver may take a swap interval and not
    // wait, as a virtual display does). The match manager's target of 30 frames a second
    // stays set; it paces the frames where there is no vertical sync (and on phones and the web).
    const int refresh = window->refreshRate() > 0 ? window->refreshRate() : 60;
    auto paceRate = [&] { return window->vsync() ? refresh : Time::effectiveFrameRate(); };
    if (o.unpaced) Debug::log("Unpaced: frames follow each other as fast as they are drawn.");
    else Debug::log(window->vsync() ? "Frames follow the display's vertical sync (" + std::to_string(refresh) + " Hz)."
                               : "No vertical sync: frames paced to " + std::to_string(Time::effectiveFrameRate()) + " a second.");
    engine::platform::FramePacer pacer(paceRate());
    const auto t0 = Clock::now();
    int64_t frames = 0;
    double simulated = 0;
    bool paused = false;
    bool ok = true;
    while (!engine.quitRequested()) {
        bool resized = false;
        if (!pollWindow(*window, pump, resized)) break;
        if (resized) {
            engine::render::Screen::setResolution(window->drawableWidth(), window->drawableHeight());
            if (recorder) recorder->screenChanged();
        }
        if (!pump.active()) {
            // Out of focus or minimised: no frames, no sound, until the player is back. The game
            // pauses its match on the focus loss; one more frame draws its pause panel, which is
            // what the player finds on coming back (the click that gives the focus back is
            // delivered to it like any other).
            if (!paused) {
                paused = true;
                engine.applicationFocus(false);
                if (recorder) recorder->focusChanged(false);
                audio.setPaused(true);
                if (recorder) recorder->frame(0.0);
                else engine.frame(0.0);
                ++frames;
                window->swap();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        if (paused) {
            paused = false;
            engine.applicationFocus(true);
            if (recorder) recorder->focusChanged(true);
            audio.setPaused(false);
            pacer.resume(seconds(t0));
        }
        pacer.setTargetFrameRate(paceRate());
        double dt = pacer.beginFrame(seconds(t0));
        // Unpaced, every frame is one game frame, as a headless run has them: the game plays
        // the same and the wall time measures what drawing it costs.
        if (frames == 0 || o.unpaced) dt = Time::simulatedFrameTime();
        if (bot) bot->beforeFrame(simulated);
        if (recorder) recorder->frame(dt);
        else engine.frame(dt);
        simulated += dt;
        ++frames;
        bool last = limit.reached(frames, simulated, bot.get());
        if (last && !o.screenshot.empty()) ok = saveScreenshot(gfx, o.screenshot);
        window->swap();
        if (last) break;
        if (o.unpaced) continue;
        double wait = pacer.sleepTime(seconds(t0));
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    if (o.frames || o.duration || o.autoplay || !o.screenshot.empty()) {
        std::cout << summary(o, frames, simulated, seconds(t0), gfx).dump() << std::endl;
    }
    gfx.shutdown();
    audio.closeDevice();
    return ok ? 0 : 1;
}

}  // namespace throng
