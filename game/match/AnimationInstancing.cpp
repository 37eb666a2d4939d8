/*
 * Feeds the instancing renderer's shared settings from two scene components: one republishes its
 * switch every frame, the other hands over a bundle once it has been read.
 */
#include <memory>

#include "engine/core/Log.h"
#include "engine/render/AnimationBundle.h"
#include "engine/render/InstancingSettings.h"
#include "game/match/AnimationInstancingMgr.h"
#include "game/match/AnimationManager.h"

namespace game {

void AnimationInstancingMgr::lateUpdate() { engine::render::InstancingSettings::setEnabled(UseInstancing); }

engine::core::Coroutine AnimationManager::LoadAnimationAssetBundle(std::string path) {
    // Give the first frame to the scene; the bundle is read right after it.
    co_await engine::core::WaitForNextFrame{};
    auto bundle = std::make_shared<engine::render::AnimationBundle>();
    std::string error;
    if (!engine::render::AnimationBundle::read(path, *bundle, error)) {
        engine::core::Debug::logWarning("Animation bundle not loaded: " + error);
        co_return;
    }
    // Reached only after a successful read, so a failed one leaves the renderer's current bundle
    // alone.
    engine::render::InstancingSettings::setBundle(bundle);
    loaded_ = true;
}

}  // namespace game
