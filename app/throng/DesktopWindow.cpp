/*
 * Connects the operating system's window, events, sound and drawing to the engine for a desktop
 * run. A caller opens the window first, then starts sound and drawing, and from then on polls once
 * per pass of its loop. The event pump has to know the window's current size, so its geometry is
 * set on opening and again after each change of size.
 */
#include "app/throng/DesktopWindow.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace throng {

engine::gfx::GfxConfig gfxConfig() {
    engine::gfx::GfxConfig c;
    // A variable that is set but empty counts as unset, and the config keeps its own font path.
    if (const char* font = std::getenv("THRONG_FONT"); font && *font) c.fontPath = font;
    return c;
}

int msaaSamples() {
    const char* v = std::getenv("THRONG_MSAA");
    if (!v || !*v) return 4;
    int n = std::atoi(v);
    // atoi gives 0 for text that is not a number, so "abc" selects 0, while an unlisted count such
    // as 3 or 16 falls back to 4.
    return n == 0 || n == 2 || n == 4 || n == 8 ? n : 4;
}

engine::audio::AudioSystem& audioSystem(engine::core::Engine& engine) {
    if (auto* a = engine.system<engine::audio::AudioSystem>()) return *a;
    return engine.addSystem<engine::audio::AudioSystem>();
}

std::unique_ptr<engine::platform::Window> openWindow(const engine::platform::WindowConfig& config,
                                                     engine::platform::EventPump& pump,
                                                     const char* withoutWindowHint) {
    std::string error;
    auto window = engine::platform::Window::create(config, error);
    if (!window) {
        std::cerr << "throng: " << error << " (" << withoutWindowHint << ")\n";
        return nullptr;
    }
    pump.setGeometry(window->width(), window->height(), window->drawableWidth(), window->drawableHeight());
    return window;
}

bool pollWindow(engine::platform::Window& window, engine::platform::EventPump& pump, bool& resized) {
    pump.poll();
    resized = false;
    if (pump.quitRequested()) return false;
    if (pump.takeFullscreenToggle()) window.setFullscreen(!window.fullscreen());
    // When takeResized() is true the || skips refreshSize(), so the call inside the block is what
    // updates the sizes before they are handed to the pump.
    if (pump.takeResized() || window.refreshSize()) {
        window.refreshSize();
        pump.setGeometry(window.width(), window.height(), window.drawableWidth(), window.drawableHeight());
        resized = true;
    }
    return true;
}

engine::gfx::GfxSystem* startSoundAndDrawing(engine::core::Engine& engine) {
    std::string error;
    if (!audioSystem(engine).openDevice(error)) engine::core::Debug::logWarning("Sound is off: " + error);
    auto& gfx = engine.addSystem<engine::gfx::GfxSystem>(gfxConfig());
    if (!gfx.init(error)) {
        std::cerr << "throng: " << error << "\n";
        return nullptr;
    }
    return &gfx;
}

}  // namespace throng
