// What the desktop and the browser windows share: sizes, fullscreen, the display's refresh
// rate. Making the window and its GL context and presenting a frame are each platform's own
// (WindowGl.cpp: OpenGL 3.3 core; web/WindowGl.cpp: WebGL 2 on the page's canvas).

#include "engine/platform/Window.h"

#include <SDL.h>

#include "engine/platform/EventPump.h"

namespace engine::platform {

bool Window::startVideo(std::string& error) {
    EventPump::configureHints();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start the video system: ") + SDL_GetError();
        return false;
    }
    return true;
}

Window::~Window() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int Window::refreshRate() const {
    SDL_DisplayMode mode;
    int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

bool Window::refreshSize() {
    int dw = drawableWidth_, dh = drawableHeight_;
    SDL_GetWindowSize(window_, &width_, &height_);
    SDL_GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
    if (drawableWidth_ <= 0) drawableWidth_ = width_;
    if (drawableHeight_ <= 0) drawableHeight_ = height_;
    return dw != drawableWidth_ || dh != drawableHeight_;
}

void Window::resize(int width, int height) {
    SDL_SetWindowSize(window_, width, height);
    refreshSize();
}

void Window::setFullscreen(bool on) {
    if (on == fullscreen_) return;
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
    refreshSize();
}

void Window::makeCurrent() { SDL_GL_MakeCurrent(window_, context_); }

}  // namespace engine::platform
