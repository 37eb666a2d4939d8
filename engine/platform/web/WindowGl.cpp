// The browser's window: SDL's canvas with a WebGL 2 context (GLES 3.0). The canvas follows
// the page's viewport: SDL resizes its backing store to the CSS size times the device pixel
// ratio and reports a resize, and drawing happens at that drawable size. A canvas that is not
// resizable keeps the size it was made with, in pixels.

#include "engine/platform/Window.h"

#include <SDL.h>

namespace engine::platform {

std::unique_ptr<Window> Window::create(const WindowConfig& cfg, std::string& error) {
    if (!startVideo(error)) return nullptr;
    std::unique_ptr<Window> w(new Window());
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // The canvas is not multisampled: the renderer resolves its own multisampled target.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (cfg.resizable) flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    w->window_ = SDL_CreateWindow(cfg.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, cfg.width,
                                  cfg.height, flags);
    if (w->window_) w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->window_ || !w->context_) {
        error = std::string("cannot open a WebGL 2 context: ") + SDL_GetError();
        return nullptr;
    }
    w->samples_ = 0;
    SDL_GL_MakeCurrent(w->window_, w->context_);
    w->refreshSize();
    return w;
}

// The browser presents the canvas when the frame callback returns.
void Window::swap() {}

}  // namespace engine::platform
