// Per-frame cost of the render module's passes at crowd sizes: culling, animator steps and
// particle simulation.

#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Animator.h"
#include "engine/render/AnimatorSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSimulation.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/VisibilitySystem.h"

using namespace engine::core;
using namespace engine::render;

namespace {

// A crowd spread over a 200 m square in front of the camera, about half of it in view.
void buildCrowd(int count) {
    Engine::reset();
    Debug::setStderr(false);
    Scene& s = Engine::instance().scene();
    GameObject& cam = s.createObject("Camera");
    cam.setTag(Camera::kMainCameraTag);
    cam.transform().setPosition({0, 20, -10});
    cam.transform().setRotation(math::euler(30, 0, 0));
    cam.addComponent<Camera>();
    // The fixed seed gives every run the same crowd. The shift drops the low bits, which repeat
    // soonest in a generator of this kind, and the 24 left fit a float exactly, so the result
    // stays below 1.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int i = 0; i < count; ++i) {
        GameObject& go = s.createObject("Pedestrian");
        // Braces evaluate left to right, so x takes the first draw and z the second: x spans -100
        // to 100 and z -50 to 150, which puts some pedestrians behind the camera at z = -10.
        go.transform().setPosition({next() * 200 - 100, 0, next() * 200 - 50});
        go.addComponent<SkinnedMeshRenderer>();
        go.addComponent<Animator>();
    }
}

void BM_VisibilityPass(benchmark::State& state) {
    buildCrowd(static_cast<int>(state.range(0)));
    VisibilitySystem system;
    for (auto _ : state) {
        // Nothing moves between iterations, so each pass culls the same scene.
        system.cullNow();
        benchmark::DoNotOptimize(system.visibleCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["visible"] = static_cast<double>(system.visibleCount());
    Engine::reset();
}
BENCHMARK(BM_VisibilityPass)->Arg(1000)->Arg(10000);

void BM_AnimatorStep(benchmark::State& state) {
    buildCrowd(static_cast<int>(state.range(0)));
    // Looked up once, outside the timing; the pointers are used only until the reset at the end.
    auto animators = findObjectsOfType<Animator>();
    int frame = 0;
    for (auto _ : state) {
        // A tenth of the crowd changes gait each frame.
        for (size_t i = static_cast<size_t>(frame % 10); i < animators.size(); i += 10) {
            // Frame 3 sends "run" to animators 3, 13, 23 and so on, and frame 13 sends "walk" to
            // the same ones, so each is triggered every ten frames, with the gait alternating.
            animators[i]->setTrigger(frame % 20 < 10 ? "run" : "walk");
        }
        AnimatorSystem::advance(1.0f / 30.0f, 1.0f / 30.0f);
        ++frame;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    Engine::reset();
}
BENCHMARK(BM_AnimatorStep)->Arg(1000)->Arg(10000);

void BM_ParticleStep(benchmark::State& state) {
    Engine::reset();
    Debug::setStderr(false);
    const int systems = static_cast<int>(state.range(0));
    for (int i = 0; i < systems; ++i) {
        auto& ps = Engine::instance().scene().createObject("Confetti").addComponent<ParticleSystem>();
        // The settings below are made while the system is stopped, and play() then starts it with
        // them.
        ps.stop(false, true);
        ps.main().looping = true;
        ps.main().duration = 0.5f;
        // A burst of 200 every 0.5 s, each particle living 2 s, keeps about 800 alive, under the
        // cap of 1000. The item count below uses that 800, so change them together.
        ps.main().burstCount = 200;
        ps.main().startLifetime = 2.0f;
        ps.main().gravityModifier = 1.0f;
        ps.main().maxParticles = 1000;
        ps.play();
    }
    // 90 steps are 3 s, longer than one lifetime, so by then particles die as fast as they are
    // emitted.
    for (int i = 0; i < 90; ++i) ParticleSimulation::advance(1.0f / 30.0f, 1.0f / 30.0f);  // reach steady state
    for (auto _ : state) ParticleSimulation::advance(1.0f / 30.0f, 1.0f / 30.0f);
    state.SetItemsProcessed(state.iterations() * systems * 800);
    Engine::reset();
}
BENCHMARK(BM_ParticleStep)->Arg(10)->Arg(100);

}  // namespace
