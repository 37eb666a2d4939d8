#pragma once
// The game's window: an SDL window with an OpenGL 3.3 core context, resizable and high-DPI
// aware (drawing happens at the drawable size in pixels, which can exceed the size in
// points), with a fullscreen toggle. One window per process.

#include <memory>
#include <string>

struct SDL_Window;

namespace engine::platform {

struct WindowConfig {
    std::string title = "Throng";
    int width = 1280;   // points
    int height = 720;
    bool hidden = false;    // an invisible window that only provides a GL context
    int msaaSamples = 4;    // 0: none; falls back to none when the driver refuses
    bool vsync = true;
    // Browser only: false keeps the canvas at width x height pixels instead of following the
    // page's viewport (the desktop window can always be resized).
    bool resizable = true;
};

class Window {
public:
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // nullptr with a one-line error when SDL or the GL context cannot start.
    static std::unique_ptr<Window> create(const WindowConfig& config, std::string& error);

    int width() const { return width_; }
    int height() const { return height_; }
    int drawableWidth() const { return drawableWidth_; }
    int drawableHeight() const { return drawableHeight_; }
    int msaaSamples() const { return samples_; }
    // Whether swaps wait for the display's vertical sync (the driver took a swap interval).
    bool vsync() const { return vsync_; }
    // The display's refresh rate in frames per second; 0 when the system does not say.
    int refreshRate() const;
    // Re-reads the sizes after a resize; true when the drawable size changed.
    bool refreshSize();

    void swap();
    // Asks for a new size in points (the drawable size follows; read it with refreshSize).
    void resize(int width, int height);
    bool fullscreen() const { return fullscreen_; }
    void setFullscreen(bool on);
    void makeCurrent();
    SDL_Window* handle() const { return window_; }

private:
    Window() = default;
    // SDL's video and events, started for each window (the destructor stops them again).
    static bool startVideo(std::string& error);
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int width_ = 0, height_ = 0, drawableWidth_ = 0, drawableHeight_ = 0;
    int samples_ = 0;
    bool fullscreen_ = false;
    bool vsync_ = false;
};

}  // namespace engine::platform
