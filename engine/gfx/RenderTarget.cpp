/*
 * Keeps an offscreen framebuffer made of renderbuffers, plus a single-sample one for its colour
 * when samples are asked for. create() drops what an earlier call made, then builds and leaves the
 * main framebuffer bound. Drawing follows bind(), and resolve() comes after it to leave a
 * framebuffer bound that can be read.
 */
#include "engine/gfx/RenderTarget.h"

#include "engine/gfx/GlApi.h"

namespace engine::gfx {

RenderTarget::~RenderTarget() { release(); }

void RenderTarget::release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
    GLuint rbs[] = {color_, depth_, resolveColor_};
    for (GLuint rb : rbs) {
        if (rb) glDeleteRenderbuffers(1, &rb);
    }
    // Zeroed names make a second call harmless, as when the destructor follows a failed create().
    fbo_ = color_ = depth_ = resolveFbo_ = resolveColor_ = 0;
}

bool RenderTarget::create(int width, int height, int samples) {
    release();
    width_ = width;
    height_ = height;
    samples_ = samples;
    auto storage = [&](GLuint rb, GLenum format, int s) {
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        if (s > 0) {
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, format, width, height);
        } else {
            glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
        }
    };
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &color_);
    glGenRenderbuffers(1, &depth_);
    storage(color_, GL_RGBA8, samples);
    storage(depth_, GL_DEPTH24_STENCIL8, samples);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // glReadPixels cannot read a multisampled framebuffer, hence the second one with plain
    // storage.
    if (ok && samples > 0) {
        glGenFramebuffers(1, &resolveFbo_);
        glGenRenderbuffers(1, &resolveColor_);
        storage(resolveColor_, GL_RGBA8, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    // The check above may have left resolveFbo_ bound. On failure release() deletes the bound
    // framebuffer, which puts the binding back to 0.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    if (!ok) release();
    return ok;
}

void RenderTarget::bind() const { glBindFramebuffer(GL_FRAMEBUFFER, fbo_); }

void RenderTarget::resolve() const {
    if (!resolveFbo_) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    // A multisample blit needs equal source and target sizes. Only colour is copied, as
    // resolveFbo_ has no depth.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Binds for drawing too, so call bind() before drawing again.
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
}

}  // namespace engine::gfx
