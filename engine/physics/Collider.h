#pragma once
// Base of the collider components. While enabled on an active object a collider owns one body
// in the physics world of the running PhysicsSystem, posed from its transform before every
// step and placed on its object's layer. Its body is dynamic (and driven by the transform) when
// the object or a parent carries an enabled Rigidbody, static otherwise.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine::physics {

class PhysicsSystem;
class Rigidbody;

class Collider : public engine::core::Behaviour {
public:
    enum class Shape : uint8_t { Box, Sphere, Capsule, Controller };

    ~Collider() override;

    Shape shape() const { return shape_; }
    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool on) {  // the body is re-made at the next step
        isTrigger_ = on;
        changed();
    }
    // Offset of the shape's centre in the object's local space.
    const Vec3& center() const { return center_; }
    void setCenter(const Vec3& c) {
        center_ = c;
        changed();
    }

    // Nearest enabled Rigidbody on this object or a parent, or nullptr.
    Rigidbody* attachedRigidbody() const;
    // The body in the physics world; null while the collider is not in a running world.
    BodyHandle body() const { return body_; }
    bool inWorld() const;  // has a body in the current PhysicsSystem's world

    void onEnable() override;
    void onDisable() override;
    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;

protected:
    explicit Collider(Shape shape) : shape_(shape) {}
    // A copy has the settings, not the body.
    Collider(const Collider& other);
    // The system holding this collider's body, or nullptr.
    PhysicsSystem* system() const;
    // Every write of a shape parameter or the trigger flag calls this, so the next step reads
    // them again (the pose pass keeps its own copy).
    void changed();

    // Shape parameters in local units; each subclass exposes the ones it has.
    Vec3 size_{1, 1, 1};
    float radius_ = 0.5f;
    float height_ = 2;

private:
    friend class PhysicsSystem;

    // How the body was made: a change of any of these makes it again.
    struct Pushed {
        bool trigger = false;
        BodyMotion motion = BodyMotion::Static;
        uint64_t owner = 0;
    };

    Shape shape_;
    bool isTrigger_ = false;
    Vec3 center_{0, 0, 0};
    BodyHandle body_;
    uint64_t systemId_ = 0;
    uint32_t listIndex_ = 0;  // in the system's list
    Pushed pushed_;
};

}  // namespace engine::physics
