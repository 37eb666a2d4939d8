/*
 * Checks shared helpers for singletons, number ranges, random picks and delayed calls. Tests that
 * need scene objects or frames run on the engine fixture, while the remap test is plain
 * arithmetic. Tests that draw random values seed the generator first, so their results repeat from
 * run to run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "game/state/ExtensionMethods.h"
#include "game/state/GX_AceHelper.h"
#include "game/state/GX_Singleton.h"
#include "tests/support/EngineFixture.h"

using namespace game;

using namespace engine::core;

namespace helpers_test {
// Kept in a named namespace because the singleton puts the qualified type name into its object's
// name, which the first test compares in full.
class Manager : public GX_Singleton<Manager> {};
}  // namespace helpers_test
using helpers_test::Manager;

namespace {

class SharedHelpersTest : public testsupport::EngineTest {};

TEST_F(SharedHelpersTest, SingletonCreatesOneSurvivingObjectWhenNoneExists) {
    Manager* a = Manager::Instance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->gameObject().name(), "(singleton) helpers_test::Manager");
    EXPECT_TRUE(a->gameObject().isPersistent());
    EXPECT_EQ(Manager::Instance(), a);
    EXPECT_EQ(scene().findObjectsOfType<Manager>().size(), 1u);
    EXPECT_FALSE(Manager::IsDestroy());
    scene().destroy(a->gameObject());
    // The destroy flag is read after a frame has passed, once the destruction has been carried
    // out.
    frames(1);
    EXPECT_TRUE(Manager::IsDestroy());
    // Instance does not consult the flag: it makes a new one.
    EXPECT_NE(Manager::Instance(), nullptr);
}

TEST_F(SharedHelpersTest, SingletonRecordsTheFirstOfSeveralAndCreatesNothing) {
    Manager& first = scene().createObject("one").addComponent<Manager>();
    scene().createObject("two").addComponent<Manager>();
    size_t before = scene().objectCount();
    EXPECT_EQ(Manager::Instance(), &first);
    EXPECT_EQ(scene().objectCount(), before);
    // An object that was already in the scene is not made persistent; the one Instance creates
    // itself is.
    EXPECT_FALSE(first.gameObject().isPersistent());
}

TEST(ExtensionMethodsTest, RemapAndItsOneSidedClamp) {
    // Halfway through 0 to 20 lands halfway through 2 to 16: 2 + 0.5 x 14 = 9. The next line goes
    // past the end: 2 + 2 x 14 = 30.
    EXPECT_FLOAT_EQ(ExtensionMethods::Remap(10, 0, 20, 2, 16), 9);
    EXPECT_FLOAT_EQ(ExtensionMethods::Remap(40, 0, 20, 2, 16), 30);
    EXPECT_FLOAT_EQ(ExtensionMethods::RemapClamped(12, 0, 10, 0, 10), 10);
    // The clamp works at the upper end only: 12 was cut to 10 above, but -3 passes through.
    EXPECT_FLOAT_EQ(ExtensionMethods::RemapClamped(-3, 0, 10, 0, 10), -3);
    // An input range of zero width divides by zero, so callers must keep its two ends apart.
    EXPECT_FALSE(std::isfinite(ExtensionMethods::Remap(1, 5, 5, 0, 1)));
}

TEST_F(SharedHelpersTest, ShuffleAndRandomPicks) {
    Random::initState(11);
    std::vector<Ref<GameObject>> empty;
    GX_AceHelper::randomizeList(empty);
    EXPECT_TRUE(empty.empty());
    std::vector<Ref<GameObject>> one{Ref<GameObject>(&scene().createObject("a"))};
    GX_AceHelper::randomizeList(one);
    EXPECT_EQ(one[0]->name(), "a");
    std::vector<Ref<GameObject>> many;
    for (int i = 0; i < 8; ++i) many.emplace_back(&scene().createObject(std::to_string(i)));
    auto before = many;
    GX_AceHelper::randomizeList(many);
    // Shows that nothing is lost or doubled; it does not demand that the order changed.
    EXPECT_TRUE(std::is_permutation(many.begin(), many.end(), before.begin()));
    for (int i = 0; i < 200; ++i) {
        // The helper returns an index, 0 to 7 here, not the element.
        int k = GX_AceHelper::GetRandomNumberFromArray(many);
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 8);
    }
}

// On x the middle is 10 + 1 x 2 = 12 and the extent 1 x 2 = 2, giving 11 to 13. The parent's scale
// of 100 and the 45 degree turn are there to show that neither affects the result.
TEST_F(SharedHelpersTest, PointInBoxUsesLocalScaleAndPositionOnly) {
    GameObject& parent = scene().createObject("parent");
    parent.transform().setLocalScale(Vec3(100));
    GameObject& box = scene().createObject("box", &parent.transform());
    box.transform().setLocalPosition(Vec3(10, 0, -4));
    box.transform().setLocalScale(Vec3(2, 1, 4));
    box.transform().setLocalRotation(math::euler(0, 45, 0));
    auto& c = box.addComponent<engine::physics::BoxCollider>();
    c.setCenter(Vec3(1, 0, 0.5f));
    c.setSize(Vec3(1, 2, 1));
    Random::initState(2);
    for (int i = 0; i < 500; ++i) {
        Vec3 p = GX_AceHelper::GetRandomPointInBoxCollider(c);
        ASSERT_GE(p.x, 11.0f);  // middle 12, extent 2
        ASSERT_LE(p.x, 13.0f);
        ASSERT_GE(p.y, -1.0f);
        ASSERT_LE(p.y, 1.0f);
        ASSERT_GE(p.z, -4.0f);  // middle -2, extent 4
        ASSERT_LE(p.z, 0.0f);
    }
}

class Host : public BehaviourOf<Host> {};

TEST_F(SharedHelpersTest, WaitThenCallbackFiresOnceAfterTheWait) {
    Host& h = scene().createObject("h").addComponent<Host>();
    int calls = 0;
    h.startCoroutine(GX_AceHelper::waitThenCallback(0.7f, [&calls] { ++calls; }));
    // Stops at 0.6, short of the 0.7 wait; the next step reaches 0.8 and fires the callback, and
    // the last shows it does not repeat.
    engine().advance(0.6);
    EXPECT_EQ(calls, 0);
    engine().advance(0.2);
    EXPECT_EQ(calls, 1);
    engine().advance(2.0);
    EXPECT_EQ(calls, 1);
}

}  // namespace
