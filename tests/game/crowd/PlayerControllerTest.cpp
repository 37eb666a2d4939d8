// The player's leader: binding to record 0, match start and stop with the end-of-match
// adverts, and its contact rule (no grace period; elimination ends the match).

#include "engine/core/Log.h"
#include "game/control/GX_PlayerMovement.h"
#include "tests/game/crowd/CrowdFixture.h"

using namespace game;

namespace crowdtest {
namespace {

using engine::core::Debug;

// The scene's ad manager, noting the order of the requests it gets.
class RecordingAdManager : public GX_ADManager {
public:
    // One list for both kinds of request, because the base class's separate counters could not
    // show which advert was asked for first.
    std::vector<std::string> calls;
    void ShowInterstitial() override {
        // The base method still runs after the note is taken, so interstitialRequests keeps
        // counting and the test can check it beside the order.
        calls.push_back("interstitial");
        GX_ADManager::ShowInterstitial();
    }
    void ShowRewardBasedVideo() override {
        calls.push_back("rewarded");
        GX_ADManager::ShowRewardBasedVideo();
    }
};

class PlayerControllerTest : public CrowdTest {
protected:
    // Builds two groups and a fully wired player, then runs the player through its start. The
    // order matters: fields are set while the object is inactive, the manager knows the controller
    // before SetUp, and the first frame comes last.
    void SetUp() override {
        CrowdTest::SetUp();
        // Record 0 starts with 0 followers and Red with 3, so unless a test changes the counts,
        // contact with a Red member eliminates the player.
        own = makeGroup(0, 0, "You", Color{0, 1, 0, 1});
        red = makeGroup(1, 3, "Red", Color{1, 0, 0, 1});
        red->groupLeader = &makeLeaderObject("Red leader", Vec3(10, 0, 0));
        manager = &makeManager({own, red});

        player = &makeCharacter("Player leader", "Player");
        // Held inactive while components are added and wired, so that enabling finds
        // movementScript already set and can switch it off.
        player->setActive(false);
        crownA = &scene().createObject("Crown", &player->transform());
        // Nested below the first crown, which gives the two a definite hierarchy order: crownA
        // first, crownB last.
        crownB = &scene().createObject("Crown (gold)", &crownA->transform());
        anim = &player->addComponent<GX_AnimationController>();
        movement = &player->addComponent<GX_PlayerMovement>();
        controller = &player->addComponent<GX_PlayerController>();
        controller->thisAnim = anim;
        controller->movementScript = movement;
        manager->playerInstance = controller;
        // killedBy is static and gets a non-empty value here, so that a test can see the first
        // frame clear it.
        GX_PlayerController::killedBy = "someone";
        player->setActive(true);
        controller->SetUp();
        // A frame of zero length lets the components start without time passing; the clock is then
        // put at 0 for the test body.
        frames(1, 0.0);
        setClock(0.0);
    }

    // Makes a follower, gives it a frame to start, then joins it to the group. Joining does not
    // raise GroupCount (ContactsThatChangeNothing sets 2 first and still reads 2), so tests set
    // the counts themselves.
    GX_Follower& memberOf(const GroupRef& g, const std::string& name) {
        GX_Follower& f = makeFollower(name);
        frames(1, 0.0);
        join(f, g);
        return f;
    }

    GroupRef own, red;
    GX_GameManager* manager = nullptr;
    GameObject* player = nullptr;
    GameObject *crownA = nullptr, *crownB = nullptr;
    GX_AnimationController* anim = nullptr;
    GX_PlayerMovement* movement = nullptr;
    GX_PlayerController* controller = nullptr;
};

TEST_F(PlayerControllerTest, SetUpBindsRecordZeroHidesTheCrownsAndDressesTheLeader) {
    EXPECT_EQ(controller->data, own);
    EXPECT_EQ(own->groupLeader.get(), player);
    EXPECT_EQ(own->crownObj.get(), crownB);  // the last crown in hierarchy order
    EXPECT_FALSE(crownA->activeSelf());
    EXPECT_FALSE(crownB->activeSelf());
    EXPECT_EQ(skinMaterial(*player), own->leaderMaterial.get());
    EXPECT_EQ(own->groupColor, (Color{0, 1, 0, 1}));  // unlike an AI leader, the colour is not taken
}

TEST_F(PlayerControllerTest, EnablingSwitchesMovementOffAndTheFirstFrameClearsKilledBy) {
    EXPECT_FALSE(movement->enabled());
    EXPECT_EQ(GX_PlayerController::killedBy, "");
}

TEST_F(PlayerControllerTest, StartRunsAndShowsTheLabelStopIdlesAndAsksForBothAdverts) {
    auto& ads = scene().createObject("Ads").addComponent<RecordingAdManager>();
    GX_ADManager::_instance = &ads;
    // Set before startPlayer, which writes the count into the label; the test expects "4" from
    // this value.
    own->GroupCount = 4;
    controller->startPlayer();
    EXPECT_TRUE(movement->enabled());
    EXPECT_EQ(anim->currentAnimState(), 2);
    EXPECT_TRUE(own->isLeaderOnScreen);
    EXPECT_EQ(labelText(*own), "4");

    controller->stopPlayer();
    EXPECT_FALSE(movement->enabled());
    EXPECT_EQ(anim->currentAnimState(), 0);
    // Compares the whole list, so a swapped order or a repeated request fails here even if each
    // advert was asked for.
    EXPECT_EQ(ads.calls, (std::vector<std::string>{"interstitial", "rewarded"}));
    EXPECT_EQ(ads.interstitialRequests, 1);
    EXPECT_EQ(ads.rewardedRequests, 1);
}

// No ad manager is made here, so stopPlayer must still switch movement off and return to the idle
// state with nobody to ask for adverts.
TEST_F(PlayerControllerTest, StopWithoutAnAdManagerSkipsTheAdverts) {
    controller->startPlayer();
    controller->stopPlayer();
    EXPECT_FALSE(movement->enabled());
    EXPECT_EQ(anim->currentAnimState(), 0);
}

TEST_F(PlayerControllerTest, IsOnScreenLogsWhateverTheFlagAndStoresIt) {
    controller->IsOnScreen(false);
    EXPECT_TRUE(Debug::contains("Player leader is On Screen"));
    EXPECT_FALSE(own->isLeaderOnScreen);
    controller->IsOnScreen(true);
    // Two calls give two identical lines, one of them from the call with false: the text does not
    // follow the flag, and only isLeaderOnScreen does.
    EXPECT_EQ(Debug::count("Player leader is On Screen"), 2);
    EXPECT_TRUE(own->isLeaderOnScreen);
}

// A count of 0 is fatal only on contact with another group's member. A neutral follower takes the
// count from 0 to 1 and leaves isDead false, even with the clock at 0.
TEST_F(PlayerControllerTest, ANeutralFollowerIsRecruitedAtOnceEvenAtCountZero) {
    GX_Follower& f = makeFollower("f");
    frames(1, 0.0);
    setClock(0.0);  // the very first moment of the match
    controller->onTriggerEnter(collider(f));
    EXPECT_EQ(own->GroupCount, 1);
    EXPECT_FALSE(own->isDead);
    EXPECT_EQ(f.data, own);
    EXPECT_TRUE(f.isFollowingLeader);
    EXPECT_EQ(f.target.get(), &player->transform());
    EXPECT_EQ(f.gameObject().layer(), own->PhysicsLayerID);
    EXPECT_EQ(labelText(*own), "1");
}

// Runs the size rule over pairs of counts. With 5 against 2 the member changes sides and the
// counts become 6 and 1; with 1 against 4 nothing happens; with 0 against 0 Red is not strictly
// smaller, so the empty player group is eliminated.
TEST_F(PlayerControllerTest, MembersOfOtherGroups) {
    struct Case {
        int ownCount, redCount;
        bool takesOver, eliminated;
    };
    const Case cases[] = {
        {5, 2, true, false},   // strictly smaller: taken over
        {3, 3, false, false},  // equal and above 0: nothing
        {2, 6, false, false},  // bigger, but the player still has followers
        {1, 4, false, false},
        {0, 0, false, true},   // empty player group, any other group's member
        {0, 4, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ownCount << " vs " << c.redCount);
        // These flags outlive a round of the loop. The fifth case ends the match, and contacts are
        // ignored after that, so without the reset the sixth would test nothing.
        GX_GameManager::isGameEnded = false;
        own->isDead = false;
        GX_PlayerController::killedBy.clear();
        GX_Follower& f = memberOf(red, "red member");
        own->GroupCount = c.ownCount;
        red->GroupCount = c.redCount;
        controller->onTriggerEnter(collider(f));
        EXPECT_EQ(f.data, c.takesOver ? own : red);
        EXPECT_EQ(own->GroupCount, c.ownCount + (c.takesOver ? 1 : 0));
        EXPECT_EQ(red->GroupCount, c.redCount - (c.takesOver ? 1 : 0));
        EXPECT_EQ(own->isDead, c.eliminated);
        EXPECT_EQ(GX_GameManager::isGameEnded, c.eliminated);
        EXPECT_EQ(GX_PlayerController::killedBy, c.eliminated ? "Red" : "");
        // Neither a takeover nor an elimination counts as a kill for either side.
        EXPECT_EQ(own->KillCount, 0);
        EXPECT_EQ(red->KillCount, 0);
        if (c.takesOver) {
            EXPECT_EQ(f.target.get(), &player->transform());
            EXPECT_EQ(f.gameObject().layer(), own->PhysicsLayerID);
        }
    }
}

TEST_F(PlayerControllerTest, EliminationEndsTheMatchThroughTheManagerAndStopsThePlayer) {
    // Started first, so that movement is on and the switch to off below must come from the
    // elimination.
    controller->startPlayer();
    GX_Follower& f = memberOf(red, "red member");
    controller->onTriggerEnter(collider(f));
    EXPECT_TRUE(Debug::contains("StopGameByPlayerDead"));
    EXPECT_FALSE(movement->enabled());
    EXPECT_EQ(anim->currentAnimState(), 0);
    EXPECT_TRUE(player->activeSelf());  // the leader and its label stay
    EXPECT_TRUE(own->indicatorInstance->gameObject().activeSelf());
}

TEST_F(PlayerControllerTest, ContactsThatChangeNothing) {
    own->GroupCount = 2;
    GX_Follower& mine = memberOf(own, "mine");
    // Carries the followers' tag but has no GX_Follower component, so the tag alone must not be
    // enough to recruit it.
    GameObject& impostor = makeCharacter("impostor", "Followers");
    GameObject& wall = makeCharacter("wall", "Untagged");
    controller->onTriggerEnter(collider(mine));
    controller->onTriggerEnter(collider(impostor));
    controller->onTriggerEnter(collider(wall));
    EXPECT_EQ(own->GroupCount, 2);

    // A neutral follower would normally be recruited at once; with the match over, the same
    // contact must leave it and the count alone.
    GX_GameManager::isGameEnded = true;
    GX_Follower& f = makeFollower("late");
    frames(1, 0.0);
    controller->onTriggerEnter(collider(f));
    EXPECT_FALSE(f.isFollowingLeader);
    EXPECT_EQ(own->GroupCount, 2);
}

TEST_F(PlayerControllerTest, ATakeoverRefreshesTheLosersLabelFirst) {
    // Both groups write to one text, so the last writer shows. The counts go from 6 and 2 to 7 and
    // 1: "7" means the player's label came last, while "1" would mean the loser's did.
    engine::ui::Text& shared = *own->indicatorInstance->onScreenText;
    red->indicatorInstance->onScreenText = &shared;
    GX_Follower& f = memberOf(red, "red member");
    own->GroupCount = 6;
    red->GroupCount = 2;
    controller->onTriggerEnter(collider(f));
    EXPECT_EQ(shared.text, "7");
}

}  // namespace
}  // namespace crowdtest

namespace crowdtest {
namespace {

// Drives three contacts through one log: a neutral follower, a member of a smaller group, then a
// Red member met with an empty group. The elimination must be reported before the end of the
// match.
TEST_F(PlayerControllerTest, ContactsAndTheEliminationAreReportedAsMatchEvents) {
    EventLog log;
    GX_Follower& n = makeFollower("n");
    frames(1, 0.0);
    controller->onTriggerEnter(collider(n));
    own->GroupCount = 5;
    red->GroupCount = 2;
    controller->onTriggerEnter(collider(memberOf(red, "r")));
    // After the takeover the count is above 0, which would protect the player; it is forced back
    // to 0 so that the next contact eliminates.
    own->GroupCount = 0;
    controller->onTriggerEnter(collider(memberOf(red, "r2")));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"recruited Follower 1 by You", "taken over Follower 2 Red>You",
                                                   "player eliminated by Red", "ended player_dead"}));
    EXPECT_EQ(GX_GameManager::endReason, MatchEnd::PlayerDead);
}

}  // namespace
}  // namespace crowdtest
