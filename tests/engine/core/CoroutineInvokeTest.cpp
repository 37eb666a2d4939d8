#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "tests/support/EngineFixture.h"

using namespace engine::core;

namespace {

class Host : public BehaviourOf<Host> {
public:
    std::vector<int64_t> firedAtFrame;
    int calls = 0;
    Coroutine waitThenMark(float s) {
        co_await WaitForSeconds{s};
        firedAtFrame.push_back(Time::frameCount());
    }
    Coroutine waitForFlag(bool* flag) {
        co_await WaitUntil{[flag] { return *flag; }};
        firedAtFrame.push_back(Time::frameCount());
    }
};

using CoroutineInvokeTest = testsupport::EngineTest;

TEST_F(CoroutineInvokeTest, WaitForSecondsFiresOnTheFirstFrameAtOrPastTheTime) {
    Host& h = scene().createObject("h").addComponent<Host>();
    // Frames of 0.1 s: 0.7 s is reached at frame 7.
    h.startCoroutine(h.waitThenMark(0.7f));
    for (int i = 0; i < 10; ++i) engine().frame(0.1);
    ASSERT_EQ(h.firedAtFrame.size(), 1u);
    EXPECT_EQ(h.firedAtFrame[0], 7);
}

TEST_F(CoroutineInvokeTest, WaitUntilAndOwnerDeath) {
    GameObject& go = scene().createObject("h");
    Host& h = go.addComponent<Host>();
    bool flag = false;
    h.startCoroutine(h.waitForFlag(&flag));
    frames(3);
    EXPECT_TRUE(h.firedAtFrame.empty());
    flag = true;
    frames(1);
    EXPECT_EQ(h.firedAtFrame.size(), 1u);

    // A routine dies with its owner's deactivation and destruction.
    h.startCoroutine(h.waitThenMark(0.05f));
    EXPECT_EQ(scene().coroutineCount(), 1u);
    go.setActive(false);
    frames(5);
    EXPECT_EQ(scene().coroutineCount(), 0u);
    go.setActive(true);
    h.startCoroutine(h.waitThenMark(1.0f));
    scene().destroy(go);
    frames(40);
    EXPECT_EQ(scene().coroutineCount(), 0u);
}

TEST_F(CoroutineInvokeTest, TwoRegistrationsAreTwoSchedules) {
    Host& h = scene().createObject("h").addComponent<Host>();
    h.invokeRepeating([&h] { ++h.calls; }, 2.0f, 0.5f);
    h.invokeRepeating([&h] { ++h.calls; }, 2.0f, 0.5f);
    engine().advance(1.9);
    EXPECT_EQ(h.calls, 0);
    engine().advance(0.2);  // t = 2.1: first call of each
    EXPECT_EQ(h.calls, 2);
    engine().advance(1.0);  // t = 3.1: two more periods of each
    EXPECT_EQ(h.calls, 6);
}

TEST_F(CoroutineInvokeTest, InvokesStopWithTheirOwner) {
    GameObject& go = scene().createObject("h");
    Host& h = go.addComponent<Host>();
    int calls = 0;
    h.invokeRepeating([&calls] { ++calls; }, 0.0f, 0.1f);
    engine().advance(0.25);
    int before = calls;
    EXPECT_GT(before, 0);
    scene().destroy(go);
    engine().advance(1.0);
    EXPECT_EQ(calls, before);
}

}  // namespace
