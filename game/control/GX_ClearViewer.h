#pragma once
// Building see-through: every physics step a ray along the bearer's forward axis (the follow
// camera's line of sight) fades the first building it meets to alpha 0.1 and turns the one
// faded before opaque again. At most one building is faded at a time.

#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace game {

class GX_ClearViewer : public engine::core::BehaviourOf<GX_ClearViewer> {
public:
    static constexpr const char* kBuildingTag = "buildings";  // matched as a substring
    static constexpr int kIgnoredLayer = 8;

    void fixedUpdate() override;

private:
    engine::core::Ref<engine::render::Material> CurrentMat;
    engine::core::Ref<engine::render::Material> OldMat;
};

// Registers the steering wheel's and the see-through's component types for scene files.
void registerControlExtrasComponents();

}  // namespace game
