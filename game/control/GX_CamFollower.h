#pragma once
// The game camera: follows the player's leader from above and behind at the angle the scene
// gives it, and pulls back as more counted objects come into view. It only ever moves.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "game/state/GX_GroupData.h"

namespace game {

class GX_CamFollower : public engine::core::BehaviourOf<GX_CamFollower> {
public:
    // Followed transform; while empty (never set, or its object destroyed) it is looked up
    // from the player's group record every frame.
    engine::core::Ref<engine::core::Transform> target;
    // x: distance with no counted object in view; y: distance with 100 or more.
    engine::core::Vec2 remapDistance{0, 0};
    // Goal offset from the target; (0, d, -1.5 d) once the player's record is known.
    engine::core::Vec3 positionOffset{0, 0, 0};
    // Set by the match start; nothing clears it.
    bool canUpdate = false;

    void start() override;
    void update() override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;

private:
    void findPlayer();

    engine::core::Vec3 targetPos{0, 0, 0};
    GroupRef data;
    float distance = 0;
    engine::core::Ref<engine::core::Transform> thisTrans;
};

}  // namespace game
