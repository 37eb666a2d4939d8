#pragma once
// The burst a follower plays when it joins a group, tinted in the group's colour and run on
// wall time so it looks the same whatever the game's time scale is.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/ParticleSystem.h"

namespace game {

class GX_ParticleController : public engine::core::BehaviourOf<GX_ParticleController> {
public:
    engine::core::Ref<engine::render::ParticleSystem> particle;
    engine::core::Ref<engine::render::ParticleSystem> ember;
    engine::core::Ref<engine::render::ParticleSystem> smoke;

    // Tints all three systems with c and plays the main one with its children.
    void PlayParticle(engine::core::Color c);

    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;
};

}  // namespace game
