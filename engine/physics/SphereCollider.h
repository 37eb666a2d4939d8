#pragma once
// A sphere collider, held as an upright cylinder of the sphere's radius and diameter. The
// radius follows the object's world scale (the larger of x and z).

#include "engine/physics/Collider.h"

namespace engine::physics {

class SphereCollider final : public engine::core::BehaviourOf<SphereCollider, Collider> {
public:
    SphereCollider() : BehaviourOf(Shape::Sphere) {}

    float radius() const { return radius_; }
    void setRadius(float r) {
        radius_ = r;
        changed();
    }

    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;
};

}  // namespace engine::physics
