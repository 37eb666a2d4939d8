// CPU cost of submitting a frame of the city with a crowd of 500, 2,000 or 10,000 animated
// characters, with instancing on (one call for the crowd) and off (one call each):
//   BM_BuildFrame   walking the renderers into the frame's arrays (no OpenGL)
//   BM_SubmitFrame  the same plus every OpenGL call, in an offscreen EGL context; the wait for
//                   the GPU (glFinish) is left out of the time.
// Counters: draw_calls per frame and characters drawn.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/gfx/GfxSystem.h"
#include "engine/gfx/HumanoidModel.h"
#include "engine/gfx/RenderTarget.h"
#include "engine/platform/OffscreenContext.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/InstancingSettings.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/VisibilitySystem.h"

using namespace engine::core;
using namespace engine::render;

namespace {

// The city block grid and a crowd packed in front of a camera that sees all of it.
void buildScene(int characters) {
    // Google Benchmark may call a benchmark function several times in one process, so each call
    // starts from an emptied engine; otherwise a second city and crowd would pile up on the first.
    Engine::reset();
    Debug::setStderr(false);
    Scene& scene = Engine::instance().scene();
    Engine::instance().addSystem<VisibilitySystem>();
    Screen::setResolution(1280, 720);

    auto& building = scene.addAsset(std::make_unique<Material>("Building", Material::kTransparentShader));
    building.setColor(Color{1, 1, 1, 1});
    // The scene takes ownership of each material through the unique_ptr, so these raw pointers
    // hold only until the next Engine::reset(). Colours run from blue to red: group 3 gets (0.3,
    // 0.5, 0.7).
    std::vector<Material*> groups;
    for (int g = 0; g < 10; ++g) {
        auto& m = scene.addAsset(std::make_unique<Material>("Group " + std::to_string(g)));
        m.setColor(Color{0.1f * static_cast<float>(g), 0.5f, 1.0f - 0.1f * static_cast<float>(g), 1});
        groups.push_back(&m);
    }
    // A 9 by 9 grid, 81 buildings, with origins 28 apart from -112 to 112 on both axes.
    for (int x = -4; x <= 4; ++x) {
        for (int z = -4; z <= 4; ++z) {
            GameObject& b = scene.createObject("Building");
            b.transform().setPosition(Vec3(static_cast<float>(x) * 28.0f, 0, static_cast<float>(z) * 28.0f));
            auto& mr = b.addComponent<MeshRenderer>();
            mr.setMesh(MeshKind::Box);
            mr.setLocalBounds(Bounds(Vec3(0, 9, 0), Vec3(18, 18, 18)));
            mr.setSharedMaterial(Ref<Material>(&building));
        }
    }
    // Characters fill rows of 100, 0.9 apart; i / side must stay an integer division to give the
    // row. Character 250 is column 50 of row 2, at x = 0, z = -38.2. More characters add rows
    // along z: 500 make 5 rows, 10,000 make 100.
    const int side = 100;
    for (int i = 0; i < characters; ++i) {
        GameObject& c = scene.createObject("Character");
        float x = static_cast<float>(i % side) * 0.9f - 45.0f;
        float z = static_cast<float>(i / side) * 0.9f - 40.0f;
        c.transform().setPosition(Vec3(x, 0, z));
        auto& s = c.addComponent<SkinnedMeshRenderer>();
        // Materials cycle by index, so each of the ten groups gets a tenth of the crowd, 50 of
        // 500.
        s.setSharedMaterial(Ref<Material>(groups[static_cast<size_t>(i % 10)]));
        auto& a = c.addComponent<Animator>();
        a.setTrigger(i % 3 == 0 ? "run" : "walk");
    }
    GameObject& cam = scene.createObject("Main Camera");
    cam.setTag(Camera::kMainCameraTag);
    cam.transform().setPosition(Vec3(0, 120, -150));
    cam.transform().setRotation(math::euler(40, 0, 0));
    auto& camera = cam.addComponent<Camera>();
    // The farthest building origins, at (±112, 0, 112), are about 309 from the camera, well inside
    // the far plane.
    camera.setClipPlanes(0.3f, 600);
    Engine::instance().frame(1.0 / 60.0);  // wakes everything, runs culling and the animators
}

// Scene, baked animation bundle and builder are prepared before the loop, and no engine frame runs
// inside it, so every pass builds from the same scene state. The counters describe the last frame
// built.
void BM_BuildFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool instanced = state.range(1) != 0;
    buildScene(n);
    engine::gfx::FrameBuilder builder;
    std::string error;
    engine::render::AnimationBundle bundle;
    engine::gfx::HumanoidModel::bake(bundle, error);
    builder.setBundle(&bundle);
    engine::gfx::RenderFrame frame;
    for (auto _ : state) {
        builder.build(*Camera::main(), instanced, frame);
        benchmark::DoNotOptimize(frame.characters[0].data());
    }
    state.counters["draw_calls"] = frame.drawCalls();
    state.counters["characters"] = static_cast<double>(frame.characterCount());
    Engine::reset();
}

void BM_SubmitFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool instanced = state.range(1) != 0;
    std::string error;
    // The context comes first because the target and GfxSystem below need a current one for their
    // OpenGL calls, and a failure here skips the run before the scene is built.
    auto context = engine::platform::OffscreenContext::createEgl(error);
    if (!context) {
        state.SkipWithError(("no offscreen OpenGL: " + error).c_str());
        return;
    }
    buildScene(n);
    auto bundle = std::make_shared<engine::render::AnimationBundle>();
    engine::gfx::HumanoidModel::bake(*bundle, error);
    // These settings are static, shared by the whole process, so they are reset after the loop to
    // keep one run's choice out of the next.
    InstancingSettings::setBundle(bundle);
    InstancingSettings::setEnabled(instanced);
    engine::gfx::RenderTarget target;
    target.create(1280, 720, 0);
    {
        // The inner block destroys the GfxSystem while the target, the context and the scene still
        // exist.
        engine::gfx::GfxSystem gfx;
        if (!gfx.init(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        gfx.setTarget(&target);
        for (auto _ : state) {
            gfx.renderNow();
            state.PauseTiming();
            // Draining the GPU after each frame keeps unfinished work from queuing up and stalling
            // a later, timed submission.
            glFinish();
            state.ResumeTiming();
        }
        state.counters["draw_calls"] = gfx.stats().scene.drawCalls;
        state.counters["characters"] = gfx.stats().scene.characters;
        gfx.shutdown();
    }
    InstancingSettings::reset();
    Engine::reset();
}

}  // namespace

BENCHMARK(BM_BuildFrame)
    ->ArgsProduct({{500, 2000, 10000}, {1, 0}})
    ->ArgNames({"characters", "instanced"})
    ->Unit(benchmark::kMillisecond);
// The extra {0, 1} run draws the city without a crowd, a baseline to subtract from the others. The
// fixed 20 iterations matter because automatic sizing counts only timed work, and the untimed
// glFinish could make such a run very long.
BENCHMARK(BM_SubmitFrame)
    ->Args({0, 1})
    ->ArgsProduct({{500, 2000, 10000}, {1, 0}})
    ->ArgNames({"characters", "instanced"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
