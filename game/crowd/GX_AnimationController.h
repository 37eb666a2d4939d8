#pragma once
// Turns the numeric animation state that movement code writes freely (0 idle, 1 walk, 2 run)
// into one animator trigger per change, checked every physics step.

#include "engine/core/Component.h"
#include "engine/render/Animator.h"

namespace game {

class GX_AnimationController : public engine::core::BehaviourOf<GX_AnimationController> {
public:
    int currentAnimState = 0;
    engine::core::Ref<engine::render::Animator> thisAnimator;

    // Fires "idle", "walk" or "run" when the state differs from the last one fired for;
    // without an animator nothing happens and the change stays pending.
    void AnimUpdate();

    void start() override;
    void fixedUpdate() override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;

private:
    int lastAnimState = 0;
};

}  // namespace game
