#pragma once
// An OpenGL 3.3 core context without a visible window, for screenshots of headless runs:
// EGL with a surfaceless (or 1x1 pbuffer) context on Mesa, else a hidden SDL window where a
// display exists (Xvfb). The caller draws into a framebuffer object of its own size.

#include <memory>
#include <string>

namespace engine::platform {

class Window;

class OffscreenContext {
public:
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    // nullptr with a one-line error naming both attempts when neither works.
    static std::unique_ptr<OffscreenContext> create(std::string& error);
    // Only EGL (tests of the EGL path).
    static std::unique_ptr<OffscreenContext> createEgl(std::string& error);

    // "EGL" or "hidden SDL window".
    const char* kind() const { return window_ ? "hidden SDL window" : "EGL"; }

private:
    OffscreenContext() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
    void* surface_ = nullptr;
    std::unique_ptr<Window> window_;
};

}  // namespace engine::platform
