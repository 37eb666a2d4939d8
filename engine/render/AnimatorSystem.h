#pragma once
// Advances every enabled Animator once per frame in the render phase, over the animators'
// dense playback table: pending triggers start their cross-fades, clip times move on (scaled
// or unscaled time per animator) and finished fades end. It runs in onRender rather than
// onAfterUpdate so that triggers set anywhere in the frame (update, routines, navigation,
// lateUpdate, visibility callbacks) take effect in the pose drawn this same frame, and the
// pose is sampled once, just before drawing. Add it before the system that draws.

#include "engine/core/Engine.h"

namespace engine::render {

class AnimatorSystem final : public engine::core::EngineSystem {
public:
    void onRender() override;
    // One step of dt seconds of game time and unscaledDt of wall time.
    static void advance(float dt, float unscaledDt);
};

}  // namespace engine::render
