#pragma once
// Steps every enabled, playing ParticleSystem once per frame in the render phase, each on
// game time or wall time as its main module asks.

#include "engine/core/Engine.h"

namespace engine::render {

class ParticleSimulation final : public engine::core::EngineSystem {
public:
    void onRender() override;
    static void advance(float dt, float unscaledDt);
};

}  // namespace engine::render
