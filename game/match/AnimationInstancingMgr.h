#pragma once
// The scene-wide switch of the animation-instancing renderer: with UseInstancing on, all
// characters of a material draw in one instanced call.

#include "game/state/GX_Singleton.h"

namespace game {

class AnimationInstancingMgr : public GX_Singleton<AnimationInstancingMgr> {
public:
    bool UseInstancing = false;

    void lateUpdate() override;  // publishes the switch to the renderer
};

}  // namespace game
