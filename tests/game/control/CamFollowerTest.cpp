/*
 * Checks the camera that follows the leader held in record 0 of the match manager. When the camera
 * finds its own target, each update turns the number of visible objects into a distance, derives
 * the offset from it and moves towards leader plus offset by a share that grows with frame time.
 * The movement needs canUpdate, while the search for the leader runs without it. The visible count
 * and the manager instance are static, so tests change them directly.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/control/GX_CamFollower.h"
#include "game/indicators/GX_OnScreenObjsCount.h"
#include "game/match/GX_GameManager.h"
#include "tests/game/control/ControlFixture.h"

using namespace game;

using namespace engine::core;

namespace {

void expectNear(const Vec3& actual, const Vec3& expected, float tol = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// A match manager whose record 0 is the player's, a leader, and the camera following it.
class CamFollowerTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        manager = &scene().createObject("GameManager").addComponent<GX_GameManager>();
        player = std::make_shared<GX_GroupData>();
        player->LeaderName = "You";
        manager->data.push_back(player);
        leader = &scene().createObject("Player");
        leader->transform().setPosition(Vec3(5, 0, 7));
        player->groupLeader = leader;

        GameObject& camObject = scene().createObject("Main Camera");
        camObject.transform().setPosition(Vec3(0, 50, -50));
        cam = &camObject.addComponent<GX_CamFollower>();
        // Distances for 0 and 100 visible objects, so each object adds 0.2.
        cam->remapDistance = Vec2(10, 30);
        // Drops lines logged during setup, as the tests count exact numbers of messages.
        Debug::clearMemory();
    }

    GX_GameManager* manager = nullptr;
    GroupRef player;
    GameObject* leader = nullptr;
    GX_CamFollower* cam = nullptr;
};

TEST_F(CamFollowerTest, DistanceFollowsTheVisibleCountCappedOnlyFromAbove) {
    cam->canUpdate = true;
    struct Case {
        int visible;
        float distance;
    } cases[] = {{0, 10}, {50, 20}, {20, 14}, {100, 30}, {250, 30}, {-50, 0}};
    // 50 visible objects give 10 + 0.5 * 20 = 20. 250 is held at 30, but -50 runs on below the
    // range to 10 - 10 = 0.
    for (const Case& c : cases) {
        GX_OnScreenObjsCount::ObjectCount = c.visible;
        frames(1, 0.05);
        SCOPED_TRACE(testing::Message() << c.visible << " visible");
        expectNear(cam->positionOffset, {0, c.distance, -1.5f * c.distance});
        // A frame of 0.05 s lands on the goal.
        expectNear(cam->transform().position(), Vec3(5, 0, 7) + cam->positionOffset);
    }
}

TEST_F(CamFollowerTest, TwentyVisibleObjectsBetweenTenAndThirtyGiveTheDesignedOffset) {
    cam->canUpdate = true;
    GX_OnScreenObjsCount::ObjectCount = 20;
    frames(1, 0.1);
    expectNear(cam->positionOffset, {0, 14, -21});
    // The leader at (5, 0, 7) plus the offset (0, 14, -21).
    expectNear(cam->transform().position(), {5, 14, -14});
}

TEST_F(CamFollowerTest, ShortFramesCloseTwentyTimesFrameTimeOfTheGap) {
    cam->canUpdate = true;
    // The share closed is 20 * 1/60 = 1/3. With no visible objects the distance is 10, so the
    // offset is (0, 10, -15).
    frames(1, 1.0 / 60.0);
    // Goal (5, 10, -8); a third of the way from (0, 50, -50).
    expectNear(cam->transform().position(), Vec3(0, 50, -50) + (Vec3(5, 10, -8) - Vec3(0, 50, -50)) / 3.0f);
}

TEST_F(CamFollowerTest, BeforeTheMatchItFindsTheLeaderButStaysPut) {
    // canUpdate is left at its initial value here, which keeps the camera still.
    frames(5);
    EXPECT_EQ(cam->target.get(), &leader->transform());
    expectNear(cam->transform().position(), {0, 50, -50});
    EXPECT_EQ(Debug::count("Player Not Found"), 0);
}

TEST_F(CamFollowerTest, LeaderlessRecordLogsEveryFrameAndTheCameraDoesNotMove) {
    // The record still exists but has no leader object, which counts as a missing player.
    player->groupLeader = nullptr;
    cam->canUpdate = true;
    frames(3);
    EXPECT_EQ(Debug::count("Player Not Found"), 3);
    expectNear(cam->transform().position(), {0, 50, -50});
}

TEST_F(CamFollowerTest, DestroyedLeaderIsLookedUpAgainAndFollowedWhenReplaced) {
    cam->canUpdate = true;
    frames(1, 0.05);
    const Vec3 parked = cam->transform().position();

    scene().destroy(*leader);
    frames(1);  // destroyed at the end of this frame
    // In the frame of the destroy call the leader still exists and nothing is logged; these two
    // frames log one line each.
    frames(2, 0.05);
    EXPECT_FALSE(cam->target);
    EXPECT_EQ(Debug::count("Player Not Found"), 2);
    expectNear(cam->transform().position(), parked);

    // The record has to point to the new object; the camera then picks it up in the next frame
    // without any other call.
    GameObject& respawned = scene().createObject("Player");
    respawned.transform().setPosition(Vec3(-20, 0, 40));
    player->groupLeader = &respawned;
    frames(1, 0.05);
    EXPECT_EQ(cam->target.get(), &respawned.transform());
    // (-20, 0, 40) plus the offset (0, 10, -15) for zero visible objects.
    expectNear(cam->transform().position(), {-20, 10, 25});
    EXPECT_EQ(Debug::count("Player Not Found"), 2);
}

TEST_F(CamFollowerTest, NoManagerOrNoRecordsCountsAsNoPlayer) {
    cam->canUpdate = true;
    manager->data.clear();
    frames(1);
    EXPECT_EQ(Debug::count("Player Not Found"), 1);

    // A null record is handled like an empty list and must not be dereferenced.
    manager->data.push_back(nullptr);
    frames(1);
    EXPECT_EQ(Debug::count("Player Not Found"), 2);

    scene().destroy(manager->gameObject());
    // The manager lives through the first frame, where its null record logs the third line. In the
    // second frame the instance is gone, which logs the fourth.
    frames(2);
    EXPECT_FALSE(GX_GameManager::Instance);
    EXPECT_EQ(Debug::count("Player Not Found"), 4);
    expectNear(cam->transform().position(), {0, 50, -50});
}

TEST_F(CamFollowerTest, EditorTargetKeepsTheEditorOffset) {
    GameObject& other = scene().createObject("Marker");
    other.transform().setPosition(Vec3(1, 0, 1));
    cam->target = &other.transform();
    cam->positionOffset = Vec3(0, 3, -4);
    cam->canUpdate = true;
    // A computed distance would be 10 + 0.8 * 20 = 26, so the unchanged offset shows that a target
    // set beforehand switches the calculation off.
    GX_OnScreenObjsCount::ObjectCount = 80;
    frames(1, 0.05);
    expectNear(cam->positionOffset, {0, 3, -4});
    expectNear(cam->transform().position(), {1, 3, -3});
}

}  // namespace
