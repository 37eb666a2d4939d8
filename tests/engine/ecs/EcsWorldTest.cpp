// The ECS as an engine system: its systems run once per frame after the behaviours' update, in
// the order they were added; the scene's entities go with the scene, the systems stay.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ecs/EcsWorld.h"
#include "tests/support/EngineFixture.h"

using namespace engine::ecs;

namespace {

// One log for behaviours and systems alike, so a single comparison shows how their calls
// interleave; it outlives a test, hence the clear in SetUp.
std::vector<std::string> calls;

struct Mover {
    int steps = 0;
};

class Counting : public System {
public:
    explicit Counting(std::string name) : name_(std::move(name)) {}
    // Leaves two traces: the log entry tells when it ran, and the step count tells that it was
    // handed the registry in which the test created its Mover.
    void onUpdate(Registry& r) override {
        calls.push_back(name_);
        r.each<Mover>([](Entity, Mover& m) { ++m.steps; });
    }

private:
    std::string name_;
};
class Other : public System {
public:
    void onUpdate(Registry&) override { calls.push_back("other"); }
};

class Updater : public engine::core::BehaviourOf<Updater> {
public:
    void update() override { calls.push_back("update"); }
};

class EcsWorldTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        calls.clear();
    }
};

TEST_F(EcsWorldTest, SystemsRunAfterTheUpdateInTheirOrderOncePerFrame) {
    EcsWorld& world = EcsWorld::current();
    EXPECT_EQ(&EcsWorld::current(), &world);  // one world per engine
    world.addSystem<Counting>("count");
    world.addSystem<Other>();
    EXPECT_NE(world.system<Other>(), nullptr);
    EXPECT_EQ(world.system<Counting>(), world.system<Counting>());
    scene().createObject("U").addComponent<Updater>();
    Entity e = world.registry().create();
    // Added without a value, so steps starts at 0 and afterwards equals the number of frames in
    // which the counting system ran.
    world.registry().add<Mover>(e);
    // Two frames rather than one, so that the log shows the whole sequence repeating and steps
    // reaches exactly 2.
    frames(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"update", "count", "other", "update", "count", "other"}));
    EXPECT_EQ(world.registry().get<Mover>(e)->steps, 2);
}

TEST_F(EcsWorldTest, ASceneLoadDropsTheEntitiesAndKeepsTheSystems) {
    EcsWorld& world = EcsWorld::current();
    world.addSystem<Counting>("count");
    Entity e = world.registry().create();
    world.registry().add<Mover>(e);
    // The builder adds nothing and reports success, so the new scene brings no entities of its own
    // and a count of 0 shows that the old ones went.
    engine().registerSceneBuilder("Next", [](engine::core::Scene&, std::string&) { return true; });
    std::string error;
    ASSERT_TRUE(engine().loadSceneNow("Next", error)) << error;
    EXPECT_FALSE(world.registry().alive(e));
    EXPECT_EQ(world.registry().aliveCount(), 0u);
    frames(1);
    // This test creates no Updater, so one frame logs the surviving system alone.
    EXPECT_EQ(calls, (std::vector<std::string>{"count"}));
    EXPECT_EQ(EcsWorld::current().system<Counting>(), world.system<Counting>());
}

}  // namespace
