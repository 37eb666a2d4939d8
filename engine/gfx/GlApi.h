#pragma once
// The OpenGL entry points the renderer uses. On the desktop they come through libepoxy
// (OpenGL 3.3 core or GLES 3.0, whichever the context is); in the browser every call the
// renderer makes is a WebGL 2 call declared by the GLES 3.0 header.

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace engine::gfx {

// True for a desktop OpenGL context, false for GLES/WebGL.
inline bool glIsDesktop() {
#if defined(__EMSCRIPTEN__)
    return false;
#else
    return epoxy_is_desktop_gl();
#endif
}

// The context's version as major * 10 + minor (33 for OpenGL 3.3, 30 for GLES 3.0).
inline int glContextVersion() {
#if defined(__EMSCRIPTEN__)
    return 30;  // WebGL 2 is GLES 3.0
#else
    return epoxy_gl_version();
#endif
}

}  // namespace engine::gfx
