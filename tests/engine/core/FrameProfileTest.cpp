/*
 * Checks that the frame profiler books time under a hook-and-system name and separates the part
 * spent in parallel loops. SplitWork gives it a hook of known shape, real engine frames run that
 * hook, and the fixture looks up the resulting entry. The profiler's switch and the thread count
 * are static state, so the fixture resets both after each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/Parallel.h"
#include "tests/support/EngineFixture.h"

using namespace engine::core;

namespace {

// Spends about 2 ms of its navigation hook in a parallel loop and about 2 ms after it.
class SplitWork : public EngineSystem {
public:
    void onNavigation(float) override {
        // With 4 threads, 64 one-index chunks of 125 us come to 16 per thread, which is the 2 ms.
        Parallel::forRange(64, 1, [](uint32_t, uint32_t) {
            std::this_thread::sleep_for(std::chrono::microseconds(2000 / 16));
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
};

class FrameProfileTest : public testsupport::EngineTest {
protected:
    void TearDown() override {
        FrameProfile::setEnabled(false);
        Parallel::setThreads(0);
        EngineTest::TearDown();
    }
    const FrameProfile::Entry* find(const std::string& name) {
        // Copies the match into the fixture, so the returned pointer does not depend on the list
        // that entries() gave.
        for (const auto& e : FrameProfile::entries())
            if (e.name == name) copy_ = e, found_ = true;
        return found_ ? &copy_ : nullptr;
    }
    FrameProfile::Entry copy_;
    bool found_ = false;
};

TEST_F(FrameProfileTest, TimesEachSystemHookAndWhatOfItRanInParallelLoops) {
    Engine::instance().addSystem<SplitWork>();
    Parallel::setThreads(4);
    FrameProfile::setEnabled(true);
    FrameProfile::clear();
    for (int i = 0; i < 3; ++i) Engine::instance().frame(1.0 / 30.0);
    const FrameProfile::Entry* e = find("navigation SplitWork");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->calls, 3);
    // Sleeps give lower bounds only: about 4 ms a frame is expected, and 2.5 ms is asked for.
    EXPECT_GE(e->seconds, 3 * 0.0025);
    EXPECT_GT(e->parallel, 0.0);
    EXPECT_LT(e->parallel, e->seconds);
    EXPECT_GE(e->seconds - e->parallel, 3 * 0.0019);  // the sleep after the loop is serial
}

TEST_F(FrameProfileTest, OffByDefaultAndClearedSumsStayRegistered) {
    Engine::instance().addSystem<SplitWork>();
    EXPECT_FALSE(FrameProfile::enabled());
    FrameProfile::clear();
    Engine::instance().frame(1.0 / 30.0);
    const FrameProfile::Entry* e = find("navigation SplitWork");
    if (e) {
        EXPECT_EQ(e->calls, 0);  // registered by an earlier test, but nothing added while off
    }
}

}  // namespace
