#pragma once
// Moves its object with collisions: solid colliders on layers that meet the object's layer
// stop it, it slides along walls and never passes through a building. Its own body is a solid
// upright cylinder (radius scaled by the larger of world x/z, height by y) that other
// colliders meet like any driven body.

#include <cstdint>

#include "engine/physics/Collider.h"

namespace engine::physics {

class CharacterController final : public engine::core::BehaviourOf<CharacterController, Collider> {
public:
    CharacterController() : BehaviourOf(Shape::Controller) {}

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

    // Moves the transform by the world displacement as far as colliders allow; returns the
    // CollisionFlags bits of this move. Logs and does nothing while not in a running world.
    uint32_t move(const Vec3& displacement);
    uint32_t collisionFlags() const { return flags_; }
    bool isGrounded() const { return (flags_ & kCollidedBelow) != 0; }

    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;

private:
    uint32_t flags_ = kCollidedNone;
};

}  // namespace engine::physics
