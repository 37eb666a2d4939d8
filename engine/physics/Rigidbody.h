#pragma once
// Marks an object as moved by its transform: its colliders (and those of its children) get
// dynamic bodies, driven to the transform before each step, so they meet static colliders and
// each other. Nothing is simulated; isKinematic is kept for the game's own use.

#include "engine/core/Component.h"

namespace engine::physics {

class Rigidbody final : public engine::core::BehaviourOf<Rigidbody> {
public:
    bool isKinematic = false;

    void onEnable() override;
    void onDisable() override;
    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;
};

}  // namespace engine::physics
