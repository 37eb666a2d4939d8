#include "game/crowd/GX_AnimationController.h"

#include <string>

#include "engine/core/SceneLoader.h"

namespace game {

namespace {
const std::string kIdle = "idle";
const std::string kWalk = "walk";
const std::string kRun = "run";
}  // namespace

void GX_AnimationController::start() {
    // Characters are moved by their navigation agent or character controller only.
    if (engine::render::Animator* a = thisAnimator.get()) a->setApplyRootMotion(false);
}

void GX_AnimationController::fixedUpdate() {
    if (thisAnimator) AnimUpdate();
}

void GX_AnimationController::AnimUpdate() {
    engine::render::Animator* a = thisAnimator.get();
    if (!a || currentAnimState == lastAnimState) return;
    switch (currentAnimState) {
        case 2: a->setTrigger(kRun); break;
        case 1: a->setTrigger(kWalk); break;
        case 0: a->setTrigger(kIdle); break;
        default: break;
    }
    lastAnimState = currentAnimState;
}

void GX_AnimationController::deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) {
    loader.get(j, "currentAnimState", currentAnimState);
    loader.get(j, "thisAnimator", thisAnimator);
}

}  // namespace game
