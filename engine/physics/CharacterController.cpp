/*
 * Moves a character's body through the physics world and carries the distance it really covered
 * over to the transform. The body is synced before the move, so it starts from the current pose,
 * and again after it, so both agree.
 */
#include "engine/physics/CharacterController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine::physics {

uint32_t CharacterController::move(const Vec3& displacement) {
    PhysicsSystem* s = system();
    if (!s || !s->owns(*this)) {
        engine::core::Debug::logError("CharacterController.move: \"" + gameObject().name() +
                                      "\" is not in a running physics world (inactive, disabled, or no "
                                      "PhysicsSystem)");
        flags_ = kCollidedNone;
        return flags_;
    }
    // The transform may have been placed since the last step.
    s->sync(*this);
    const BodyState before = *s->world().state(body());
    const MoveResult r = s->world().moveCharacter(body(), displacement);
    // Only the difference is applied, since the body's base need not be the transform's origin.
    // Stopped at x 4.5 after starting from 2, the object moves by 2.5.
    const Vec3 delta = r.position - Vec3(before.x, before.baseY, before.z);
    transform().setPosition(transform().position() + delta);
    s->sync(*this);
    flags_ = r.flags;
    return flags_;
}

void CharacterController::deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) {
    Collider::deserialize(data, loader);
    loader.get(data, "radius", radius_);
    loader.get(data, "height", height_);
}

}  // namespace engine::physics
