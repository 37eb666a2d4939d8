// The AI leader's scan volume: growth, the end at full size with a wander node, and which
// followers entering it are kept.

#include <cmath>

#include "game/crowd/GX_TriggerSearch.h"
#include "tests/game/crowd/CrowdFixture.h"

using namespace game;

namespace crowdtest {
namespace {

// Holds a scan volume resting at scale 1 that belongs to Red with 4 followers, and a second group,
// Blue, to supply members of other sizes.
class TriggerSearchTest : public CrowdTest {
protected:
    void SetUp() override {
        CrowdTest::SetUp();
        own = makeGroup(1, 4, "Red");
        other = makeGroup(2, 3, "Blue");
        GameObject& go = scene().createObject("Scan");
        go.transform().setLocalScale(Vec3(1, 1, 1));
        scan = &go.addComponent<GX_TriggerSearch>();
        scan->data = own;
    }

    // Distance from the current scale to full size, 5 on each axis. It falls as the scan grows: at
    // scale 1 it is the square root of 3 x 16, about 6.93.
    static float toFull(const GX_TriggerSearch& s) {
        return engine::core::math::distance(s.transform().localScale(), Vec3(5, 5, 5));
    }

    GroupRef own, other;
    GX_TriggerSearch* scan = nullptr;
};

TEST_F(TriggerSearchTest, GrowsToFullSizeThenTakesAWanderNodeAndRests) {
    GX_AllNodes& nodes = makeNodes({Vec3(3, 0, 3)});
    // 50 per second at 30 frames per second: 1.67 of the 6.93 to go each frame.
    float last = toFull(*scan);
    // The distance runs 6.93, 5.26, 3.60, 1.93, 0.26, so after four frames the scan is still just
    // short of full size and has no result.
    for (int i = 0; i < 4; ++i) {
        frames(1);
        EXPECT_LT(toFull(*scan), last);
        last = toFull(*scan);
        EXPECT_FALSE(scan->SearchedTransform);
    }
    EXPECT_GT(last, 0.2f);
    // The step of 1.67 is more than the 0.26 left, so this fifth frame reaches full size and takes
    // the wander node.
    frames(1);
    EXPECT_EQ(scan->SearchedTransform.get(), nodes.Nodes[0].get());
    EXPECT_EQ(scan->transform().localScale(), Vec3(1, 1, 1));  // back at rest in the same frame

    frames(10);  // resting: no growth, the result stays
    EXPECT_EQ(scan->transform().localScale(), Vec3(1, 1, 1));
    EXPECT_EQ(scan->SearchedTransform.get(), nodes.Nodes[0].get());

    // Starting again drops the old result at once, before any frame runs, and growth resumes with
    // the next frame.
    scan->StartScan();
    EXPECT_FALSE(scan->SearchedTransform);
    frames(1);
    EXPECT_LT(toFull(*scan), std::sqrt(48.0f));
}

// Five frames are a full scan from scale 1. With no nodes to choose from it still has to finish,
// return to rest and accept a new start.
TEST_F(TriggerSearchTest, WithoutWanderNodesAScanEndsEmptyAndCanStartAgain) {
    makeNodes({});
    frames(5);
    EXPECT_FALSE(scan->SearchedTransform);
    EXPECT_EQ(scan->transform().localScale(), Vec3(1, 1, 1));
    scan->StartScan();
    frames(5);
    EXPECT_FALSE(scan->SearchedTransform);
}

TEST_F(TriggerSearchTest, ARestingScaleNearFullSizeEndsEveryScanInItsFirstFrame) {
    makeNodes({Vec3(3, 0, 3)});
    // Set before the first frame, and this scale, not 1, is what the volume returns to. It lies
    // 0.17 from full size, which already counts as full, so no growth is needed.
    scan->transform().setLocalScale(Vec3(4.9f, 4.9f, 4.9f));
    frames(1);
    EXPECT_TRUE(scan->SearchedTransform);
    scan->StartScan();
    frames(1);
    EXPECT_TRUE(scan->SearchedTransform);
    EXPECT_EQ(scan->transform().localScale(), Vec3(4.9f, 4.9f, 4.9f));
}

TEST_F(TriggerSearchTest, KeepsNeutralFollowersAndMembersOfStrictlySmallerGroupsOnly) {
    struct Case {
        const char* what;
        int otherCount;  // -1: neutral
        bool ownGroup;
        bool kept;
    };
    // Each count is compared with Red's 4. In the last row the 1 goes to Blue while the follower
    // joins Red, so it must be refused although a small group exists.
    const Case cases[] = {
        {"neutral", -1, false, true},
        {"smaller by one", 3, false, true},
        {"equal", 4, false, false},
        {"bigger", 6, false, false},
        {"own group", 1, true, false},
    };
    frames(1, 0.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the result of the case before; otherwise a kept follower would still be there
        // when the next one is refused.
        scan->StartScan();
        GX_Follower& f = makeFollower(c.what, Vec3(2, 0, 2));
        frames(1, 0.0);
        if (c.otherCount >= 0) {
            other->GroupCount = c.otherCount;
            join(f, c.ownGroup ? own : other);
        }
        scan->onTriggerEnter(collider(f));
        EXPECT_EQ(scan->SearchedTransform.get(), c.kept ? &f.transform() : nullptr);
    }
}

// An entry overrides the scan at any stage: while growing it ends the scan and becomes the result,
// and at rest the newest entry replaces the older one.
TEST_F(TriggerSearchTest, AnEntryEndsARunningScanAndReplacesAResultAtRest) {
    makeNodes({Vec3(3, 0, 3)});
    GX_Follower& first = makeFollower("first");
    GX_Follower& second = makeFollower("second");
    GameObject& impostor = makeCharacter("impostor", "Followers");
    frames(1);
    // Confirms that the scan is really under way, so the return to scale 1 below comes from the
    // entry.
    ASSERT_LT(toFull(*scan), std::sqrt(48.0f));
    scan->onTriggerEnter(collider(impostor));  // tagged, but no follower: ignored
    EXPECT_FALSE(scan->SearchedTransform);
    scan->onTriggerEnter(collider(first));
    EXPECT_EQ(scan->SearchedTransform.get(), &first.transform());
    EXPECT_EQ(scan->transform().localScale(), Vec3(1, 1, 1));
    frames(3);
    EXPECT_EQ(scan->transform().localScale(), Vec3(1, 1, 1));  // the scan is over

    scan->onTriggerEnter(collider(second));
    EXPECT_EQ(scan->SearchedTransform.get(), &second.transform());
}

// Without a record there is no count to compare with, so a group member is refused, while a
// neutral follower needs no comparison and is kept.
TEST_F(TriggerSearchTest, ANeutralFollowerIsKeptBeforeTheLeaderHandsOverItsRecord) {
    scan->data = nullptr;
    GX_Follower& neutralOne = makeFollower("neutral");
    GX_Follower& member = makeFollower("member");
    frames(1, 0.0);
    join(member, other);
    scan->onTriggerEnter(collider(member));
    EXPECT_FALSE(scan->SearchedTransform);
    scan->onTriggerEnter(collider(neutralOne));
    EXPECT_EQ(scan->SearchedTransform.get(), &neutralOne.transform());
}

}  // namespace
}  // namespace crowdtest
