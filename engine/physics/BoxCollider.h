#pragma once
// A box collider: size in local units, scaled by the object's world scale and turned with its
// yaw. A building is a BoxCollider on an object without a Rigidbody (a static body).

#include "engine/physics/Collider.h"

namespace engine::physics {

class BoxCollider final : public engine::core::BehaviourOf<BoxCollider, Collider> {
public:
    BoxCollider() : BehaviourOf(Shape::Box) {}

    const Vec3& size() const { return size_; }
    void setSize(const Vec3& s) {
        size_ = s;
        changed();
    }

    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;
};

}  // namespace engine::physics
