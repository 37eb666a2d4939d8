// NavWorld on the game's street grid against DetourCrowd on the same mesh and agents: frame
// time, time per agent, path requests served under the game's 500-iteration budget, and the
// frame-time spread when a quarter of the crowd re-targets at once.

#include <benchmark/benchmark.h>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/Log.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavWorld.h"

using namespace engine::nav;

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kGameBudget = 500;
constexpr int kBlocks = 9;        // per side
constexpr float kBlock = 20.0f;   // block edge
constexpr float kStreet = 8.0f;   // street width; half of it runs along the ground's edge
constexpr float kCity = kBlocks * (kBlock + kStreet);  // 252 m

// The 252 m grid: 9 x 9 blocks of 20 m, 8 m streets between them, 4 m along the edges.
NavGeometry city() {
    NavGeometry g;
    g.grounds.push_back({Vec3(kCity / 2, 0, kCity / 2), Vec2(kCity, kCity)});
    for (int x = 0; x < kBlocks; ++x) {
        for (int z = 0; z < kBlocks; ++z) {
            const float h = 8.0f + float((x * 7 + z * 3) % 5) * 4.0f;
            const float cx = kStreet / 2 + kBlock / 2 + float(x) * (kBlock + kStreet);
            const float cz = kStreet / 2 + kBlock / 2 + float(z) * (kBlock + kStreet);
            g.boxes.push_back({Vec3(cx, h / 2, cz), Vec3(kBlock, h, kBlock), 0});
        }
    }
    return g;
}

const NavMesh& cityMesh() {
    static std::unique_ptr<NavMesh> mesh = [] {
        engine::core::Debug::setStderr(false);
        return NavMeshBuilder::build(city());
    }();
    return *mesh;
}

// A random point on a street centre line (between blocks or along the edge).
class StreetPoints {
public:
    explicit StreetPoints(uint32_t seed) : rng_(seed) {}
    Vec3 next() {
        const int line = std::uniform_int_distribution<int>(0, kBlocks)(rng_);
        const float across = line == 0 ? 2.0f : line == kBlocks ? kCity - 2.0f : float(line) * (kBlock + kStreet);
        const float along = std::uniform_real_distribution<float>(2.0f, kCity - 2.0f)(rng_);
        return (rng_() & 1) ? Vec3(across, 0, along) : Vec3(along, 0, across);
    }

private:
    std::mt19937 rng_;
};

// A crowd on the city with every agent walking a path to a street point.
struct Crowd {
    explicit Crowd(int n) : points(7) {
        world.setMesh(&cityMesh());
        for (int i = 0; i < n; ++i) agents.push_back(world.addAgent(points.next()));
        for (const auto& a : agents) world.setDestination(a, points.next());
        world.setPathfindingIterationsPerFrame(1 << 30);
        world.update(0.0f);
        world.setPathfindingIterationsPerFrame(kGameBudget);
        // Every agent just got a path and looks up its first corner; start measuring after.
        for (int i = 0; i < 10; ++i) world.update(kDt);
    }
    // What the game does between frames: arrivals pick their next wander point.
    void retargetArrived() {
        for (const auto& a : agents)
            if (world.hasArrived(a) && !world.pathPending(a)) world.setDestination(a, points.next());
    }
    NavWorld world;
    std::vector<NavAgentHandle> agents;
    StreetPoints points;
};

void perAgentCounters(benchmark::State& state, int agents, int64_t served, int64_t iterations) {
    state.counters["agents"] = agents;
    state.counters["time_per_agent"] =
        benchmark::Counter(double(agents), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["served_per_frame"] = benchmark::Counter(double(served), benchmark::Counter::kAvgIterations);
    // Per second of game time at 60 frames a second.
    state.counters["served_per_game_s"] = benchmark::Counter(double(served) / kDt, benchmark::Counter::kAvgIterations);
    state.counters["iterations_per_frame"] = benchmark::Counter(double(iterations), benchmark::Counter::kAvgIterations);
}

void BM_NavWorldUpdate(benchmark::State& state) {
    const int n = int(state.range(0));
    Crowd crowd(n);
    int64_t served = 0, iterations = 0;
    for (auto _ : state) {
        crowd.world.update(kDt);
        served += crowd.world.lastFrameStats().searchesCompleted;
        iterations += crowd.world.lastFrameStats().iterations;
        crowd.retargetArrived();
    }
    perAgentCounters(state, n, served, iterations);
}
BENCHMARK(BM_NavWorldUpdate)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A quarter of the crowd picks a new destination at once every second; the budget spreads
// their searches, so no frame should cost much more than the typical one.
void BM_NavWorldRetargetBurst(benchmark::State& state) {
    const int n = int(state.range(0));
    Crowd crowd(n);
    std::vector<double> frameUs;
    frameUs.reserve(1 << 16);
    int64_t served = 0, iterations = 0, frame = 0;
    for (auto _ : state) {
        if (frame % 60 == 0) {
            for (size_t i = size_t(frame / 60 % 4); i < crowd.agents.size(); i += 4)
                crowd.world.setDestination(crowd.agents[i], crowd.points.next());
        }
        const auto t0 = std::chrono::steady_clock::now();
        crowd.world.update(kDt);
        const auto t1 = std::chrono::steady_clock::now();
        if (frameUs.size() < frameUs.capacity()) frameUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        served += crowd.world.lastFrameStats().searchesCompleted;
        iterations += crowd.world.lastFrameStats().iterations;
        ++frame;
    }
    perAgentCounters(state, n, served, iterations);
    std::sort(frameUs.begin(), frameUs.end());
    if (!frameUs.empty()) {
        const double median = frameUs[frameUs.size() / 2];
        state.counters["median_frame_us"] = median;
        state.counters["p99_frame_us"] = frameUs[frameUs.size() * 99 / 100];
        state.counters["max_frame_us"] = frameUs.back();
        state.counters["max_over_median"] = frameUs.back() / median;
    }
    state.counters["still_queued"] = crowd.world.queuedRequests();
}
BENCHMARK(BM_NavWorldRetargetBurst)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The searches alone: the queue never runs dry, agents do not move. The CPU cost of one
// frame's budget and how many requests it serves.
void BM_PathSearchBudget(benchmark::State& state) {
    Crowd crowd(2000);
    int64_t served = 0, iterations = 0;
    size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        while (crowd.world.queuedRequests() < 200) {
            crowd.world.setDestination(crowd.agents[next], crowd.points.next());
            next = (next + 1) % crowd.agents.size();
        }
        state.ResumeTiming();
        crowd.world.update(0.0f);
        served += crowd.world.lastFrameStats().searchesCompleted;
        iterations += crowd.world.lastFrameStats().iterations;
    }
    state.counters["served_per_frame"] = benchmark::Counter(double(served), benchmark::Counter::kAvgIterations);
    state.counters["served_per_cpu_s"] = benchmark::Counter(double(served), benchmark::Counter::kIsRate);
    state.counters["iterations_per_frame"] = benchmark::Counter(double(iterations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PathSearchBudget)->Unit(benchmark::kMicrosecond);

// DetourCrowd on the same mesh, agents and destinations, as the reference.
void crowdReference(benchmark::State& state, unsigned char updateFlags) {
    const int n = int(state.range(0));
    // dtCrowd wants a mutable mesh pointer; it only reads through it.
    dtNavMesh* nav = const_cast<dtNavMesh*>(&cityMesh().detour());
    dtCrowd* crowd = dtAllocCrowd();
    crowd->init(n, 0.5f, nav);
    dtCrowdAgentParams p{};
    p.radius = 0.5f;
    p.height = 2.0f;
    p.maxAcceleration = 8.0f;
    p.maxSpeed = 3.5f;
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = updateFlags;
    p.obstacleAvoidanceType = 0;
    StreetPoints points(7);
    const float* ext = crowd->getQueryHalfExtents();
    auto target = [&](int idx) {
        const Vec3 goal = points.next();
        dtPolyRef ref = 0;
        float pt[3];
        crowd->getNavMeshQuery()->findNearestPoly(&goal.x, ext, crowd->getFilter(0), &ref, pt);
        if (ref) crowd->requestMoveTarget(idx, ref, pt);
    };
    for (int i = 0; i < n; ++i) {
        const Vec3 start = points.next();
        crowd->addAgent(&start.x, &p);
    }
    for (int i = 0; i < n; ++i) target(i);
    for (int i = 0; i < 30; ++i) crowd->update(kDt, nullptr);  // its queue takes a few frames to fill paths

    for (auto _ : state) {
        crowd->update(kDt, nullptr);
        for (int i = 0; i < n; ++i) {
            const dtCrowdAgent* a = crowd->getAgent(i);
            if (a->active && a->targetState == DT_CROWDAGENT_TARGET_VALID && a->ncorners > 0 &&
                (a->cornerFlags[a->ncorners - 1] & DT_STRAIGHTPATH_END) &&
                dtVdist2D(a->npos, &a->cornerVerts[(a->ncorners - 1) * 3]) < 0.3f)
                target(i);
        }
    }
    state.counters["agents"] = n;
    state.counters["time_per_agent"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    dtFreeCrowd(crowd);
}

void BM_DetourCrowdFull(benchmark::State& state) {
    crowdReference(state, DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                              DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO);
}
BENCHMARK(BM_DetourCrowdFull)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_DetourCrowdSeparationOnly(benchmark::State& state) { crowdReference(state, DT_CROWD_SEPARATION); }
BENCHMARK(BM_DetourCrowdSeparationOnly)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_BuildCityMesh(benchmark::State& state) {
    const NavGeometry g = city();
    NavBuildSettings s;
    s.threads = int(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(NavMeshBuilder::build(g, s));
}
BENCHMARK(BM_BuildCityMesh)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
