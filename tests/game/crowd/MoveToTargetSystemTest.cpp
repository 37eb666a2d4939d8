// The follow system: member speeds and path-request timers, wandering between nodes, the
// match end, the ECS registration of followers, and destroyed targets, leaders and nodes.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Parallel.h"

#include "engine/ecs/EcsWorld.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/NavSystem.h"
#include "game/crowd/CrowdComponents.h"
#include "game/crowd/FollowAgent.h"
#include "game/crowd/GX_FollowAgentAuthoring.h"
#include "game/crowd/GX_MoveToTargetSystem.h"
#include "tests/game/crowd/CrowdFixture.h"

using namespace game;

namespace crowdtest {
namespace {

using engine::nav::NavMeshAgent;

// Sets up a walkable ground, the registered crowd systems, one group with its leader and a single
// wander node in a far corner. Most tests create walkers, put clock, positions and timers where
// they want them and call pass(), which runs the follow system alone; agents do not travel between
// such calls. To see whether a new path was requested, they first send the agent to a sentinel
// point and then look at its destination.
class MoveToTargetSystemTest : public CrowdTest {
protected:
    void SetUp() override {
        CrowdTest::SetUp();
        nav = &engine().addSystem<engine::nav::NavSystem>();
        scene().createObject("Ground").addComponent<engine::nav::NavMeshSurface>().size = {120, 120};
        ASSERT_TRUE(nav->buildNavMesh());
        world = &engine::ecs::EcsWorld::current();
        registerCrowdSystems(*world);
        system = world->system<GX_MoveToTargetSystem>();
        // Stops here if registration did not produce the system, since pass() goes through this
        // pointer without checking it.
        ASSERT_NE(system, nullptr);

        group = makeGroup(1, 5, "Red");
        leader = &makeLeaderObject("Red leader", Vec3(0, 0, 20));
        group->groupLeader = leader;
        makeManager({makeGroup(0, 1, "Player"), group});
        // A single node makes the choice certain: a wanderer that picks from the registry gets
        // this one.
        nodes = &makeNodes({Vec3(-40, 0, -40)});
        far = &nodes->Nodes[0]->gameObject();
        setClock(0.0);
    }

    // Plain pointers into one scene object. They own nothing and must not be used once the object
    // or the component has been destroyed.
    struct Walker {
        GX_Follower* follower;
        NavMeshAgent* agent;
        GX_AnimationController* anim;
    };

    Walker walker(const std::string& name, Vec3 at = Vec3(0)) {
        GX_Follower& f = makeFollower(name, at);
        NavMeshAgent& agent = f.gameObject().addComponent<NavMeshAgent>();
        GX_AnimationController& anim = f.gameObject().addComponent<GX_AnimationController>();
        f.thisAnimator = &anim;
        // Goes on last, when the agent, the controller and the thisAnimator link are already there
        // for the first pass.
        f.gameObject().addComponent<GX_FollowAgentAuthoring>();
        frames(1, 0.0);  // set-up, one pass at the current clock
        // Destinations and path states below mean something only for an agent that stands on the
        // mesh, so this is checked for each walker.
        EXPECT_TRUE(agent.isOnNavMesh());
        return {&f, &agent, &anim};
    }

    // Runs one update of this system without a frame, so neither the clock nor navigation moves
    // and any change to an agent was made by this pass.
    void pass() { system->onUpdate(world->registry()); }
    size_t agents() { return world->registry().pool<FollowAgent>().size(); }

    // Sends the agent where no rule would, so a new request shows in its destination.
    static void mark(NavMeshAgent& a) { ASSERT_TRUE(a.setDestination(kSentinel)); }
    // Ignores the height, which can differ between a requested point and the object it was taken
    // from.
    static bool headsFor(const NavMeshAgent& a, const Vec3& p) {
        const Vec3 d = a.destination();
        return std::abs(d.x - p.x) < 1e-4f && std::abs(d.z - p.z) < 1e-4f;
    }
    // Puts the leader `distance` away from the follower along x, at the follower's height.
    void leaderAt(const GX_Follower& f, float distance) {
        // Starts from the follower's actual position, height included, so the distance between the
        // two is exactly the offset along x.
        leader->transform().setPosition(f.transform().position() + Vec3(distance, 0, 0));
    }

    // Lies away from the wander node at (-40, 0, -40) and from the places where tests put the
    // leader, so arriving at either of those values needs a new request.
    static inline const Vec3 kSentinel{25, 0, -25};
    engine::nav::NavSystem* nav = nullptr;
    engine::ecs::EcsWorld* world = nullptr;
    GX_MoveToTargetSystem* system = nullptr;
    GroupRef group;
    GameObject* leader = nullptr;
    GameObject* far = nullptr;
    GX_AllNodes* nodes = nullptr;
};

TEST_F(MoveToTargetSystemTest, MemberSpeedAndAccelerationGrowWithTheDistanceToTheLeader) {
    const struct {
        float distance, speed;
    } cases[] = {{0, 2}, {20, 16}, {40, 30}, {10, 9}};
    Walker w = walker("w", Vec3(-20, 0, 0));
    setClock(50.0);
    join(*w.follower, group);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        leaderAt(*w.follower, c.distance);
        pass();
        // A stale path without a route would give the crawling pace of 0.1, so this has to be
        // ruled out before the speed is compared.
        ASSERT_FALSE(w.agent->isPathStale());
        EXPECT_FLOAT_EQ(w.agent->speed(), c.speed);
        EXPECT_FLOAT_EQ(w.agent->acceleration(), c.speed);
        EXPECT_EQ(w.anim->currentAnimState(), 2);
        // The agent must not turn the body itself, because the pass sets a member's rotation on
        // its own.
        EXPECT_FALSE(w.agent->updateRotation());
    }
    EXPECT_EQ(GX_MoveToTargetSystem::followSpeed(20), 16.0f);
    EXPECT_EQ(GX_MoveToTargetSystem::followSpeed(0), 2.0f);
    EXPECT_EQ(GX_MoveToTargetSystem::followSpeed(40), 30.0f);
}

TEST_F(MoveToTargetSystemTest, AMemberWithoutAPathWhosePathIsStaleCrawls) {
    Walker w = walker("w");
    leader->transform().setPosition(Vec3(500, 0, 500));  // nowhere on the mesh
    setClock(50.0);
    join(*w.follower, group);
    pass();                    // requests a path to the leader...
    // Lets navigation work on the waiting request with no time passing, so the agent ends up
    // without a path but does not move.
    nav->onNavigation(0.0f);   // ...which cannot be found
    ASSERT_FALSE(w.agent->hasPath());
    ASSERT_TRUE(w.agent->isPathStale());
    // Half a second after the request made at 50.0, which is inside the one-second limit. The pass
    // therefore asks for nothing new, and the failed state is what it acts on.
    setClock(50.5);
    pass();
    EXPECT_FLOAT_EQ(w.agent->speed(), 0.1f);
    EXPECT_FLOAT_EQ(w.agent->acceleration(), 0.1f);
}

TEST_F(MoveToTargetSystemTest, AMemberRequestsAtOnceOnJoiningThenAtMostOncePerSecond) {
    Walker w = walker("w");
    leaderAt(*w.follower, 10);
    setClock(50.0);  // long after the level loaded
    join(*w.follower, group);
    // Marked after joining, so the destination checked below must come from the pass and not from
    // the join.
    mark(*w.agent);
    pass();
    EXPECT_TRUE(headsFor(*w.agent, leader->transform().position()));
    // A member keeps two times: lastSetTime2 holds its last path request and limits the next one,
    // while lastSetTime moves on with each member frame and is the timer a wanderer uses.
    EXPECT_EQ(w.follower->lastSetTime2, 50.0f);
    EXPECT_EQ(w.follower->lastSetTime, 50.0f);

    mark(*w.agent);
    // Moving the leader as well gives a new request a different goal than the old one, so an
    // outdated destination could not pass for a fresh one below.
    leaderAt(*w.follower, 12);
    setClock(51.0);  // exactly 1.0 s later: not yet
    pass();
    EXPECT_TRUE(headsFor(*w.agent, kSentinel));
    EXPECT_EQ(w.follower->lastSetTime, 51.0f);  // kept current in every member frame

    // 1.01 s after the request at 50.0; the limit has to be exceeded, not just reached.
    setClock(51.01);
    pass();
    EXPECT_TRUE(headsFor(*w.agent, leader->transform().position()));
    EXPECT_EQ(w.follower->lastSetTime2, 51.01f);
}

TEST_F(MoveToTargetSystemTest, AMemberTurnsTowardItsLeadersFacingByTheFrameTime) {
    Walker w = walker("w");
    leaderAt(*w.follower, 10);
    const engine::core::Quat facing = engine::core::math::euler(0, 90, 0);
    leader->transform().setRotation(facing);
    const engine::core::Quat before = w.follower->transform().rotation();
    setClock(50.0);
    // Set by hand because pass() runs without a frame. The value becomes the blend factor, so a
    // frame of 0.25 s covers a quarter of the way from the old rotation to the leader's.
    engine::core::Time::state().deltaTime = 0.25f;
    join(*w.follower, group);
    pass();
    const engine::core::Quat expected = engine::core::math::nlerp(before, facing, 0.25f);
    const engine::core::Quat got = w.follower->transform().rotation();
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared: close to 1 means the same facing whichever sign came out.
    EXPECT_NEAR(std::abs(glm::dot(got, expected)), 1.0f, 1e-5f);
    EXPECT_FALSE(w.agent->updateRotation());
}

TEST_F(MoveToTargetSystemTest, AWandererRequestsOnlyWhenMoreThanThreeSecondsHavePassed) {
    Walker w = walker("w");
    w.follower->walkingSpeed = 3;
    w.follower->walkingAccel = 5;
    ASSERT_EQ(w.follower->target.get(), &far->transform());
    mark(*w.agent);
    // Puts the last request at 7.0, so 10.0 is exactly 3.0 s later and still too soon, while 10.01
    // is enough.
    w.follower->lastSetTime = 7.0f;
    setClock(10.0);
    pass();
    EXPECT_TRUE(headsFor(*w.agent, kSentinel));
    EXPECT_EQ(w.anim->currentAnimState(), 1);
    // Walking pace and state are applied even in a pass that makes no request; the timer holds
    // back the path alone.
    EXPECT_EQ(w.agent->speed(), 3.0f);
    EXPECT_EQ(w.agent->acceleration(), 5.0f);

    setClock(10.01);
    pass();
    EXPECT_TRUE(headsFor(*w.agent, far->transform().position()));
    EXPECT_EQ(w.follower->lastSetTime, 10.01f);
}

// Each case disturbs something and then runs two passes: the first must bring the walk back and
// the second must not lose it. A pass that trusted its memory without noticing the change would
// leave the disturbed values standing.
TEST_F(MoveToTargetSystemTest, AWandererTakesBackItsWalkWhateverElseSetItsAgentOrController) {
    // The pass remembers the walk it left and only reaches the agent and the controller again
    // once something else set some agent's pace or some controller's state.
    Walker w = walker("w");
    // A second wanderer, so the test can change another agent and also see that this one returns
    // to its own pace of 4.
    Walker other = walker("other");
    pass();
    ASSERT_EQ(w.agent->speed(), 4.0f);
    ASSERT_EQ(w.anim->currentAnimState(), 1);
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"speed", [&] { w.agent->setSpeed(9); }},
        {"acceleration", [&] { w.agent->setAcceleration(0.5f); }},
        {"state", [&] { w.anim->setCurrentAnimState(0); }},
        {"all three", [&] {
             w.agent->setSpeed(0);
             w.agent->setAcceleration(0);
             w.anim->setCurrentAnimState(2);
         }},
        {"another agent, then this one without counting", [&] {
             // As the case name says, the change to this agent is not counted, so the only sign
             // the pass gets is the other agent's setSpeed(). It then has to check this agent as
             // well and not just the one that was counted.
             other.agent->setSpeed(7);
             w.agent->setMotion(6, 6);
         }},
        {"its walking pace", [&] {
             w.follower->walkingSpeed = 5;
             w.follower->walkingAccel = 3;
         }},
        {"another controller", [&] {
             // The new controller starts in state 0. Having set state 1 on the old one is no
             // reason to skip it, so what the pass remembers must not outlive a change of
             // controller.
             auto& spare = scene().createObject("Spare").addComponent<GX_AnimationController>();
             ASSERT_EQ(spare.currentAnimState(), 0);
             w.follower->thisAnimator = &spare;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        pass();
        // Read after the change and not fixed at 4, because the case that alters the walking pace
        // leaves 5 and 3 in force for the case after it.
        const float speed = float(w.follower->walkingSpeed), accel = float(w.follower->walkingAccel);
        EXPECT_EQ(w.agent->speed(), speed);
        EXPECT_EQ(w.agent->acceleration(), accel);
        EXPECT_EQ(w.follower->thisAnimator->currentAnimState(), 1);
        EXPECT_EQ(other.agent->speed(), 4.0f);
        pass();  // and keeps it
        EXPECT_EQ(w.agent->speed(), speed);
        EXPECT_EQ(w.follower->thisAnimator->currentAnimState(), 1);
    }
}

TEST_F(MoveToTargetSystemTest, AWandererKeepsANodeTwoAwayAndPicksAnotherWhenCloser) {
    Walker w = walker("w");
    const Vec3 p = w.follower->transform().position();
    GameObject& near = scene().createObject("Near node");  // not in the registry
    near.transform().setPosition(p + Vec3(2, 0, 0));
    // The next check depends on the distance being exactly 2.0. If rounding made it slightly
    // smaller, the node would rightly be replaced, so the test makes sure of the value first.
    ASSERT_EQ(engine::core::math::distance(p, near.transform().position()), 2.0f);
    w.follower->target = &near.transform();
    pass();
    EXPECT_EQ(w.follower->target.get(), &near.transform());

    near.transform().setPosition(p + Vec3(1.99f, 0, 0));
    pass();
    // The near node is not in the registry, so the pick has to return the far one.
    EXPECT_EQ(w.follower->target.get(), &far->transform());
}

// A member turns into a wanderer in the first pass after the match but keeps its old leader as
// target. Its wander timer runs from its last member frame at 50.0, so 53.0 is exactly 3 s and
// makes no request, while 53.5 does.
TEST_F(MoveToTargetSystemTest, AfterTheMatchEveryFollowerWanders) {
    Walker member = walker("member");
    Walker wanderer = walker("wanderer");
    leaderAt(*member.follower, 10);
    setClock(50.0);
    join(*member.follower, group);
    pass();
    ASSERT_EQ(member.anim->currentAnimState(), 2);

    GX_GameManager::isGameEnded = true;
    mark(*member.agent);
    setClock(53.0);  // its last member frame was 3.0 s ago: no request yet
    pass();
    for (const Walker& w : {member, wanderer}) {
        EXPECT_FALSE(w.follower->isFollowingLeader);
        EXPECT_EQ(w.anim->currentAnimState(), 1);
        EXPECT_EQ(w.agent->speed(), 4.0f);
    }
    EXPECT_TRUE(headsFor(*member.agent, kSentinel));
    EXPECT_EQ(member.follower->target.get(), &leader->transform());  // still walks toward its old leader

    // The pass clears the flag again each time it runs after the match, so a late contact cannot
    // bring following back.
    member.follower->isFollowingLeader = true;  // whatever a contact rule did
    setClock(53.5);
    pass();
    EXPECT_FALSE(member.follower->isFollowingLeader);
    EXPECT_TRUE(headsFor(*member.agent, leader->transform().position()));
}

TEST_F(MoveToTargetSystemTest, DestroyedTargetsAndLeadersReadAsMissing) {
    Walker wanderer = walker("wanderer");
    Walker member = walker("member");
    GameObject& doomed = scene().createObject("Doomed node");
    doomed.transform().setPosition(Vec3(10, 0, 10));
    wanderer.follower->target = &doomed.transform();
    scene().destroyImmediate(doomed);
    pass();
    // An empty reference is treated like a node that was reached: the wanderer picks from the
    // registry, where there is one to pick.
    EXPECT_EQ(wanderer.follower->target.get(), &far->transform());

    leaderAt(*member.follower, 10);
    setClock(50.0);
    join(*member.follower, group);
    // Destroyed after joining, so the member still holds a target that now reads as empty. It
    // stays a member in the running state but asks for no path.
    scene().destroyImmediate(*leader);
    mark(*member.agent);
    pass();
    EXPECT_TRUE(headsFor(*member.agent, kSentinel));  // no request toward a leader that is gone
    EXPECT_EQ(member.anim->currentAnimState(), 2);
    EXPECT_TRUE(member.follower->isFollowingLeader);
}

TEST_F(MoveToTargetSystemTest, WithoutWanderNodesAWandererStandsBy) {
    nodes->Nodes.clear();
    Walker w = walker("w");
    w.follower->target = nullptr;
    mark(*w.agent);
    // Far beyond the three-second wait, so the timer would allow a request and the empty target
    // alone prevents it.
    setClock(20.0);
    pass();
    EXPECT_FALSE(w.follower->target);
    EXPECT_TRUE(headsFor(*w.agent, kSentinel));
    EXPECT_EQ(w.anim->currentAnimState(), 1);

    // A node within reach but none to pick next: it keeps the one it has.
    GameObject& only = scene().createObject("Only node");
    // One unit is closer than 2, so the wanderer wants another node. The empty registry offers
    // none, and the old target must not be overwritten with nothing.
    only.transform().setPosition(w.follower->transform().position() + Vec3(1, 0, 0));
    w.follower->target = &only.transform();
    pass();
    EXPECT_EQ(w.follower->target.get(), &only.transform());
}

TEST_F(MoveToTargetSystemTest, FollowersAreEntitiesWhileEnabledAndThePassSurvivesMissingParts) {
    registerCrowdSystems(*world);  // a second registration adds no second system
    EXPECT_EQ(world->system<GX_MoveToTargetSystem>(), system);

    Walker a = walker("a");
    Walker b = walker("b");
    Walker c = walker("c");
    EXPECT_EQ(agents(), 3u);
    a.follower->gameObject().setActive(false);
    EXPECT_EQ(agents(), 2u);
    a.follower->gameObject().setActive(true);
    EXPECT_EQ(agents(), 3u);
    // After this the pointers in c are dead and must not be used again.
    scene().destroyImmediate(c.follower->gameObject());
    EXPECT_EQ(agents(), 2u);

    // A follower whose agent or own component went away is skipped, not read.
    scene().destroy(*b.agent);
    // Both calls remove single components and leave the objects in the scene. The frame that
    // follows lets the removal take effect before the pass runs.
    scene().destroy(*a.follower);
    frames(1);
    setClock(60.0);
    pass();
    // Both entries remain in the pool although each has lost a part, so the pass has to test the
    // parts it finds on an entry and cannot take them for granted.
    EXPECT_EQ(agents(), 2u);
}

// Runs whole frames in place of single passes, so set-up, follow system and navigation work
// together. Ninety frames are 3 s, and at a pace of 4 that allows at most about 12 units; asking
// for 5 leaves room for starting up.
TEST_F(MoveToTargetSystemTest, TheFrameMovesTheCrowd) {
    Walker w = walker("w", Vec3(-10, 0, -10));
    const Vec3 start = w.follower->transform().position();
    const float before = engine::core::math::distance(start, far->transform().position());
    frames(90);
    const Vec3 now = w.follower->transform().position();
    EXPECT_LT(engine::core::math::distance(now, far->transform().position()), before - 5.0f);
    EXPECT_EQ(w.anim->currentAnimState(), 1);
}

// Followers moved by hand are warped onto the crowd's books by the first call that reaches
// their agent, and keep their destination. That follow-up writes shared state, so the pass
// leaves those followers to its in-order part: a crowd big enough to split gives the same
// result on one worker as on four.
TEST_F(MoveToTargetSystemTest, FollowersMovedByHandComeOutTheSameOnAnyThreadCount) {
    // Holds plain values and no pointers, so the results of the first run stay valid after its
    // scene is torn down. The defaulted comparison is exact, so even a small difference in a float
    // between the two runs fails.
    struct Outcome {
        Vec3 position, destination;
        float speed;
        int anim;
        bool pending, path;
        bool operator==(const Outcome&) const = default;
    };
    auto run = [&](int threads) {
        engine::core::Parallel::setThreads(threads);
        std::vector<Walker> crowd;
        for (int i = 0; i < 700; ++i) {
            // Lays the crowd out 40 to a row, 2.5 apart. The division i / 40 is a whole-number
            // one, so 700 followers fill rows 0 to 17, with x from -50 to 47.5 and z from -30 to
            // 12.5, all inside the ground.
            GX_Follower& f = makeFollower("f" + std::to_string(i), Vec3(-50 + (i % 40) * 2.5f, 0, -30 + (i / 40) * 2.5f));
            NavMeshAgent& agent = f.gameObject().addComponent<NavMeshAgent>();
            GX_AnimationController& anim = f.gameObject().addComponent<GX_AnimationController>();
            f.thisAnimator = &anim;
            f.gameObject().addComponent<GX_FollowAgentAuthoring>();
            crowd.push_back({&f, &agent, &anim});
        }
        // One shared set-up frame for the whole crowd, where walker() would run a frame per
        // follower and so a growing number of passes.
        frames(1, 0.0);
        // Moves every seventh follower, 100 in all. Those whose index is also a multiple of 14, 50
        // of them, join the group first, so moved members and moved wanderers are both covered.
        for (size_t i = 0; i < crowd.size(); i += 7) {
            if (i % 14 == 0) join(*crowd[i].follower, group);
            crowd[i].follower->transform().setPosition(crowd[i].follower->transform().position() + Vec3(1.5f, 0, 0));
        }
        setClock(0.5);
        pass();
        std::vector<Outcome> out;
        for (const Walker& w : crowd) {
            out.push_back({w.follower->transform().position(), w.agent->destination(), w.agent->speed(),
                           w.anim->currentAnimState(), w.agent->pathPending(), w.agent->hasPath()});
        }
        return out;
    };
    const std::vector<Outcome> one = run(1);
    // Rebuilds the whole fixture by hand, so the second run starts from the same state as the
    // first, including the follower names and the clock. The members far, group and system then
    // refer to the new scene.
    TearDown();
    SetUp();
    const std::vector<Outcome> four = run(4);
    // The worker count is shared by the whole process, so it is set back before the checks; a
    // failing ASSERT below would leave the test early and skip it.
    engine::core::Parallel::setThreads(0);
    ASSERT_EQ(one.size(), four.size());
    for (size_t i = 0; i < one.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(one[i] == four[i]);
    }
    // A wanderer moved by hand stands where it was put and still heads for its node.
    EXPECT_NEAR(one[7].position.x, -50 + 7 * 2.5f + 1.5f, 1e-3f);
    // This node belongs to the second scene, but SetUp() puts it at the same place each time, so
    // it also fits the results of the first run.
    const Vec3 node = far->transform().position();
    EXPECT_NEAR(one[7].destination.x, node.x, 1e-3f);
    EXPECT_NEAR(one[7].destination.z, node.z, 1e-3f);
}

}  // namespace
}  // namespace crowdtest
