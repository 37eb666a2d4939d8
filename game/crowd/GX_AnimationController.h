#pragma once
// Turns the numeric animation state that movement code sets (0 idle, 1 walk, 2 run) into one
// animator trigger per change, fired at the start of the next physics step, before the
// behaviours' fixedUpdate. A change puts the controller on a short list, so a step reaches
// only the few characters whose state changed, however many there are.

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Animator.h"

namespace game {

class GX_AnimationController : public engine::core::BehaviourOf<GX_AnimationController> {
public:
    engine::core::Ref<engine::render::Animator> thisAnimator;

    int currentAnimState() const { return currentAnimState_; }
    // May be called from several threads at once for different controllers (the follow
    // system sets the crowd's states in parallel).
    void setCurrentAnimState(int state) {
        if (state != currentAnimState_) {  // the crowd sets it every frame
            stateChanges_.fetch_add(1, std::memory_order_relaxed);
            changeState(state);
        }
    }
    // The same, not counted in stateChanges(): for a pass that keeps track itself of the
    // states it sets.
    void setTrackedAnimState(int state) {
        if (state != currentAnimState_) changeState(state);
    }
    // Counts the state changes of any controller made by setCurrentAnimState or loading: while
    // it stays the same, every change was made through setTrackedAnimState.
    static uint32_t stateChanges() { return stateChanges_.load(std::memory_order_relaxed); }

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

    // The per-step pass over the enabled, started controllers whose state changed, in the
    // order they were enabled.
    static void stepAll();

private:
    void leaveList();
    void markChanged();
    void changeState(int state);

    static inline std::atomic<uint32_t> stateChanges_{1};
    int currentAnimState_ = 0;
    int lastAnimState = 0;
    int32_t listIndex_ = -1;  // place in the list, -1 while not in it
};

}  // namespace game
