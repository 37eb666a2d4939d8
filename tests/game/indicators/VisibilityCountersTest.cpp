#include <gtest/gtest.h>

#include <memory>

#include "engine/render/MeshRenderer.h"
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
        go.setActive(false);
        auto& leader = go.addComponent<GX_Leader>();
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
    record->isLeaderOnScreen = true;
    GX_Leader& script = leaderScript(record);
    GameObject& gone = drawn(kOutOfView, "Gone");
    gone.addComponent<GX_OnScreenLeader>().leaderScript = &script;
    scene().destroyImmediate(script.gameObject());

    for (GameObject* g : {&orphan, &recordless, &gone}) g->transform().setPosition(kInView);
    frames(1);
    for (GameObject* g : {&orphan, &recordless, &gone}) g->transform().setPosition(kOutOfView);
    frames(1);
    EXPECT_TRUE(record->isLeaderOnScreen);
}

}  // namespace
