/*
 * Steps an Animator through fixed-length frames and checks which clip plays, where its time stands
 * and how far a cross-fade has come. The fixture puts a bare Animator on an object named Walker,
 * so the tests start from its default clips with idle playing. Triggers are set between frames and
 * acted on in the next step, while play() changes the clip at once. Expected times are counted in
 * frames, so the tests depend on the step length and on the global time scale.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Animator.h"
#include "tests/engine/render/RenderFixture.h"

using namespace engine::core;
using namespace engine::render;

namespace {

// Has to match the step that frames() advances the clock by, or the clip times expected below
// drift apart from the real ones.
constexpr double kFrame = 1.0 / 30.0;

class AnimatorTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        animator = &scene().createObject("Walker").addComponent<Animator>();
    }
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, TriggerCrossFadesToItsClip) {
    frames(3);
    EXPECT_EQ(animator->currentClipName(), "idle");
    EXPECT_NEAR(animator->clipTime(), 3 * kFrame, 1e-5);
    // Kept so the outgoing clip can be checked after the switch: 3 frames here, 4 frames (about
    // 0.133 s) one step later.
    float idleTime = animator->clipTime();

    animator->setTrigger("run");
    EXPECT_TRUE(animator->isTriggerSet("run"));
    frames(1);
    EXPECT_FALSE(animator->isTriggerSet("run")) << "consumed by the step";
    EXPECT_EQ(animator->currentClipName(), "run");
    EXPECT_EQ(animator->previousClipIndex(), animator->clipIndex("idle"));
    EXPECT_TRUE(animator->isInTransition());
    EXPECT_NEAR(animator->clipTime(), kFrame, 1e-5);
    EXPECT_NEAR(animator->previousClipTime(), idleTime + kFrame, 1e-5) << "the old clip keeps playing while it fades";
    float blend = animator->blend();
    // The blend weight is fade time over fade length: 0.0333 s of 0.15 s gives about 0.22 after
    // one frame.
    EXPECT_NEAR(blend, kFrame / Animator::kDefaultCrossFade, 1e-4);

    frames(2);
    EXPECT_GT(animator->blend(), blend);
    EXPECT_TRUE(animator->isInTransition());
    frames(2);  // 5 frames = 0.167 s > 0.15 s
    EXPECT_FALSE(animator->isInTransition());
    EXPECT_EQ(animator->blend(), 1.0f);
    // An index of -1 means no clip is fading out.
    EXPECT_EQ(animator->previousClipIndex(), -1);
    EXPECT_EQ(animator->triggerCount("run"), 1);
    EXPECT_EQ(animator->triggerCount("walk"), 0);
}

TEST_F(AnimatorTest, TriggerRulesWithinAStep) {
    frames(2);
    animator->setTrigger("idle");  // already playing: consumed, no restart
    frames(1);
    EXPECT_FALSE(animator->isInTransition());
    // Three frames in all; a restart by the trigger would leave the time at one frame.
    EXPECT_NEAR(animator->clipTime(), 3 * kFrame, 1e-5);

    animator->setTrigger("walk");
    animator->setTrigger("run");
    frames(1);
    EXPECT_EQ(animator->currentClipName(), "run") << "the last trigger set wins";
    // The count records accepted triggers, not clip changes: walk lost to run and still counts
    // once.
    EXPECT_EQ(animator->triggerCount("walk"), 1);
    EXPECT_EQ(animator->triggerCount("idle"), 1);

    animator->setTrigger("walk");
    animator->resetTrigger("walk");
    // A trigger left pending would switch the clip in the first of these frames.
    frames(10);
    EXPECT_EQ(animator->currentClipName(), "run");

    animator->setTrigger("jump");
    EXPECT_TRUE(Debug::contains("Animator on 'Walker': setTrigger 'jump' ignored, there is no trigger of that name"));
    EXPECT_EQ(animator->triggerCount("jump"), 0);
    frames(1);
    EXPECT_EQ(animator->currentClipName(), "run");

    // No step runs between play() and the checks, so the switch, the missing fade and the zeroed
    // time are immediate.
    animator->play("walk");
    EXPECT_EQ(animator->currentClipName(), "walk");
    EXPECT_FALSE(animator->isInTransition());
    EXPECT_EQ(animator->clipTime(), 0.0f);
}

TEST_F(AnimatorTest, ClipTimeLoopsOrHoldsAndFollowsItsClock) {
    std::string error;
    ASSERT_TRUE(animator->setClips({{"idle", 0.5f, true}, {"wave", 0.25f, false}}, error)) << error;
    frames(20);  // 0.667 s
    // 20 frames are 0.667 s, which wraps once past the 0.5 s length to 0.167 s, or a third of the
    // clip in normalized time.
    EXPECT_NEAR(animator->clipTime(), 20 * kFrame - 0.5, 1e-4);
    EXPECT_NEAR(animator->normalizedTime(), (20 * kFrame - 0.5) / 0.5, 1e-3);

    // The same 0.667 s runs well past wave's 0.25 s, and with no loop the time is clamped to the
    // length instead of wrapping.
    animator->crossFade("wave", 0);
    frames(20);
    EXPECT_EQ(animator->currentClipName(), "wave");
    EXPECT_FLOAT_EQ(animator->clipTime(), 0.25f) << "a clip that does not loop holds its last frame";

    animator->play("idle");
    // The time scale is static state outside the animator, so it is put back to 1 further down.
    Time::setTimeScale(0);
    frames(3);
    EXPECT_EQ(animator->clipTime(), 0.0f) << "scaled time stands still";
    animator->setUseUnscaledTime(true);
    frames(3);
    EXPECT_NEAR(animator->clipTime(), 3 * kFrame, 1e-5);
    Time::setTimeScale(1);

    animator->setSpeed(2);
    animator->setEnabled(false);
    float t = animator->clipTime();
    frames(3);
    EXPECT_EQ(animator->clipTime(), t) << "a disabled animator is frozen";
    animator->setEnabled(true);
    frames(3);
    // At speed 2 three frames count as six: from 0.1 s to 0.3 s, still short of the 0.5 s loop
    // point, so no wrap enters the sum.
    EXPECT_NEAR(animator->clipTime(), t + 6 * kFrame, 1e-4);
}

TEST_F(AnimatorTest, ClipListIsChecked) {
    struct Case {
        std::vector<AnimatorClip> clips;
        const char* expect;
    };
    // Each list breaks a single rule, which leaves no doubt about the message to expect.
    const Case cases[] = {
        {{}, "an animator needs at least one clip"},
        {{{"idle", 1, true}, {"idle", 1, true}}, "clip \"idle\" is listed twice"},
        {{{"", 1, true}}, "every clip needs a name"},
        {{{"run", 0, true}}, "clip \"run\" needs a length above 0 seconds"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(animator->setClips(c.clips, error));
        EXPECT_EQ(error, c.expect);
    }
    EXPECT_EQ(animator->clips().size(), 3u) << "a rejected list changes nothing";
}

}  // namespace
