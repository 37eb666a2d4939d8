/*
 * Tests how a match starts, fills its crowd and stops. The tests build the scene with MatchTest,
 * start the match through StartGame or a key press, and then check the manager's records and
 * lists, its static state flags, the log lines and the raised events. Options vary the scene where
 * a test needs a low limit, few labels, a single group or no nodes.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "game/crowd/GX_Follower.h"
#include "game/crowd/GX_Leader.h"
#include "game/crowd/GX_PlayerController.h"
#include "game/indicators/GX_Indicator.h"
#include "game/monetisation/GX_ADManager.h"
#include "tests/game/match/MatchFixture.h"

using namespace game;

using namespace engine::core;

namespace {

// Stands in for the advert manager and notes the requests in the order they come, so a test can
// compare the whole sequence.
class CountingAds : public GX_ADManager {
public:
    std::vector<std::string> calls;
    void ShowInterstitial() override { calls.push_back("interstitial"); }
    void ShowRewardBasedVideo() override { calls.push_back("rewarded"); }
    // Copies the whole object, so a clone starts with the calls noted so far.
    std::unique_ptr<Component> clone() const override { return std::make_unique<CountingAds>(*this); }
};

using StartAndStopTest = MatchTest;

TEST_F(StartAndStopTest, StartGameSpawnsLeadersHandsOutLabelsAndRuns) {
    build();
    frames(1);
    EXPECT_FALSE(GX_GameManager::isGameStarted);
    gm->StartGame();
    EXPECT_TRUE(Debug::contains("Start Game Called "));
    EXPECT_TRUE(GX_GameManager::isGameStarted);
    // Starts at 1 because record 0 already has its leader, the player made by the fixture.
    for (int k = 1; k < 4; ++k) {
        GameObject* l = gm->data[k]->groupLeader.get();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->name(), "Leader " + std::to_string(k));
        EXPECT_EQ(l->getComponent<GX_Leader>()->data, gm->data[k]);
        // Group k gets the k-th label found.
        EXPECT_EQ(gm->data[k]->indicatorInstance.get(), labels[static_cast<size_t>(k)]);
    }
    EXPECT_EQ(gm->data[0]->indicatorInstance.get(), labels[0]);
    // Three is the default startingPeople, spawned within StartGame itself.
    EXPECT_EQ(gm->objList.size(), 3u);
    // The player's material never moves; the AI materials are only permuted among themselves.
    EXPECT_EQ(gm->data[0]->leaderMaterial.get(), mats[0]);
    // The order after the shuffle is random, so both lists are sorted before they are compared.
    // Equal lists mean that the same three materials are still there, none lost and none used
    // twice.
    std::vector<engine::render::Material*> ai;
    for (int k = 1; k < 4; ++k) ai.push_back(gm->data[k]->leaderMaterial.get());
    std::sort(ai.begin(), ai.end());
    std::vector<engine::render::Material*> expect{mats[1], mats[2], mats[3]};
    std::sort(expect.begin(), expect.end());
    EXPECT_EQ(ai, expect);
}

TEST_F(StartAndStopTest, PlayersMaterialOnAnAiRecordIsReplacedByTheFill) {
    build();
    // Puts the player's material on an AI record. The AI materials are shuffled at the start, so
    // the replacement may end up on another record; the loop therefore counts fills over records 1
    // to 3 instead of looking at record 2 alone.
    gm->data[2]->leaderMaterial = mats[0];
    gm->StartGame();
    int fills = 0;
    for (int k = 1; k < 4; ++k) fills += gm->data[k]->leaderMaterial.get() == mats.back();
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(gm->data[0]->leaderMaterial.get(), mats[0]);
}

TEST_F(StartAndStopTest, SpawnerCapAndTheTwoSchedules) {
    Options o;
    o.startingPeople = 5;
    o.limit = 3;
    build(o);
    gm->StartGame();
    EXPECT_EQ(gm->objList.size(), 5u);  // the starting crowd ignores the cap
    engine().advance(3.0);
    EXPECT_EQ(gm->objList.size(), 5u);  // 5 > 3: the schedule spawns nothing
    EXPECT_EQ(GX_Follower::TotalFollowersCount, 5);
}

TEST_F(StartAndStopTest, ScheduleSpawnsFourASecondUntilPastTheCap) {
    Options o;
    o.startingPeople = 0;
    o.limit = 6;
    build(o);
    gm->StartGame();
    // Each of the two schedules adds one follower every half second from 2.0 s on: 2 at 2.05 s,
    // then 2 more at 2.5 s and at 3.0 s, which makes 6.
    engine().advance(2.05);  // first calls of both schedules at 2.0 s
    EXPECT_EQ(gm->objList.size(), 2u);
    engine().advance(1.0);   // two periods: four more
    EXPECT_EQ(gm->objList.size(), 6u);
    // A count equal to the limit does not stop the spawning yet, as 6 is not past 6, so at least
    // one more follower appears.
    engine().advance(5.0);
    // Each pair of calls in one frame sees the same count: the cap is passed by one or two.
    EXPECT_GE(gm->objList.size(), 7u);
    EXPECT_LE(gm->objList.size(), 8u);
}

TEST_F(StartAndStopTest, KeyCheckStartsOnlyWhenIdle) {
    build();
    frames(1);
    engine::input::Input::keyDown(engine::input::Key::UpArrow);
    frames(1);
    EXPECT_TRUE(GX_GameManager::isGameStarted);
    engine::input::Input::keyUp(engine::input::Key::UpArrow);
    frames(1);
    // The first key is released before this one goes down, and the match already runs, so the
    // start line must still be logged just once.
    engine::input::Input::keyDown(engine::input::Key::Space);
    frames(1);
    EXPECT_EQ(Debug::count("Start Game Called "), 1);
}

TEST_F(StartAndStopTest, FewerLabelsThanGroupsIsSafe) {
    Options o;
    // Labels go out by group number: groups 0 and 1 get theirs, groups 2 and 3 keep an empty
    // reference, and the start still goes through.
    o.labels = 2;
    build(o);
    gm->StartGame();
    EXPECT_TRUE(GX_GameManager::isGameStarted);
    EXPECT_EQ(gm->data[1]->indicatorInstance.get(), labels[1]);
    EXPECT_FALSE(gm->data[2]->indicatorInstance);
    EXPECT_FALSE(gm->data[3]->indicatorInstance);
}

TEST_F(StartAndStopTest, LeaderCountOfOneSpawnsNoLeader) {
    Options o;
    // The single group is the player's own, so there is no AI record to spawn a leader for, yet
    // label 0 is still handed out.
    o.groups = 1;
    build(o);
    gm->StartGame();
    EXPECT_TRUE(GX_GameManager::isGameStarted);
    EXPECT_EQ(scene().findObjectsOfType<GX_Leader>().size(), 0u);
    EXPECT_EQ(gm->data[0]->indicatorInstance.get(), labels[0]);
}

TEST_F(StartAndStopTest, StopRoutesLogStopThePlayerAndAskForAdverts) {
    build();
    auto& ads = scene().createObject("Ads").addComponent<CountingAds>();
    // The advert requests go through this static pointer, so it has to be set before the match is
    // stopped.
    GX_ADManager::_instance = &ads;
    gm->StartGame();
    // This route also passes through the time-out route, which is why one call leaves both log
    // lines.
    gm->stopGameByLead();
    EXPECT_TRUE(GX_GameManager::isGameEnded);
    EXPECT_EQ(Debug::count("stopGameByLead"), 1);
    EXPECT_EQ(Debug::count("StopGameByTimeOut"), 1);
    // The player is stopped twice, so each advert is asked for twice.
    EXPECT_EQ(ads.calls, (std::vector<std::string>{"interstitial", "rewarded", "interstitial", "rewarded"}));
    gm->StopGameByPlayerDead();
    EXPECT_EQ(Debug::count("StopGameByPlayerDead"), 1);
}

TEST_F(StartAndStopTest, NoWanderNodesIsReportedAndTheMatchGoesOn) {
    Options o;
    o.nodes = 0;
    build(o);
    // The report comes while the scene wakes up inside build, before the match is started.
    EXPECT_TRUE(Debug::contains(
        "The scene has no wander nodes: leaders and pedestrians have nowhere to spawn or walk."));
    gm->StartGame();
    EXPECT_TRUE(GX_GameManager::isGameStarted);
    EXPECT_TRUE(gm->objList.empty());
    frames(30);
}

TEST_F(StartAndStopTest, StartAndEachStopRouteRaiseOneEventAndSetTheEndReasonAndCount) {
    struct Case {
        // A pointer to the member function lets one loop drive the three routes.
        void (GX_GameManager::*route)();
        MatchEnd reason;
    };
    const Case cases[] = {{&GX_GameManager::StopGameByTimeOut, MatchEnd::TimeOut},
                          {&GX_GameManager::StopGameByPlayerDead, MatchEnd::PlayerDead},
                          {&GX_GameManager::stopGameByLead, MatchEnd::LastGroup}};
    build();
    // The handlers add the state flag to their text, so the list also proves that the flag is
    // already set when the event arrives.
    std::vector<std::string> heard;
    auto started = MatchEvents::subscribe<MatchStarted>([&](const MatchStarted& e) {
        heard.push_back("started " + std::to_string(e.match) + (GX_GameManager::isGameStarted ? " running" : ""));
    });
    auto ended = MatchEvents::subscribe<MatchEnded>([&](const MatchEnded& e) {
        heard.push_back(std::string("ended ") + matchEndName(e.reason) + (GX_GameManager::isGameEnded ? " ended" : ""));
    });
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(matchEndName(c.reason));
        // The same manager is started again after each stop. A new start must clear the former end
        // reason and raise the match number by one, giving 1, 2 and 3.
        gm->StartGame();
        EXPECT_EQ(GX_GameManager::matchesStarted, ++n);
        EXPECT_EQ(GX_GameManager::endReason, MatchEnd::None);
        (gm->*c.route)();
        EXPECT_EQ(GX_GameManager::endReason, c.reason);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"started 1 running", "ended timeout ended", "started 2 running",
                                               "ended player_dead ended", "started 3 running",
                                               "ended last_group ended"}));
}

}  // namespace
