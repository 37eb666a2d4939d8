/*
 * Each frame moves the character along its current facing, puts it back on the ground plane, then
 * turns it toward the shared heading. As the turn comes last, a new heading affects movement from
 * the next frame.
 */
#include "game/control/GX_PlayerMovement.h"

#include "engine/core/SceneLoader.h"
#include "engine/core/Time.h"
#include "engine/physics/CharacterController.h"
#include "game/control/GX_TouchRotateSingle.h"

namespace game {

using engine::core::Time;
using engine::core::Vec3;
namespace math = engine::core::math;

void GX_PlayerMovement::start() {
    controller = getComponent<engine::physics::CharacterController>();
    thisTrans = &transform();
}

void GX_PlayerMovement::update() {
    engine::core::Transform* t = thisTrans.get();
    if (!t) return;
    moveDirection = t->forward() * speed;

    engine::physics::CharacterController* cc = controller.get();
    if (!cc) return;
    const float dt = Time::deltaTime();
    cc->move(moveDirection * dt);

    Vec3 p = t->position();
    // Undoes any height the controller's move introduced, keeping y at exactly 0.
    if (p.y != 0.0f) t->setPosition(Vec3(p.x, 0.0f, p.z));

    const Vec3& heading = GX_TouchRotateSingle::eulerRotation;
    // A zero heading gives no direction to look in, so the facing is kept.
    if (!math::approxEqual(heading, Vec3(0, 0, 0))) {
        // At 1/60 s the blend covers a sixth of the turn.
        t->setLocalRotation(math::nlerp(t->localRotation(), math::lookRotation(heading), dt * 10.0f));
    }
}

void GX_PlayerMovement::deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) {
    loader.get(j, "speed", speed);
}

}  // namespace game
