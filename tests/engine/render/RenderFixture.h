#pragma once
// A fresh engine with the render module's systems, the default screen and no bundle, plus a
// behaviour that counts the visibility callbacks its object receives.

#include <functional>

#include "engine/core/Engine.h"
#include "engine/render/AnimatorSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/InstancingSettings.h"
#include "engine/render/ParticleSimulation.h"
#include "engine/render/Screen.h"
#include "engine/render/VisibilitySystem.h"
#include "tests/support/EngineFixture.h"

namespace rendertest {

class VisibilityProbe : public engine::core::BehaviourOf<VisibilityProbe> {
public:
    int becameVisible = 0;
    int becameInvisible = 0;
    std::function<void()> onVisible;
    std::function<void()> onInvisible;
    void onBecameVisible() override {
        ++becameVisible;
        if (onVisible) onVisible();
    }
    void onBecameInvisible() override {
        ++becameInvisible;
        if (onInvisible) onInvisible();
    }
};

class RenderTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        visibility = &engine().addSystem<engine::render::VisibilitySystem>();
        engine().addSystem<engine::render::AnimatorSystem>();
        engine().addSystem<engine::render::ParticleSimulation>();
    }
    // A camera at `position` looking along +z.
    engine::render::Camera& makeCamera(const engine::core::Vec3& position = {0, 0, -10}, const char* tag = nullptr) {
        auto& go = scene().createObject("Camera");
        if (tag) go.setTag(tag);
        go.transform().setPosition(position);
        return go.addComponent<engine::render::Camera>();
    }
    engine::render::VisibilitySystem* visibility = nullptr;
};

}  // namespace rendertest
