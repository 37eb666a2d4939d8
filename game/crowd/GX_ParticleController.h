#pragma once
// The burst a follower plays when it joins a group, tinted in the group's colour and run on
// wall time so it looks the same whatever the game's time scale is.
//
// The burst is a template (a particle system with child systems). Followers do not carry a
// copy each: a burst plays from a pool of copies shared by every controller that names the
// same template, placed where the follower stands at the time of the play. A copy goes back
// to the pool once its systems stopped and their last particle died, so the crowd holds about
// as many bursts as play at once. A controller with no template plays the systems it names
// directly (particle, with ember and smoke tinted alike).

#include <cstddef>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/ParticleSystem.h"

namespace game {

class GX_ParticleController : public engine::core::BehaviourOf<GX_ParticleController> {
public:
    engine::core::Ref<engine::core::GameObject> burst;  // template, placed relative to this object
    engine::core::Ref<engine::render::ParticleSystem> particle;
    engine::core::Ref<engine::render::ParticleSystem> ember;
    engine::core::Ref<engine::render::ParticleSystem> smoke;

    // Tints every system of the burst with c and plays the main one with its children.
    void PlayParticle(engine::core::Color c);

    // Copies of `tpl` made so far and still alive (playing or idle).
    static size_t PooledCopies(const engine::core::GameObject& tpl);

    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;
};

}  // namespace game
