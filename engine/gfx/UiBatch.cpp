/*
 * Collects textured quads on the CPU as vertices, indices and draw commands. setTexture() opens or
 * retargets a command, quad() appends geometry and grows the last one, and image() turns an atlas
 * region into one quad or up to nine. Call order is draw order, and clear() empties the lists for
 * the next build.
 */
#include "engine/gfx/UiBatch.h"

#include <algorithm>
#include <cmath>

namespace engine::gfx {

uint32_t UiBatch::pack(const engine::core::Vec4& c) {
    // Clamping first keeps an out-of-range channel from spilling into its neighbour's byte; 0.5
    // becomes 128.
    auto b = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}

void UiBatch::clear() {
    vertices_.clear();
    indices_.clear();
    commands_.clear();
    texture_ = 0;
}

void UiBatch::setTexture(unsigned texture) {
    if (texture == texture_ && !commands_.empty()) return;
    texture_ = texture;
    // A command that has drawn nothing is retargeted, so switching textures twice in a row adds no
    // empty command.
    if (!commands_.empty() && commands_.back().indexCount == 0) {
        commands_.back().texture = texture;
        return;
    }
    commands_.push_back({texture, static_cast<uint32_t>(indices_.size()), 0});
}

void UiBatch::quad(const UiFrame& f, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                   uint32_t color) {
    if (commands_.empty()) commands_.push_back({texture_, 0, 0});
    auto base = static_cast<uint32_t>(vertices_.size());
    engine::core::Vec2 a = f.apply({x0, y0}), b = f.apply({x1, y0}), c = f.apply({x1, y1}), d = f.apply({x0, y1});
    vertices_.push_back({a.x, a.y, u0, v0, color});
    vertices_.push_back({b.x, b.y, u1, v0, color});
    vertices_.push_back({c.x, c.y, u1, v1, color});
    vertices_.push_back({d.x, d.y, u0, v1, color});
    // Two triangles share the a-c diagonal: base 4 gives 4, 5, 6 and 4, 6, 7.
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    commands_.back().indexCount += 6;
}

void UiBatch::image(const UiFrame& f, float x0, float y0, float x1, float y1, const AtlasRect& r, int atlasW,
                    int atlasH, int border, float screenBorder, uint32_t color) {
    const float iw = 1.0f / static_cast<float>(atlasW), ih = 1.0f / static_cast<float>(atlasH);
    // Atlas rows run top down: the region's top row is the quad's top edge.
    const float u0 = (static_cast<float>(r.x) + 0.5f) * iw, u1 = (static_cast<float>(r.x + r.width) - 0.5f) * iw;
    // The half-texel inset keeps linear filtering off neighbouring regions: y 10, height 20
    // samples 10.5 to 29.5.
    const float vTop = (static_cast<float>(r.y) + 0.5f) * ih, vBottom = (static_cast<float>(r.y + r.height) - 0.5f) * ih;
    if (border <= 0) {
        quad(f, x0, y0, x1, y1, u0, vBottom, u1, vTop, color);
        return;
    }
    // Corners shrink to fit: a rectangle 20 high with screenBorder 16 gets 10, and its empty
    // middle row is skipped below.
    float sb = std::min({screenBorder, (x1 - x0) * 0.5f, (y1 - y0) * 0.5f});
    if (sb <= 0) return;
    const float ub = static_cast<float>(border) * iw, vb = static_cast<float>(border) * ih;
    const float xs[4] = {x0, x0 + sb, x1 - sb, x1};
    const float ys[4] = {y0, y0 + sb, y1 - sb, y1};
    const float us[4] = {u0, u0 + ub, u1 - ub, u1};
    const float vs[4] = {vBottom, vBottom - vb, vTop + vb, vTop};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            quad(f, xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1], color);
        }
    }
}

}  // namespace engine::gfx
