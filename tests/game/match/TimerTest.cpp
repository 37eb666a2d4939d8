/*
 * Tests the match timer: how it turns seconds into text, and how its countdown follows the match
 * and ends it. The remaining time is kept in targetTime, so the tests read that field to see
 * whether the clock moved.
 */
#include <gtest/gtest.h>

#include "game/match/GX_GameTimer.h"
#include "tests/game/match/MatchFixture.h"

using namespace game;

using namespace engine::core;

namespace {

TEST(TimerFormatTest, MinutesAndSecondsToTheNearestMillisecond) {
    struct Case {
        float t;
        const char* text;
    };
    // The time is rounded to milliseconds and then cut to whole seconds: 59.9996 becomes 60.000
    // and shows 01:00, while 0.9994 becomes 0.999 and shows 00:00. Full hours drop out, so 3661
    // shows 01:01.
    const Case cases[] = {{60.0f, "01:00"}, {59.9996f, "01:00"}, {59.4f, "00:59"}, {0.3f, "00:00"},
                          {0.9996f, "00:01"}, {0.9994f, "00:00"}, {125.0f, "02:05"}, {3600.0f, "00:00"}, {3661.0f, "01:01"}};
    for (const Case& c : cases) EXPECT_EQ(GX_GameTimer::format(c.t), c.text) << c.t;
}

class TimerTest : public MatchTest {
protected:
    GX_GameTimer* timer = nullptr;
    engine::ui::Text* text = nullptr;
    void makeTimer(float target) {
        GameObject& g = scene().createObject("Timer");
        text = &g.addComponent<engine::ui::Text>();
        timer = &g.addComponent<GX_GameTimer>();
        timer->timeText = text;
        timer->targetTime = target;
    }
};

TEST_F(TimerTest, RunsOnlyWhileTheMatchRunsAndEndsIt) {
    build();
    makeTimer(1.0f);
    engine().advance(2.0);
    EXPECT_FLOAT_EQ(timer->targetTime, 1.0f);
    gm->StartGame();
    // Steps of 0.25 are exact in binary, so 0.25 s is left after three frames and exactly zero
    // after the fourth.
    for (int i = 0; i < 3; ++i) engine().frame(0.25);
    EXPECT_EQ(text->text, "00:00");
    engine().frame(0.25);  // exactly zero ends the match in this frame
    EXPECT_EQ(text->text, "T-UP!");
    EXPECT_TRUE(Debug::contains("StopGameByTimeOut"));
    EXPECT_FALSE(GX_GameManager::isGameStarted);
    float left = timer->targetTime;
    engine().advance(1.0);
    EXPECT_EQ(timer->targetTime, left);
}

TEST_F(TimerTest, NonPositiveStartEndsInTheFirstFrame) {
    build();
    makeTimer(0.0f);
    gm->StartGame();
    frames(1);
    EXPECT_EQ(text->text, "T-UP!");
    EXPECT_TRUE(GX_GameManager::isGameEnded);
}

}  // namespace
