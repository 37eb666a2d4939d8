#include <gtest/gtest.h>

#include "tests/game/match/MatchFixture.h"

using namespace engine::core;

namespace {

class StandingsTest : public MatchTest {
protected:
    // Crowns for every record, shown, so the test sees which ones the check hides.
    void giveCrowns() {
        for (auto& r : gm->data) {
            GameObject& c = scene().createObject("Crown " + r->LeaderName);
            r->crownObj = &c;
        }
    }
    void running() {
        GX_GameManager::isGameStarted = true;
        GX_GameManager::isGameEnded = false;
    }
    std::vector<int> ids(const std::vector<GroupRef>& v) {
        std::vector<int> out;
        for (auto& r : v) out.push_back(r->groupId);
        return out;
    }
};

TEST_F(StandingsTest, RankingIsLargestFirstAndLaterRecordFirstAtEqualCounts) {
    build();
    EXPECT_EQ(ids(gm->getFinalRakings()), (std::vector<int>{3, 2, 1, 0}));
    gm->data[1]->GroupCount = 5;
    gm->data[0]->GroupCount = 5;
    gm->data[3]->GroupCount = 0;
    gm->data[3]->isDead = true;
    EXPECT_EQ(ids(gm->getFinalRakings()), (std::vector<int>{1, 0, 2, 3}));
}

TEST_F(StandingsTest, CheckRunsTwiceASecondOnlyWhileRunning) {
    build();
    engine().advance(1.0);
    EXPECT_TRUE(gm->sortedDataForUI.empty());  // idle: no check
    running();
    frames(1);
    EXPECT_EQ(gm->sortedDataForUI.size(), 4u);
    float first = gm->lastTimeCheckAllDead;
    frames(10);  // a third of a second
    EXPECT_EQ(gm->lastTimeCheckAllDead, first);
    frames(6);
    EXPECT_GT(gm->lastTimeCheckAllDead, first + 0.5f);
}

TEST_F(StandingsTest, CrownSteps) {
    build();
    giveCrowns();
    engine().advance(1.0);
    running();
    auto& d = gm->data;
    struct Case {
        std::vector<bool> visible;
        std::vector<int> counts;
        std::vector<bool> crownsAfter;
    };
    const Case cases[] = {
        // Two visible at equal counts, one the player's: the AI group wears it, the player's hidden.
        {{true, true, false, false}, {3, 3, 1, 1}, {false, true, true, true}},
        // Only the player's leader visible: its crown is hidden.
        {{true, false, false, false}, {9, 1, 1, 1}, {false, true, true, true}},
        // Largest visible below 1: nothing switched on, the other visible hidden.
        {{false, true, true, false}, {5, 0, 0, 1}, {true, false, true, true}},
        // The biggest visible wears it; a former wearer now smaller loses it.
        {{false, true, true, true}, {1, 2, 7, 4}, {false, false, true, false}},
    };
    for (const Case& c : cases) {
        for (size_t i = 0; i < 4; ++i) {
            d[i]->isLeaderOnScreen = c.visible[i];
            d[i]->GroupCount = c.counts[i];
            d[i]->crownObj->setActive(true);
        }
        engine().advance(0.55);
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(d[i]->crownObj->activeSelf(), c.crownsAfter[i]) << "record " << i;
    }
}

TEST_F(StandingsTest, LastGroupStandingEndsOnTheTimeOutRoute) {
    build();
    engine().advance(1.0);
    running();
    for (size_t i = 1; i < gm->data.size(); ++i) gm->data[i]->isDead = true;
    frames(2);
    EXPECT_TRUE(GX_GameManager::isGameEnded);
    EXPECT_FALSE(GX_GameManager::isGameStarted);
    auto t = Debug::texts();
    auto a = std::find(t.begin(), t.end(), "stopGameByLead");
    auto b = std::find(t.begin(), t.end(), "StopGameByTimeOut");
    ASSERT_NE(a, t.end());
    ASSERT_NE(b, t.end());
    EXPECT_LT(a, b);
    EXPECT_EQ(Debug::count("StopGameByTimeOut"), 1);
    // Later checks do nothing: the match has ended.
    engine().advance(2.0);
    EXPECT_EQ(Debug::count("stopGameByLead"), 1);
}

}  // namespace
