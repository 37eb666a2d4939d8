#pragma once
// Spins its object about its own z axis at speed x 100 degrees per second.

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace game {

class GX_SimpleRotate : public engine::core::BehaviourOf<GX_SimpleRotate> {
public:
    int speed = 0;

    void start() override;
    void update() override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;

private:
    engine::core::Ref<engine::core::Transform> thisTrans;
};

}  // namespace game
