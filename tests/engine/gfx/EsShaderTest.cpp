// Every program of the renderer compiles and links as GLSL ES 3.00 (the web build's dialect),
// in an OpenGL ES 3 context of Mesa's surfaceless EGL platform. Skips where there is none.

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/gfx/ShaderProgram.h"
#include "engine/gfx/Shaders.h"

namespace {

using namespace engine::gfx;

// Brings up a display and a context without any window or surface. On each failure path ctx stays
// or becomes EGL_NO_CONTEXT and why holds the reason, so the test has to check ctx alone.
struct EsContext {
    EGLDisplay dpy = EGL_NO_DISPLAY;
    EGLContext ctx = EGL_NO_CONTEXT;
    std::string why;

    EsContext() {
        // Asked without a display, EGL lists its client extensions; an implementation that cannot
        // do so returns null, which must not reach strstr.
        const char* ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!ext || !std::strstr(ext, "EGL_MESA_platform_surfaceless")) {
            why = "no surfaceless EGL platform";
            return;
        }
        // An extension's entry point has to be looked up at run time. If the lookup yields null,
        // dpy keeps EGL_NO_DISPLAY and the next check reports it.
        auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getDisplay) dpy = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_ES_API)) {
            why = "no EGL display for OpenGL ES";
            return;
        }
        // A surface type of 0 demands no kind of surface. Left out, the attribute defaults to
        // window support, which a platform without windows may not offer.
        const EGLint configAttribs[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
        EGLConfig config;
        EGLint n = 0;
        if (!eglChooseConfig(dpy, configAttribs, &config, 1, &n) || n < 1) {
            why = "no OpenGL ES 3 configuration";
            return;
        }
        const EGLint ctxAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
        ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, ctxAttribs);
        if (ctx == EGL_NO_CONTEXT || !eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
            why = "cannot make an OpenGL ES 3 context current";
            // A context that exists but cannot be made current counts as none, so that the test
            // skips instead of calling OpenGL without a context.
            ctx = EGL_NO_CONTEXT;
        }
    }
    ~EsContext() {
        if (dpy == EGL_NO_DISPLAY) return;
        // Released before it is destroyed, because EGL puts off destroying a context for as long
        // as it is current.
        eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (ctx != EGL_NO_CONTEXT) eglDestroyContext(dpy, ctx);
        eglTerminate(dpy);
    }
};

}  // namespace

TEST(EsShaders, EveryProgramBuildsAsGlslEs300) {
    EsContext es;
    if (es.ctx == EGL_NO_CONTEXT) GTEST_SKIP() << es.why;
    ASSERT_FALSE(epoxy_is_desktop_gl());
    struct Program {
        const char* name;
        const char* vertex;
        const char* fragment;
    };
    const std::string lit = shaders::kLitFragment;
    // The defines go in front of the shared source, so each string is another variant of the lit
    // shader. The strings must outlive the table below, which keeps only their c_str() pointers.
    const std::string boxes = "#define WITH_BOXES\n" + lit, ground = "#define WITH_GROUND\n" + lit,
                      characters = "#define WITH_CHARACTERS\n" + lit;
    const Program programs[] = {
        {"static", shaders::kStaticVertex, lit.c_str()},
        {"static boxes", shaders::kStaticVertex, boxes.c_str()},
        {"static ground", shaders::kStaticVertex, ground.c_str()},
        {"skinned", shaders::kSkinnedVertex, characters.c_str()},
        {"shadow", shaders::kShadowVertex, shaders::kShadowFragment},
        {"particle", shaders::kParticleVertex, shaders::kParticleFragment},
        {"sky", shaders::kSkyVertex, shaders::kSkyFragment},
        {"ui", shaders::kUiVertex, shaders::kUiFragment},
    };
    for (const Program& p : programs) {
        ShaderProgram program;
        std::string error;
        // An expectation rather than an assertion, so one broken program does not hide the errors
        // of those after it.
        EXPECT_TRUE(program.build(p.name, p.vertex, p.fragment, ShaderDialect::Es300, error)) << error;
    }
}
