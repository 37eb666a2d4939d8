#pragma once
// An offscreen framebuffer (colour + depth) to draw into without a window, optionally
// multisampled and resolved into a plain one for reading back.

namespace engine::gfx {

class RenderTarget {
public:
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // False when the driver cannot make the framebuffer.
    bool create(int width, int height, int samples = 0);
    void bind() const;     // as the draw target
    void resolve() const;  // multisampled: copies into the readable buffer, which is then bound
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void release();
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
    unsigned resolveFbo_ = 0, resolveColor_ = 0;
    int width_ = 0, height_ = 0, samples_ = 0;
};

}  // namespace engine::gfx
