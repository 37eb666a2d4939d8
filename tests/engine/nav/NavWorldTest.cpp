#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "engine/core/Log.h"
#include "engine/core/Parallel.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavPathTree.h"
#include "engine/nav/NavWorld.h"

using namespace engine::nav;
using engine::core::Debug;
using engine::core::Quat;

namespace {

constexpr float kDt = 1.0f / 30.0f;

// A 60 m square of ground with one 20 m block in the middle: every way from west to east
// goes around it.
class NavWorldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Debug::setStderr(false);
        NavGeometry g;
        g.grounds.push_back({Vec3(0, 0, 0), Vec2(60, 60)});
        g.boxes.push_back({Vec3(0, 5, 0), Vec3(20, 10, 20), 0});
        mesh_ = NavMeshBuilder::build(g).release();
    }
    static void TearDownTestSuite() {
        delete mesh_;
        Debug::setStderr(true);
    }
    void SetUp() override {
        ASSERT_NE(mesh_, nullptr);
        Debug::clearMemory();
        world.setMesh(mesh_);
    }
    void run(float seconds) {
        for (float t = 0; t < seconds; t += kDt) world.update(kDt);
    }
    static bool insideBlock(const Vec3& p) { return std::abs(p.x) < 10.0f && std::abs(p.z) < 10.0f; }
    // Distance in the ground plane (the mesh surface floats up to a voxel above the ground).
    static float flatDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

    static NavMesh* mesh_;
    NavWorld world;
};
NavMesh* NavWorldTest::mesh_ = nullptr;

TEST_F(NavWorldTest, WalksAroundABuildingToADestinationBehindIt) {
    const NavAgentHandle a = world.addAgent(Vec3(-20, 0, 1));
    ASSERT_TRUE(world.isOnNavMesh(a));
    ASSERT_TRUE(world.setDestination(a, Vec3(20, 0, -1)));
    EXPECT_TRUE(world.pathPending(a));
    world.update(kDt);
    EXPECT_FALSE(world.pathPending(a));
    EXPECT_TRUE(world.hasPath(a));
    EXPECT_FALSE(world.isPathStale(a));
    // Around the block is longer than the 40 m straight line through it.
    EXPECT_GT(world.remainingDistance(a), 45.0f);

    bool entered = false;
    for (int i = 0; i < 30 * 40 && !world.hasArrived(a); ++i) {
        world.update(kDt);
        entered |= insideBlock(world.position(a));
    }
    EXPECT_FALSE(entered);
    EXPECT_TRUE(world.hasArrived(a));
    EXPECT_LT(flatDistance(world.position(a), Vec3(20, 0, -1)), 0.3f);
    EXPECT_TRUE(world.hasPath(a));  // arrival keeps the path
    run(1.0f);
    EXPECT_LT(glm::length(world.velocity(a)), 0.05f);
    EXPECT_NEAR(world.position(a).y, 0.0f, 0.2f);
}

TEST_F(NavWorldTest, BudgetLimitsSearchesPerFrameAndServesInRequestOrder) {
    constexpr int kBudget = 6;
    world.setPathfindingIterationsPerFrame(kBudget);
    std::vector<NavAgentHandle> agents;
    for (int i = 0; i < 12; ++i) agents.push_back(world.addAgent(Vec3(-20, 0, -12 + 2.0f * float(i))));
    for (const auto& a : agents) ASSERT_TRUE(world.setDestination(a, Vec3(20, 0, 0)));
    EXPECT_EQ(world.queuedRequests(), 12u);

    std::vector<int> order;  // agent indices in the order their paths arrived
    int frames = 0;
    while (order.size() < agents.size() && frames < 1000) {
        world.update(kDt);
        ++frames;
        const NavFrameStats& s = world.lastFrameStats();
        EXPECT_LE(s.iterations, kBudget);
        // Every search here costs a start and at least one expansion.
        EXPECT_LE(s.searchesCompleted, kBudget / 2);
        for (size_t i = 0; i < agents.size(); ++i) {
            const bool served = std::find(order.begin(), order.end(), int(i)) != order.end();
            if (!served && !world.pathPending(agents[i])) order.push_back(int(i));
        }
    }
    ASSERT_EQ(order.size(), agents.size());
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], int(i));
    EXPECT_GT(frames, 12);  // spread over many frames, not served at once
    for (const auto& a : agents) EXPECT_TRUE(world.hasPath(a));
}

TEST_F(NavWorldTest, SearchThatDoesNotFitContinuesNextFrame) {
    world.setPathfindingIterationsPerFrame(1);
    const NavAgentHandle a = world.addAgent(Vec3(-20, 0, 0));
    world.setDestination(a, Vec3(20, 0, 0));
    int frames = 0;
    while (world.pathPending(a) && frames < 500) {
        world.update(kDt);
        ++frames;
        EXPECT_LE(world.lastFrameStats().iterations, 1);
        EXPECT_EQ(world.hasPath(a), !world.pathPending(a));
    }
    EXPECT_GT(frames, 2);
    EXPECT_TRUE(world.hasPath(a));
}

TEST_F(NavWorldTest, NewRequestReplacesTheQueuedOneInPlace) {
    const NavAgentHandle first = world.addAgent(Vec3(-20, 0, -5));
    const NavAgentHandle second = world.addAgent(Vec3(-20, 0, 5));
    world.setDestination(first, Vec3(20, 0, 0));
    world.setDestination(second, Vec3(20, 0, 0));
    world.setDestination(first, Vec3(-20, 0, 20));  // changes its mind before being served
    EXPECT_EQ(world.queuedRequests(), 2u);
    EXPECT_EQ(world.destination(first), Vec3(-20, 0, 20));

    world.setPathfindingIterationsPerFrame(2);  // room for one short search at a time
    for (int i = 0; i < 200 && world.pathPending(first); ++i) world.update(kDt);
    EXPECT_FALSE(world.pathPending(first));
    EXPECT_TRUE(world.pathPending(second)) << "the replaced request kept its place in front";

    world.setPathfindingIterationsPerFrame(10000);
    world.update(kDt);
    EXPECT_NEAR(world.remainingDistance(first), 25.0f, 1.0f);  // the straight way to the new goal
}

TEST_F(NavWorldTest, NewRequestDuringARunningSearchRestartsIt) {
    world.setPathfindingIterationsPerFrame(1);
    const NavAgentHandle a = world.addAgent(Vec3(-20, 0, 0));
    world.setDestination(a, Vec3(20, 0, 0));
    world.update(kDt);  // the search has started
    world.setDestination(a, Vec3(-20, 0, -20));
    EXPECT_EQ(world.queuedRequests(), 1u);
    for (int i = 0; i < 500 && world.pathPending(a); ++i) world.update(kDt);
    ASSERT_TRUE(world.hasPath(a));
    EXPECT_NEAR(world.remainingDistance(a), 20.0f, 1.0f);
}

TEST_F(NavWorldTest, CrowdSentToOnePointSpreadsOut) {
    std::vector<NavAgentHandle> agents;
    for (int i = 0; i < 16; ++i)
        agents.push_back(world.addAgent(Vec3(-25.0f + float(i % 4) * 1.2f, 0, -25.0f + float(i / 4) * 1.2f)));
    agents.push_back(world.addAgent(Vec3(-22, 0, -22)));  // two agents on the very same spot
    agents.push_back(world.addAgent(Vec3(-22, 0, -22)));
    for (const auto& a : agents) world.setDestination(a, Vec3(-15, 0, 20));
    run(20.0f);
    float closest = 1e9f;
    float farthest = 0.0f;
    for (size_t i = 0; i < agents.size(); ++i) {
        const Vec3 p = world.position(agents[i]);
        EXPECT_FALSE(insideBlock(p));
        farthest = std::max(farthest, flatDistance(p, Vec3(-15, 0, 20)));
        for (size_t j = i + 1; j < agents.size(); ++j) closest = std::min(closest, flatDistance(p, world.position(agents[j])));
    }
    EXPECT_GT(closest, 0.8f);    // radii are 0.5: no two stand on each other
    EXPECT_LT(farthest, 6.0f);   // but they did gather at the destination
}

TEST_F(NavWorldTest, HandlesReadInvalidAfterRemoval) {
    const NavAgentHandle a = world.addAgent(Vec3(-20, 0, 0));
    const NavAgentHandle b = world.addAgent(Vec3(-20, 0, 10));
    world.setDestination(a, Vec3(20, 0, 0));
    ASSERT_TRUE(world.removeAgent(a));
    EXPECT_FALSE(world.isValid(a));
    EXPECT_FALSE(world.removeAgent(a));
    EXPECT_FALSE(world.setDestination(a, Vec3(0, 0, 20)));
    EXPECT_FALSE(world.hasPath(a));
    EXPECT_FALSE(world.pathPending(a));
    EXPECT_EQ(world.position(a), Vec3(0.0f));
    // The survivor still answers for itself after the arrays were compacted.
    EXPECT_NEAR(world.position(b).z, 10.0f, 0.01f);

    const NavAgentHandle c = world.addAgent(Vec3(-20, 0, -10));  // reuses a's slot
    EXPECT_EQ(c.index, a.index);
    EXPECT_FALSE(world.isValid(a));
    EXPECT_TRUE(world.isValid(c));
    EXPECT_NEAR(world.position(c).z, -10.0f, 0.01f);
    world.update(kDt);  // a's stale queue entry is skipped, not served to c
    EXPECT_FALSE(world.hasPath(c));
    EXPECT_EQ(world.agentCount(), 2u);
}

TEST_F(NavWorldTest, AgentOffTheMeshStaysPutUntilWarpedOnto) {
    const NavAgentHandle a = world.addAgent(Vec3(0, 0, 0));  // in the middle of the block
    EXPECT_FALSE(world.isOnNavMesh(a));
    EXPECT_FALSE(world.setDestination(a, Vec3(-20, 0, 0)));
    EXPECT_FALSE(world.pathPending(a));
    run(1.0f);
    EXPECT_EQ(world.position(a), Vec3(0, 0, 0));

    EXPECT_TRUE(world.warp(a, Vec3(-20, 0.4f, 0)));
    EXPECT_TRUE(world.isOnNavMesh(a));
    EXPECT_NEAR(world.position(a).y, 0.0f, 0.2f);  // snapped to the surface
    EXPECT_TRUE(world.setDestination(a, Vec3(-20, 0, 10)));

    world.setMesh(nullptr);
    EXPECT_FALSE(world.isOnNavMesh(a));
    EXPECT_FALSE(world.pathPending(a));
}

TEST_F(NavWorldTest, DestinationOffTheMeshMakesThePathStale) {
    const NavAgentHandle a = world.addAgent(Vec3(-20, 0, 0));
    EXPECT_TRUE(world.setDestination(a, Vec3(0, 0, 0)));  // inside the block
    world.update(kDt);
    EXPECT_FALSE(world.pathPending(a));
    EXPECT_FALSE(world.hasPath(a));
    EXPECT_TRUE(world.isPathStale(a));
    run(1.0f);
    EXPECT_LT(flatDistance(world.position(a), Vec3(-20, 0, 0)), 0.01f);

    world.setDestination(a, Vec3(-20, 0, 10));
    world.update(kDt);
    EXPECT_TRUE(world.hasPath(a));
    EXPECT_FALSE(world.isPathStale(a));
}

TEST_F(NavWorldTest, SpeedAndAccelerationAreHonoured) {
    struct Case {
        float speed, acceleration;
    };
    const Case cases[] = {{3.5f, 8.0f}, {6.0f, 2.0f}, {1.0f, 40.0f}};
    for (const Case& c : cases) {
        NavAgentParams p;
        p.speed = c.speed;
        p.acceleration = c.acceleration;
        const NavAgentHandle a = world.addAgent(Vec3(-25, 0, -25), p);
        world.setDestination(a, Vec3(-25, 0, 25));
        float topSpeed = 0.0f;
        for (int i = 1; i <= 60; ++i) {
            world.update(kDt);
            const float v = glm::length(world.velocity(a));
            EXPECT_LE(v, c.acceleration * kDt * float(i) + 1e-3f) << c.speed << "/" << c.acceleration;
            EXPECT_LE(v, c.speed + 1e-3f);
            topSpeed = std::max(topSpeed, v);
        }
        EXPECT_GT(topSpeed, std::min(c.speed, c.acceleration * 2.0f) * 0.95f);
        world.setSpeed(a, 0.0f);
        world.update(kDt);
        EXPECT_EQ(glm::length(world.velocity(a)), 0.0f);
        world.removeAgent(a);
    }
}

TEST_F(NavWorldTest, RotationFollowsTravelOnlyWhenEnabled) {
    NavAgentParams p;
    p.angularSpeed = 90.0f;
    const NavAgentHandle turning = world.addAgent(Vec3(-25, 0, -5), p);  // faces +z
    p.updateRotation = false;
    const NavAgentHandle fixed = world.addAgent(Vec3(-25, 0, 5), p);
    world.setDestination(turning, Vec3(-15, 0, -5));  // due +x: a 90 degree turn
    world.setDestination(fixed, Vec3(-15, 0, 5));

    auto yawOf = [&](NavAgentHandle h) {
        const Vec3 f = world.rotation(h) * Vec3(0, 0, 1);
        return std::atan2(f.x, f.z) * engine::core::kRad2Deg;
    };
    float previous = yawOf(turning);
    for (int i = 0; i < 45; ++i) {
        world.update(kDt);
        const float yaw = yawOf(turning);
        EXPECT_LE(yaw - previous, 90.0f * kDt + 0.01f);
        previous = yaw;
    }
    EXPECT_NEAR(yawOf(turning), 90.0f, 1.0f);
    EXPECT_NEAR(yawOf(fixed), 0.0f, 1e-3f);
    EXPECT_GT(world.position(fixed).x, -24.0f);  // it moved all the same
}

// The facing is the turn about +y by the yaw, from short series of the half angle: what
// is read back is the unit turn by the yaw that was set, over the whole circle, and stays the
// agent's own when others are removed and the arrays are compacted.
TEST_F(NavWorldTest, RotationReadsBackAsTheUnitTurnByItsYaw) {
    const float yaws[] = {0.0f, 1e-4f, -0.5f, 1.0f, 2.0f, -2.5f, 3.1f, -3.14159f, 3.14159f};
    std::vector<NavAgentHandle> agents;
    for (const float yaw : yaws) {
        const NavAgentHandle h = world.addAgent(Vec3(-25, 0, 25));
        world.setRotation(h, glm::angleAxis(yaw, Vec3(0, 1, 0)));
        agents.push_back(h);
    }
    ASSERT_TRUE(world.removeAgent(agents[0]));  // the last one moves into its place
    for (size_t k = 1; k < agents.size(); ++k) {
        const Quat q = world.rotation(agents[k]);
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-6f) << yaws[k];
        EXPECT_NEAR(std::fabs(glm::dot(q, glm::angleAxis(yaws[k], Vec3(0, 1, 0)))), 1.0f, 1e-6f) << yaws[k];
    }
}

TEST_F(NavWorldTest, EveryRequestResolvesWhateverHappensMeanwhile) {
    // Agents come and go, re-target, warp and stop while searches run across frames; once the
    // requests stop, none may be left waiting.
    world.setPathfindingIterationsPerFrame(7);
    std::mt19937 rng(3);
    auto point = [&] {
        std::uniform_real_distribution<float> u(-28, 28);
        return Vec3(u(rng), 0, u(rng));  // some fall inside the block or miss the mesh
    };
    std::vector<NavAgentHandle> agents;
    for (int frame = 0; frame < 400; ++frame) {
        for (int k = 0; k < 3; ++k) {
            const int op = int(rng() % 8);
            if (op == 0 || agents.empty()) {
                agents.push_back(world.addAgent(point()));
                continue;
            }
            const size_t i = rng() % agents.size();
            switch (op) {
                case 1:
                    world.removeAgent(agents[i]);
                    agents.erase(agents.begin() + std::ptrdiff_t(i));
                    break;
                case 2: world.warp(agents[i], point()); break;
                case 3: world.resetPath(agents[i]); break;
                default: world.setDestination(agents[i], point()); break;
            }
        }
        world.update(kDt);
    }
    for (int frame = 0; frame < 2000 && world.queuedRequests() > 0; ++frame) world.update(kDt);
    EXPECT_EQ(world.queuedRequests(), 0u);
    for (const auto& a : agents) {
        ASSERT_TRUE(world.isValid(a));
        EXPECT_FALSE(world.pathPending(a));
        EXPECT_FALSE(world.isOnNavMesh(a) && insideBlock(world.position(a)));
    }
}

TEST_F(NavWorldTest, PathTargetsAnswerEveryoneAtOnceWithoutSearches) {
    // A fixed target behind the block and a moving one: a crowd far larger than the search
    // budget could serve gets its ways in the first update, each around the block.
    world.setPathfindingIterationsPerFrame(1);
    const Vec3 node(20, 0, -1);
    world.addTarget(node, false);
    world.addTarget(Vec3(-20, 0, 25), true);
    std::vector<NavAgentHandle> toNode, toLeader;
    for (int i = 0; i < 40; ++i) {
        toNode.push_back(world.addAgent(Vec3(-27.0f + 0.7f * float(i % 10), 0, -4.0f + 1.5f * float(i / 10))));
        toLeader.push_back(world.addAgent(Vec3(25.0f - 0.7f * float(i % 10), 0, -28.0f + 1.5f * float(i / 10))));
    }
    for (const auto& a : toNode) ASSERT_TRUE(world.setDestination(a, node));
    for (const auto& a : toLeader) ASSERT_TRUE(world.setDestination(a, Vec3(-20, 0, 25)));
    EXPECT_EQ(world.queuedRequests(), 80u);
    world.update(kDt);
    EXPECT_EQ(world.lastFrameStats().searchesStarted, 0);
    EXPECT_EQ(world.lastFrameStats().treePaths, 80);
    EXPECT_EQ(world.queuedRequests(), 0u);
    for (const auto& a : toNode) {
        EXPECT_FALSE(world.pathPending(a));
        EXPECT_TRUE(world.hasPath(a));
        EXPECT_FALSE(world.isPathStale(a));
        EXPECT_GT(world.remainingDistance(a), 45.0f);  // around the block, not through it
    }
    bool entered = false;
    for (int f = 0; f < 30 * 30; ++f) {
        world.update(kDt);
        for (const auto& a : toNode) entered |= insideBlock(world.position(a));
    }
    EXPECT_FALSE(entered);
    // Each crowd gathered round its goal (40 bodies of 1 m need a few metres of room).
    auto meanDistance = [&](const std::vector<NavAgentHandle>& v, const Vec3& goal) {
        float sum = 0.0f;
        for (const auto& a : v) sum += flatDistance(world.position(a), goal);
        return sum / float(v.size());
    };
    EXPECT_LT(meanDistance(toNode, node), 9.0f);
    EXPECT_LT(meanDistance(toLeader, Vec3(-20, 0, 25)), 9.0f);
}

TEST_F(NavWorldTest, MovingTargetGetsANewTreeAndEarlierWaysStay) {
    const NavTargetId leader = world.addTarget(Vec3(-25, 0, 25), true);
    const NavAgentHandle early = world.addAgent(Vec3(25, 0, -25));
    const NavAgentHandle late = world.addAgent(Vec3(25, 0, -24));
    world.setDestination(early, Vec3(-25, 0, 25));
    world.update(kDt);
    ASSERT_TRUE(world.hasPath(early));

    world.moveTarget(leader, Vec3(25, 0, 25));  // across the map: another polygon
    world.setDestination(late, Vec3(25, 0, 25));
    world.update(kDt);
    ASSERT_TRUE(world.hasPath(late));
    EXPECT_NEAR(world.remainingDistance(late), 49.0f, 1.5f);    // straight up the east side
    EXPECT_GT(world.remainingDistance(early), 65.0f);            // still bound for the old spot
    world.removeTarget(leader);  // agents keep the ways they have
    run(25.0f);
    EXPECT_LT(flatDistance(world.position(early), Vec3(-25, 0, 25)), 1.0f);
    EXPECT_LT(flatDistance(world.position(late), Vec3(25, 0, 25)), 1.0f);

    // Once gone, its position is an ordinary destination again.
    world.setDestination(late, Vec3(-25, 0, 25));
    EXPECT_EQ(world.queuedRequests(), 1u);
    world.setPathfindingIterationsPerFrame(10000);
    world.update(kDt);
    EXPECT_EQ(world.lastFrameStats().searchesCompleted, 1);
    EXPECT_TRUE(world.hasPath(late));
}

TEST_F(NavWorldTest, AskingAgainForTheWayItIsOnKeepsItAndHoldsNoOldTrees) {
    // Followers ask for their goal again and again, as the game's do: those bound for a fixed
    // node keep their way around the block, those after a leader that circles the block keep
    // up with it, and the leader's old trees are given back as it moves on.
    const Vec3 node(20, 0, -1);
    world.addTarget(node, false);
    auto leaderAt = [](float t) { return Vec3(22.0f * std::cos(0.08f * t), 0, 22.0f * std::sin(0.08f * t)); };
    Vec3 leader = leaderAt(0.0f);
    const NavTargetId moving = world.addTarget(leader, true);
    std::vector<NavAgentHandle> toNode, toLeader;
    for (int i = 0; i < 20; ++i) {
        toNode.push_back(world.addAgent(Vec3(-27.0f + 0.8f * float(i % 10), 0, -3.0f + 1.5f * float(i / 10))));
        toLeader.push_back(world.addAgent(Vec3(-25.0f + 0.8f * float(i % 10), 0, 20.0f + 1.5f * float(i / 10))));
    }
    size_t settledBytes = 0;
    bool entered = false;
    long corners = 0;
    float t = 0.0f;
    for (int f = 0; f < 30 * 40; ++f, t += kDt) {
        if (f < 30 * 30) leader = leaderAt(t);  // round the block, then it stops
        world.moveTarget(moving, leader);
        for (const auto& a : toNode) ASSERT_TRUE(world.setDestination(a, node));
        for (const auto& a : toLeader) ASSERT_TRUE(world.setDestination(a, leader));
        world.update(kDt);
        if (f >= 30 * 31) corners += world.lastFrameStats().corners;
        for (const auto& a : toNode) {
            EXPECT_TRUE(world.hasPath(a));
            EXPECT_FALSE(world.pathPending(a));
            entered |= insideBlock(world.position(a));
        }
        if (f == 30 * 10) settledBytes = world.treeBytes();
    }
    EXPECT_FALSE(entered);
    // Asked every frame for goals that stay put, they work their corners out only now and then.
    EXPECT_LT(corners, 30L * 9 * 40 / 4);
    // Twenty seconds of trees for a leader on the move cost no more than the first ten did.
    EXPECT_LE(world.treeBytes(), settledBytes + settledBytes / 2);
    auto meanDistance = [&](const std::vector<NavAgentHandle>& v, const Vec3& goal) {
        float sum = 0.0f;
        for (const auto& a : v) sum += flatDistance(world.position(a), goal);
        return sum / float(v.size());
    };
    EXPECT_LT(meanDistance(toNode, node), 6.0f);
    EXPECT_LT(meanDistance(toLeader, leader), 6.0f);
}

TEST_F(NavWorldTest, RequestsAskedAgainAreAnsweredTheSameOnAnyNumberOfThreads) {
    // Hundreds of agents asking again every frame for the nodes they walk to, or switching
    // nodes (answered across the workers), mixed with a leader's followers (answered in
    // order): every request is answered in its update, and where everyone ends up and what
    // the frames report are the same bits on one thread and on several.
    struct Run {
        std::vector<Vec3> positions;
        long served = 0, treePaths = 0, late = 0;
    };
    auto simulate = [&](int threads) {
        engine::core::Parallel::setThreads(threads);
        NavWorld w;
        w.setMesh(mesh_);
        const Vec3 nodes[] = {Vec3(20, 0, 20), Vec3(25, 0, -25), Vec3(-15, 0, 25)};
        for (const Vec3& t : nodes) w.addTarget(t, false);
        const NavTargetId leader = w.addTarget(Vec3(-25, 0, -20), true);
        std::vector<NavAgentHandle> agents;
        for (int i = 0; i < 600; ++i)
            agents.push_back(w.addAgent(Vec3(-28.0f + 0.8f * float(i % 30), 0, -28.0f + 0.8f * float(i / 30))));
        Run out;
        for (int f = 0; f < 90; ++f) {
            const Vec3 at(-25.0f + 0.4f * float(f % 45), 0, -20);  // over a new polygon every few frames
            w.moveTarget(leader, at);
            for (size_t k = 0; k < agents.size(); ++k) {
                // Some follow the leader throughout, some leave it for a node now and then.
                if (k % 5 == 0 || (k % 5 == 1 && (f / 10) % 2 == 0))
                    EXPECT_TRUE(w.setDestination(agents[k], at));
                else  // every 30 frames a few switch to the next node
                    EXPECT_TRUE(w.setDestination(agents[k], nodes[(k + size_t(f / 30) * (k % 7 == 0)) % 3]));
            }
            w.update(kDt);
            for (const auto& a : agents) EXPECT_FALSE(w.pathPending(a));
            out.served += w.lastFrameStats().requestsServed;
            out.treePaths += w.lastFrameStats().treePaths;
            out.late += w.lastFrameStats().requestsLate;
        }
        for (const auto& a : agents) out.positions.push_back(w.position(a));
        return out;
    };
    const Run one = simulate(1);
    const Run several = simulate(3);
    engine::core::Parallel::setThreads(0);
    EXPECT_EQ(one.served, 600L * 90);
    EXPECT_EQ(one.treePaths, 600L * 90);
    EXPECT_EQ(one.late, 0);
    EXPECT_EQ(several.served, one.served);
    EXPECT_EQ(several.treePaths, one.treePaths);
    ASSERT_EQ(one.positions.size(), several.positions.size());
    EXPECT_EQ(std::memcmp(one.positions.data(), several.positions.data(), one.positions.size() * sizeof(Vec3)), 0);
}

TEST_F(NavWorldTest, LeaderOffTheMeshIsFollowedToTheNearestEdge) {
    // A leader that left the walkable area by a few metres keeps its followers coming: their
    // ways end at the edge nearest to it rather than going stale.
    world.addTarget(Vec3(0, 0, 38), true);  // 8 m north of the ground's edge
    std::vector<NavAgentHandle> agents;
    for (int i = 0; i < 6; ++i) agents.push_back(world.addAgent(Vec3(-25.0f + 2.0f * float(i), 0, -25)));
    for (const auto& a : agents) world.setDestination(a, Vec3(0, 0, 38));
    world.update(kDt);
    for (const auto& a : agents) {
        EXPECT_TRUE(world.hasPath(a));
        EXPECT_FALSE(world.isPathStale(a));
    }
    run(20.0f);
    for (const auto& a : agents) {
        EXPECT_GT(world.position(a).z, 26.0f);
        EXPECT_LT(flatDistance(world.position(a), Vec3(0, 0, 30)), 6.0f);
    }
    // Far beyond reach of the mesh it is a lost cause, as for any destination.
    world.addTarget(Vec3(0, 0, 200), true);
    world.setDestination(agents[0], Vec3(0, 0, 200));
    world.update(kDt);
    EXPECT_FALSE(world.hasPath(agents[0]));
    EXPECT_TRUE(world.isPathStale(agents[0]));
}

TEST_F(NavWorldTest, ThreadCountDoesNotChangeWhereAnyoneGoes) {
    // A packed crowd (separation everywhere) split across workers ends bit for bit where the
    // single-threaded run ends; the fixed targets' trees grow across the workers too.
    auto simulate = [&](int threads) {
        engine::core::Parallel::setThreads(threads);
        NavWorld w;
        w.setMesh(mesh_);
        const Vec3 targets[] = {Vec3(20, 0, 20), Vec3(25, 0, -25), Vec3(-15, 0, 25)};
        for (const Vec3& t : targets) w.addTarget(t, false);
        std::vector<NavAgentHandle> agents;
        for (int i = 0; i < 1500; ++i) {
            const NavAgentHandle a = w.addAgent(Vec3(-28.0f + 0.6f * float(i % 40), 0, -28.0f + 0.6f * float(i / 40)));
            w.setDestination(a, i % 4 ? targets[i % 4 - 1] : Vec3(-25, 0, 25));
            agents.push_back(a);
        }
        std::vector<Vec3> out;
        for (int f = 0; f < 90; ++f) w.update(kDt);
        for (const auto& a : agents) out.push_back(w.position(a));
        return out;
    };
    const std::vector<Vec3> one = simulate(1);
    const std::vector<Vec3> several = simulate(3);
    engine::core::Parallel::setThreads(0);
    ASSERT_EQ(one.size(), several.size());
    EXPECT_EQ(std::memcmp(one.data(), several.data(), one.size() * sizeof(Vec3)), 0);
}

TEST_F(NavWorldTest, ReorderedStorageKeepsEveryHandlesAgent) {
    // Agents added in scattered order, each with settings of its own, most sent along searched
    // corridors and some to a path target's tree. The crowd stores them in cell order every so
    // many steps; every handle must keep reading its own agent, which walks on from where it
    // was, and removals and later additions after a reorder must find the right agents.
    world.setPathfindingIterationsPerFrame(100000);
    const Vec3 target(25, 0, 25);
    world.addTarget(target, false);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-28.0f, 28.0f);
    auto outsideBlock = [&] {
        Vec3 p;
        do p = Vec3(coord(rng), 0, coord(rng));
        while (std::abs(p.x) < 11.0f && std::abs(p.z) < 11.0f);
        return p;
    };
    struct Agent {
        NavAgentHandle h;
        NavAgentParams params;
        Vec3 destination, last;
    };
    std::vector<Agent> agents;
    auto add = [&](int i) {
        Agent a;
        a.params.speed = 1.0f + 0.01f * float(i % 300);
        a.params.radius = 0.3f + 0.001f * float(i % 100);
        a.params.stoppingDistance = 0.001f * float(i % 50);
        a.params.avoidancePriority = i % 100;
        a.h = world.addAgent(outsideBlock(), a.params);
        a.destination = i % 5 == 0 ? target : outsideBlock();
        EXPECT_TRUE(world.setDestination(a.h, a.destination));
        a.last = world.position(a.h);
        agents.push_back(a);
    };
    for (int i = 0; i < 600; ++i) add(i);
    auto step = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            world.update(kDt);
            for (Agent& a : agents) {
                const NavAgentParams p = world.params(a.h);
                ASSERT_EQ(p.speed, a.params.speed);
                ASSERT_EQ(p.radius, a.params.radius);
                ASSERT_EQ(p.stoppingDistance, a.params.stoppingDistance);
                ASSERT_EQ(p.avoidancePriority, a.params.avoidancePriority);
                ASSERT_EQ(world.destination(a.h), a.destination);
                const Vec3 now = world.position(a.h);
                ASSERT_LE(flatDistance(now, a.last), a.params.speed * kDt + 1e-3f);
                a.last = now;
            }
        }
    };
    const uint32_t version = world.orderVersion();
    step(40);
    EXPECT_GE(world.orderVersion(), version + 2);
    // Storage places are a permutation of the crowd.
    std::vector<bool> seen(world.agentCount(), false);
    for (const Agent& a : agents) {
        const uint32_t at = world.storageIndex(a.h);
        ASSERT_LT(at, world.agentCount());
        EXPECT_FALSE(seen[at]);
        seen[at] = true;
    }
    // Every third leaves, new ones come, and the crowd reorders again.
    std::vector<NavAgentHandle> gone;
    for (size_t k = agents.size(); k-- > 0;)
        if (k % 3 == 0) {
            EXPECT_TRUE(world.removeAgent(agents[k].h));
            gone.push_back(agents[k].h);
            agents.erase(agents.begin() + std::ptrdiff_t(k));
        }
    for (int i = 600; i < 700; ++i) add(i);
    step(40);
    for (const NavAgentHandle h : gone) EXPECT_FALSE(world.isValid(h));
    EXPECT_EQ(world.storageIndex(gone.front()), NavWorld::kNotStored);
    // Those that arrived did so at their own destinations.
    step(30 * 25);
    int arrived = 0;
    for (const Agent& a : agents) {
        if (!world.hasArrived(a.h)) continue;
        ++arrived;
        EXPECT_LT(flatDistance(world.position(a.h), a.destination), 2.5f);
    }
    EXPECT_GT(arrived, int(agents.size()) / 2);
}

TEST_F(NavWorldTest, MemoryHeldFollowsTheCrowdDown) {
    // A crowd that shrinks gives its room back: the reorders that follow leave the per-agent
    // arrays, the steering's scratch and the grid sized to the agents that are left, and the
    // reorder keeps no spare copy of them.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-28.0f, 28.0f);
    std::vector<NavAgentHandle> agents;
    while (agents.size() < 3000) {
        const Vec3 p(coord(rng), 0, coord(rng));
        if (std::abs(p.x) < 11.0f && std::abs(p.z) < 11.0f) continue;
        agents.push_back(world.addAgent(p, NavAgentParams{}));
    }
    for (int f = 0; f < 20; ++f) world.update(kDt);
    const size_t full = world.agentBytes();
    for (size_t k = 300; k < agents.size(); ++k) ASSERT_TRUE(world.removeAgent(agents[k]));
    const uint32_t version = world.orderVersion();
    for (int f = 0; f < 20; ++f) world.update(kDt);
    ASSERT_GT(world.orderVersion(), version);
    EXPECT_LT(world.agentBytes(), full / 4) << "held " << full << " bytes for 3000 agents";
}

TEST_F(NavWorldTest, RequestsMarkedAcrossTheWorkersAndFiledInOrderAreSetDestinationsOnes) {
    // The same mix of requests made one by one with setDestination, and marked on four
    // threads then filed in order: a fixed and a moving target (one agent already listed), a
    // plain point (one agent already queued), a new point for the agent being searched for,
    // a point that is not finite, a removed agent. Same answers, same warnings, and the same
    // frames after.
    struct Run {
        std::vector<bool> accepted;
        uint32_t queued = 0;
        std::vector<Vec3> positions;
        std::vector<int> paths;
        size_t warnings = 0;
    };
    auto simulate = [&](bool marked) {
        engine::core::Parallel::setThreads(marked ? 4 : 1);
        Debug::clearMemory();
        NavWorld w;
        w.setMesh(mesh_);
        w.setPathfindingIterationsPerFrame(3);
        const Vec3 node(20, 0, 20), leaderAt(-25, 0, -20);
        w.addTarget(node, false);
        const NavTargetId leader = w.addTarget(leaderAt, true);
        std::vector<NavAgentHandle> agents;
        for (int i = 0; i < 400; ++i)
            agents.push_back(w.addAgent(Vec3(-28.0f + 1.2f * float(i % 40), 0, -28.0f + 1.2f * float(i / 40))));
        w.setDestination(agents[0], Vec3(25, 0, 25));   // searched for in the first update
        w.setDestination(agents[1], Vec3(24, 0, -25));  // queued behind it
        w.setDestination(agents[2], node);              // listed for its tree
        w.update(kDt);
        w.removeAgent(agents[399]);
        w.moveTarget(leader, leaderAt + Vec3(0.5f, 0, 0));
        const float nan = std::numeric_limits<float>::quiet_NaN();
        auto destinationOf = [&](size_t k) {
            if (k == 7) return Vec3(nan, 0, 0);
            switch (k % 4) {
                case 0: return Vec3(25.0f - float(k % 9), 0, -22.0f);  // a point: searched
                case 1: return node;
                case 2: return leaderAt + Vec3(0.5f, 0, 0);
                default: return Vec3(-20.0f, 0, 22.0f + float(k % 5));
            }
        };
        Run out;
        out.accepted.resize(agents.size());
        if (marked) {
            std::vector<NavWorld::DestinationMark> marks(agents.size());
            engine::core::Parallel::forRange(uint32_t(agents.size()), 16, [&](uint32_t b, uint32_t e) {
                for (uint32_t k = b; k < e; ++k) marks[k] = w.markDestination(agents[k], destinationOf(k));
            });
            for (size_t k = 0; k < agents.size(); ++k) out.accepted[k] = w.fileRequest(marks[k]);
        } else {
            for (size_t k = 0; k < agents.size(); ++k) out.accepted[k] = w.setDestination(agents[k], destinationOf(k));
        }
        out.queued = w.queuedRequests();
        out.warnings = size_t(Debug::contains("NavWorld: ignoring a destination that is not a finite position"));
        for (int f = 0; f < 60; ++f) {
            w.update(kDt);
            for (const auto& a : agents) out.paths.push_back(int(w.hasPath(a)) + 2 * int(w.pathPending(a)));
        }
        for (const auto& a : agents) out.positions.push_back(w.position(a));
        return out;
    };
    const Run one = simulate(false);
    const Run marked = simulate(true);
    engine::core::Parallel::setThreads(0);
    EXPECT_FALSE(one.accepted[7]);
    EXPECT_FALSE(one.accepted[399]);
    EXPECT_TRUE(one.accepted[0] && one.accepted[1] && one.accepted[2]);
    EXPECT_EQ(one.warnings, 1u);
    EXPECT_EQ(marked.accepted, one.accepted);
    EXPECT_EQ(marked.queued, one.queued);
    EXPECT_EQ(marked.warnings, one.warnings);
    EXPECT_EQ(marked.paths, one.paths);
    ASSERT_EQ(one.positions.size(), marked.positions.size());
    EXPECT_EQ(std::memcmp(one.positions.data(), marked.positions.data(), one.positions.size() * sizeof(Vec3)), 0);
}

TEST_F(NavWorldTest, ZeroBudgetIsRaisedToOneWithAWarning) {
    world.setPathfindingIterationsPerFrame(0);
    EXPECT_EQ(world.pathfindingIterationsPerFrame(), 1);
    EXPECT_TRUE(Debug::contains(
        "NavWorld: the path-finding budget must be at least 1 iteration per frame; got 0, using 1"));
}

}  // namespace

namespace {

// One agent walks 24 m down a street 3 m wide, through a crowd of 24 that packs the
// street (as followers that gathered where their leader was). Returns the seconds it took to
// arrive, 0 when it did not within 15 s.
float walkThroughTheCrowd(const NavMesh& street, int walkerPriority, int crowdPriority) {
    NavWorld world;
    world.setMesh(&street);
    NavAgentParams walker;
    walker.speed = 6.0f;
    walker.radius = 0.4f;
    walker.avoidancePriority = walkerPriority;
    const NavAgentHandle w = world.addAgent(Vec3(-12, 0, 0), walker);
    NavAgentParams member;
    member.radius = 0.35f;
    member.avoidancePriority = crowdPriority;
    for (int i = 0; i < 24; ++i) world.addAgent(Vec3(-6.0f + 0.7f * float(i / 3), 0, 0.7f * float(i % 3 - 1)), member);
    world.setDestination(w, Vec3(12, 0, 0));
    for (int f = 0; f < 30 * 15; ++f) {
        world.update(kDt);
        if (world.hasArrived(w)) return float(f + 1) * kDt;
    }
    return 0.0f;
}

}  // namespace

TEST_F(NavWorldTest, LessImportantNeighboursMakeWayAndDoNotPush) {
    NavGeometry g;
    g.grounds.push_back({Vec3(0, 0, 0), Vec2(30, 3)});
    const std::unique_ptr<NavMesh> street = NavMeshBuilder::build(g);
    ASSERT_NE(street, nullptr);
    // 24 m at 6 m/s with its own acceleration and braking: hardly any time lost to the crowd.
    const float important = walkThroughTheCrowd(*street, 30, 50);
    EXPECT_GT(important, 0.0f);
    EXPECT_LT(important, 6.0f);
    // The same crowd, pushed ahead and packed into the street, holds back one of its equals.
    const float equal = walkThroughTheCrowd(*street, 50, 50);
    EXPECT_TRUE(equal == 0.0f || equal > important + 2.0f) << equal << " s against " << important << " s";
}

TEST_F(NavWorldTest, ArrivedAgentPushedOffItsSpotWalksBack) {
    const Vec3 spot(-20, 0, 20);
    const NavAgentHandle a = world.addAgent(Vec3(-20, 0, 16));
    world.setDestination(a, spot);
    run(4.0f);
    ASSERT_TRUE(world.hasArrived(a));
    NavAgentParams important;
    important.avoidancePriority = 10;
    const NavAgentHandle b = world.addAgent(Vec3(-26, 0, 20), important);
    world.setDestination(b, Vec3(-10, 0, 20));  // straight through the spot
    float farthest = 0.0f;
    for (int f = 0; f < 30 * 8; ++f) {
        world.update(kDt);
        farthest = std::max(farthest, flatDistance(world.position(a), spot));
    }
    EXPECT_GT(farthest, 0.8f) << "it was pushed aside";
    EXPECT_TRUE(world.hasArrived(a));
    EXPECT_LT(flatDistance(world.position(a), spot), 0.3f);
}

TEST_F(NavWorldTest, CrowdAtTheDestinationHoldsAnAgentBackOnlyWhileItStays) {
    // Six agents gather on a point; a seventh bound for it waits behind them unless it is
    // more important, and once they leave it walks on to its destination.
    struct Case {
        int priority;
        bool waits;
    };
    for (const Case c : {Case{50, true}, Case{30, false}}) {
        SCOPED_TRACE(c.priority);
        NavWorld w;
        w.setMesh(mesh_);
        const Vec3 spot(-20, 0, 20);
        std::vector<NavAgentHandle> crowd;
        for (int i = 0; i < 6; ++i) {
            crowd.push_back(w.addAgent(Vec3(-22.0f + 0.9f * float(i), 0, 22)));
            w.setDestination(crowd.back(), spot);
        }
        for (int f = 0; f < 30 * 6; ++f) w.update(kDt);
        NavAgentParams p;
        p.avoidancePriority = c.priority;
        const NavAgentHandle late = w.addAgent(Vec3(-20, 0, 12), p);
        w.setDestination(late, spot);
        for (int f = 0; f < 30 * 6; ++f) w.update(kDt);
        EXPECT_EQ(w.isWaiting(late), c.waits);
        EXPECT_EQ(w.hasArrived(late), !c.waits);
        EXPECT_EQ(flatDistance(w.position(late), spot) > 0.3f, c.waits);

        for (const auto& a : crowd) w.setDestination(a, Vec3(20, 0, 20));
        for (int f = 0; f < 30 * 6; ++f) w.update(kDt);
        EXPECT_FALSE(w.isWaiting(late));
        EXPECT_TRUE(w.hasArrived(late));
        EXPECT_EQ(w.destination(late), spot);
        EXPECT_LT(flatDistance(w.position(late), spot), 0.3f);
    }
}

TEST_F(NavWorldTest, PolygonClearanceAgreesWithThePointTest) {
    // Over the fixture's polygons: a point with clearance is inside, one with negative clearance
    // outside, and any move shorter than the clearance stays inside.
    NavPolyIndex index;
    index.build(mesh_->detour());
    ASSERT_GT(index.size(), 4u);
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> coord(-31.0f, 31.0f), unit(-1.0f, 1.0f);
    int inside = 0, outside = 0;
    for (uint32_t poly = 0; poly < index.size(); ++poly) {
        for (int k = 0; k < 400; ++k) {
            const float x = coord(rng), z = coord(rng);
            const float c = index.clearance(poly, x, z);
            if (std::fabs(c) < 1e-3f) continue;  // on an edge: the point test alone decides
            EXPECT_EQ(c > 0.0f, index.contains(poly, x, z)) << poly << " at " << x << ", " << z;
            if (c <= 0.0f) {
                ++outside;
                continue;
            }
            ++inside;
            const float dx = unit(rng), dz = unit(rng), len = std::hypot(dx, dz);
            if (len < 1e-3f) continue;
            const float step = 0.999f * c / len;
            EXPECT_TRUE(index.contains(poly, x + dx * step, z + dz * step));
        }
    }
    EXPECT_GT(inside, 100);
    EXPECT_GT(outside, 100);
}

namespace {

// An index over a mesh and a Detour query of its own, to hold the shortcuts against Detour's
// walk along the surface from points inside polygons.
struct SurfaceWalk {
    NavPolyIndex index;
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    dtQueryFilter filter;
    bool ready = false;
    explicit SurfaceWalk(const dtNavMesh& mesh) {
        index.build(mesh);
        ready = query && dtStatusSucceed(query->init(&mesh, 256));
        filter.setIncludeFlags(kNavPolyWalkable);
    }
    ~SurfaceWalk() { dtFreeNavMeshQuery(query); }
    SurfaceWalk(const SurfaceWalk&) = delete;
    SurfaceWalk& operator=(const SurfaceWalk&) = delete;
    // The mesh's nearest point to `probe` when it lies inside its polygon (`ref`, `start`).
    bool pointInside(const Vec3& probe, dtPolyRef& ref, uint32_t& start, Vec3& from) const {
        const float ext[3] = {0.5f, 2.0f, 0.5f};
        float on[3];
        ref = 0;
        if (dtStatusFailed(query->findNearestPoly(&probe.x, ext, &filter, &ref, on)) || !ref) return false;
        start = index.dense(uint32_t(ref));
        from = Vec3(on[0], on[1], on[2]);
        return index.contains(start, from.x, from.z);
    }
};

}  // namespace

TEST_F(NavWorldTest, StepIntoANeighbourEndsWhereTheSurfaceWalkEnds) {
    // Moves from inside a polygon to a point outside it, over the fixture's polygons: whenever
    // the shortcut names a neighbour, Detour's own walk along the surface ends at the target
    // itself in that neighbour; and the shortcut answers most short steps over an edge.
    SurfaceWalk walk(mesh_->detour());
    ASSERT_TRUE(walk.ready);
    const NavPolyIndex& index = walk.index;
    const dtNavMeshQuery* query = walk.query;
    const dtQueryFilter& filter = walk.filter;
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> coord(-30.0f, 30.0f), step(-1.5f, 1.5f);
    int stepped = 0, crossings = 0;
    for (int k = 0; k < 20000; ++k) {
        const Vec3 probe(coord(rng), 0.0f, coord(rng));
        dtPolyRef ref = 0;
        uint32_t start = 0;
        Vec3 from(0.0f);
        if (!walk.pointInside(probe, ref, start, from)) continue;
        const Vec3 to(from.x + step(rng), from.y, from.z + step(rng));
        if (index.contains(start, to.x, to.z)) continue;
        ++crossings;
        const uint32_t next = index.neighbourHolding(start, from, to, filter);
        if (next == NavPolyIndex::kNone) continue;
        ++stepped;
        float reached[3];
        dtPolyRef visited[16];
        int nvisited = 0;
        ASSERT_TRUE(dtStatusSucceed(query->moveAlongSurface(ref, &from.x, &to.x, &filter, reached, visited, &nvisited, 16)));
        ASSERT_GT(nvisited, 0);
        EXPECT_EQ(index.dense(uint32_t(visited[nvisited - 1])), next);
        EXPECT_EQ(std::memcmp(reached, &to.x, sizeof reached), 0);
    }
    EXPECT_GT(crossings, 1000);
    EXPECT_GT(stepped, crossings / 2);
}

TEST_F(NavWorldTest, StepAgainstAWallEndsWhereTheSurfaceWalkEnds) {
    // Moves from inside a polygon to a point outside it that no neighbour holds: whenever the
    // wall shortcut answers, Detour's own walk along the surface ends on that very point of
    // the start polygon's walls (or finds nothing where the shortcut says so); and the shortcut
    // answers most such moves of a walking agent's size.
    SurfaceWalk walk(mesh_->detour());
    ASSERT_TRUE(walk.ready);
    const NavPolyIndex& index = walk.index;
    const dtNavMeshQuery* query = walk.query;
    const dtQueryFilter& filter = walk.filter;
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> coord(-34.0f, 34.0f), step(-0.3f, 0.3f), wide(-2.0f, 2.0f);
    int walls = 0, slid = 0, searched = 0;
    for (int k = 0; k < 40000; ++k) {
        const Vec3 probe(coord(rng), 0.0f, coord(rng));
        dtPolyRef ref = 0;
        uint32_t start = 0;
        Vec3 from(0.0f);
        if (!walk.pointInside(probe, ref, start, from)) continue;
        const bool small = k % 4 != 0;
        const Vec3 to(from.x + (small ? step(rng) : wide(rng)), from.y, from.z + (small ? step(rng) : wide(rng)));
        if (index.contains(start, to.x, to.z) || index.neighbourHolding(start, from, to, filter) != NavPolyIndex::kNone)
            continue;
        ++walls;
        Vec3 result(0.0f);
        const NavPolyIndex::Slide slide = index.wallSlide(start, from, to, filter, result);
        if (slide == NavPolyIndex::Slide::kSearch) {
            ++searched;
            continue;
        }
        float reached[3];
        dtPolyRef visited[16];
        int nvisited = 0;
        ASSERT_TRUE(dtStatusSucceed(query->moveAlongSurface(ref, &from.x, &to.x, &filter, reached, visited, &nvisited, 16)));
        if (slide == NavPolyIndex::Slide::kStuck) {
            EXPECT_EQ(nvisited, 0);
            continue;
        }
        ++slid;
        ASSERT_EQ(nvisited, 1);
        EXPECT_EQ(visited[0], ref);
        EXPECT_EQ(std::memcmp(reached, &result.x, sizeof reached), 0)
            << "(" << reached[0] << ", " << reached[2] << ") vs (" << result.x << ", " << result.z << ")";
    }
    EXPECT_GT(walls, 500);
    EXPECT_GT(slid, walls / 2);
    EXPECT_GT(searched, 0);  // moves that reach past a neighbour's edge are left to the full search
}
