#include <gtest/gtest.h>

#include <string>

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

// Appends its name to a log each time one of its routines wakes.
class Logger : public BehaviourOf<Logger> {
public:
    std::vector<std::string>* log = nullptr;
    std::function<void()> onWake;
    void wake(const std::string& what) {
        log->push_back(name() + ":" + what);
        if (onWake) onWake();
    }
    Coroutine seconds(float s) {
        co_await WaitForSeconds{s};
        wake("seconds");
    }
    Coroutine until(bool* flag) {
        co_await WaitUntil{[flag] { return *flag; }};
        wake("until");
    }
    Coroutine nextFrame() {
        co_await WaitForNextFrame{};
        wake("next");
    }
    Coroutine fixedSteps(int n) {
        for (int i = 0; i < n; ++i) {
            co_await WaitForFixedUpdate{};
            wake("fixed");
        }
    }
    Coroutine twice(float s) {
        co_await WaitForSeconds{s};
        wake("first");
        co_await WaitForSeconds{s};
        wake("second");
    }
};

// A Logger on a new object of its own, writing to `log`.
Logger& addLogger(auto& scene, const char* name, std::vector<std::string>& log) {
    Logger& l = scene.createObject(name).template addComponent<Logger>();
    l.log = &log;
    return l;
}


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

// Routines that become due in the same frame run in the order they were started, whatever
// they wait for and however early their time came.
TEST_F(CoroutineInvokeTest, RoutinesDueTogetherRunInStartOrder) {
    std::vector<std::string> log;
    auto logger = [&](const char* name) -> Logger& { return addLogger(scene(), name, log); };
    Logger& a = logger("a");
    Logger& b = logger("b");
    Logger& c = logger("c");
    Logger& d = logger("d");
    bool flag = true;
    a.startCoroutine(a.seconds(0.25f));
    b.startCoroutine(b.until(&flag));
    c.startCoroutine(c.seconds(0.1f));
    d.startCoroutine(d.nextFrame());
    a.startCoroutine(a.twice(0.05f));
    engine().frame(0.3);
    EXPECT_EQ(log, (std::vector<std::string>{"a:seconds", "b:until", "c:seconds", "d:next", "a:first"}));
    engine().frame(0.3);
    EXPECT_EQ(log.back(), "a:second");
    EXPECT_EQ(scene().coroutineCount(), 0u);

    // Fixed steps: 0.1 s is five steps of 0.02 s, each routine once per step, in start order.
    log.clear();
    b.startCoroutine(b.fixedSteps(2));
    a.startCoroutine(a.fixedSteps(2));
    engine().frame(0.04);
    EXPECT_EQ(log, (std::vector<std::string>{"b:fixed", "a:fixed", "b:fixed", "a:fixed"}));
    EXPECT_EQ(scene().coroutineCount(), 0u);
}

// A routine may stop others due in the same pass, or its own owner, while it runs.
TEST_F(CoroutineInvokeTest, RoutinesStoppedDuringAPassDoNotRun) {
    std::vector<std::string> log;
    auto logger = [&](const char* name) -> Logger& { return addLogger(scene(), name, log); };
    Logger& a = logger("a");
    Logger& b = logger("b");
    Logger& c = logger("c");
    a.onWake = [&] { b.stopAllCoroutines(); };
    a.startCoroutine(a.seconds(0.2f));
    b.startCoroutine(b.seconds(0.1f));
    b.startCoroutine(b.nextFrame());
    GameObject& cObject = c.gameObject();
    c.onWake = [&] { scene().destroyImmediate(cObject); };
    c.startCoroutine(c.twice(0.1f));  // destroys its owner at its first wake, then waits again
    engine().frame(0.3);
    EXPECT_EQ(log, (std::vector<std::string>{"a:seconds", "c:first"}));
    EXPECT_EQ(scene().find("c"), nullptr);
    EXPECT_EQ(scene().coroutineCount(), 0u);
    frames(10);
    EXPECT_EQ(log.size(), 2u);

    // Stopped long waits leave nothing running, however many there were.
    for (int i = 0; i < 500; ++i) {
        a.startCoroutine(a.seconds(1000.0f + float(i)));
        a.stopAllCoroutines();
    }
    frames(2);
    EXPECT_EQ(scene().coroutineCount(), 0u);
    a.startCoroutine(a.seconds(0.01f));
    frames(1);
    EXPECT_EQ(log.back(), "a:seconds");
}

}  // namespace
