#pragma once
// Camera culling, once per frame in the visibility phase. Every live renderer's world box is
// tested against the frustum of each enabled camera; a renderer seen by none is culled.
// When a renderer's "seen by any camera" flips, every enabled behaviour on its object gets
// onBecameVisible / onBecameInvisible. Changes are collected before any callback runs, so a
// callback may deactivate or destroy objects. A renderer that is disabled, or whose object
// is deactivated, while visible reports becoming invisible at the next pass.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/render/Frustum.h"
#include "engine/render/Renderer.h"

namespace engine::render {

class VisibilitySystem final : public engine::core::EngineSystem {
public:
    void onVisibility() override;

    // Runs the pass outside the frame (tools, tests of a single pass).
    void cullNow() { onVisibility(); }

    size_t visibleCount() const { return visibleCount_; }
    size_t testedCount() const { return testedCount_; }

private:
    struct Change {
        engine::core::Ref<Renderer> renderer;
        bool visible;
    };
    void dispatch(const Change& change);

    std::vector<Frustum> frustums_;
    std::vector<Change> changes_;
    std::vector<uint8_t> seen_;  // scratch of the pass, by renderer row
    std::vector<engine::core::Ref<engine::core::Behaviour>> receivers_;
    size_t visibleCount_ = 0;
    size_t testedCount_ = 0;
};

}  // namespace engine::render
