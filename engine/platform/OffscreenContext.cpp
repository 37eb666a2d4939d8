/*
 * Builds a context through EGL first and falls back to a hidden window, keeping whichever worked
 * in one object. createEgl stores each EGL handle in that object as soon as it exists, so an early
 * return lets the destructor undo just the steps done. A successful createEgl leaves the context
 * current on the calling thread.
 */
#include "engine/platform/OffscreenContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>

#include "engine/platform/Window.h"

namespace engine::platform {

namespace {
bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t n = std::strlen(name);
    // Accepts whole names only: a hit must start the list or follow a space, and end at a space or
    // the end of the list. A longer name that merely contains the wanted one is skipped and the
    // search goes on.
    for (const char* p = list; (p = std::strstr(p, name)); p += n) {
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    }
    return false;
}

// eglGetError reports on the latest EGL call, so this must run straight after the one that failed.
std::string eglError(const char* what) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04x)", what, static_cast<unsigned>(eglGetError()));
    return buf;
}
}  // namespace

std::unique_ptr<OffscreenContext> OffscreenContext::createEgl(std::string& error) {
    std::unique_ptr<OffscreenContext> c(new OffscreenContext());
    const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    EGLDisplay dpy = EGL_NO_DISPLAY;
    if (hasExtension(clientExt, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    // Also reached when the surfaceless platform is offered but yields no display.
    if (dpy == EGL_NO_DISPLAY) dpy = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (dpy == EGL_NO_DISPLAY) {
        error = "EGL: no display";
        return nullptr;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(dpy, &major, &minor)) {
        error = "EGL: " + eglError("eglInitialize");
        return nullptr;
    }
    // Stored only once initialised, since the destructor terminates any display it finds here.
    c->display_ = dpy;
    // EGL creates OpenGL ES contexts by default, so this has to come before eglCreateContext.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL: " + eglError("eglBindAPI(OpenGL)");
        return nullptr;
    }
    bool surfaceless = hasExtension(eglQueryString(dpy, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
    // Without surfaceless support the configuration must allow pbuffers, as one is created below;
    // with it, no surface type is required.
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, surfaceless ? 0 : EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The call can succeed and still match nothing, hence the check on count.
    if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count < 1) {
        error = "EGL: no OpenGL configuration";
        return nullptr;
    }
    const EGLint ctxAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, ctxAttribs);
    if (ctx == EGL_NO_CONTEXT) {
        error = "EGL: " + eglError("creating an OpenGL 3.3 core context");
        return nullptr;
    }
    c->context_ = ctx;
    EGLSurface surface = EGL_NO_SURFACE;
    if (!surfaceless) {
        const EGLint pb[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        surface = eglCreatePbufferSurface(dpy, config, pb);
        if (surface == EGL_NO_SURFACE) {
            error = "EGL: " + eglError("creating a pbuffer");
            return nullptr;
        }
        c->surface_ = surface;
    }
    // In the surfaceless case surface is still EGL_NO_SURFACE, which that extension permits with a
    // real context.
    if (!eglMakeCurrent(dpy, surface, surface, ctx)) {
        error = "EGL: " + eglError("eglMakeCurrent");
        return nullptr;
    }
    return c;
}

std::unique_ptr<OffscreenContext> OffscreenContext::create(std::string& error) {
    std::string eglProblem;
    // A failed attempt has already cleaned up its EGL state before the window is tried.
    if (auto c = createEgl(eglProblem)) return c;
    std::string sdlProblem;
    WindowConfig cfg;
    cfg.hidden = true;
    cfg.width = 64;
    cfg.height = 64;
    cfg.msaaSamples = 0;
    cfg.vsync = false;
    if (auto w = Window::create(cfg, sdlProblem)) {
        std::unique_ptr<OffscreenContext> c(new OffscreenContext());
        c->window_ = std::move(w);
        return c;
    }
    error = "no OpenGL available (" + eglProblem + "; " + sdlProblem + ")";
    return nullptr;
}

OffscreenContext::~OffscreenContext() {
    // The window fallback leaves display_ null and is released by its own pointer.
    if (display_) {
        // Unbinding comes first because EGL puts off destroying a context or surface that is still
        // current.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface_) eglDestroySurface(display_, surface_);
        if (context_) eglDestroyContext(display_, context_);
        eglTerminate(display_);
    }
}

}  // namespace engine::platform
