#pragma once
// Turns the numeric animation state that movement code writes freely (0 idle, 1 walk, 2 run)
// into one animator trigger per change, checked every physics step. Every enabled controller
// sits in one list that a single pass walks at the start of the step, before the behaviours'
// fixedUpdate, so thousands of characters cost no per-object call.

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Animator.h"

namespace game {

class GX_AnimationController : public engine::core::BehaviourOf<GX_AnimationController> {
public:
    int currentAnimState = 0;
    engine::core::Ref<engine::render::Animator> thisAnimator;

    GX_AnimationController() = default;
    // A copy (instantiation) joins the list when it is enabled.
    GX_AnimationController(const GX_AnimationController& other);
    GX_AnimationController& operator=(const GX_AnimationController&) = delete;
    ~GX_AnimationController() override;

    // Fires "idle", "walk" or "run" when the state differs from the last one fired for;
    // without an animator nothing happens and the change stays pending.
    void AnimUpdate();

    void start() override;
    void onEnable() override;
    void onDisable() override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;

    // The per-step pass over every enabled controller that has started, in the order they
    // were enabled.
    static void stepAll();

private:
    void leaveList();

    int lastAnimState = 0;
    int32_t listIndex_ = -1;  // place in the list, -1 while not in it
};

}  // namespace game
