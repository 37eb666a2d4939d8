#pragma once
// Scene-file form of the layer collision matrix: pairs of layers that never meet, applied to
// the running PhysicsSystem when the object wakes.

#include <utility>
#include <vector>

#include "engine/core/Component.h"

namespace engine::physics {

class PhysicsSettings final : public engine::core::BehaviourOf<PhysicsSettings> {
public:
    std::vector<std::pair<int, int>> ignoreLayerCollisions;  // [Limits: layers 0..31]
    bool queriesHitTriggers = false;

    void awake() override;
    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;
};

}  // namespace engine::physics
