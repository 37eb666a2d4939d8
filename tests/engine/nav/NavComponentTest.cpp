/*
 * Tests the navigation components inside a running engine: surfaces and obstacles of a loaded
 * scene become a navigation mesh, and agents on it move their objects' transforms. Most tests
 * register a small scene through the fixture, load it, give agents a destination, step frames and
 * then compare transforms with what the agent reports. The navigation system has to be installed
 * before the scene loads, since loading is what gives it a mesh. The other direction is covered
 * too: transforms changed by game code, agents disabled, destroyed, copied or carried into another
 * scene.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/core/SceneLoader.h"
#include "engine/core/Json.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/NavModule.h"
#include "engine/nav/NavSystem.h"
#include "tests/support/EngineFixture.h"

using namespace engine::core;
using namespace engine::nav;

namespace {

// Distance on the ground plane; height is ignored so a small vertical offset cannot fail a test.
float flatDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

class NavComponentTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The engine holds the system and this is only a pointer to it. After Engine::reset() it
        // must not be used again; tests that reset the engine work with a fresh system or none.
        nav = &engine().addSystem<NavSystem>();
    }
    // Loads a scene made by `build` the way the engine loads any scene.
    void load(const std::string& name, std::function<void(Scene&)> build) {
        // The builder keeps its own copy of the function, so it does not depend on the caller's
        // temporary. Loading a second scene under a used name registers the builder again first.
        engine().registerSceneBuilder(name, [build](Scene& s, std::string&) {
            build(s);
            return true;
        });
        std::string error;
        ASSERT_TRUE(engine().loadSceneNow(name, error)) << error;
    }
    // 60 m of ground with a 20 m block in the middle.
    static void town(Scene& s) {
        // The ground is centred on the origin and reaches 30 m each way. The block covers x and z
        // from -10 to 10 and stands from y = 0 to 10, which leaves streets about 20 m wide around
        // it.
        s.createObject("Ground").addComponent<NavMeshSurface>().size = Vec2(60, 60);
        GameObject& block = s.createObject("Block");
        block.transform().setPosition(Vec3(0, 5, 0));
        block.addComponent<NavMeshObstacle>().size = Vec3(20, 10, 20);
    }
    static NavMeshAgent& agentAt(Scene& s, const std::string& name, const Vec3& p) {
        GameObject& go = s.createObject(name);
        go.transform().setPosition(p);
        return go.addComponent<NavMeshAgent>();
    }
    NavSystem* nav = nullptr;
};

TEST_F(NavComponentTest, AgentMovesItsTransformAroundTheObstacle) {
    // The straight line from (-20, 1) to (20, -1) runs through the middle of the block, so
    // reaching the goal without entering it takes a real detour.
    load("Town", [](Scene& s) {
        town(s);
        agentAt(s, "Walker", Vec3(-20, 0, 1));
    });
    ASSERT_NE(nav->mesh(), nullptr);
    NavMeshAgent* agent = scene().find("Walker")->getComponent<NavMeshAgent>();
    Transform& t = agent->transform();
    ASSERT_TRUE(agent->isOnNavMesh());
    ASSERT_TRUE(agent->setDestination(Vec3(20, 0, -1)));
    // The destination is accepted at once, but the path is searched for during later frames, so it
    // is still pending here.
    EXPECT_TRUE(agent->pathPending());

    bool entered = false;
    // 900 frames, 30 seconds at 30 frames a second, which is ample for the detour.
    for (int i = 0; i < 30 * 30; ++i) {
        frames(1);
        const Vec3 p = t.position();
        // Checked every frame: looking only at the end would miss an agent that cut through the
        // block.
        entered |= std::abs(p.x) < 10 && std::abs(p.z) < 10;
        EXPECT_LT(flatDistance(p, agent->transform().position()), 1e-6f);
    }
    EXPECT_FALSE(entered);
    EXPECT_TRUE(agent->hasPath());
    EXPECT_LT(flatDistance(t.position(), Vec3(20, 0, -1)), 0.3f);
    EXPECT_LT(agent->remainingDistance(), 0.3f);
    // Arrived from the north-east side of the block: facing roughly +x or -z, never still +z.
    EXPECT_LT(math::forward(t.rotation()).z, 0.9f);
}

TEST_F(NavComponentTest, RotationIsLeftToTheGameWhenUpdateRotationIsOff) {
    load("Town", [](Scene& s) {
        town(s);
        agentAt(s, "Member", Vec3(-20, 0, -20)).setUpdateRotation(false);
    });
    NavMeshAgent* agent = scene().find("Member")->getComponent<NavMeshAgent>();
    const Quat facing = math::euler(0, 200, 0);
    agent->transform().setRotation(facing);
    agent->setDestination(Vec3(20, 0, -20));
    frames(60);
    EXPECT_GT(agent->transform().position().x, -15.0f);
    // The dot product of two unit quaternions is 1 when they are equal, so the 200 degree facing
    // is untouched although the agent has walked over 5 m.
    EXPECT_NEAR(glm::dot(agent->transform().rotation(), facing), 1.0f, 1e-5f);

    // The agent is still on its way along +x, so its own facing takes over again without a new
    // destination.
    agent->setUpdateRotation(true);
    frames(60);
    EXPECT_GT(math::forward(agent->transform().rotation()).x, 0.9f);
}

// The write-back skips the rotation while the agent's yaw stays the same, so a turn made by
// game code meanwhile (alone, with a teleport or a warp, or on an agent standing still) must still be
// overwritten by the agent's own facing at the next frame.
TEST_F(NavComponentTest, AgentsFacingWinsOverATurnByGameCodeWhileItsYawStays) {
    load("Town", [](Scene& s) {
        town(s);
        agentAt(s, "Walker", Vec3(-25, 0, -25));
    });
    NavMeshAgent* agent = scene().find("Walker")->getComponent<NavMeshAgent>();
    Transform& t = agent->transform();
    // The street at z = -25 is clear of the block, so the agent runs straight along +x and its yaw
    // hardly changes, which is the condition this test is about.
    agent->setDestination(Vec3(25, 0, -25));
    frames(45);  // up to speed, heading +x along the street
    ASSERT_GT(math::forward(t.rotation()).x, 0.99f);
    struct Case {
        const char* what;
        std::function<void()> apply;
    };
    // The cases run in order on the same agent and build on each other: the first two hit it while
    // moving, the third waits 600 frames until it stands still, and the fourth warps it in that
    // state.
    const std::vector<Case> cases = {
        {"turned", [&] { t.setRotation(math::euler(0, -90, 0)); }},
        {"turned and moved", [&] {
             t.setRotation(math::euler(0, -90, 0));
             t.setPosition(t.position() + Vec3(0, 0, 1));
         }},
        {"turned after arriving", [&] {
             frames(30 * 20);
             ASSERT_LT(glm::length(agent->velocity()), 0.05f);
             t.setRotation(math::euler(0, 180, 0));
         }},
        {"turned and warped on the spot", [&] {
             t.setRotation(math::euler(0, 45, 0));
             agent->warp(t.position());
         }},
    };
    for (const Case& c : cases) {
        // Taken before the change, so it holds the agent's own facing and not the one set by the
        // case.
        const Quat before = t.rotation();
        c.apply();
        frames(1);
        // The absolute value is needed because q and -q are the same rotation. The tolerance of
        // 1e-3 on the cosine of the half angle allows about 5 degrees of difference.
        EXPECT_NEAR(std::fabs(glm::dot(t.rotation(), before)), 1.0f, 1e-3f) << c.what;
    }
}

TEST_F(NavComponentTest, SceneWithoutSurfaceSaysSoAndAgentsStayOff) {
    // With no surface there is no mesh, but the load itself still succeeds; only a message is
    // logged.
    load("Menu", [](Scene& s) { agentAt(s, "Idle", Vec3(1, 0, 1)); });
    EXPECT_EQ(Debug::count("NavSystem: scene \"Menu\" has no NavMeshSurface; navigation agents stay off the mesh"), 1);
    NavMeshAgent* agent = scene().find("Idle")->getComponent<NavMeshAgent>();
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->setDestination(Vec3(5, 0, 5)));
    frames(10);
    // Exact equality on purpose: an agent off the mesh must not write to its transform at all.
    EXPECT_EQ(agent->transform().position(), Vec3(1, 0, 1));
}

TEST_F(NavComponentTest, ObstacleTakesItsObjectsPositionYawAndScale) {
    load("Kiosk", [](Scene& s) {
        // The parent's offset of 5 plus the centre turned onto +x puts the box at x = 6, covering
        // x 5.5 to 6.5 and z -4 to 4. Without the parent it would sit at x = 1, and the point (6,
        // 0, 0) would be on the mesh.
        s.createObject("Ground").addComponent<NavMeshSurface>().size = Vec2(40, 40);
        GameObject& parent = s.createObject("Square");
        parent.transform().setPosition(Vec3(5, 0, 0));
        GameObject& kiosk = s.createObject("Kiosk", &parent.transform());
        kiosk.transform().setLocalPosition(Vec3(0, 1, 0));
        kiosk.transform().setLocalRotation(math::euler(0, 90, 0));  // local +x now runs along -z
        kiosk.transform().setLocalScale(Vec3(2, 1, 1));
        NavMeshObstacle& o = kiosk.addComponent<NavMeshObstacle>();
        o.size = Vec3(4, 2, 1);
        o.center = Vec3(0, 0, 1);  // a metre along the kiosk's own forward: world +x
    });
    const NavMesh* mesh = nav->mesh();
    ASSERT_NE(mesh, nullptr);
    struct Case {
        Vec3 p;
        bool onMesh;
    };
    // The box is 8 m long along world z (scaled x) and 1 m wide along x, centred at (6, 0).
    const Case cases[] = {{{6, 0, 0}, false}, {{6, 0, 3.5f}, false}, {{6, 0, -3.5f}, false},
                          {{6, 0, 5.0f}, true},  {{4, 0, 0}, true},    {{8, 0, 0}, true}};
    // The points at z = 3.5 and -3.5 are inside only because the x scale doubles the length of 4
    // m; unscaled, the box would end at z = 2.
    for (const Case& c : cases) EXPECT_EQ(mesh->isOnMesh(c.p, 0.5f), c.onMesh) << c.p.x << ", " << c.p.z;
}

TEST_F(NavComponentTest, DisablingRemovesTheAgentAndEnablingAddsItBack) {
    load("Town", [](Scene& s) {
        town(s);
        agentAt(s, "A", Vec3(-20, 0, 0));
        agentAt(s, "B", Vec3(-20, 0, 5));
    });
    NavMeshAgent* a = scene().find("A")->getComponent<NavMeshAgent>();
    a->setDestination(Vec3(-20, 0, 20));
    EXPECT_EQ(nav->world().agentCount(), 2u);

    // Takes effect at once, with no frame in between: the agent leaves the crowd and loses its
    // path, and new destinations are refused.
    a->setEnabled(false);
    EXPECT_EQ(nav->world().agentCount(), 1u);
    EXPECT_FALSE(a->hasPath());
    EXPECT_FALSE(a->pathPending());
    EXPECT_FALSE(a->setDestination(Vec3(0, 0, 20)));

    // Moved while disabled. Enabling must place the agent where the transform is now and not where
    // it stood before.
    a->transform().setPosition(Vec3(-25, 0, -25));
    a->setEnabled(true);
    EXPECT_EQ(nav->world().agentCount(), 2u);
    EXPECT_TRUE(a->isOnNavMesh());
    EXPECT_LT(flatDistance(a->transform().position(), Vec3(-25, 0, -25)), 0.01f);

    // Destroying the object takes its agent out of the crowd as well, and leaves the other agent
    // usable.
    scene().destroyImmediate(*scene().find("B"));
    EXPECT_EQ(nav->world().agentCount(), 1u);
    EXPECT_TRUE(a->setDestination(Vec3(-25, 0, 25)));
    frames(30);
    // One second of walking from z = -25 must have gained at least a metre.
    EXPECT_GT(a->transform().position().z, -24.0f);
}

TEST_F(NavComponentTest, InstantiatedCopiesAreAgentsOfTheirOwn) {
    load("Town", [](Scene& s) { town(s); });
    GameObject& prefab = scene().createTemplate("Follower");
    prefab.addComponent<NavMeshAgent>().setSpeed(6.0f);
    GameObject& one = scene().instantiate(prefab, Vec3(-20, 0, 0), math::identity());
    GameObject& two = scene().instantiate(prefab, Vec3(-20, 0, 10), math::identity());
    // Two and not three: the template's own component is no agent in the crowd, though its speed
    // of 6 is copied to both instances.
    EXPECT_EQ(nav->world().agentCount(), 2u);
    NavMeshAgent* first = one.getComponent<NavMeshAgent>();
    NavMeshAgent* second = two.getComponent<NavMeshAgent>();
    EXPECT_EQ(second->speed(), 6.0f);
    first->setDestination(Vec3(-20, 0, -20));
    frames(30);
    EXPECT_LT(first->transform().position().z, -3.0f);
    // The second copy got no destination and must stay put, which shows that the two do not share
    // one agent.
    EXPECT_LT(flatDistance(second->transform().position(), Vec3(-20, 0, 10)), 0.01f);
}

TEST_F(NavComponentTest, MovingTheTransformTeleportsAndKeepsTheDestination) {
    load("Town", [](Scene& s) {
        town(s);
        agentAt(s, "Runner", Vec3(-20, 0, -20));
    });
    NavMeshAgent* agent = scene().find("Runner")->getComponent<NavMeshAgent>();
    agent->setDestination(Vec3(20, 0, -20));
    // Half a second of walking first, so the teleport interrupts an agent that already has a path
    // and speed.
    frames(15);
    agent->transform().setPosition(Vec3(-20, 0, 20));
    frames(1);
    // The next frame takes over the new position instead of writing the old one back. The half
    // metre leaves room for the step made in that same frame.
    EXPECT_LT(flatDistance(agent->transform().position(), Vec3(-20, 0, 20)), 0.5f);
    frames(30 * 30);
    // No destination was set after the teleport, so arriving means the old one was kept and a path
    // found from the new place.
    EXPECT_LT(flatDistance(agent->transform().position(), Vec3(20, 0, -20)), 0.3f);
}

TEST_F(NavComponentTest, TransformsStayWithTheirAgentsAsTheCrowdIsReordered) {
    // Agents created in an order unlike where they stand: the crowd stores them in cell order
    // every so many steps while the system's rows stay as they were. Each transform keeps
    // following its own agent, and a teleport by game code after the reorders moves that
    // agent alone.
    std::vector<NavMeshAgent*> agents;
    load("Town", [&](Scene& s) {
        town(s);
        for (int i = 0; i < 300; ++i) {
            // Stepping by 37 modulo 57 scatters neighbours in the list: agent 1 gets x = 9 and z =
            // -24, agent 2 gets x = -11 and z = 27. Odd agents stand south of the block and even
            // ones north of it.
            const float x = -28.0f + float((i * 37) % 57);
            const float z = (i % 2 ? -25.0f : 25.0f) + float((i * 11) % 5);
            agents.push_back(&agentAt(s, "Agent" + std::to_string(i), Vec3(x, 0, z)));
        }
    });
    std::vector<Vec3> goals, last;
    for (size_t i = 0; i < agents.size(); ++i) {
        const Vec3 p = agents[i]->transform().position();
        // The goal is the start mirrored in x, so both halves of each row walk through one another
        // and their cell order keeps changing.
        goals.push_back(Vec3(-p.x, 0, p.z));
        ASSERT_TRUE(agents[i]->setDestination(goals.back()));
        last.push_back(p);
    }
    const uint32_t version = nav->world().orderVersion();
    for (int f = 0; f < 40; ++f) {
        frames(1);
        for (size_t i = 0; i < agents.size(); ++i) {
            const Vec3 p = agents[i]->transform().position();
            // No transform may move further in one frame than its agent's speed allows, plus a
            // millimetre. One that was handed another agent's position after a reorder would jump
            // much further.
            ASSERT_LE(flatDistance(p, last[i]), agents[i]->speed() / 30.0f + 1e-3f) << "agent " << i << " frame " << f;
            ASSERT_EQ(agents[i]->destination(), goals[i]);
            EXPECT_TRUE(nav->inStep(*agents[i]));
            last[i] = p;
        }
    }
    // Proves that the crowd was reordered at least twice during the loop; without that, the checks
    // above would say nothing about reordering.
    EXPECT_GE(nav->world().orderVersion(), version + 2);
    NavMeshAgent& moved = *agents[123];
    moved.transform().setPosition(Vec3(-27, 0, 0));
    // Between the write by game code and the next frame, transform and agent disagree, and inStep
    // reports it.
    EXPECT_FALSE(nav->inStep(moved));
    frames(1);
    // The moved agent must be at its new place, while the others may have made just one ordinary
    // step. All of them, the moved one included, keep their goals.
    for (size_t i = 0; i < agents.size(); ++i) {
        const Vec3 p = agents[i]->transform().position();
        if (agents[i] == &moved)
            EXPECT_LT(flatDistance(p, Vec3(-27, 0, 0)), 0.5f);
        else
            EXPECT_LE(flatDistance(p, last[i]), agents[i]->speed() / 30.0f + 1e-3f) << "agent " << i;
        EXPECT_EQ(agents[i]->destination(), goals[i]);
    }
}

TEST_F(NavComponentTest, BudgetIsAGlobalSetting) {
    NavSystem::setPathfindingIterationsPerFrame(500);
    EXPECT_EQ(nav->world().pathfindingIterationsPerFrame(), 500);
    // The reset drops the system from SetUp, so the test goes on with a new one. That it starts
    // with 500 shows the setting is kept outside any single system.
    Engine::reset();
    NavSystem& fresh = engine().addSystem<NavSystem>();
    EXPECT_EQ(fresh.world().pathfindingIterationsPerFrame(), 500);
    // The setting outlives this test too, so 100 is what tests run later in the same process start
    // with.
    NavSystem::setPathfindingIterationsPerFrame(100);
    EXPECT_EQ(NavSystem::pathfindingIterationsPerFrame(), 100);
}

TEST_F(NavComponentTest, ReloadKeepsPersistentAgentsOnTheNewMesh) {
    load("Town", [](Scene& s) {
        town(s);
        agentAt(s, "Stays", Vec3(-20, 0, 0));
        agentAt(s, "Goes", Vec3(-20, 0, 5));
    });
    // The pointer is taken before the second load and used after it, which works only because the
    // object is marked to survive. The other agent goes away with the old scene.
    GameObject* stays = scene().find("Stays");
    scene().dontDestroyOnLoad(*stays);
    load("Field", [](Scene& s) { s.createObject("Ground").addComponent<NavMeshSurface>().size = Vec2(80, 80); });
    EXPECT_EQ(nav->world().agentCount(), 1u);
    NavMeshAgent* agent = stays->getComponent<NavMeshAgent>();
    // The kept agent was on the first scene's mesh and has to be placed on the new one without
    // being enabled again.
    EXPECT_TRUE(agent->isOnNavMesh());
    // Where the old block stood is open field now.
    EXPECT_TRUE(agent->setDestination(Vec3(20, 0, 0)));
    frames(30 * 15);
    EXPECT_LT(flatDistance(agent->transform().position(), Vec3(20, 0, 0)), 0.3f);
    EXPECT_LT(std::abs(agent->transform().position().z), 1.0f);
}

TEST_F(NavComponentTest, ReloadWithTheSameGeometryReusesTheMeshAndOtherGeometryBuildsAnew) {
    load("Town", town);
    const NavMesh* first = nav->mesh();
    ASSERT_NE(first, nullptr);
    load("Town", town);  // a restart
    // The same address means the mesh was kept and not rebuilt, and the crowd must still be using
    // it.
    EXPECT_EQ(nav->mesh(), first);
    EXPECT_EQ(nav->world().mesh(), first);
    load("Moved", [](Scene& s) {
        town(s);
        // Moved while the scene is still being built, so the mesh sees the block at its final
        // place, covering x 0 to 20.
        s.find("Block")->transform().setPosition(Vec3(10, 5, 0));
    });
    ASSERT_NE(nav->mesh(), nullptr);
    EXPECT_NE(nav->mesh(), first);
    // The new block stands where the mesh now has none: nothing walkable at its centre.
    EXPECT_FALSE(nav->mesh()->isOnMesh(Vec3(10, 0, 0)));
    // This point lay inside the block at its old place, x -10 to 10, and is open now.
    EXPECT_TRUE(nav->mesh()->isOnMesh(Vec3(-5, 0, 0)));
}

TEST_F(NavComponentTest, SceneFilesSetTheFields) {
    // Has to come before the load, so the loader can find the component types by the names used in
    // the data.
    registerNavComponents();
    const Json data = Json::parse(R"({"objects": [
        {"name": "Ground", "components": [{"type": "NavMeshSurface", "size": [50, 30], "agentRadius": 0.4}]},
        {"name": "Wall", "position": [0, 1, 0], "components": [{"type": "NavMeshObstacle", "size": [2, 2, 30]}]},
        {"name": "Agent", "position": [-10, 0, 0], "components": [{"type": "NavMeshAgent", "speed": 5,
            "acceleration": 12, "angularSpeed": 360, "radius": 0.4, "stoppingDistance": 1, "updateRotation": false,
            "avoidancePriority": 20}]}
    ]})");
    engine().registerSceneBuilder("FromFile", [data](Scene& s, std::string& e) { return SceneLoader::build(s, data, e); });
    std::string error;
    ASSERT_TRUE(engine().loadSceneNow("FromFile", error)) << error;
    // Reads the values back from the component, which shows that each field in the data reached
    // its setter.
    const NavMeshAgent* a = scene().find("Agent")->getComponent<NavMeshAgent>();
    EXPECT_EQ(a->speed(), 5.0f);
    EXPECT_EQ(a->acceleration(), 12.0f);
    EXPECT_EQ(a->angularSpeed(), 360.0f);
    EXPECT_EQ(a->radius(), 0.4f);
    EXPECT_EQ(a->stoppingDistance(), 1.0f);
    EXPECT_FALSE(a->updateRotation());
    EXPECT_EQ(a->avoidancePriority(), 20);
    ASSERT_NE(nav->mesh(), nullptr);
    // The radius of the mesh comes from the surface's agentRadius.
    EXPECT_EQ(nav->mesh()->agent().radius, 0.4f);
    EXPECT_FALSE(nav->mesh()->isOnMesh(Vec3(0, 0, 0), 0.5f));  // the wall cuts the field in two
    EXPECT_TRUE(a->isOnNavMesh());
    // An empty agent handle is refused instead of reaching some other agent.
    EXPECT_FALSE(nav->world().setDestination({}, Vec3(0.0f)));
}

TEST_F(NavComponentTest, AgentWithoutNavigationSystemSaysSo) {
    // Removes the navigation system that SetUp installed; the fixture's pointer is not used from
    // here on.
    Engine::reset();
    // Keeps the expected message off the console; the log still records it for the check below.
    Debug::setStderr(false);
    GameObject& go = scene().createObject("Lost");
    NavMeshAgent& agent = go.addComponent<NavMeshAgent>();
    // The message is there as soon as the component is added, without stepping a frame.
    EXPECT_TRUE(Debug::contains("NavMeshAgent on \"Lost\": no navigation system is installed; the agent cannot move"));
    EXPECT_FALSE(agent.setDestination(Vec3(1, 0, 1)));
    EXPECT_FALSE(agent.isOnNavMesh());
}

}  // namespace
