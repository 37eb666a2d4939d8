/*
 * Checks how the leader runs and turns. Each frame it steps along its current facing through the
 * CharacterController at 6 units per second, is put back to height 0, and then turns towards the
 * static heading in GX_TouchRotateSingle. The share turned is frame time times ten, so tests pick
 * frame times that make it a third or a full turn. Physics has to be installed before a leader is
 * made, which the fixture does.
 */
#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/control/GX_PlayerMovement.h"
#include "tests/game/control/ControlFixture.h"

using namespace game;

using namespace engine::core;
using engine::physics::CharacterController;

namespace {

class PlayerMovementTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        engine::physics::PhysicsSystem::install(engine());
    }

    // The player's leader at `position`, facing `yawDeg`, with a controller and the movement.
    GX_PlayerMovement& makeLeader(const Vec3& position = {0, 0, 0}, float yawDeg = 0) {
        GameObject& go = scene().createObject("Player");
        go.setTag("Player");
        go.transform().setPosition(position);
        go.transform().setRotation(math::euler(0, yawDeg, 0));
        auto& cc = go.addComponent<CharacterController>();
        cc.setRadius(0.4f);
        cc.setHeight(1.8f);
        return go.addComponent<GX_PlayerMovement>();
    }
};

void expectNear(const Vec3& actual, const Vec3& expected, float tol = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

TEST_F(PlayerMovementTest, RunsStraightAlongItsFacingWhileTheHeadingIsZero) {
    GX_PlayerMovement& move = makeLeader({0, 0, 0}, 90);  // facing +x
    const Quat facing = move.transform().rotation();
    frames(30, 1.0 / 30.0);
    // 30 frames of 1/30 s make one second, which is 6 units along +x.
    expectNear(move.transform().position(), {6, 0, 0}, 1e-3f);
    // A dot product of 1 between unit quaternions means the same rotation, so a zero heading
    // caused no turn.
    EXPECT_NEAR(glm::dot(move.transform().rotation(), facing), 1.0f, 1e-6f);
}

TEST_F(PlayerMovementTest, DisabledLeaderNeitherMovesNorTurns) {
    GX_PlayerMovement& move = makeLeader({1, 0, 2});
    move.setEnabled(false);
    // The heading is set while the component is disabled and is still there once it is enabled, so
    // the turn happens then.
    GX_TouchRotateSingle::eulerRotation = Vec3(1, 0, 0);
    frames(10);
    expectNear(move.transform().position(), {1, 0, 2});
    expectNear(move.transform().forward(), {0, 0, 1});

    move.setEnabled(true);
    // 0.1 s * 10 = 1, a full turn within one frame.
    frames(1, 0.1);
    expectNear(move.transform().forward(), {1, 0, 0});
}

TEST_F(PlayerMovementTest, MovesOnTheOldFacingThenTurnsByFrameTimeTimesTen) {
    GX_PlayerMovement& move = makeLeader();  // facing +z
    GX_TouchRotateSingle::eulerRotation = Vec3(1, 0, 0);
    const float dt = 1.0f / 30.0f;
    frames(1, dt);

    // This frame's step used the facing of the previous frame.
    expectNear(move.transform().position(), {0, 0, 6 * dt}, 1e-4f);
    // A third of the way from +z to +x.
    const Quat expected = math::nlerp(math::identity(), math::lookRotation(Vec3(1, 0, 0)), dt * 10);
    // A quaternion and its negative describe the same rotation, so the sign of the dot product
    // does not matter.
    EXPECT_NEAR(std::abs(glm::dot(move.transform().localRotation(), expected)), 1.0f, 1e-6f);
    const Vec3 f = move.transform().forward();
    EXPECT_GT(f.x, 0.1f);
    EXPECT_GT(f.z, 0.1f);

    // It keeps closing in on the heading, and never overshoots it.
    frames(30, dt);
    // Each frame leaves about two thirds of the remaining angle, so after 30 more frames only
    // about 0.0005 percent of it is left.
    expectNear(move.transform().forward(), {1, 0, 0}, 1e-3f);
}

TEST_F(PlayerMovementTest, FrameOfATenthOfASecondTurnsFullyAtOnce) {
    GX_PlayerMovement& move = makeLeader();
    // The vector has length 0.5, yet the turn is as complete as with length 1.
    GX_TouchRotateSingle::eulerRotation = glm::normalize(Vec3(-1, 0, -1)) * 0.5f;  // only the direction counts
    frames(1, 0.1);
    expectNear(move.transform().forward(), glm::normalize(Vec3(-1, 0, -1)), 1e-5f);
}

TEST_F(PlayerMovementTest, HeadingShorterThanTheZeroThresholdLeavesTheFacing) {
    GX_PlayerMovement& move = makeLeader();
    GX_TouchRotateSingle::eulerRotation = Vec3(5e-6f, 0, 0);  // squared length 2.5e-11
    frames(5, 0.1);
    expectNear(move.transform().forward(), {0, 0, 1});
    // Five frames of 0.1 s at 6 units per second make 3 units, so the leader keeps running while
    // the heading counts as zero.
    EXPECT_GT(move.transform().position().z, 2.9f);
}

TEST_F(PlayerMovementTest, HeightIsPutBackToTheGroundEveryFrame) {
    // Starts 2.5 above the ground; a single frame brings it down at once, without falling.
    GX_PlayerMovement& move = makeLeader({3, 2.5f, -4});
    frames(1, 1.0 / 30.0);
    const Vec3 p = move.transform().position();
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_NEAR(p.x, 3.0f, 1e-5f);
    // One step of 6 / 30 = 0.2 along +z; the height correction leaves the other two axes alone.
    EXPECT_NEAR(p.z, -4.0f + 0.2f, 1e-4f);

    // A leader below the ground is lifted back in the same way.
    move.transform().setPosition(Vec3(p.x, -1.0f, p.z));
    frames(1, 1.0 / 30.0);
    EXPECT_EQ(move.transform().position().y, 0.0f);
}

TEST_F(PlayerMovementTest, WallStopsTheLeaderAndItSlidesAlongIt) {
    // A building across the way, 5 units ahead; the leader runs at it at 45 degrees.
    GameObject& wall = scene().createObject("Building");
    wall.transform().setPosition(Vec3(0, 0, 5));
    auto& box = wall.addComponent<engine::physics::BoxCollider>();
    // One unit thick and centred on z 5, so the near face is at z 4.5. The centre offset of 5 in y
    // puts the bottom of the box on the ground.
    box.setSize(Vec3(100, 10, 1));
    box.setCenter(Vec3(0, 5, 0));

    GX_PlayerMovement& move = makeLeader({0, 0, 0}, 45);
    for (int i = 0; i < 90; ++i) {
        frames(1, 1.0 / 30.0);
        // The controller's radius of 0.4 keeps the leader's centre at z 4.1 or less. Checking each
        // frame also catches a short dip into the wall that the final position would hide.
        ASSERT_LT(move.transform().position().z, 4.5f - 0.4f + 1e-3f) << "frame " << i;
    }
    const Vec3 p = move.transform().position();
    EXPECT_NEAR(p.z, 4.1f, 0.05f);   // against the wall face
    // At 45 degrees the speed along x is about 4.2, or 12.7 units in three seconds; the limit of 8
    // leaves room for loss while sliding.
    EXPECT_GT(p.x, 8.0f);            // kept moving along it
    EXPECT_EQ(p.y, 0.0f);
}

TEST_F(PlayerMovementTest, MissingControllerStopsTheStepWithoutMoving) {
    GameObject& go = scene().createObject("Player");
    // With no controller the whole update is skipped, so even the heading set below causes no
    // turn, and nothing is logged.
    auto& move = go.addComponent<GX_PlayerMovement>();
    GX_TouchRotateSingle::eulerRotation = Vec3(1, 0, 0);
    frames(5);
    expectNear(move.transform().position(), {0, 0, 0});
    expectNear(move.transform().forward(), {0, 0, 1});
    EXPECT_TRUE(Debug::texts().empty());
}

}  // namespace
