#pragma once
// What the desktop window runs (the game and a watched replay) need alike: the window with its
// event pump sized to it, the sound device and the renderer. Not built for the browser, whose
// page owns the canvas.

#include <memory>

#include "engine/gfx/GfxSystem.h"
#include "engine/platform/EventPump.h"
#include "engine/platform/Window.h"

namespace engine::audio {
class AudioSystem;
}
namespace engine::core {
class Engine;
}

namespace throng {

// The renderer's settings from the environment (THRONG_FONT: the font file to draw text with).
engine::gfx::GfxConfig gfxConfig();

// Multisampling: THRONG_MSAA=0/2/4/8 (default 4).
int msaaSamples();

// The engine's audio system, added if it has none yet.
engine::audio::AudioSystem& audioSystem(engine::core::Engine& engine);

// Opens the window and sizes the pump to it; without one, says why on stderr followed by
// `withoutWindowHint` and returns null.
std::unique_ptr<engine::platform::Window> openWindow(const engine::platform::WindowConfig& config,
                                                     engine::platform::EventPump& pump,
                                                     const char* withoutWindowHint);

// Takes the window's pending events: false once the player has closed it. A fullscreen toggle is
// applied; a changed size resizes the pump and sets `resized`.
bool pollWindow(engine::platform::Window& window, engine::platform::EventPump& pump, bool& resized);

// Opens the sound device (without one the game plays silently, with a warning in the log) and
// starts the renderer; null, with the reason on stderr, when the renderer cannot start.
engine::gfx::GfxSystem* startSoundAndDrawing(engine::core::Engine& engine);

}  // namespace throng
