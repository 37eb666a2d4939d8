// NavWorld on a 252 m street grid against DetourCrowd on the same mesh and agents, at the
// game's frame step (1/30 s) and follower size (radius 0.35, walking at 4 m/s): frame time,
// time per moving agent, path requests answered from the wander nodes' trees and by searches
// under the game's 500-iteration budget, and the frame-time spread when a quarter of the crowd
// re-targets at once. Everyone walks from the first measured frame.
//
//   build/bench/nav/bench_nav --benchmark_counters_tabular=true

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

#include "bench/support/DetourCrowdReference.h"
#include "engine/core/Log.h"
#include "engine/core/Parallel.h"
#include "engine/nav/NavAgentGrid.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavWorld.h"

using namespace engine::nav;

namespace {

// Repeated runs (--benchmark_repetitions=3) report their fastest beside mean and median.
double fastest(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

constexpr float kDt = 1.0f / 30.0f;
constexpr int kGameBudget = 500;
constexpr int kWanderNodes = 280;  // as many as the game's city has
constexpr float kRadius = 0.35f, kSpeed = 4.0f, kAcceleration = 4.0f;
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

// Wander nodes on street points, each a path target of the world.
std::vector<Vec3> wanderNodes() {
    StreetPoints points(11);
    std::vector<Vec3> nodes;
    for (int i = 0; i < kWanderNodes; ++i) nodes.push_back(points.next());
    return nodes;
}

// A crowd on the city with every agent walking to a wander node, as the game's pedestrians.
struct Crowd {
    explicit Crowd(int n) : points(7), nodes(wanderNodes()), rng(3) {
        world.setMesh(&cityMesh());
        world.setPathfindingIterationsPerFrame(kGameBudget);
        for (const Vec3& node : nodes) world.addTarget(node, false);
        NavAgentParams p;
        p.radius = kRadius;
        p.speed = kSpeed;
        p.acceleration = kAcceleration;
        for (int i = 0; i < n; ++i) agents.push_back(world.addAgent(points.next(), p));
        for (const auto& a : agents) world.setDestination(a, node());
        // Every agent gets its way in the first update and looks up its first corner; start
        // measuring after.
        for (int i = 0; i < 10; ++i) world.update(kDt);
    }
    Vec3 node() { return nodes[std::uniform_int_distribution<size_t>(0, nodes.size() - 1)(rng)]; }
    // What the game's pedestrians do between frames: one that arrived, or came within 2 m of
    // its node (waiting behind others gathered there), picks its next wander node.
    void retargetArrived() {
        for (const auto& a : agents) {
            if (world.pathPending(a)) continue;
            const Vec3 p = world.position(a), d = world.destination(a);
            if (world.hasArrived(a) || (p.x - d.x) * (p.x - d.x) + (p.z - d.z) * (p.z - d.z) < 4.0f)
                world.setDestination(a, node());
        }
    }
    int moving() const {
        int n = 0;
        for (const auto& a : agents) n += glm::length(world.velocity(a)) > 0.1f;
        return n;
    }
    NavWorld world;
    std::vector<NavAgentHandle> agents;
    StreetPoints points;
    std::vector<Vec3> nodes;
    std::mt19937 rng;
};

// Kept out of line so callgrind can count the measured updates alone
// (--toggle-collect=*measuredUpdate*); frames_total counts them over the whole process, the
// runs that size a benchmark included, which is what such a count divides by.
long long measuredUpdates = 0;
[[gnu::noinline]] void measuredUpdate(NavWorld& world) {
    ++measuredUpdates;
    world.update(kDt);
}

void perAgentCounters(benchmark::State& state, int agents, int moving, int64_t trees, int64_t searches) {
    state.counters["agents"] = agents;
    state.counters["moving"] = moving;
    state.counters["time_per_moving"] =
        benchmark::Counter(double(std::max(moving, 1)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Per second of game time at 30 frames a second.
    state.counters["tree_paths_per_game_s"] = benchmark::Counter(double(trees) / kDt, benchmark::Counter::kAvgIterations);
    state.counters["searches_per_game_s"] = benchmark::Counter(double(searches) / kDt, benchmark::Counter::kAvgIterations);
}

// Arguments: agents/threads.
void BM_NavWorldUpdate(benchmark::State& state) {
    const int n = int(state.range(0));
    engine::core::Parallel::setThreads(int(state.range(1)));
    Crowd crowd(n);
    int64_t trees = 0, searches = 0;
    double updateSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        measuredUpdate(crowd.world);
        updateSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        trees += crowd.world.lastFrameStats().treePaths;
        searches += crowd.world.lastFrameStats().searchesCompleted;
        crowd.retargetArrived();
    }
    perAgentCounters(state, n, crowd.moving(), trees, searches);
    // The time is the whole iteration (the update and the pedestrians' retargeting after it,
    // which reads every agent through its handle); this is the update alone.
    state.counters["update_us"] = benchmark::Counter(updateSeconds * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["threads"] = double(state.range(1));
    state.counters["frames_total"] = double(measuredUpdates);
    state.counters["bytes_per_agent"] = double(crowd.world.agentBytes()) / double(n);
    engine::core::Parallel::setThreads(0);
}
BENCHMARK(BM_NavWorldUpdate)
    ->ArgNames({"agents", "threads"})
    ->Args({500, 1})
    ->Args({2000, 1})
    ->Args({10000, 1})
    ->Args({10000, 7})
    ->Args({10000, 8})
    ->Args({50000, 8})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
// The same on one thread over a fixed 60 frames after the start, for instruction counts that
// compare between builds: callgrind with --toggle-collect=*measuredUpdate* and this filter
// alone counts exactly 60 updates.
BENCHMARK(BM_NavWorldUpdate)
    ->Name("BM_NavWorldUpdateFixed")
    ->ArgNames({"agents", "threads"})
    ->Args({500, 1})
    ->Args({2000, 1})
    ->Args({10000, 1})
    ->Iterations(60)
    ->Unit(benchmark::kMicrosecond);

// The agent grid alone, over the positions of a walking crowd: what a frame's neighbour
// search set-up costs at each crowd size (one thread).
void BM_AgentGridBuild(benchmark::State& state) {
    const int n = int(state.range(0));
    engine::core::Parallel::setThreads(1);
    Crowd crowd(n);
    engine::core::Parallel::setThreads(int(state.range(1)));
    for (int i = 0; i < 60; ++i) {
        crowd.world.update(kDt);
        crowd.retargetArrived();
    }
    std::vector<Vec3> positions;
    for (const auto& a : crowd.agents) positions.push_back(crowd.world.position(a));
    NavAgentGrid grid;
    for (auto _ : state) {
        grid.build(positions.data(), uint32_t(positions.size()), 2.0f * kRadius * NavWorldSettings{}.separationRange);
        benchmark::DoNotOptimize(grid.items().data());
    }
    state.counters["agents"] = n;
    state.counters["dense"] = grid.dense();
    state.counters["bytes_per_agent"] = double(grid.bytes()) / double(n);
    state.counters["time_per_agent"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    engine::core::Parallel::setThreads(0);
}
// Arguments: agents/threads (the crowd walks on one thread; the grid builds on these).
BENCHMARK(BM_AgentGridBuild)
    ->ArgNames({"agents", "threads"})
    ->Args({500, 1})
    ->Args({10000, 1})
    ->Args({50000, 1})
    ->Args({10000, 8})
    ->Args({50000, 8})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

// A quarter of the crowd picks a new destination at once every second: wander nodes answered
// from their trees (toNodes) or arbitrary street points, each a search under the budget.
void retargetBurst(benchmark::State& state, bool toNodes) {
    const int n = int(state.range(0));
    engine::core::Parallel::setThreads(1);
    Crowd crowd(n);
    std::vector<double> frameUs;
    frameUs.reserve(1 << 16);
    int64_t trees = 0, searches = 0, frame = 0;
    for (auto _ : state) {
        if (frame % 30 == 0) {
            for (size_t i = size_t(frame / 30 % 4); i < crowd.agents.size(); i += 4)
                crowd.world.setDestination(crowd.agents[i], toNodes ? crowd.node() : crowd.points.next());
        }
        const auto t0 = std::chrono::steady_clock::now();
        crowd.world.update(kDt);
        const auto t1 = std::chrono::steady_clock::now();
        if (frameUs.size() < frameUs.capacity()) frameUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        trees += crowd.world.lastFrameStats().treePaths;
        searches += crowd.world.lastFrameStats().searchesCompleted;
        crowd.retargetArrived();
        ++frame;
    }
    perAgentCounters(state, n, crowd.moving(), trees, searches);
    std::sort(frameUs.begin(), frameUs.end());
    if (!frameUs.empty()) {
        const double median = frameUs[frameUs.size() / 2];
        state.counters["median_frame_us"] = median;
        state.counters["p99_frame_us"] = frameUs[frameUs.size() * 99 / 100];
        state.counters["max_frame_us"] = frameUs.back();
        state.counters["max_over_median"] = frameUs.back() / median;
    }
    state.counters["still_queued"] = crowd.world.queuedRequests();
    engine::core::Parallel::setThreads(0);
}
void BM_NavWorldRetargetBurst(benchmark::State& state) { retargetBurst(state, true); }
BENCHMARK(BM_NavWorldRetargetBurst)->Arg(10000)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
void BM_NavWorldRetargetBurstSearched(benchmark::State& state) { retargetBurst(state, false); }
BENCHMARK(BM_NavWorldRetargetBurstSearched)->Arg(10000)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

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
BENCHMARK(BM_PathSearchBudget)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

// DetourCrowd on the same mesh, with agents of the same size and speed walking between the
// same wander nodes (see bench/support/DetourCrowdReference.h for its three settings).
void BM_DetourCrowd(benchmark::State& state, bench::CrowdSetting setting) {
    const int n = int(state.range(0));
    StreetPoints starts(7);
    const std::vector<Vec3> nodes = wanderNodes();
    std::mt19937 rng(3);
    // Agents start on street points (the first of each pair of picks while the crowd is
    // made) and head for wander nodes.
    bool placing = true;
    int picks = 0;
    auto pick = [&]() -> Vec3 {
        if (placing && picks++ % 2 == 0) return starts.next();
        return nodes[std::uniform_int_distribution<size_t>(0, nodes.size() - 1)(rng)];
    };
    bench::DetourCrowdReference crowd(cityMesh().detour(), n, setting, kRadius, kSpeed, kAcceleration, pick);
    placing = false;
    for (int i = 0; i < 10; ++i) crowd.update(kDt);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        crowd.update(kDt);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        crowd.retargetArrived();
    }
    state.counters["agents"] = n;
    const int moving = crowd.moving();
    state.counters["moving"] = moving;
    state.counters["time_per_moving"] =
        benchmark::Counter(double(std::max(moving, 1)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(bench::crowdSettingName(setting));
}
BENCHMARK_CAPTURE(BM_DetourCrowd, defaults, bench::CrowdSetting::Defaults)
    ->Arg(2000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_DetourCrowd, low_quality, bench::CrowdSetting::LowQuality)
    ->Arg(2000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(BM_DetourCrowd, separation_only, bench::CrowdSetting::SeparationOnly)
    ->Arg(2000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

// The wander nodes' trees, built when a mesh is set (at each scene load).
void BM_BuildWanderTrees(benchmark::State& state) {
    const std::vector<Vec3> nodes = wanderNodes();
    for (auto _ : state) {
        NavWorld world;
        world.setMesh(&cityMesh());
        for (const Vec3& node : nodes) world.addTarget(node, false);
        benchmark::DoNotOptimize(world.treeBytes());
    }
    NavWorld world;
    world.setMesh(&cityMesh());
    for (const Vec3& node : nodes) world.addTarget(node, false);
    state.counters["trees"] = kWanderNodes;
    state.counters["polygons"] = cityMesh().polyCount();
    state.counters["tree_bytes"] = double(world.treeBytes());
}
BENCHMARK(BM_BuildWanderTrees)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

void BM_BuildCityMesh(benchmark::State& state) {
    const NavGeometry g = city();
    NavBuildSettings s;
    s.threads = int(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(NavMeshBuilder::build(g, s));
}
BENCHMARK(BM_BuildCityMesh)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

}  // namespace
