#pragma once
// Runs the player's leader forward along its facing at a constant speed on the ground plane
// and turns it smoothly toward the drag pad's heading.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace engine::physics {
class CharacterController;
}

namespace game {

class GX_PlayerMovement : public engine::core::BehaviourOf<GX_PlayerMovement> {
public:
    float speed = 6;

    void start() override;
    void update() override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;

private:
    engine::core::Vec3 moveDirection{0, 0, 0};
    engine::core::Ref<engine::physics::CharacterController> controller;
    engine::core::Ref<engine::core::Transform> thisTrans;
};

}  // namespace game
