#pragma once
// Every renderer in the process, in one dense table the visibility pass walks. A row lives
// from the renderer's construction to its destruction; `live` follows onEnable/onDisable
// (enabled and on an object active in the hierarchy).

#include <cstdint>

#include "engine/core/Math.h"
#include "engine/render/DenseTable.h"

namespace engine::core {
class Transform;
}

namespace engine::render {

class Renderer;

struct RendererRow {
    engine::core::Vec3 localCenter{0, 0, 0};
    engine::core::Vec3 localExtents{0.5f, 0.5f, 0.5f};
    engine::core::Vec3 worldCenter{0, 0, 0};   // as of the last visibility pass
    engine::core::Vec3 worldExtents{0, 0, 0};
    // The renderer's own transform while live (set when it is enabled), so the visibility
    // pass reads the pose without going through the renderer's object.
    const engine::core::Transform* transform = nullptr;
    uint8_t live = 0;
    uint8_t visible = 0;                       // seen by some camera in the last pass
};

class RendererRegistry {
public:
    using Table = DenseTable<Renderer, RendererRow>;
    static Table& table();
};

}  // namespace engine::render
