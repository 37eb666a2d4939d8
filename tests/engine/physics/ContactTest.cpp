// Overlap starts found by PhysicsWorld::step, for both overlap paths (Box2D's broad phase and
// the trigger grid), which must agree pair for pair.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Parallel.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/TriggerGrid.h"

using namespace engine::physics;
using engine::core::Debug;

namespace {

constexpr float kDt = 0.02f;

class ContactTest : public ::testing::TestWithParam<bool> {
protected:
    ContactTest() : world(PhysicsWorldSettings{GetParam(), 0}) {}
    void SetUp() override {
        Debug::setStderr(false);
        Debug::clearMemory();
    }
    void TearDown() override { Debug::setStderr(true); }

    BodyHandle trigger(float x, float z, uint64_t user, int layer = 0, BodyMotion m = BodyMotion::Dynamic) {
        BodyDesc d = BodyDesc::circle(m, x, z, 0.5f, 0, 2, true);
        d.userValue = user;
        d.layer = layer;
        return world.createBody(d);
    }
    // Events of one step as (user of one side, user of the other, kind), in a fixed order.
    std::vector<std::tuple<uint64_t, uint64_t, ContactKind>> stepEvents() {
        world.step(kDt);
        std::vector<std::tuple<uint64_t, uint64_t, ContactKind>> out;
        for (const ContactEvent& e : world.events())
            out.emplace_back(std::min(e.userA, e.userB), std::max(e.userA, e.userB), e.kind);
        std::sort(out.begin(), out.end());
        return out;
    }
    size_t stepCount() { return stepEvents().size(); }

    PhysicsWorld world;
};

TEST_P(ContactTest, TriggerEnterOncePerOverlapStart) {
    trigger(0, 0, 1);
    BodyHandle mover = trigger(5, 0, 2);
    EXPECT_EQ(stepCount(), 0u);

    world.setPose(mover, 0.8f, 0, 0);
    auto first = stepEvents();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], std::make_tuple(uint64_t{1}, uint64_t{2}, ContactKind::TriggerEnter));

    // Still overlapping, moving inside the overlap: nothing new.
    for (float x : {0.7f, 0.6f, 0.9f, 0.9f}) {
        world.setPose(mover, x, 0.1f, 0);
        EXPECT_EQ(stepCount(), 0u) << "at x " << x;
    }

    world.setPose(mover, 3, 0, 0);
    EXPECT_EQ(stepCount(), 0u);
    world.setPose(mover, 0.5f, 0, 0);
    EXPECT_EQ(stepCount(), 1u) << "re-entering after separation reports again";
}

TEST_P(ContactTest, PairsMeetOnlyWhenOneBodyIsDynamic) {
    struct Case {
        BodyMotion a, b;
        bool meet;
    };
    const Case cases[] = {
        {BodyMotion::Dynamic, BodyMotion::Dynamic, true},
        {BodyMotion::Dynamic, BodyMotion::Kinematic, true},
        {BodyMotion::Kinematic, BodyMotion::Kinematic, false},
        {BodyMotion::Static, BodyMotion::Dynamic, true},
        {BodyMotion::Static, BodyMotion::Kinematic, false},
    };
    for (const Case& c : cases) {
        world.clear();
        trigger(0, 0, 1, 0, c.a);
        BodyHandle b = trigger(4, 0, 2, 0, c.b);
        world.step(kDt);
        world.setPose(b, 0.5f, 0, 0);
        EXPECT_EQ(stepCount(), c.meet ? 1u : 0u)
            << "motions " << static_cast<int>(c.a) << "/" << static_cast<int>(c.b);
    }
}

TEST_P(ContactTest, KindFollowsTheTriggerFlags) {
    // A building (static solid box), a solid character, a trigger character.
    world.createBody(BodyDesc::staticBox(0, 0, 4, 4, 0, 0, 10));
    BodyDesc solid = BodyDesc::circle(BodyMotion::Dynamic, 10, 0, 0.5f, 0, 2, false);
    solid.userValue = 2;
    BodyHandle s = world.createBody(solid);
    BodyHandle t = trigger(20, 0, 3);
    world.step(kDt);

    world.setPose(s, 2.3f, 0, 0);
    world.setPose(t, 2.3f, 0.5f, 0);
    auto events = stepEvents();
    const std::vector<std::tuple<uint64_t, uint64_t, ContactKind>> expected = {
        {0, 2, ContactKind::CollisionEnter},
        {0, 3, ContactKind::TriggerEnter},
        {2, 3, ContactKind::TriggerEnter},
    };
    EXPECT_EQ(events, expected);
}

TEST_P(ContactTest, LayerMatrixKeepsPairsApartUntilItAllows) {
    world.layerCollision(3, 4, false);
    EXPECT_FALSE(world.getLayerCollision(4, 3));
    EXPECT_TRUE(world.getLayerCollision(3, 3));
    trigger(0, 0, 1, 3);
    BodyHandle b = trigger(0.5f, 0, 2, 4);
    trigger(30, 0, 3, 4);
    BodyHandle d = trigger(30.5f, 0, 4, 3);
    EXPECT_EQ(stepCount(), 0u);
    world.setPose(b, 0.4f, 0, 0);
    world.setPose(d, 30.4f, 0, 0);
    EXPECT_EQ(stepCount(), 0u);

    // Turning the pair on finds the overlaps already in place.
    world.layerCollision(4, 3, true);
    EXPECT_EQ(stepCount(), 2u);
    EXPECT_EQ(stepCount(), 0u);
    // Off and on again while overlapping is a new overlap start.
    world.layerCollision(3, 4, false);
    EXPECT_EQ(stepCount(), 0u);
    world.layerCollision(3, 4, true);
    EXPECT_EQ(stepCount(), 2u);
}

TEST_P(ContactTest, SetLayerRefiltersExistingOverlaps) {
    world.layerCollision(1, 2, false);
    trigger(0, 0, 1, 1);
    BodyHandle b = trigger(0.5f, 0, 2, 2);
    EXPECT_EQ(stepCount(), 0u);

    ASSERT_TRUE(world.setLayer(b, 1));
    EXPECT_EQ(stepCount(), 1u) << "a pair that now meets reports enter";
    ASSERT_TRUE(world.setLayer(b, 5));
    EXPECT_EQ(stepCount(), 0u) << "a layer change that keeps the pair meeting is not a new start";
    ASSERT_TRUE(world.setLayer(b, 2));
    EXPECT_EQ(stepCount(), 0u);
    ASSERT_TRUE(world.setLayer(b, 1));
    EXPECT_EQ(stepCount(), 1u);

    EXPECT_FALSE(world.setLayer(b, 32));
    EXPECT_TRUE(Debug::contains("PhysicsWorld.setLayer: layer must be 0 to 31 (got 32)"));
    EXPECT_EQ(world.state(b)->layer, 1);
}

TEST_P(ContactTest, ResizingInPlaceKeepsTheOverlapGoing) {
    // A scan volume that grows while something is inside it.
    BodyHandle scan = trigger(0, 0, 1);
    BodyHandle other = trigger(0.9f, 0, 2);
    EXPECT_EQ(stepCount(), 1u);
    ASSERT_TRUE(world.setRadius(scan, 2));
    EXPECT_EQ(stepCount(), 0u);
    world.setPose(other, 2.2f, 0, 0);
    EXPECT_EQ(stepCount(), 0u);
    ASSERT_TRUE(world.setRadius(scan, 0.2f));
    EXPECT_EQ(stepCount(), 0u);
    ASSERT_TRUE(world.setRadius(scan, 3));
    EXPECT_EQ(stepCount(), 1u) << "growing over a body starts an overlap";
}

TEST_P(ContactTest, EventsAreReadAfterTheStepAndDispatchSurvivesDestruction) {
    BodyHandle hub = trigger(0, 0, 1);
    BodyHandle a = trigger(0.6f, 0, 2);
    BodyHandle b = trigger(-0.6f, 0, 3);
    world.step(kDt);
    ASSERT_EQ(world.events().size(), 2u);

    // The first callback destroys every body: the second event is skipped, nothing dangles.
    int calls = 0;
    world.dispatchEvents([&](const ContactEvent& e) {
        ++calls;
        EXPECT_TRUE(world.isValid(e.a));
        EXPECT_TRUE(world.isValid(e.b));
        for (BodyHandle h : {hub, a, b}) world.destroyBody(h);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(world.bodyCount(), 0u);

    // A new body in a freed slot is not the old one, and starts its own overlaps.
    BodyHandle fresh = trigger(0, 0, 4);
    trigger(0.6f, 0, 5);
    EXPECT_FALSE(world.isValid(hub));
    EXPECT_FALSE(fresh == hub);
    EXPECT_EQ(stepCount(), 1u);
}

TEST_P(ContactTest, StepDuringDispatchIsRefused) {
    trigger(0, 0, 1);
    trigger(0.6f, 0, 2);
    world.step(kDt);
    int calls = 0;
    world.dispatchEvents([&](const ContactEvent&) {
        ++calls;
        world.step(kDt);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Debug::contains("PhysicsWorld.step: called while events are being dispatched"));
    EXPECT_EQ(world.events().size(), 1u);
}

TEST_P(ContactTest, StaleHandlesAndBadDescriptionsAreRefused) {
    BodyHandle h = trigger(0, 0, 1);
    ASSERT_TRUE(world.destroyBody(h));
    EXPECT_FALSE(world.destroyBody(h));
    EXPECT_FALSE(world.isValid(h));
    EXPECT_FALSE(world.state(h).has_value());
    BodyHandle reused = trigger(0, 0, 2);
    EXPECT_EQ(reused.index, h.index);
    EXPECT_NE(reused.generation, h.generation);
    EXPECT_FALSE(world.setPose(h, 1, 1, 0));
    EXPECT_TRUE(Debug::contains("PhysicsWorld.setPose: no body for handle " + std::to_string(h.index) + ":" +
                                std::to_string(h.generation)));
    EXPECT_EQ(world.state(reused)->x, 0);

    BodyDesc bad = BodyDesc::circle(BodyMotion::Dynamic, 0, 0, -1, 0, 1, true);
    EXPECT_TRUE(world.createBody(bad).isNull());
    EXPECT_TRUE(Debug::contains("PhysicsWorld.createBody: circle radius must be positive (got -1)"));
    bad = BodyDesc::staticBox(0, 0, 1, 1, 0, 0, 1);
    bad.layer = -1;
    EXPECT_TRUE(world.createBody(bad).isNull());
    EXPECT_TRUE(Debug::contains("PhysicsWorld.createBody: layer must be 0 to 31 (got -1)"));
    EXPECT_EQ(world.bodyCount(), 1u);

    world.clear();
    EXPECT_FALSE(world.isValid(reused));
    EXPECT_EQ(world.bodyCount(), 0u);
}

// A batch of poses where some entries carry values the setters refuse: those bodies stay where
// they were and the refusal is logged; the rest, huge but finite values included, are applied.
TEST_P(ContactTest, PoseBatchRefusesNonFiniteValuesAndKeepsTheRest) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kHuge = 3e38f;  // finite, but a sum of three of them is not
    struct Case {
        uint8_t what;
        float x, z, yaw, baseY, height;
        bool applied;
    };
    const std::vector<Case> cases = {
        {BodyPose::kPlanar, 1, 2, 30, 0, 0, true},
        {BodyPose::kPlanar, kHuge, kHuge, kHuge, 0, 0, true},
        {BodyPose::kPlanar, kNan, 2, 30, 0, 0, false},
        {BodyPose::kPlanar, 1, kInf, 30, 0, 0, false},
        {BodyPose::kPlanar, 1, 2, -kInf, 0, 0, false},
        {BodyPose::kVertical, 0, 0, 0, 0.5f, 3, true},
        {BodyPose::kVertical, 0, 0, 0, kHuge, kHuge, true},
        {BodyPose::kVertical, 0, 0, 0, -kInf, 3, false},
        {BodyPose::kVertical, 0, 0, 0, 0.5f, kNan, false},
    };
    std::vector<BodyHandle> bodies;
    std::vector<BodyPose> poses;
    for (size_t i = 0; i < cases.size(); ++i) {
        bodies.push_back(trigger(10.0f * static_cast<float>(i), 0, i + 1));
        BodyPose p;
        p.body = bodies.back();
        p.what = cases[i].what;
        p.x = cases[i].x;
        p.z = cases[i].z;
        p.yaw = cases[i].yaw;
        p.baseY = cases[i].baseY;
        p.height = cases[i].height;
        poses.push_back(p);
    }
    world.setPoses(poses);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        const BodyState st = *world.state(bodies[i]);
        if (c.what == BodyPose::kPlanar) {
            EXPECT_EQ(st.x == c.x && st.z == c.z && st.yaw == c.yaw, c.applied);
            if (!c.applied) {
                EXPECT_EQ(st.x, 10.0f * static_cast<float>(i));
            }
        } else {
            EXPECT_EQ(st.baseY == c.baseY && st.height == c.height, c.applied);
            if (!c.applied) {
                EXPECT_EQ(st.height, 2);
            }
        }
    }
    EXPECT_EQ(Debug::count("PhysicsWorld.setPose: position and yaw must be finite numbers"), 3);
    EXPECT_TRUE(Debug::contains(
        "PhysicsWorld.setVertical: base must be finite and height a non-negative number (got -inf, 3)"));
    EXPECT_TRUE(Debug::contains(
        "PhysicsWorld.setVertical: base must be finite and height a non-negative number (got 0.5, nan)"));
}

INSTANTIATE_TEST_SUITE_P(OverlapPaths, ContactTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "TriggerGrid" : "Box2D"; });

// A crowd wandering for a while among a building, a pillar and a moving solid box, with a few
// wide scan volumes and a layer change half way: both paths report exactly the same overlap
// starts each step.
TEST(ContactPaths, GridAndBox2DAgreeOnACrowd) {
    PhysicsWorld box2d(PhysicsWorldSettings{false, 0});
    PhysicsWorld grid(PhysicsWorldSettings{true, 0});
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(0, 30), step(-0.3f, 0.3f), radius(0.3f, 0.9f);
    for (PhysicsWorld* w : {&box2d, &grid}) {
        w->layerCollision(1, 1, false);
        w->layerCollision(2, 3, false);
        w->createBody(BodyDesc::staticBox(15, 15, 4, 6, 30, 0, 10));
        w->createBody(BodyDesc::circle(BodyMotion::Static, 5, 25, 2, 0, 3, false));
    }
    BodyDesc crateDesc = BodyDesc::staticBox(25, 5, 3, 2, 0, 0, 2);
    crateDesc.motion = BodyMotion::Dynamic;
    const BodyHandle crate[2] = {box2d.createBody(crateDesc), grid.createBody(crateDesc)};
    struct Agent {
        float x, z;
        BodyHandle h[2];
    };
    std::vector<Agent> agents;
    for (int i = 0; i < 300; ++i) {
        const float r = i % 50 == 0 ? 3.5f : radius(rng);
        BodyDesc d = BodyDesc::circle(i % 7 == 0 ? BodyMotion::Kinematic : BodyMotion::Dynamic, pos(rng), pos(rng), r,
                                      0, 2, i % 11 != 0);
        d.layer = i % 4;
        d.userValue = static_cast<uint64_t>(i + 1);
        agents.push_back({d.x, d.z, {box2d.createBody(d), grid.createBody(d)}});
    }
    auto pairs = [](const PhysicsWorld& w) {
        std::set<std::tuple<uint64_t, uint64_t, ContactKind>> out;
        for (const ContactEvent& e : w.events())
            out.emplace(std::min(e.userA, e.userB), std::max(e.userA, e.userB), e.kind);
        return out;
    };
    size_t total = 0;
    for (int s = 0; s < 120; ++s) {
        for (int k = 0; k < 2; ++k) (k ? grid : box2d).setPose(crate[k], 25 - 0.2f * s, 5 + 0.1f * s, 3.0f * s);
        for (size_t i = 0; i < agents.size(); ++i) {
            Agent& a = agents[i];
            a.x += step(rng);
            a.z += step(rng);
            box2d.setPose(a.h[0], a.x, a.z, 0);
            grid.setPose(a.h[1], a.x, a.z, 0);
        }
        if (s == 60) {
            for (int i = 0; i < 300; i += 13) {
                box2d.setLayer(agents[i].h[0], 1);
                grid.setLayer(agents[i].h[1], 1);
            }
        }
        box2d.step(kDt);
        grid.step(kDt);
        const auto expected = pairs(box2d);
        ASSERT_EQ(pairs(grid), expected) << "step " << s;
        ASSERT_EQ(grid.events().size(), expected.size()) << "each start is reported once";
        total += expected.size();
    }
    EXPECT_GT(total, 300u) << "the crowd should actually meet";
}

// A crowd large enough that the grid's pair search splits across workers finds exactly the
// overlap starts Box2D finds, step after step.
TEST(ContactPaths, GridSplitAcrossWorkersAgreesWithBox2D) {
    engine::core::Parallel::setThreads(3);
    PhysicsWorld box2d(PhysicsWorldSettings{false, 0});
    PhysicsWorld grid(PhysicsWorldSettings{true, 0});
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(0, 90), step(-0.4f, 0.4f);
    std::vector<std::pair<Vec3, std::array<BodyHandle, 2>>> agents;
    for (int i = 0; i < 6000; ++i) {
        BodyDesc d = BodyDesc::circle(BodyMotion::Dynamic, pos(rng), pos(rng), 0.35f, 0, 2, true);
        d.layer = i % 3;
        d.userValue = static_cast<uint64_t>(i + 1);
        agents.push_back({Vec3(d.x, 0, d.z), {box2d.createBody(d), grid.createBody(d)}});
    }
    auto pairs = [](const PhysicsWorld& w) {
        std::set<std::pair<uint64_t, uint64_t>> out;
        for (const ContactEvent& e : w.events()) out.emplace(std::min(e.userA, e.userB), std::max(e.userA, e.userB));
        return out;
    };
    for (int s = 0; s < 4; ++s) {
        for (auto& [p, h] : agents) {
            p.x += step(rng);
            p.z += step(rng);
            box2d.setPose(h[0], p.x, p.z, 0);
            grid.setPose(h[1], p.x, p.z, 0);
        }
        box2d.step(kDt);
        grid.step(kDt);
        const auto expected = pairs(box2d);
        EXPECT_GT(expected.size(), 500u);
        ASSERT_EQ(pairs(grid), expected) << "step " << s;
        ASSERT_EQ(grid.events().size(), expected.size());
    }
    engine::core::Parallel::setThreads(0);
}

// The grid's search is split by the member count alone and its pairs are kept sorted: a
// crowd of many layers with wide volumes and bodies coming and going gives the very same
// events, in the same order, on one thread and on several.
TEST(ContactPaths, GridEventsAreTheSameOnAnyThreadCount) {
    auto run = [](int threads) {
        engine::core::Parallel::setThreads(threads);
        PhysicsWorld w(PhysicsWorldSettings{true, 0});
        for (int l = 0; l < 6; ++l) w.layerCollision(l, l, false);
        w.createBody(BodyDesc::staticBox(40, 40, 6, 6, 30, 0, 5));
        std::mt19937 rng(21);
        std::uniform_real_distribution<float> pos(0, 80), step(-0.4f, 0.4f);
        struct Agent {
            BodyDesc d;
            BodyHandle h;
        };
        std::vector<Agent> agents;
        for (int i = 0; i < 9000; ++i) {
            BodyDesc d = BodyDesc::circle(BodyMotion::Dynamic, pos(rng), pos(rng), i % 500 == 0 ? 4.0f : 0.4f, 0, 2,
                                          true);
            d.layer = i % 6;
            d.userValue = static_cast<uint64_t>(i % 4000 + 1);  // some share an owner
            agents.push_back({d, w.createBody(d)});
        }
        std::vector<std::tuple<uint64_t, uint64_t, uint32_t, uint32_t>> seen;
        for (int s = 0; s < 12; ++s) {
            for (size_t i = 0; i < agents.size(); ++i) {
                Agent& a = agents[i];
                a.d.x += step(rng);
                a.d.z += step(rng);
                if (s == 6 && i % 97 == 0) {  // gone and made again: its overlaps start afresh
                    w.destroyBody(a.h);
                    a.h = w.createBody(a.d);
                }
                w.setPose(a.h, a.d.x, a.d.z, 0);
            }
            w.step(kDt);
            for (const ContactEvent& e : w.events()) seen.emplace_back(e.userA, e.userB, e.a.index, e.b.index);
            seen.emplace_back(0, 0, 0, 0);  // end of step
        }
        engine::core::Parallel::setThreads(0);
        return seen;
    };
    const auto one = run(1);
    EXPECT_GT(one.size(), 2000u) << "the crowd should actually meet";
    EXPECT_EQ(run(5), one);
}

// Grid circles meet the Box2D bodies either one by one (a layer that can meet only a few of
// them) or through Box2D's tree (a layer that can meet many); crowds laid out in a square, a
// single row or a single column stress the grid's cell runs at its edges. Every case must
// report exactly Box2D's overlap starts.
TEST(ContactPaths, GridAgreesWithBox2DForFewOrManySolidsAndAnyCrowdShape) {
    enum class Shape { Square, Row, Column };
    for (Shape shape : {Shape::Square, Shape::Row, Shape::Column}) {
        SCOPED_TRACE(shape == Shape::Square ? "square" : shape == Shape::Row ? "row" : "column");
        PhysicsWorld box2d(PhysicsWorldSettings{false, 0});
        PhysicsWorld grid(PhysicsWorldSettings{true, 0});
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> pos(0, 40), step(-0.3f, 0.3f), radius(0.3f, 0.8f), yaw(0, 90);
        constexpr int kFewLayer = 1, kManyLayer = 2, kStreetLayer = 5, kPropLayer = 6;
        constexpr uint64_t kSolidUser = 100000;
        BodyHandle crate[2];
        for (int k = 0; k < 2; ++k) {
            PhysicsWorld& w = k ? grid : box2d;
            w.layerCollision(kFewLayer, kStreetLayer, false);
            w.layerCollision(kFewLayer, kFewLayer, false);
            std::mt19937 solidRng(3);
            for (int b = 0; b < 30; ++b) {  // many, on a layer only the second crowd meets
                BodyDesc d = BodyDesc::staticBox(pos(solidRng), pos(solidRng), 1.5f, 2.5f, yaw(solidRng), 0, 4);
                d.layer = kStreetLayer;
                d.userValue = kSolidUser + static_cast<uint64_t>(b);
                w.createBody(d);
            }
            BodyDesc pillar = BodyDesc::circle(BodyMotion::Static, 20, 20, 1.5f, 0, 3, false);
            pillar.layer = kPropLayer;
            pillar.userValue = kSolidUser + 100;
            w.createBody(pillar);
            BodyDesc kiosk = BodyDesc::staticBox(10, 30, 2, 3, 30, 0, 3);
            kiosk.layer = kPropLayer;
            kiosk.userValue = kSolidUser + 101;
            w.createBody(kiosk);
            BodyDesc crateDesc = BodyDesc::staticBox(30, 10, 2, 2, 0, 0, 2);
            crateDesc.motion = BodyMotion::Dynamic;
            crateDesc.layer = kPropLayer;
            crateDesc.userValue = kSolidUser + 102;
            crate[k] = w.createBody(crateDesc);
        }
        struct Agent {
            float x, z;
            BodyHandle h[2];
        };
        std::vector<Agent> agents;
        for (int i = 0; i < 240; ++i) {
            const float r = i % 60 == 0 ? 3.0f : radius(rng);
            float x = pos(rng), z = pos(rng);
            if (shape == Shape::Row) z = 20;
            if (shape == Shape::Column) x = 10;
            const BodyMotion motion = i % 9 == 0 ? BodyMotion::Kinematic : BodyMotion::Dynamic;
            BodyDesc d = BodyDesc::circle(motion, x, z, r, 0, 2, true);
            d.layer = i % 2 ? kFewLayer : kManyLayer;
            // A few share their owner with the crate, so they never meet it.
            d.userValue = i % 40 == 5 ? kSolidUser + 102 : static_cast<uint64_t>(i + 1);
            agents.push_back({x, z, {box2d.createBody(d), grid.createBody(d)}});
        }
        // A multiset: bodies sharing an owner give equal entries, and each start counts.
        auto pairs = [](const PhysicsWorld& w) {
            std::multiset<std::tuple<uint64_t, uint64_t, ContactKind>> out;
            for (const ContactEvent& e : w.events())
                out.emplace(std::min(e.userA, e.userB), std::max(e.userA, e.userB), e.kind);
            return out;
        };
        size_t total = 0, withProps = 0;
        for (int s = 0; s < 100; ++s) {
            for (int k = 0; k < 2; ++k) (k ? grid : box2d).setPose(crate[k], 30 - 0.25f * s, 10 + 0.2f * s, 4.0f * s);
            for (Agent& a : agents) {
                if (shape != Shape::Column) a.x += step(rng);
                if (shape != Shape::Row) a.z += step(rng);
                box2d.setPose(a.h[0], a.x, a.z, 0);
                grid.setPose(a.h[1], a.x, a.z, 0);
            }
            box2d.step(kDt);
            grid.step(kDt);
            const auto expected = pairs(box2d);
            ASSERT_EQ(pairs(grid), expected) << "step " << s;
            total += expected.size();
            for (const auto& [a, b, kind] : expected) withProps += b >= kSolidUser + 100 ? 1 : 0;
        }
        EXPECT_GT(total, 100u) << "the crowd should actually meet";
        EXPECT_GT(withProps, 0u) << "the crowd should meet the few props too";
    }
}

// The grid alone against every pair tested directly, over steps of a crowd moving about and a
// few slots forgotten (their overlaps start afresh) and the layer that meets no one of its own
// changed: sparse, and packed so tightly that the pairs are sorted and compared with the last
// step's by ranges across the workers. The overlap starts must be exactly the direct ones, in
// ascending order, on one thread or four.
TEST(ContactPaths, GridOverlapStartsAreExactlyTheDirectOnesSparseOrPacked) {
    using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;
    for (const float spread : {150.0f, 14.0f}) {
        for (const int threads : {1, 4}) {
            LayerMatrix matrix;
            matrix.set(1, 1, false);
            SCOPED_TRACE(testing::Message() << "spread " << spread << ", threads " << threads);
            engine::core::Parallel::setThreads(threads);
            std::mt19937 rng(9);
            std::uniform_real_distribution<float> pos(0, spread), step(-0.3f, 0.3f);
            std::vector<TriggerGrid::Member> members;
            const uint32_t slots = 4200;
            for (uint32_t i = 0; i < 4000; ++i)  // slots with gaps, members out of slot order
                members.push_back({(i * 37) % slots, pos(rng), pos(rng), i % 400 == 0 ? 2.5f : 0.4f, i % 3,
                                   i % 5 != 0, i % 1500 + 1});
            TriggerGrid grid;
            std::set<std::pair<uint32_t, uint32_t>> before;
            size_t ranged = 0;  // steps with as many pairs as take the ranged path
            for (int s = 0; s < 6; ++s) {
                // The layer that met no one of its own (and was left out of the binning) now
                // meets itself, and another stops.
                if (s == 4) {
                    matrix.set(1, 1, true);
                    matrix.set(0, 0, false);
                }
                for (auto& m : members) {
                    m.x += step(rng);
                    m.z += step(rng);
                }
                std::set<std::pair<uint32_t, uint32_t>> now;
                for (size_t i = 0; i < members.size(); ++i)
                    for (size_t j = i + 1; j < members.size(); ++j) {
                        const auto& a = members[i];
                        const auto& b = members[j];
                        const float dx = a.x - b.x, dz = a.z - b.z, rr = a.r + b.r;
                        if (dx * dx + dz * dz >= rr * rr || !(a.dynamic || b.dynamic)) continue;
                        if (a.owner == b.owner || !matrix.get(static_cast<int>(a.layer), static_cast<int>(b.layer))) continue;
                        now.emplace(std::min(a.slot, b.slot), std::max(a.slot, b.slot));
                    }
                if (s == 3) {
                    for (uint32_t slot = 0; slot < slots; slot += 211) grid.forget(slot);
                }
                Pairs expected;
                for (const auto& p : now)
                    if (!before.count(p) || (s == 3 && (p.first % 211 == 0 || p.second % 211 == 0)))
                        expected.push_back(p);
                std::vector<TriggerGrid::Pair> entered;
                grid.update(members, {}, slots, matrix, entered);
                Pairs got;
                for (const auto& p : entered) got.emplace_back(p.lo, p.hi);
                ASSERT_EQ(got, expected) << "step " << s;
                ASSERT_EQ(grid.pairCount(), now.size());
                if ((now.size() >= 2048 && now.size() * 8 < slots) || now.size() >= 65536) ++ranged;
                before = now;
            }
            EXPECT_EQ(ranged, spread < 20 ? 6u : 0u) << "the packed crowd takes the ranged path, the sparse one not";
        }
    }
    engine::core::Parallel::setThreads(0);
}

}  // namespace
