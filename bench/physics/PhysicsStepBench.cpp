// Cost of one physics step with a crowd of driven trigger circles in a 252 m street grid:
// sparse (spread over the streets) or packed (ten groups, about ten overlaps per body), with
// same-group pairs filtered by layer or not, through Box2D's broad phase or the trigger grid.
// Every step re-poses every body first, as the component layer does. Ten 5 m scan volumes (one
// per group leader) sweep through the crowd as well.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/physics/PhysicsWorld.h"

using namespace engine::physics;

namespace {

constexpr float kCity = 252;
constexpr int kBlocks = 14;  // 18 m blocks: 12 m buildings, 6 m streets
constexpr float kBlock = kCity / kBlocks;
constexpr float kRadius = 0.5f;
constexpr int kGroups = 10;
constexpr int kFirstGroupLayer = 10;

struct Agent {
    BodyHandle h;
    float x, z, phase, speed;
    bool alongX;
};

struct Scan {
    BodyHandle h;
    float x, z;
};

struct Crowd {
    PhysicsWorld world;
    std::vector<Agent> agents;
    std::vector<Scan> scans;
    float t = 0;

    Crowd(int n, bool packed, bool filterGroups, bool grid) : world(PhysicsWorldSettings{grid, 0}) {
        std::mt19937 rng(12345);
        std::uniform_real_distribution<float> u(0, 1);
        for (int bx = 0; bx < kBlocks; ++bx)
            for (int bz = 0; bz < kBlocks; ++bz)
                world.createBody(BodyDesc::staticBox((bx + 0.5f) * kBlock, (bz + 0.5f) * kBlock, 12, 12, 0, 0,
                                                     10 + 20 * u(rng)));
        if (filterGroups)
            for (int g = 0; g < kGroups; ++g)
                world.layerCollision(kFirstGroupLayer + g, kFirstGroupLayer + g, false);

        // About ten neighbours within one diameter: density 10 / (pi * (2r)^2) per square metre.
        const float density = 10 / (3.14159265f * 4 * kRadius * kRadius);
        const float groupRadius = std::sqrt(static_cast<float>(n) / kGroups / density / 3.14159265f);
        agents.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const int group = i % kGroups;
            Agent a{};
            if (packed) {
                // Groups gathered on street crossings.
                const float cx = (2 + group) * kBlock, cz = (3 + (group * 7) % 9) * kBlock;
                const float rr = groupRadius * std::sqrt(u(rng)), ang = 6.2831853f * u(rng);
                a.x = cx + rr * std::cos(ang);
                a.z = cz + rr * std::sin(ang);
            } else {
                // On a street: one coordinate on a street centre line, the other anywhere.
                a.alongX = u(rng) < 0.5f;
                const float line = std::floor(u(rng) * kBlocks) * kBlock + (u(rng) - 0.5f) * 4;
                const float run = u(rng) * kCity;
                a.x = a.alongX ? run : line;
                a.z = a.alongX ? line : run;
            }
            a.phase = 6.2831853f * u(rng);
            a.speed = 4 + 2 * u(rng);
            BodyDesc d = BodyDesc::circle(BodyMotion::Dynamic, a.x, a.z, kRadius, 0, 1.8f, true);
            d.layer = kFirstGroupLayer + group;
            d.userValue = static_cast<uint64_t>(i + 1);
            a.h = world.createBody(d);
            agents.push_back(a);
        }
        for (int g = 0; g < kGroups; ++g) {
            Scan sc{};
            sc.x = (2 + g) * kBlock;
            sc.z = (3 + (g * 7) % 9) * kBlock;
            BodyDesc d = BodyDesc::circle(BodyMotion::Dynamic, sc.x, sc.z, 5, 0, 2, true);
            d.layer = 21;
            sc.h = world.createBody(d);
            scans.push_back(sc);
        }
        for (int i = 0; i < 5; ++i) step(packed);
    }

    // Average number of bodies each body overlaps at its resting place (all layers counted).
    double overlapsPerBody() const {
        size_t overlaps = 0;
        for (size_t i = 0; i < agents.size(); ++i)
            for (size_t j = i + 1; j < agents.size(); ++j) {
                const float dx = agents[i].x - agents[j].x, dz = agents[i].z - agents[j].z;
                if (dx * dx + dz * dz < 4 * kRadius * kRadius) overlaps += 2;
            }
        return static_cast<double>(overlaps) / static_cast<double>(agents.size());
    }

    // Packed bodies mill about their place (overlaps keep starting and ending); sparse ones walk
    // their street at 4 to 6 m/s.
    void step(bool packed) {
        constexpr float dt = 0.02f;
        t += dt;
        for (Agent& a : agents) {
            if (packed) {
                const float w = a.phase + t * a.speed;
                world.setPose(a.h, a.x + 0.3f * std::cos(w), a.z + 0.3f * std::sin(w), 0);
            } else {
                float& run = a.alongX ? a.x : a.z;
                run += a.speed * dt;
                if (run > kCity) run -= kCity;
                world.setPose(a.h, a.x, a.z, a.alongX ? 90.0f : 0.0f);
            }
        }
        for (Scan& sc : scans) world.setPose(sc.h, sc.x + 4 * std::cos(t), sc.z + 4 * std::sin(t), 0);
        world.step(dt);
    }
};

void BM_Step(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool packed = state.range(1) != 0;
    const bool filter = state.range(2) != 0;
    const bool grid = state.range(3) != 0;
    Crowd crowd(n, packed, filter, grid);
    size_t events = 0;
    for (auto _ : state) {
        crowd.step(packed);
        events += crowd.world.events().size();
    }
    const auto steps = static_cast<double>(state.iterations());
    state.counters["per_body"] = benchmark::Counter(static_cast<double>(n) * steps,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["overlaps_per_body"] = crowd.overlapsPerBody();
    state.counters["events_per_step"] = static_cast<double>(events) / steps;
    state.SetLabel(std::string(packed ? "packed" : "sparse") + (filter ? " same-layer off" : " all layers") +
                   (grid ? " grid" : " box2d"));
}

void Args(benchmark::internal::Benchmark* b) {
    b->ArgNames({"bodies", "packed", "filter", "grid"});
    for (int grid : {0, 1})
        for (int packed : {0, 1})
            for (int filter : {0, 1})
                for (int n : {500, 2000, 10000}) b->Args({n, packed, filter, grid});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Step)->Apply(Args);

}  // namespace
