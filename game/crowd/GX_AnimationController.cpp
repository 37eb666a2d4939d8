#include "game/crowd/GX_AnimationController.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Parallel.h"
#include "engine/core/Reset.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"

namespace game {

namespace {
const std::string kIdle = "idle";
const std::string kWalk = "walk";
const std::string kRun = "run";

// Enabled controllers in the order they were enabled; a controller that leaves leaves a hole,
// closed by the next pass, so the order holds.
struct ControllerList {
    std::vector<GX_AnimationController*> items;
    size_t holes = 0;
    std::vector<uint8_t> changed;  // scratch of the pass, by place in the list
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
    controllers().changed.clear();
});
}  // namespace

GX_AnimationController::GX_AnimationController(const GX_AnimationController& other)
    : BehaviourOf(other),
      currentAnimState(other.currentAnimState),
      thisAnimator(other.thisAnimator),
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
}

void GX_AnimationController::onDisable() { leaveList(); }

void GX_AnimationController::leaveList() {
    if (listIndex_ < 0) return;
    ControllerList& list = controllers();
    const size_t i = static_cast<size_t>(listIndex_);
    if (i < list.items.size() && list.items[i] == this) {
        list.items[i] = nullptr;
        ++list.holes;
    }
    listIndex_ = -1;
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
    // Finding the few controllers whose state changed reads every one of them: that part is
    // split across the workers. The triggers are then set in list order on this thread (an
    // animator may log a warning). Setting a trigger runs no game code, so the list cannot
    // change during the pass.
    const uint32_t n = static_cast<uint32_t>(list.items.size());
    // Read eight flags at a time below: padded with zeros to whole words.
    const size_t words = (size_t(n) + 7) / 8;
    list.changed.resize(words * 8);
    std::fill(list.changed.begin() + std::ptrdiff_t(n), list.changed.end(), uint8_t(0));
    GX_AnimationController* const* items = list.items.data();
    uint8_t* changed = list.changed.data();
    engine::core::Parallel::forRange(n, 512, [items, changed](uint32_t b, uint32_t e) {
        for (uint32_t i = b; i < e; ++i) {
            const GX_AnimationController* c = items[i];
            changed[i] = c && c->currentAnimState != c->lastAnimState && c->started() ? 1 : 0;
        }
    });
    // A few changes among thousands of controllers: skip the words with none.
    for (size_t w = 0; w < words; ++w) {
        uint64_t word;
        std::memcpy(&word, changed + w * 8, sizeof word);
        if (word == 0) continue;
        const size_t end = std::min(size_t(n), w * 8 + 8);
        for (size_t i = w * 8; i < end; ++i) {
            if (changed[i]) items[i]->AnimUpdate();
        }
    }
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
