#pragma once
// The UI's 2D batch: textured, coloured quads in screen pixels (y up), in draw order, split
// into commands only where the texture changes (the atlas, or a RawImage's own picture).

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gfx/TextureAtlas.h"

namespace engine::gfx {

struct UiVertex {
    float x, y, u, v;
    uint32_t rgba;  // bytes r, g, b, a in memory order
};

struct UiCommand {
    unsigned texture;  // 0: the atlas
    uint32_t firstIndex;
    uint32_t indexCount;
};

// A 2D placement: origin plus the images of the unit x and y axes (rotation and scale).
struct UiFrame {
    engine::core::Vec2 origin{0, 0};
    engine::core::Vec2 axisX{1, 0};
    engine::core::Vec2 axisY{0, 1};
    engine::core::Vec2 apply(engine::core::Vec2 p) const { return origin + axisX * p.x + axisY * p.y; }
};

class UiBatch {
public:
    static uint32_t pack(const engine::core::Vec4& color);

    void clear();
    void setTexture(unsigned texture);
    // A quad over the local rectangle (x0, y0)-(x1, y1) with texture coordinates u0,v0 at
    // the bottom-left and u1,v1 at the top-right.
    void quad(const UiFrame& f, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
              uint32_t color);
    // An atlas region stretched over a rectangle, or nine-sliced when border > 0 (the
    // corners keep `screenBorder` pixels).
    void image(const UiFrame& f, float x0, float y0, float x1, float y1, const AtlasRect& r, int atlasW, int atlasH,
               int border, float screenBorder, uint32_t color);

    const std::vector<UiVertex>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    const std::vector<UiCommand>& commands() const { return commands_; }

private:
    std::vector<UiVertex> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<UiCommand> commands_;
    unsigned texture_ = 0;
};

}  // namespace engine::gfx
