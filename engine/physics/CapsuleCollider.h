#pragma once
// An upright capsule collider, held as a cylinder: radius (scaled by the larger of the world
// x and z scale) and total height (scaled by y, never below the diameter).

#include "engine/physics/Collider.h"

namespace engine::physics {

class CapsuleCollider final : public engine::core::BehaviourOf<CapsuleCollider, Collider> {
public:
    CapsuleCollider() : BehaviourOf(Shape::Capsule) {}

    float radius() const { return radius_; }
    void setRadius(float r) {
        radius_ = r;
        changed();
    }
    float height() const { return height_; }
    void setHeight(float h) {
        height_ = h;
        changed();
    }

    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;
};

}  // namespace engine::physics
