#pragma once
// Loads the baked-animation bundle (clips baked into a texture) for the instancing renderer.

#include <string>

#include "engine/core/Coroutine.h"
#include "game/state/GX_Singleton.h"

namespace game {

class AnimationManager : public GX_Singleton<AnimationManager> {
public:
    // A timed routine for the caller to start: reads and checks the bundle, then hands it to
    // the renderer. A missing or broken file logs one line and the game goes on without it.
    engine::core::Coroutine LoadAnimationAssetBundle(std::string path);
    bool loaded() const { return loaded_; }

private:
    bool loaded_ = false;
};

}  // namespace game
