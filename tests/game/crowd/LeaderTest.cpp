// The AI leader: set-up, steering in the physics step, and its contact rule with the 5 s
// grace period after set-up.

#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/NavSystem.h"
#include "game/crowd/GX_Leader.h"
#include "game/crowd/GX_TriggerSearch.h"
#include "tests/game/crowd/CrowdFixture.h"

using namespace game;

namespace crowdtest {
namespace {

using engine::nav::NavMeshAgent;

// Builds a walkable ground, three groups of three followers and one fully wired AI leader at the
// origin whose set-up has already run at 10.0 s. Tests call its contact method and fixedUpdate()
// directly, so each result comes from one known call at a clock time they choose. Times matter:
// contacts count from 15.0 s on, which is why most tests begin by setting the clock to 20.0.
class LeaderTest : public CrowdTest {
protected:
    void SetUp() override {
        CrowdTest::SetUp();
        nav = &engine().addSystem<engine::nav::NavSystem>();
        // The surface has to be in the scene before the build, and the mesh has to exist before
        // the leader's agent is switched on.
        scene().createObject("Ground").addComponent<engine::nav::NavMeshSurface>().size = {100, 100};
        ASSERT_TRUE(nav->buildNavMesh());

        playerRecord = makeGroup(0, 3, "You", Color{0, 1, 0, 1});
        own = makeGroup(1, 3, "Red", Color{1, 0, 0, 1});
        blue = makeGroup(2, 3, "Blue", Color{0, 0, 1, 1});
        // The player's leader is a plain character with the "Player" tag, unlike the other two,
        // which come from makeLeaderObject.
        playerObject = &makeCharacter("Player leader", "Player", Vec3(-30, 0, 0));
        playerRecord->groupLeader = playerObject;
        blue->groupLeader = &makeLeaderObject("Blue leader", Vec3(0, 0, 30));
        makeManager({playerRecord, own, blue});

        leaderObject = &makeLeaderObject("Red leader", Vec3(0, 0, 0));
        // Switched off while its parts are added and connected, so the leader's set-up cannot run
        // before its record, scan and animation controller are in place.
        leaderObject->setActive(false);
        own->groupLeader = leaderObject;
        agent = &leaderObject->addComponent<NavMeshAgent>();
        anim = &leaderObject->addComponent<GX_AnimationController>();
        // Two children share the name on purpose: set-up has to hide both and keep the second one
        // in the record.
        crownA = &scene().createObject("Crown", &leaderObject->transform());
        crownB = &scene().createObject("Crown", &leaderObject->transform());
        GameObject& scanObject = scene().createObject("Scan", &leaderObject->transform());
        scan = &scanObject.addComponent<GX_TriggerSearch>();
        leader = &leaderObject->addComponent<GX_Leader>();
        leader->followingSpeed = 7;
        leader->followingAccel = 9;
        leader->scanTrigger = scan;
        leader->gxAnimationController = anim;
        leader->data = own;
        leaderObject->setActive(true);
        setClock(10.0);
        frames(1, 0.0);  // set-up at 10.0 s
    }

    // A follower standing where nothing moves it, neutral or a member of g.
    GX_Follower& follower(const std::string& name, const GroupRef& g = nullptr, Vec3 at = Vec3(40, 0, 40)) {
        GX_Follower& f = makeFollower(name, at);
        frames(1, 0.0);
        // Joining comes after the set-up frame, because set-up itself puts on the neutral material
        // and looks for a wander node as target.
        if (g) join(f, g);
        return f;
    }

    // Sends the agent somewhere no rule would, so a new destination shows.
    void markDestination() { ASSERT_TRUE(agent->setDestination(kSentinel)); }
    // Compares x and z within 1e-4 and leaves out the height, so a destination at a slightly
    // different height than the object still counts as a match.
    bool destinationIs(const Vec3& p) const {
        const Vec3 d = agent->destination();
        return std::abs(d.x - p.x) < 1e-4f && std::abs(d.z - p.z) < 1e-4f;
    }

    // Far from the player at (-30, 0, 0) and from the blue leader at (0, 0, 30), the places
    // steering would choose, so it cannot be mistaken for either.
    static inline const Vec3 kSentinel{33, 0, -33};
    engine::nav::NavSystem* nav = nullptr;
    GroupRef playerRecord, own, blue;
    GameObject* playerObject = nullptr;
    GameObject* leaderObject = nullptr;
    GameObject *crownA = nullptr, *crownB = nullptr;
    NavMeshAgent* agent = nullptr;
    GX_AnimationController* anim = nullptr;
    GX_TriggerSearch* scan = nullptr;
    GX_Leader* leader = nullptr;
};

TEST_F(LeaderTest, SetUpDressesTheLeaderHidesItsCrownsAndHandsItsRecordToTheScan) {
    EXPECT_EQ(skinMaterial(*leaderObject), own->leaderMaterial.get());
    // Cleared first, so the red expected after the call must have been written by ChangeMaterial()
    // and cannot be left over from the fixture.
    own->groupColor = Color{0, 0, 0, 0};
    leader->ChangeMaterial();
    EXPECT_EQ(own->groupColor, (Color{1, 0, 0, 1}));  // taken from the material
    EXPECT_EQ(own->crownObj.get(), crownB);
    EXPECT_FALSE(crownA->activeSelf());
    EXPECT_FALSE(crownB->activeSelf());
    EXPECT_EQ(scan->data, own);
    EXPECT_EQ(anim->currentAnimState(), 2);
}

// Tries both sides of the grace period: 4.99 s after set-up is too early and exactly 5.0 s is
// enough. The limit itself counts here, while a follower's own wait of 1.0 s still blocks at
// exactly 1.0.
TEST_F(LeaderTest, ContactsCountOnlyFromFiveSecondsAfterSetUp) {
    GX_Follower& f = follower("f");
    setClock(14.99);
    leader->onTriggerEnter(collider(f));
    EXPECT_FALSE(f.isFollowingLeader);
    // An empty leader touched by the player's bigger group would be eliminated later on, so this
    // shows that the grace period protects the leader as well as holding back its recruiting.
    own->GroupCount = 0;
    playerRecord->GroupCount = 5;
    leader->onTriggerEnter(collider(*playerObject));
    EXPECT_FALSE(own->isDead);

    // Back to three, so the recruit below brings the count and the label to 4.
    own->GroupCount = 3;
    setClock(15.0);
    leader->onTriggerEnter(collider(f));
    EXPECT_TRUE(f.isFollowingLeader);
    EXPECT_EQ(f.data, own);
    EXPECT_EQ(f.target.get(), &leaderObject->transform());
    EXPECT_EQ(own->GroupCount, 4);
    EXPECT_EQ(labelText(*own), "4");
    EXPECT_EQ(f.gameObject().layer(), own->PhysicsLayerID);
}

// Covers contact with a member of a group. The leader takes the follower when its own group is
// strictly bigger, and is eliminated when its own count is 0 and the other count is above 0.
// Between these, as with 2 against 5, nothing happens.
TEST_F(LeaderTest, MembersOfGroups) {
    enum Outcome { Nothing, TakeOver, Eliminated };
    struct Case {
        int ownCount, blueCount;
        bool sameGroup;
        Outcome outcome;
    };
    const Case cases[] = {
        {5, 5, true, Nothing},
        {4, 3, false, TakeOver},
        {3, 3, false, Nothing},
        {2, 5, false, Nothing},  // smaller but above 0: not eliminated
        {0, 0, false, Nothing},  // both empty
        {0, 1, false, Eliminated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ownCount << " vs " << c.blueCount << (c.sameGroup ? " same" : ""));
        // Puts back what an elimination changes, so that no row depends on the outcome of the one
        // before it.
        leaderObject->setActive(true);
        own->isDead = false;
        own->indicatorInstance->gameObject().setActive(true);
        blue->KillCount = 0;
        setClock(20.0);
        // The follower joins at 20.0 and is touched at 20.0. The takeover row still succeeds, so
        // the leader's rule does not apply the one-second wait that followers have after joining.
        GX_Follower& f = follower("f", c.sameGroup ? own : blue);
        // Set after the follower has joined, so the contact sees exactly the numbers of the row.
        own->GroupCount = c.ownCount;
        blue->GroupCount = c.blueCount;
        leader->onTriggerEnter(collider(f));
        const bool took = c.outcome == TakeOver, died = c.outcome == Eliminated;
        // Reads as (took || c.sameGroup) ? own : blue, since || binds tighter than the conditional
        // operator.
        EXPECT_EQ(f.data, took || c.sameGroup ? own : blue);
        EXPECT_EQ(own->GroupCount, c.ownCount + (took ? 1 : 0));
        EXPECT_EQ(blue->GroupCount, c.blueCount - (took ? 1 : 0));
        EXPECT_EQ(own->isDead, died);
        EXPECT_EQ(leaderObject->activeSelf(), !died);
        EXPECT_EQ(own->indicatorInstance->gameObject().activeSelf(), !died);
        // The kill goes to the group of the follower that was touched, although that group's
        // leader is nowhere near.
        EXPECT_EQ(blue->KillCount, died ? 1 : 0);
        if (took) {
            EXPECT_EQ(f.target.get(), &leaderObject->transform());
            EXPECT_EQ(f.gameObject().layer(), own->PhysicsLayerID);
            EXPECT_EQ(labelText(*blue), std::to_string(c.blueCount - 1));
            EXPECT_EQ(labelText(*own), std::to_string(c.ownCount + 1));
        }
    }
}

TEST_F(LeaderTest, ATakeoverRefreshesTheLosersLabelFirst) {
    engine::ui::Text& shared = *own->indicatorInstance->onScreenText;
    blue->indicatorInstance->onScreenText = &shared;
    setClock(20.0);
    GX_Follower& f = follower("f", blue);
    own->GroupCount = 9;
    blue->GroupCount = 4;
    leader->onTriggerEnter(collider(f));
    // Blue goes from 4 to 3 and the leader's group from 9 to 10. The shared text would end as "3"
    // if the winner were written first.
    EXPECT_EQ(shared.text, "10");
}

// Unlike a member of a rival group, the player's leader takes no followers by touch. With 1
// against 5 the AI leader survives, with 0 against 0 the player has nothing to win with, and 0
// against 1 ends it and credits the player with the kill.
TEST_F(LeaderTest, ThePlayersLeaderEndsOnlyAnEmptyLeaderAndOnlyWithFollowersOfItsOwn) {
    struct Case {
        int ownCount, playerCount;
        bool eliminated;
    };
    const Case cases[] = {{1, 5, false}, {0, 0, false}, {0, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ownCount << " vs player " << c.playerCount);
        leaderObject->setActive(true);
        own->isDead = false;
        playerRecord->KillCount = 0;
        own->GroupCount = c.ownCount;
        playerRecord->GroupCount = c.playerCount;
        setClock(20.0);
        leader->onTriggerEnter(collider(*playerObject));
        EXPECT_EQ(own->isDead, c.eliminated);
        EXPECT_EQ(leaderObject->activeSelf(), !c.eliminated);
        EXPECT_EQ(playerRecord->KillCount, c.eliminated ? 1 : 0);
    }
}

TEST_F(LeaderTest, ContactsThatChangeNothing) {
    setClock(20.0);
    // Carries the tag of a follower but has no follower component, so the rule must check for the
    // component and not rely on the tag.
    GameObject& impostor = makeCharacter("impostor", "Followers");
    GameObject& wall = makeCharacter("wall", "Untagged");
    leader->onTriggerEnter(collider(impostor));
    leader->onTriggerEnter(collider(wall));
    EXPECT_EQ(own->GroupCount, 3);

    GX_GameManager::isGameEnded = true;
    // A neutral follower at 20.0 s would normally be recruited, so the end of the match is what
    // prevents it here.
    GX_Follower& f = follower("f");
    leader->onTriggerEnter(collider(f));
    EXPECT_FALSE(f.isFollowingLeader);
    EXPECT_EQ(own->GroupCount, 3);
}

// Walks through the steering choices with repeated direct calls to fixedUpdate(). The player's
// group has 3 followers throughout, so own counts of 9, 3 and 1 give bigger, equal and smaller.
// The sentinel is set again wherever the expected result is that no new destination is given.
TEST_F(LeaderTest, SteersOnlyOnScreenChasingWhenBiggerAndHuntingWhenSmaller) {
    const Vec3 playerAt = playerObject->transform().position();

    // Off screen: no new destination, whatever the counts.
    own->GroupCount = 9;
    markDestination();
    leader->fixedUpdate();
    EXPECT_TRUE(destinationIs(kSentinel));
    // The pace is taken from followingSpeed and followingAccel even off screen, where the
    // destination is left alone.
    EXPECT_EQ(agent->speed(), 7.0f);
    EXPECT_EQ(agent->acceleration(), 9.0f);

    own->isLeaderOnScreen = true;
    leader->fixedUpdate();
    EXPECT_TRUE(destinationIs(playerAt));  // chase

    own->GroupCount = 3;  // equal to the player's: stands by, the scan is left alone
    markDestination();
    scan->SearchedTransform = &blue->groupLeader->transform();
    leader->fixedUpdate();
    EXPECT_TRUE(destinationIs(kSentinel));
    EXPECT_TRUE(scan->SearchedTransform);

    own->GroupCount = 1;  // smaller: hunts what the scan found while it is farther than 4
    leader->fixedUpdate();
    // The blue leader stands 30 away, well beyond the limit of 4.
    EXPECT_TRUE(destinationIs(blue->groupLeader->transform().position()));

    GameObject& near = scene().createObject("near");
    // Exactly 4 away already counts as reached, because hunting needs a distance greater than 4.
    near.transform().setPosition(leaderObject->transform().position() + Vec3(4, 0, 0));
    scan->SearchedTransform = &near.transform();
    leader->fixedUpdate();
    EXPECT_TRUE(destinationIs(playerAt));  // reached: back to the player, and scan again
    EXPECT_FALSE(scan->SearchedTransform);

    // A scan result that no longer exists reads as none: the scan restarts.
    scan->SearchedTransform = &near.transform();
    scene().destroyImmediate(near);
    // Marked again to separate two cases: a target that was reached sends the leader back to the
    // player, while one that is gone leaves the destination as it was.
    markDestination();
    leader->fixedUpdate();
    EXPECT_TRUE(destinationIs(kSentinel));
    EXPECT_FALSE(scan->SearchedTransform);
}

TEST_F(LeaderTest, AfterTheMatchTheLeaderStandsIdle) {
    // The running state is confirmed first, so the 0 at the end is a real change made by the call
    // after the match.
    frames(2);
    ASSERT_EQ(anim->currentAnimState(), 2);
    GX_GameManager::isGameEnded = true;
    leader->fixedUpdate();
    EXPECT_EQ(agent->speed(), 0.0f);
    EXPECT_EQ(agent->acceleration(), 0.0f);
    EXPECT_EQ(anim->currentAnimState(), 0);
}

}  // namespace
}  // namespace crowdtest

namespace crowdtest {
namespace {

TEST_F(LeaderTest, ContactsAreReportedAsMatchEventsWithTheirGroups) {
    EventLog log;
    setClock(20.0);
    GX_Follower& neutralOne = follower("n");
    GX_Follower& blueOne = follower("b", blue);
    // Set after blueOne has joined, as in the table test. The recruit makes it 6, and the takeover
    // then compares 6 with 2, leaving 7 and 1.
    own->GroupCount = 5;
    blue->GroupCount = 2;
    leader->onTriggerEnter(collider(neutralOne));
    leader->onTriggerEnter(collider(blueOne));
    // Empty and smaller: eliminated by the bigger group's member.
    own->GroupCount = 0;
    // Blue still has 1 from the takeover and joining does not add to it, so this is 0 against 1.
    // The event names the two groups and not the follower that was touched.
    leader->onTriggerEnter(collider(follower("b2", blue)));
    // Another time, the player's leader ends it.
    leaderObject->setActive(true);
    // The leader's own count is still 0, so the player's 2 are enough to end it a second time.
    playerRecord->GroupCount = 2;
    leader->onTriggerEnter(collider(*playerObject));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"recruited Follower 1 by Red", "taken over Follower 2 Blue>Red", "eliminated Red by Blue",
                                                   "eliminated Red by You"}));
}

}  // namespace
}  // namespace crowdtest
