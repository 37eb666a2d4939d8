#include "game/crowd/GX_AnimationController.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Reset.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"

namespace game {

namespace {
const std::string kIdle = "idle";
const std::string kWalk = "walk";
const std::string kRun = "run";

// Enabled controllers in the order they were enabled; a controller that leaves leaves a hole,
// closed by the next pass, so the order holds. Beside it, the enabled controllers whose state
// changed since the last step (once per change; a controller leaves it when it leaves the
// list).
struct ControllerList {
    std::vector<GX_AnimationController*> items;
    size_t holes = 0;
    std::mutex changesMutex;
    std::vector<GX_AnimationController*> changes;
    std::vector<GX_AnimationController*> due;  // scratch of the pass
};
// Never destroyed: controllers still alive while statics are torn down at exit leave it.
ControllerList& controllers() {
    static ControllerList* list = new ControllerList();
    return *list;
}
const bool kListReset = engine::core::registerReset([] {
    // The engine is gone with every object in it; nothing listed is alive.
    controllers().items.clear();
    controllers().holes = 0;
    controllers().changes.clear();
    controllers().due.clear();
});
}  // namespace

GX_AnimationController::GX_AnimationController(const GX_AnimationController& other)
    : BehaviourOf(other),
      thisAnimator(other.thisAnimator),
      currentAnimState_(other.currentAnimState_),
      lastAnimState(other.lastAnimState) {}

GX_AnimationController::~GX_AnimationController() { leaveList(); }

void GX_AnimationController::start() {
    // Characters are moved by their navigation agent or character controller only.
    if (engine::render::Animator* a = thisAnimator.get()) a->setApplyRootMotion(false);
}

void GX_AnimationController::onEnable() {
    if (engine::core::Scene* scene = gameObject().scene()) scene->addFixedStepPass(&GX_AnimationController::stepAll);
    if (listIndex_ >= 0) return;
    ControllerList& list = controllers();
    listIndex_ = static_cast<int32_t>(list.items.size());
    list.items.push_back(this);
    if (currentAnimState_ != lastAnimState) markChanged();  // set while disabled, or loaded so
}

void GX_AnimationController::onDisable() { leaveList(); }

void GX_AnimationController::changeState(int state) {
    currentAnimState_ = state;
    if (listIndex_ >= 0) markChanged();  // a disabled one is looked at when it is enabled
}

void GX_AnimationController::markChanged() {
    ControllerList& list = controllers();
    std::lock_guard<std::mutex> lock(list.changesMutex);
    list.changes.push_back(this);
}

void GX_AnimationController::leaveList() {
    if (listIndex_ < 0) return;
    ControllerList& list = controllers();
    const size_t i = static_cast<size_t>(listIndex_);
    if (i < list.items.size() && list.items[i] == this) {
        list.items[i] = nullptr;
        ++list.holes;
    }
    listIndex_ = -1;
    if (!list.changes.empty()) std::erase(list.changes, this);
}

void GX_AnimationController::stepAll() {
    ControllerList& list = controllers();
    if (list.holes) {
        size_t w = 0;
        for (GX_AnimationController* c : list.items) {
            if (!c) continue;
            c->listIndex_ = static_cast<int32_t>(w);
            list.items[w++] = c;
        }
        list.items.resize(w);
        list.holes = 0;
    }
    // The triggers are set in list order on this thread (an animator may log a warning).
    // Setting a trigger runs no game code, so neither list changes during the pass.
    std::vector<GX_AnimationController*>& due = list.due;
    due.clear();
    due.swap(list.changes);
    std::sort(due.begin(), due.end(),
              [](const GX_AnimationController* a, const GX_AnimationController* b) { return a->listIndex_ < b->listIndex_; });
    due.erase(std::unique(due.begin(), due.end()), due.end());  // changed more than once
    for (GX_AnimationController* c : due) {
        if (c->currentAnimState_ == c->lastAnimState) continue;  // changed back meanwhile
        if (c->started()) c->AnimUpdate();
        // Not started yet, or no animator: the change stays pending for the next step.
        if (c->currentAnimState_ != c->lastAnimState) c->markChanged();
    }
    due.clear();
}

void GX_AnimationController::AnimUpdate() {
    engine::render::Animator* a = thisAnimator.get();
    if (!a || currentAnimState_ == lastAnimState) return;
    switch (currentAnimState_) {
        case 2: a->setTrigger(kRun); break;
        case 1: a->setTrigger(kWalk); break;
        case 0: a->setTrigger(kIdle); break;
        default: break;
    }
    lastAnimState = currentAnimState_;
}

void GX_AnimationController::deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) {
    const int before = currentAnimState_;
    loader.get(j, "currentAnimState", currentAnimState_);
    if (currentAnimState_ != before) stateChanges_.fetch_add(1, std::memory_order_relaxed);
    loader.get(j, "thisAnimator", thisAnimator);
}

}  // namespace game
