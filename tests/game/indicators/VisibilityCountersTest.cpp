/*
 * Checks three things driven by whether the camera draws an object: a shared count, a flag on a
 * leader's record and a list of followers. Tests move objects in front of or behind the camera and
 * run a frame, since the results change only when a visibility pass sees the move. The count and
 * the list are static, so they are shared by all the objects in a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/render/MeshRenderer.h"
#include "game/crowd/FollowersInView.h"
#include "game/crowd/GX_Follower.h"
#include "game/crowd/GX_Leader.h"
#include "game/crowd/GX_OnScreenLeader.h"
#include "game/indicators/GX_OnScreenObjsCount.h"
#include "tests/game/indicators/IndicatorFixture.h"

using namespace game;

using namespace engine::core;

namespace {

// The main camera sits at the origin looking along +z: z = 10 is in view, z = -10 is not.
const Vec3 kInView{0, 0, 10};
const Vec3 kOutOfView{0, 0, -10};

class VisibilityCountersTest : public IndicatorTest {
protected:
    // The renderer gives the visibility pass something to judge. Each test then adds the component
    // that reacts to it.
    GameObject& drawn(const Vec3& at, const std::string& name = "Counted") {
        GameObject& go = scene().createObject(name);
        go.transform().setPosition(at);
        go.addComponent<engine::render::MeshRenderer>();
        return go;
    }
};

TEST_F(VisibilityCountersTest, CountFollowsWhatTheCameraDraws) {
    GameObject& a = drawn(kInView);
    GameObject& b = drawn(kInView + Vec3(2, 0, 0));
    GameObject& c = drawn(kOutOfView);
    for (GameObject* g : {&a, &b, &c}) g->addComponent<GX_OnScreenObjsCount>();
    frames(1);
    EXPECT_EQ(GX_OnScreenObjsCount::ObjectCount, 2);

    c.transform().setPosition(kInView);
    frames(1);
    EXPECT_EQ(GX_OnScreenObjsCount::ObjectCount, 3);

    a.transform().setPosition(kOutOfView);
    b.setActive(false);
    // Moving out of view and being deactivated both lower the count: 3 - 1 - 1 leaves only c.
    frames(2);
    EXPECT_EQ(GX_OnScreenObjsCount::ObjectCount, 1);
}

TEST_F(VisibilityCountersTest, ResetWhileObjectsAreInViewLetsTheCountFallBelowWhatIsSeen) {
    GameObject& a = drawn(kInView);
    GameObject& b = drawn(kInView + Vec3(1, 0, 0));
    a.addComponent<GX_OnScreenObjsCount>();
    b.addComponent<GX_OnScreenObjsCount>();
    frames(1);
    ASSERT_EQ(GX_OnScreenObjsCount::ObjectCount, 2);

    GX_OnScreenObjsCount::ObjectCount = 0;  // as the match start does
    a.transform().setPosition(kOutOfView);
    frames(1);
    // The count moves by one for each object that enters or leaves and is not worked out afresh,
    // so after the reset one departure takes 0 to -1 and the next gives -2.
    EXPECT_EQ(GX_OnScreenObjsCount::ObjectCount, -1);  // one still in view

    b.transform().setPosition(kOutOfView);
    frames(1);
    EXPECT_EQ(GX_OnScreenObjsCount::ObjectCount, -2);
}

class OnScreenLeaderTest : public VisibilityCountersTest {
protected:
    // An AI leader's script on a dormant object, so only the flag is in play.
    GX_Leader& leaderScript(GroupRef record) {
        GameObject& go = scene().createObject("LeaderScript");
        // The object is switched off before the script is added, so the script never has an active
        // moment.
        go.setActive(false);
        auto& leader = go.addComponent<GX_Leader>();
        // The record may be null, which one of the tests relies on.
        leader.data = std::move(record);
        return leader;
    }
};

TEST_F(OnScreenLeaderTest, FlagFollowsTheLeadersVisibility) {
    auto record = std::make_shared<GX_GroupData>();
    GameObject& body = drawn(kOutOfView, "Leader");
    body.addComponent<GX_OnScreenLeader>().leaderScript = &leaderScript(record);
    frames(1);
    EXPECT_FALSE(record->isLeaderOnScreen);

    body.transform().setPosition(kInView);
    frames(1);
    EXPECT_TRUE(record->isLeaderOnScreen);
    // Further frames without a change of visibility must not clear the flag.
    frames(3);
    EXPECT_TRUE(record->isLeaderOnScreen);

    body.transform().setPosition(kOutOfView);
    frames(1);
    EXPECT_FALSE(record->isLeaderOnScreen);
}

TEST_F(OnScreenLeaderTest, MissingLeaderOrRecordLeavesTheFlag) {
    GameObject& orphan = drawn(kOutOfView, "Orphan");
    orphan.addComponent<GX_OnScreenLeader>();
    GameObject& recordless = drawn(kOutOfView, "Recordless");
    recordless.addComponent<GX_OnScreenLeader>().leaderScript = &leaderScript(nullptr);

    auto record = std::make_shared<GX_GroupData>();
    // Starting from true makes a stray write visible, because going out of view would set the flag
    // to false.
    record->isLeaderOnScreen = true;
    GX_Leader& script = leaderScript(record);
    GameObject& gone = drawn(kOutOfView, "Gone");
    gone.addComponent<GX_OnScreenLeader>().leaderScript = &script;
    // The script is gone but the record lives on, since the test holds its own shared pointer and
    // can still read the flag.
    scene().destroyImmediate(script.gameObject());

    for (GameObject* g : {&orphan, &recordless, &gone}) g->transform().setPosition(kInView);
    frames(1);
    // Entering and then leaving runs both reactions on each object. For the orphan and the
    // recordless one, the test is that they get through this with nothing to write to.
    for (GameObject* g : {&orphan, &recordless, &gone}) g->transform().setPosition(kOutOfView);
    frames(1);
    EXPECT_TRUE(record->isLeaderOnScreen);
}

}  // namespace

// The crowd's own list of what the camera draws: followers join when their renderer comes
// into view and leave when it goes out of view or they are destroyed; a copy of one in view
// is listed only once a pass has seen it.
TEST_F(VisibilityCountersTest, FollowersInViewListsTheDrawnPedestrians) {
    // Exactly one match is required, so a follower listed twice fails just like one that is
    // missing.
    auto listed = [](const GameObject& g) {
        const auto& all = FollowersInView::all();
        return std::count(all.begin(), all.end(), g.getComponent<GX_Follower>()) == 1;
    };
    GameObject& a = drawn(kInView, "A");
    GameObject& b = drawn(kInView + Vec3(2, 0, 0), "B");
    GameObject& c = drawn(kOutOfView, "C");
    for (GameObject* g : {&a, &b, &c}) g->addComponent<GX_Follower>();
    frames(1);
    EXPECT_TRUE(listed(a));
    EXPECT_TRUE(listed(b));
    EXPECT_FALSE(listed(c));
    // The size check catches entries that belong to none of the three objects.
    EXPECT_EQ(FollowersInView::all().size(), 2u);

    c.transform().setPosition(kInView);
    a.transform().setPosition(kOutOfView);
    frames(1);
    EXPECT_FALSE(listed(a));
    EXPECT_TRUE(listed(c));

    // The copy starts at b's position and so is in view, but no pass has run since it was made.
    GameObject& copy = instantiate(b);
    EXPECT_FALSE(listed(copy));
    scene().destroy(b);
    frames(1);
    EXPECT_TRUE(listed(copy));
    EXPECT_EQ(FollowersInView::all().size(), 2u);  // c and the copy; b left with its object
    // b's follower no longer exists, so entries are compared by address with the two that should
    // remain.
    for (const GX_Follower* f : FollowersInView::all()) EXPECT_TRUE(f == c.getComponent<GX_Follower>() || f == copy.getComponent<GX_Follower>());
}
