// The follower: its set-up, the join step with its delayed material, and its contact rule.

#include "engine/core/Log.h"
#include "engine/nav/NavSystem.h"
#include "engine/render/ParticleSystem.h"
#include "game/crowd/GX_ParticleController.h"
#include "tests/game/crowd/CrowdFixture.h"

using namespace game;

namespace crowdtest {
namespace {

using engine::core::Debug;

// Gives the tests two rival groups, red and blue, with three followers each on their books and
// leaders standing at x = 10 and x = -10. The tests add followers, run one zero-length frame for
// their set-up, put them in a group with join() and then hand a collider straight to the contact
// method. The clock starts at 10.0 s, and the contact rule compares it with the moment of joining,
// so a test has to move the clock on between joining and contact.
class FollowerTest : public CrowdTest {
protected:
    void SetUp() override {
        CrowdTest::SetUp();
        red = makeGroup(1, 3, "Red", Color{1, 0, 0, 1});
        blue = makeGroup(2, 3, "Blue", Color{0, 0, 1, 1});
        red->groupLeader = &makeLeaderObject("Red leader", Vec3(10, 0, 0));
        blue->groupLeader = &makeLeaderObject("Blue leader", Vec3(-10, 0, 0));
        // The list runs in the same order as the first argument of makeGroup: 0 for the player, 1
        // for red, 2 for blue.
        makeManager({makeGroup(0, 1, "Player"), red, blue});
        setClock(10.0);
    }
    GroupRef red, blue;
};

TEST_F(FollowerTest, SetUpNamesInOrderTakesANodeAndWearsTheNeutralMaterial) {
    // With a single node in the registry the pick has one possible result, however the node is
    // chosen.
    GX_AllNodes& nodes = makeNodes({Vec3(5, 0, 5)});
    GX_Follower& a = makeFollower("a");
    GX_Follower& b = makeFollower("b");
    // One frame of zero length runs the set-up of both followers while the clock stays at 10.0 s.
    frames(1, 0.0);
    EXPECT_EQ(a.gameObject().name(), "Follower 1");
    EXPECT_EQ(b.gameObject().name(), "Follower 2");
    EXPECT_EQ(GX_Follower::TotalFollowersCount, 2);
    EXPECT_EQ(a.target.get(), nodes.Nodes[0].get());
    EXPECT_EQ(a.thisTrans.get(), &a.transform());
    EXPECT_FALSE(a.isFollowingLeader);
    EXPECT_EQ(skinMaterial(a.gameObject()), neutral);
    EXPECT_EQ(engine::nav::NavSystem::pathfindingIterationsPerFrame(), 500);

    // A new match resets the counter: names count up from 1 again.
    GX_Follower::TotalFollowersCount = 0;
    // The name comes from the counter and not from a search for a free number: the counter goes
    // from 0 to 1, so this one is "Follower 1" although the first follower still carries that
    // name.
    GX_Follower& c = makeFollower("c");
    frames(1, 0.0);
    EXPECT_EQ(c.gameObject().name(), "Follower 1");
}

TEST_F(FollowerTest, SetUpWithoutWanderNodesLeavesTheTargetEmpty) {
    makeNodes({});
    GX_Follower& f = makeFollower("f");
    frames(1, 0.0);
    EXPECT_FALSE(f.target);
    // Calling the search by hand on the empty list has to leave the target empty too, not only the
    // search done in set-up.
    f.FindOneNode();
    EXPECT_FALSE(f.target);
}

TEST_F(FollowerTest, JoiningBurstsAtOnceAndTakesTheGroupMaterialAfterTheDelay) {
    GX_Follower& f = makeFollower("f");
    frames(1, 0.0);
    ASSERT_EQ(skinMaterial(f.gameObject()), neutral);
    join(f, red);
    EXPECT_TRUE(f.isFollowingLeader);
    // The target switches in the same call as the flag; the material is what waits.
    EXPECT_EQ(f.target.get(), &red->groupLeader->transform());
    EXPECT_EQ(skinMaterial(f.gameObject()), neutral);
    frames(20);  // 0.67 s
    EXPECT_EQ(skinMaterial(f.gameObject()), neutral);
    // Frames last 1/30 s, so 22 of them make 0.73 s. The check before saw no change at 0.67 s,
    // which places the delay between those two values, counted from joining.
    frames(2);
    EXPECT_EQ(skinMaterial(f.gameObject()), red->leaderMaterial.get());
}

// Joins red and then blue 0.2 s later, so two delayed steps are pending at once. A step must read
// the group at the time it fires; one that kept the material from the time it was started would
// put red on a blue member.
TEST_F(FollowerTest, ChangingGroupTwiceWithinTheDelayEndsInTheLastGroupsMaterialAndColour) {
    GX_Follower& f = makeFollower("f");
    GameObject& burst = scene().createObject("burst", &f.transform());
    auto& main = burst.addComponent<engine::render::ParticleSystem>();
    auto& ember = scene().createObject("ember", &burst.transform()).addComponent<engine::render::ParticleSystem>();
    auto& smoke = scene().createObject("smoke", &burst.transform()).addComponent<engine::render::ParticleSystem>();
    // All three systems are stopped first, so isPlaying() further down shows that something
    // started them again after this point.
    for (auto* p : {&main, &ember, &smoke}) p->stop(false, true);
    auto& controller = f.gameObject().addComponent<GX_ParticleController>();
    controller.particle = &main;
    controller.ember = &ember;
    controller.smoke = &smoke;
    f.particle = &controller;
    frames(1, 0.0);

    join(f, red);
    frames(6);  // 0.2 s
    join(f, blue);
    // Colour and playback follow the second join without any delay, while the material steps are
    // both still pending.
    for (auto* p : {&main, &ember, &smoke}) {
        EXPECT_EQ(p->main().startColor, blue->groupColor);
        EXPECT_TRUE(p->main().useUnscaledTime);
        EXPECT_TRUE(p->isPlaying());
    }
    // This is frame 24, or 0.8 s after joining red but 0.6 s after joining blue, so of the two
    // steps just the one started by red is due.
    frames(18);  // the first delayed step fires, reading the material of the last group
    EXPECT_EQ(skinMaterial(f.gameObject()), blue->leaderMaterial.get());
    // Frame 34 is 0.93 s after joining blue, late enough for the second step too, which has to
    // leave the same material in place.
    frames(10);
    EXPECT_EQ(skinMaterial(f.gameObject()), blue->leaderMaterial.get());
}

TEST_F(FollowerTest, AMemberRecruitsANeutralFollowerWithoutASizeTest) {
    // Joining through the helper leaves GroupCount alone, so the 2 expected below is this 1 plus
    // the recruit. A group of one can recruit because a neutral follower has no group to compare
    // with.
    red->GroupCount = 1;
    GX_Follower& member = makeFollower("member");
    GX_Follower& other = makeFollower("other");
    frames(1, 0.0);
    join(member, red);
    // Two seconds after the member joined, past the one second during which its contacts are
    // ignored.
    setClock(12.0);
    member.onTriggerEnter(collider(other));
    EXPECT_TRUE(other.isFollowingLeader);
    EXPECT_EQ(other.data, red);
    EXPECT_EQ(other.target.get(), &red->groupLeader->transform());
    EXPECT_EQ(red->GroupCount, 2);
    EXPECT_EQ(labelText(*red), "2");
    EXPECT_EQ(other.gameObject().layer(), red->PhysicsLayerID);
}

// Runs the size rule through both sides of its boundary: 4 against 3 takes the follower, 3 against
// 3 does not, and a smaller group gains nothing by touching a bigger one. Members of the same
// group leave each other alone whatever the count.
TEST_F(FollowerTest, MemberAgainstMemberOnlyTheStrictlyBiggerGroupActs) {
    struct Case {
        int selfCount, otherCount;
        bool sameGroup, takesOver;
    };
    const Case cases[] = {
        {5, 3, false, true},
        {4, 3, false, true},
        {3, 3, false, false},
        {3, 5, false, false},
        {5, 5, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selfCount << " vs " << c.otherCount << (c.sameGroup ? " same" : ""));
        // Counts are set again for each row, since a takeover in the row before has changed them.
        red->GroupCount = c.selfCount;
        blue->GroupCount = c.otherCount;
        GX_Follower& self = makeFollower("self");
        GX_Follower& other = makeFollower("other");
        frames(1, 0.0);
        // The clock goes back to 20.0 for each row, so the contact at 21.5 is 1.5 s after joining
        // and the wait cannot decide the outcome.
        setClock(20.0);
        join(self, red);
        join(other, c.sameGroup ? red : blue);
        setClock(21.5);
        // Read after joining, because in the same-group row this is red and not blue; both counts
        // below then come from the same record.
        const GroupRef before = other.data;
        const int selfCount = red->GroupCount, otherCount = before->GroupCount;
        self.onTriggerEnter(collider(other));
        if (c.takesOver) {
            EXPECT_EQ(other.data, red);
            // One follower moves from one record to the other, so the sum stays the same: 5 and 3
            // become 6 and 2.
            EXPECT_EQ(red->GroupCount, selfCount + 1);
            EXPECT_EQ(blue->GroupCount, otherCount - 1);
            EXPECT_EQ(labelText(*red), std::to_string(selfCount + 1));
            EXPECT_EQ(labelText(*blue), std::to_string(otherCount - 1));
            EXPECT_EQ(other.gameObject().layer(), red->PhysicsLayerID);
        } else {
            EXPECT_EQ(other.data, before);
            EXPECT_EQ(red->GroupCount, selfCount);
            EXPECT_EQ(before->GroupCount, otherCount);
        }
    }
}

// Fixes the order of the two label updates in a takeover, which separate labels would not reveal.
TEST_F(FollowerTest, ATakeoverRefreshesTheLosersLabelFirst) {
    // Both labels write into one text: the one refreshed last is what it shows.
    engine::ui::Text& shared = *red->indicatorInstance->onScreenText;
    blue->indicatorInstance->onScreenText = &shared;
    red->GroupCount = 7;
    blue->GroupCount = 2;
    GX_Follower& self = makeFollower("self");
    GX_Follower& other = makeFollower("other");
    frames(1, 0.0);
    join(self, red);
    join(other, blue);
    setClock(11.5);
    self.onTriggerEnter(collider(other));
    // Blue drops from 2 to 1 and red grows from 7 to 8. With the winner's label written first, the
    // shared text would end as "1".
    EXPECT_EQ(shared.text, "8");
}

// Goes through the conditions that stop a contact one at a time, then ends with one that works, so
// the earlier silence cannot come from a badly built pair.
TEST_F(FollowerTest, ContactsThatChangeNothing) {
    GX_Follower& member = makeFollower("member");
    GX_Follower& neutralOne = makeFollower("neutral one");
    GX_Follower& neutralTwo = makeFollower("neutral two");
    GameObject& wall = makeCharacter("wall", "Untagged");
    GameObject& impostor = makeCharacter("impostor", "Followers");  // tagged, but no follower
    frames(1, 0.0);
    join(member, red);
    const int count = red->GroupCount;

    setClock(11.0);  // exactly 1.0 s after joining: still too soon
    member.onTriggerEnter(collider(neutralOne));
    EXPECT_FALSE(neutralOne.isFollowingLeader);

    // The wait is over from here on, so what stops these contacts is who is touching whom.
    setClock(12.0);
    member.onTriggerEnter(collider(wall));
    member.onTriggerEnter(collider(impostor));
    neutralOne.onTriggerEnter(collider(neutralTwo));  // a neutral follower recruits nobody
    EXPECT_FALSE(neutralTwo.isFollowingLeader);
    EXPECT_EQ(red->GroupCount, count);
    // A recruit takes the group's PhysicsLayerID, so a layer of 0 shows that the object was not
    // handled halfway before its lack of a follower component was noticed.
    EXPECT_EQ(impostor.layer(), 0);

    GX_GameManager::isGameEnded = true;
    member.onTriggerEnter(collider(neutralOne));
    EXPECT_FALSE(neutralOne.isFollowingLeader);
    EXPECT_EQ(red->GroupCount, count);

    // Same pair and same clock as the contact just before, so the flag alone made the difference.
    GX_GameManager::isGameEnded = false;
    member.onCollisionEnter(collider(neutralOne));  // a physical collision runs the same rule
    EXPECT_TRUE(neutralOne.isFollowingLeader);
    EXPECT_EQ(red->GroupCount, count + 1);
}

TEST_F(FollowerTest, ALoserWithoutALabelIsLoggedAndTheTakeoverCompletes) {
    // Without a label the loser's update has nothing to write to. The rule logs this and carries
    // on, so the counts still move: blue from 2 to 1 and red from 5 to 6.
    blue->indicatorInstance = nullptr;
    red->GroupCount = 5;
    blue->GroupCount = 2;
    GX_Follower& self = makeFollower("self");
    GX_Follower& other = makeFollower("other");
    frames(1, 0.0);
    join(self, red);
    join(other, blue);
    setClock(12.0);
    self.onTriggerEnter(collider(other));
    // The text is compared exactly as the rule logs it, spelling included, with the name of the
    // follower that changes sides.
    EXPECT_TRUE(Debug::contains("follwInstnace " + other.gameObject().name()));
    EXPECT_EQ(other.data, red);
    EXPECT_EQ(blue->GroupCount, 1);
    EXPECT_EQ(red->GroupCount, 6);
}

TEST_F(FollowerTest, AMissingLeaderLeavesARecruitWithoutTarget) {
    GX_Follower& member = makeFollower("member");
    GX_Follower& other = makeFollower("other");
    frames(1, 0.0);
    join(member, red);
    // Destroyed at once and after the member joined, so the group record still exists but its
    // leader reads as empty. Recruiting must then pass on an empty target and not one to a dead
    // object.
    scene().destroyImmediate(*red->groupLeader);
    setClock(12.0);
    member.onTriggerEnter(collider(other));
    EXPECT_TRUE(other.isFollowingLeader);
    EXPECT_FALSE(other.target);
}

}  // namespace
}  // namespace crowdtest

namespace crowdtest {
namespace {

TEST_F(FollowerTest, RecruitsAndTakeoversAreReportedAsMatchEvents) {
    // Created before the joins. As the expected list holds two lines, this also shows that join()
    // by itself reports nothing.
    EventLog log;
    red->GroupCount = 4;
    blue->GroupCount = 2;
    GX_Follower& member = makeFollower("member");
    GX_Follower& neutralOne = makeFollower("n");
    GX_Follower& blueOne = makeFollower("b");
    frames(1, 0.0);
    setClock(20.0);
    join(member, red);
    join(blueOne, blue);
    setClock(21.5);
    member.onTriggerEnter(collider(neutralOne));
    member.onTriggerEnter(collider(blueOne));
    // Numbers follow the order of creation: member is 1, the neutral one 2, the blue one 3. The
    // recruit raises red from 4 to 5 before it is compared with blue's 2, and a takeover names the
    // old group before the new one.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"recruited Follower 2 by Red", "taken over Follower 3 Blue>Red"}));
}

}  // namespace
}  // namespace crowdtest
