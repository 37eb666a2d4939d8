/*
 * Checks when the engine calls a behaviour's callbacks and how frame time advances. Recorder
 * writes each callback as "tag:name" into a list owned by the fixture, reached through a global
 * pointer, and the tests compare that list with the expected order. Fixed steps are counted
 * instead of listed, because their number differs from frame to frame.
 */
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "tests/support/EngineFixture.h"

using namespace engine::core;

namespace {

std::vector<std::string>* g_calls = nullptr;

class Recorder : public BehaviourOf<Recorder> {
public:
    // Awake runs inside addComponent, before a caller could set tagName on the new component, so a
    // different tag has to be placed here beforehand and put back afterwards.
    static inline std::string defaultTag = "r";
    std::string tagName = defaultTag;
    int fixedCount = 0;
    void say(const char* what) {
        if (g_calls) g_calls->push_back(tagName + ":" + what);
    }
    void awake() override { say("awake"); }
    void onEnable() override { say("onEnable"); }
    void start() override { say("start"); }
    void update() override { say("update"); }
    void lateUpdate() override { say("lateUpdate"); }
    void fixedUpdate() override { ++fixedCount; }
    void onDisable() override { say("onDisable"); }
    void onDestroy() override { say("onDestroy"); }
};

class NoCallbacks : public BehaviourOf<NoCallbacks> {};

class LifecycleTest : public testsupport::EngineTest {
protected:
    std::vector<std::string> calls;
    void SetUp() override {
        EngineTest::SetUp();
        g_calls = &calls;
    }
    void TearDown() override {
        // Cleared before the base teardown, so callbacks that run during it find no list and
        // record nothing.
        g_calls = nullptr;
        EngineTest::TearDown();
    }
};

TEST_F(LifecycleTest, OrderOfTheFirstFrames) {
    GameObject& go = scene().createObject("a");
    go.addComponent<Recorder>();
    EXPECT_EQ(calls, (std::vector<std::string>{"r:awake", "r:onEnable"}));
    frames(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"r:awake", "r:onEnable", "r:start", "r:update", "r:lateUpdate",
                                               "r:update", "r:lateUpdate"}));
}

TEST_F(LifecycleTest, OneOrTwoFixedStepsPerThirtiethOfASecond) {
    Recorder& r = scene().createObject("a").addComponent<Recorder>();
    std::vector<int> perFrame;
    int last = 0;
    for (int i = 0; i < 30; ++i) {
        frames(1);
        perFrame.push_back(r.fixedCount - last);
        last = r.fixedCount;
    }
    // A frame of 1/30 s holds about 1.67 steps of 0.02 s, so the remainder carried over makes it
    // one step in some frames and two in others.
    for (int n : perFrame) EXPECT_TRUE(n == 1 || n == 2) << n;
    // One second of frames is fifty 0.02 s steps (give or take the step in flight).
    EXPECT_NEAR(r.fixedCount, 50, 1);
}

TEST_F(LifecycleTest, StartRunsOnceEvenWhenEnabledLater) {
    GameObject& go = scene().createObject("a");
    Recorder& r = go.addComponent<Recorder>();
    r.setEnabled(false);
    frames(2);
    // Disabled before its first frame, the component has had awake but not start.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "r:start"), 0);
    r.setEnabled(true);
    frames(1);
    r.setEnabled(false);
    r.setEnabled(true);
    go.setActive(false);
    go.setActive(true);
    frames(2);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "r:start"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "r:awake"), 1);
    // The four are adding the component, the two setEnabled(true) calls and setActive(true).
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "r:onEnable"), 4);
}

TEST_F(LifecycleTest, InactiveParentHidesChildren) {
    GameObject& parent = scene().createObject("p");
    GameObject& child = scene().createObject("c", &parent.transform());
    Recorder::defaultTag = "c";
    child.addComponent<Recorder>();
    Recorder::defaultTag = "r";
    parent.setActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"c:awake", "c:onEnable", "c:onDisable"}));
    parent.setActive(true);
    frames(1);
    // The child's own flag was not touched, so reactivating the parent is enough to bring its
    // updates back.
    EXPECT_EQ(calls.back(), "c:lateUpdate");
}

TEST_F(LifecycleTest, BehaviourWithoutUpdateIsNotVisited) {
    EXPECT_EQ(NoCallbacks().callbackMask(), 0u);
    // Recorder overrides eight callbacks, but only the three per-frame ones appear in the mask.
    EXPECT_EQ(Recorder().callbackMask(), kUpdate | kLateUpdate | kFixedUpdate);
}

TEST_F(LifecycleTest, TimeAndFrameCount) {
    Time::setTargetFrameRate(30);
    engine().advance(1.0);
    EXPECT_EQ(Time::frameCount(), 30);
    EXPECT_NEAR(Time::timeSinceLevelLoad(), 1.0, 1e-4);
    EXPECT_NEAR(Time::deltaTime(), 1.0 / 30.0, 1e-6);
    // A stall is clamped to the maximum frame time.
    engine().frame(5.0);
    EXPECT_FLOAT_EQ(Time::deltaTime(), Time::state().maximumDeltaTime);
    // Only the scaled delta is clamped; the unscaled one reports the full 5 s.
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 5.0f);
}

}  // namespace
