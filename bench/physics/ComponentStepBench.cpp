// The component layer's fixed step with a crowd of followers as game objects (Rigidbody and
// trigger SphereCollider, one layer per group, same-group pairs off as the game sets them):
// posing every body from its transform, the world step, and the callbacks to behaviours.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

using namespace engine::core;
using namespace engine::physics;

namespace {

class EnterCounter : public BehaviourOf<EnterCounter> {
public:
    // Static, so one total covers every follower and survives from run to run; it has to be zeroed
    // before measuring.
    static inline long long count = 0;
    void onTriggerEnter(Component&) override { ++count; }
};

void BM_ComponentStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool grid = state.range(1) != 0;
    Engine::reset();
    Debug::setStderr(false);
    Engine& engine = Engine::instance();
    PhysicsSystem& physics = engine.addSystem<PhysicsSystem>(PhysicsWorldSettings{grid, 0});
    Scene& scene = engine.scene();
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0, 1);
    constexpr float kBlock = 18;
    // Buildings 12 m wide at an 18 m pitch leave 6 m streets, whose centre lines fall on multiples
    // of kBlock.
    for (int bx = 0; bx < 14; ++bx)
        for (int bz = 0; bz < 14; ++bz) {
            GameObject& b = scene.createObject("Building");
            b.transform().setPosition(Vec3((bx + 0.5f) * kBlock, 0, (bz + 0.5f) * kBlock));
            b.addComponent<BoxCollider>().setSize(Vec3(12, 20, 12));
        }
    for (int g = 0; g < 10; ++g) Physics::ignoreLayerCollision(10 + g, 10 + g);

    // Ten packed groups on street crossings, about ten overlaps per follower.
    const float groupRadius = std::sqrt(static_cast<float>(n) / 10 / 3.1831f / 3.14159265f);
    struct Mover {
        Transform* t;
        float x, z, phase;
    };
    std::vector<Mover> movers;
    for (int i = 0; i < n; ++i) {
        const int group = i % 10;
        // The square root spreads followers evenly over the disc; a plain random radius would
        // crowd its middle. With 10000 bodies, each group has 1000 on a disc of 10 m radius.
        const float rr = groupRadius * std::sqrt(u(rng)), ang = 6.2831853f * u(rng);
        GameObject& f = scene.createObject("Follower");
        f.setLayer(10 + group);
        // Whole multiples of kBlock put each group on a crossing: group 1 sits at x = 54, z = 180.
        // The nearest two centres are about 40 m apart, so even 10 m groups stay clear of each
        // other.
        const float x = (2 + group) * kBlock + rr * std::cos(ang), z = (3 + (group * 7) % 9) * kBlock + rr * std::sin(ang);
        f.transform().setPosition(Vec3(x, 0, z));
        f.addComponent<Rigidbody>().isKinematic = true;
        auto& c = f.addComponent<SphereCollider>();
        c.setIsTrigger(true);
        c.setCenter(Vec3(0, 0.9f, 0));
        f.addComponent<EnterCounter>();
        // With a shared phase every follower would shift by the same offset and pairs would keep
        // their distance. The transform pointer is used until the last step, so it must outlive
        // the creation of further objects.
        movers.push_back({&f.transform(), x, z, 6.2831853f * u(rng)});
    }
    float t = 0;
    auto stepOnce = [&] {
        t += 0.02f;
        for (Mover& m : movers) {
            const float w = m.phase + t * 5;
            // Worked out from the resting place, not the last position, so nobody drifts: a 0.3 m
            // circle at 5 rad/s, about 3 cm a step.
            m.t->setPosition(Vec3(m.x + 0.3f * std::cos(w), 0, m.z + 0.3f * std::sin(w)));
        }
        physics.onFixedStep(0.02f);
    };
    // Warm-up keeps the first steps, when the initial overlaps appear, out of the timing; the
    // count is cleared after it for the same reason.
    for (int i = 0; i < 5; ++i) stepOnce();
    EnterCounter::count = 0;
    for (auto _ : state) stepOnce();
    const auto steps = static_cast<double>(state.iterations());
    // An inverted rate gives seconds per body and step: 10000 bodies over 100 steps in 2 s make 2
    // microseconds.
    state.counters["per_body"] =
        benchmark::Counter(static_cast<double>(n) * steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["callbacks_per_step"] = static_cast<double>(EnterCounter::count) / steps;
    state.SetLabel(grid ? "grid" : "box2d");
    Engine::reset();
    Debug::setStderr(true);
}

BENCHMARK(BM_ComponentStep)
    ->ArgNames({"bodies", "grid"})
    ->Args({500, 1})
    ->Args({2000, 1})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
