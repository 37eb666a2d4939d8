// Character movement: sliding along walls, no tunnelling, corners, and what does not block.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsWorld.h"

using namespace engine::physics;
using engine::core::Debug;

namespace {

constexpr float kR = 0.5f;

class CharacterMoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        Debug::setStderr(false);
        // Tests look for messages with Debug::contains, so lines left by an earlier test must not
        // be there to match.
        Debug::clearMemory();
    }
    void TearDown() override { Debug::setStderr(true); }

    // Every character made here has userValue 1, the mark of its owning object; a collider with
    // the same value does not block it. It is a circle of radius kR that stands from y = 0 to y =
    // 2.
    BodyHandle character(float x, float z, int layer = 0) {
        BodyDesc d = BodyDesc::circle(BodyMotion::Dynamic, x, z, kR, 0, 2, false);
        d.layer = layer;
        d.userValue = 1;
        return world.createBody(d);
    }
    // x and z are the centre, sx and sz full widths: a wall at z = 5 with sz = 1 has its near face
    // at z = 4.5. The default height range of 0 to 5 covers a standing character.
    BodyHandle wall(float x, float z, float sx, float sz, float yaw = 0, float baseY = 0, float height = 5) {
        return world.createBody(BodyDesc::staticBox(x, z, sx, sz, yaw, baseY, height));
    }
    // Distance from the character's centre to the nearest solid collider surface, by ray fan.
    float clearance(BodyHandle h) {
        // The fan has 360 rays, one per degree, at y = 1, so only colliders that cross that height
        // count. The character's own body is skipped, and 1e9 comes back when nothing is within
        // 50. The handle must be live, as the state is dereferenced unchecked.
        const BodyState s = *world.state(h);
        float best = 1e9f;
        for (int i = 0; i < 360; ++i) {
            const float a = static_cast<float>(i) * engine::core::kDeg2Rad;
            auto hit = world.raycast(Vec3(s.x, 1, s.z), Vec3(std::cos(a), 0, std::sin(a)), 50, ~0u);
            if (hit && !(hit->body == h)) best = std::min(best, hit->distance);
        }
        return best;
    }

    PhysicsWorld world;
};

TEST_F(CharacterMoveTest, SlidesAlongAWall) {
    wall(0, 5, 40, 1);  // face at z = 4.5
    BodyHandle c = character(0, 3);
    MoveResult r{};
    // The moves ask for 20 * 0.3 = 6 on each axis. Nothing limits x, while z can gain only 1, from
    // 3 to the wall face at 4.5 less the radius.
    for (int i = 0; i < 20; ++i) r = world.moveCharacter(c, Vec3(0.3f, 0, 0.3f));
    EXPECT_TRUE(r.flags & kCollidedSides);
    EXPECT_NEAR(r.position.x, 6, 1e-3f) << "the along-wall part of every move is kept";
    // The two bounds leave a band from 3.99 to 4.0: touching or a small gap passes, any overlap
    // with the wall fails.
    EXPECT_LE(r.position.z, 4.5f - kR);
    EXPECT_GT(r.position.z, 4.5f - kR - 0.01f);
    EXPECT_EQ(world.state(c)->x, r.position.x);
    EXPECT_GE(clearance(c), kR);

    // Moving straight away is free again.
    r = world.moveCharacter(c, Vec3(0, 0, -1));
    EXPECT_EQ(r.flags, kCollidedNone);
    EXPECT_NEAR(r.position.z, 3, 0.01f);
}

// A character resting on a face that rounding puts a hair inside the grown box must still
// slide along it and step away from it, whichever face and wherever the box stands.
TEST_F(CharacterMoveTest, RestingOnAFaceItSlidesAndStepsAway) {
    const struct {
        float bx, bz, size;
        Vec3 in, along;  // a step pressing into the face, and the face's direction
    } cases[] = {
        {-26, 26, 16, {0.168f, 0, 0.108f}, {0, 0, 1}},     // west face
        {26, -26, 16, {-0.168f, 0, -0.108f}, {0, 0, -1}},  // east face
        {-26.1f, 52.3f, 16.2f, {0.108f, 0, -0.168f}, {1, 0, 0}},  // south face
        {0.7f, -0.3f, 18, {-0.108f, 0, 0.168f}, {-1, 0, 0}},      // north face
    };
    for (const auto& c : cases) {
        // Each case has a world of its own, so no box or character from another case can get in
        // the way.
        PhysicsWorld w;
        w.createBody(BodyDesc::staticBox(c.bx, c.bz, c.size, c.size, 0, 0, 5));
        // Taking the along-face part out of the step leaves the part that presses in; reversed and
        // normalised, it is the face's outward normal. For the first case (0.168, 0, 0) gives (-1,
        // 0, 0).
        const Vec3 normal = -glm::normalize(c.in - c.along * glm::dot(c.in, c.along));
        // The start is 1.2 out from the face and 3 back along it. In the first case that is x =
        // -26 - 9.2 = -35.2 and z = 23; with radius 0.4 a gap of 0.8 remains, which the fifth step
        // of 0.168 closes.
        const Vec3 start = Vec3(c.bx, 0, c.bz) + normal * (c.size / 2 + 1.2f) - c.along * 3.0f;
        BodyDesc d = BodyDesc::circle(BodyMotion::Dynamic, start.x, start.z, 0.4f, 0, 2, false);
        d.userValue = 1;
        BodyHandle ch = w.createBody(d);
        MoveResult r{};
        for (int i = 0; i < 30; ++i) r = w.moveCharacter(ch, c.in);
        const Vec3 pressed = r.position;
        const float alongGained = glm::dot(pressed - start, c.along);
        // Thirty steps of 0.108 along the face add up to 3.24, of which at most 0.5 may be lost.
        // Sticking to the face would fall short.
        EXPECT_GT(alongGained, 30 * glm::dot(c.in, c.along) - 0.5f) << c.bx << "," << c.bz << ": slides along";
        // This step goes outwards and back along the face, so the face must take nothing from it:
        // the distance moved equals its full length, about 0.141.
        const Vec3 away = (normal - c.along) * 0.1f;
        r = w.moveCharacter(ch, away);
        EXPECT_NEAR(glm::length(r.position - pressed), glm::length(away), 1e-3f) << c.bx << "," << c.bz << ": steps away";
    }
}

TEST_F(CharacterMoveTest, HugeDisplacementsDoNotTunnel) {
    struct Case {
        const char* name;
        BodyDesc obstacle;  // its forward axis points away from the character
        Vec3 displacement;
    };
    BodyDesc pillar = BodyDesc::circle(BodyMotion::Kinematic, 0, 10, 0.1f, 0, 5, false);
    const Case cases[] = {
        {"thin wall", BodyDesc::staticBox(0, 10, 20, 0.05f, 0, 0, 5), Vec3(0, 0, 1e4f)},
        // Long enough that sliding along it never reaches its end.
        {"yawed thin wall", BodyDesc::staticBox(0, 10, 2000, 0.05f, 40, 0, 5), Vec3(0, 0, 500)},
        {"thin pillar", pillar, Vec3(0, 0, 1e6f)},
        {"diagonal into a thin wall", BodyDesc::staticBox(0, 10, 2000, 0.05f, 0, 0, 5), Vec3(300, 0, 300)},
    };
    for (const Case& c : cases) {
        // Clearing drops the previous obstacle and character, so each case meets only its own
        // obstacle.
        world.clear();
        world.createBody(c.obstacle);
        BodyHandle h = character(0, 0);
        const MoveResult r = world.moveCharacter(h, c.displacement);
        EXPECT_TRUE(r.flags & kCollidedSides) << c.name;
        // The dot product is the signed distance past the obstacle's centre, negative on the
        // starting side. Stopped by the thin wall, the character ends near z = 9.475, which gives
        // -0.525 and lies below -kR; a tunnelled move would give a positive value.
        const Vec3 toEnd = r.position - Vec3(c.obstacle.x, 0, c.obstacle.z);
        const Vec3 away = engine::core::math::forward(engine::core::math::euler(0, c.obstacle.yaw, 0));
        EXPECT_LT(glm::dot(toEnd, away), -kR) << c.name << " ended on the far side";
        EXPECT_GE(clearance(h), kR) << c.name;
    }
}

TEST_F(CharacterMoveTest, InsideCornerStopsAndOutsideCornerIsRounded) {
    // Two buildings meeting in an L: walls at x = 4.5 and z = 4.5.
    wall(5, 0, 1, 20);
    wall(0, 5, 20, 1);
    BodyHandle c = character(0, 0);
    MoveResult r{};
    // Ten moves ask for 10 in x and 7 in z, more than the 4 that either wall allows, so both walls
    // must hold at once.
    for (int i = 0; i < 10; ++i) r = world.moveCharacter(c, Vec3(1, 0, 0.7f));
    EXPECT_TRUE(r.flags & kCollidedSides);
    EXPECT_NEAR(r.position.x, 4.5f - kR, 0.01f);
    EXPECT_NEAR(r.position.z, 4.5f - kR, 0.01f);
    EXPECT_GE(clearance(c), kR);

    // Pressed against a building's side and past its end: it carries on around the corner.
    world.clear();
    wall(0, 0, 4, 4);  // x, z in [-2, 2]
    // The start is 0.002 clear of the west face, so that the inward push of 0.05 presses on the
    // face from the first move.
    c = character(-2 - kR - 0.002f, -1.5f);
    for (int i = 0; i < 20; ++i) {
        r = world.moveCharacter(c, Vec3(0.05f, 0, 0.5f));
        EXPECT_GE(clearance(c), kR) << "move " << i;
    }
    // All of the z motion survives: -1.5 + 20 * 0.5 = 8.5. The face ends at z = 2, after seven
    // moves; from about there the x part takes effect, where a character still held by the face
    // would stay near x = -2.5.
    EXPECT_NEAR(r.position.z, 8.5f, 0.05f);
    EXPECT_GT(r.position.x, -2.1f) << "the push into the wall turns into motion once past it";
}

TEST_F(CharacterMoveTest, OnlySolidCollidersItSharesLayerAndHeightWithBlock) {
    world.layerCollision(0, 6, false);
    // The obstacles stand in a row, 3 apart, each with a single reason not to block. Stopping
    // early at one of them shows by the final z which rule failed.
    BodyDesc trigger = BodyDesc::staticBox(0, 3, 10, 1, 0, 0, 5);
    trigger.trigger = true;
    world.createBody(trigger);
    BodyDesc otherLayer = BodyDesc::staticBox(0, 6, 10, 1, 0, 0, 5);
    otherLayer.layer = 6;
    world.createBody(otherLayer);
    wall(0, 9, 10, 1, 0, -1, 1);   // top at y = 0: the character stands on its level
    wall(0, 12, 10, 1, 0, 2.5f, 3);  // above its head
    BodyDesc own = BodyDesc::staticBox(0, 15, 10, 1, 0, 0, 5);
    own.userValue = 1;  // another collider of the character's own object
    world.createBody(own);
    BodyHandle blocker = wall(0, 18, 10, 1);

    BodyHandle c = character(0, 0);
    const MoveResult r = world.moveCharacter(c, Vec3(0, 0, 30));
    EXPECT_TRUE(r.flags & kCollidedSides);
    EXPECT_NEAR(r.position.z, 17.5f - kR, 0.01f);
    // The ray starts at the character's centre and looks ahead, so its first hit names the body
    // that stopped the move.
    auto hit = world.raycast(Vec3(0, 1, r.position.z), Vec3(0, 0, 1), 10, ~0u);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->body, blocker);
}

TEST_F(CharacterMoveTest, VerticalMovesStopOnTopsAndUnderCeilings) {
    wall(0, 0, 4, 4, 0, 0, 1);       // a platform, top at y = 1
    wall(10, 0, 4, 4, 0, 6, 1);      // a ceiling from y = 6
    // The body starts with its base at y = 3, which character() cannot do. A drop of 5 would end
    // at -2, but the platform top holds it at 1.
    BodyDesc d = BodyDesc::circle(BodyMotion::Dynamic, 0, 0, kR, 3, 2, false);
    BodyHandle c = world.createBody(d);
    MoveResult r = world.moveCharacter(c, Vec3(0, -5, 0));
    EXPECT_TRUE(r.flags & kCollidedBelow);
    EXPECT_NEAR(r.position.y, 1, 1e-4f);

    world.setPose(c, 10, 0, 0);
    r = world.moveCharacter(c, Vec3(0, 10, 0));
    EXPECT_TRUE(r.flags & kCollidedAbove);
    // position.y is the base of the body, so its height of 2 is added to get the head that meets
    // the ceiling.
    EXPECT_NEAR(r.position.y + 2, 6, 1e-4f);
}

TEST_F(CharacterMoveTest, StartingInsideAColliderPushesOut) {
    wall(0, 0, 4, 4);
    // The centre is 0.1 inside the east face at x = 2, the nearest one. A zero move must still
    // push it out by at least 0.6 in x and leave z as it was.
    BodyHandle c = character(1.9f, 0.3f);
    const MoveResult r = world.moveCharacter(c, Vec3(0));
    EXPECT_TRUE(r.flags & kCollidedSides);
    EXPECT_GE(r.position.x, 2 + kR);
    EXPECT_NEAR(r.position.z, 0.3f, 1e-4f);
}

TEST_F(CharacterMoveTest, MovedCharacterMeetsTriggersAtItsNewPlace) {
    BodyDesc zone = BodyDesc::staticBox(10, 0, 2, 2, 0, 0, 3);
    zone.trigger = true;
    world.createBody(zone);
    BodyHandle c = character(0, 0);
    world.step(0.02f);
    EXPECT_TRUE(world.events().empty());
    // The zone spans x from 9 to 11 and, being a trigger, does not stop the move. The enter event
    // is expected from the next step.
    world.moveCharacter(c, Vec3(10, 0, 0));
    world.step(0.02f);
    ASSERT_EQ(world.events().size(), 1u);
    EXPECT_EQ(world.events()[0].kind, ContactKind::TriggerEnter);
}

TEST_F(CharacterMoveTest, BadRequestsLeaveTheBodyAlone) {
    BodyHandle boxBody = wall(0, 0, 1, 1);
    // A static box is no circle, so the call must log the body's index and generation and move
    // nothing.
    MoveResult r = world.moveCharacter(boxBody, Vec3(1, 0, 0));
    EXPECT_TRUE(Debug::contains("PhysicsWorld.moveCharacter: body " + std::to_string(boxBody.index) + ":" +
                                std::to_string(boxBody.generation) + " is not a circle"));
    EXPECT_EQ(world.state(boxBody)->x, 0);
    BodyHandle c = character(5, 5);
    r = world.moveCharacter(c, Vec3(NAN, 0, 0));
    EXPECT_TRUE(Debug::contains("PhysicsWorld.moveCharacter: displacement must be finite"));
    // Even for a rejected displacement the result carries the body's present position, so a caller
    // may use it unchecked.
    EXPECT_EQ(r.position, Vec3(5, 0, 5));
    EXPECT_EQ(world.state(c)->x, 5);
}

}  // namespace
