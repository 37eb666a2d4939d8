// The desktop's window: an SDL window with an OpenGL 3.3 core context (multisampled when the
// driver allows), vertical sync when asked for.

#include "engine/platform/Window.h"

#include <SDL.h>

namespace engine::platform {

namespace {
// SDL reads these attributes when a window and its context are made, so this has to run before
// both. The reset drops whatever an earlier attempt set, and a sample count of 0 or less asks for
// no multisampling.
void requestCoreContext(int samples) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
}
}  // namespace

std::unique_ptr<Window> Window::create(const WindowConfig& cfg, std::string& error) {
    if (!startVideo(error)) return nullptr;
    std::unique_ptr<Window> w(new Window());
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= cfg.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    int samples = cfg.msaaSamples;
    // With msaaSamples 4, a failed first pass destroys its window and tries again at 0, where the
    // loop ends whatever the outcome. The window goes too, because its pixel format was chosen
    // with the multisampling request.
    for (;;) {
        requestCoreContext(samples);
        w->window_ = SDL_CreateWindow(cfg.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, cfg.width,
                                      cfg.height, flags);
        if (w->window_) w->context_ = SDL_GL_CreateContext(w->window_);
        if (w->context_ || samples == 0) break;
        if (w->window_) SDL_DestroyWindow(w->window_);
        w->window_ = nullptr;
        samples = 0;  // retry without multisampling
    }
    if (!w->window_ || !w->context_) {
        error = std::string("cannot open an OpenGL 3.3 window: ") + SDL_GetError();
        return nullptr;
    }
    w->samples_ = samples;
    SDL_GL_MakeCurrent(w->window_, w->context_);
    // The interval belongs to the current context, hence MakeCurrent first. If syncing is refused
    // the interval is set to 0, and vsync_ records what the driver reports rather than what was
    // asked.
    if (SDL_GL_SetSwapInterval(cfg.vsync ? 1 : 0) != 0 && cfg.vsync) SDL_GL_SetSwapInterval(0);
    w->vsync_ = cfg.vsync && SDL_GL_GetSwapInterval() != 0;
    w->refreshSize();
    return w;
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

}  // namespace engine::platform
