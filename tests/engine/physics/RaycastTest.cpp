// 3D ray casts against colliders as prisms: the camera's see-through ray and its edge cases.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsWorld.h"

using namespace engine::physics;
using engine::core::Debug;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kPitch = 34 * engine::core::kDeg2Rad;

// A camera above and behind two buildings, looking down at 34 degrees along +z.
class RaycastTest : public ::testing::Test {
protected:
    // The bad-input test searches the log's memory for exact messages, so whatever earlier tests
    // logged is cleared first. The stderr switch outlives the fixture, which is why TearDown turns
    // it back on.
    void SetUp() override {
        Debug::setStderr(false);
        Debug::clearMemory();
        nearBox = box(0, 19, 4, 6, 10, 1, 101);
        farBox = box(0, 29, 4, 6, 10, 2, 102);
    }
    void TearDown() override { Debug::setStderr(true); }

    // Sizes are full extents centred on x and z, with the base at y = 0: nearBox (z = 19, depth 6,
    // height 10) fills z 16 to 22 and y 0 to 10.
    BodyHandle box(float x, float z, float sx, float sz, float height, int layer, uint64_t user, float yaw = 0,
                   bool trigger = false) {
        BodyDesc d = BodyDesc::staticBox(x, z, sx, sz, yaw, 0, height);
        d.layer = layer;
        d.userValue = user;
        d.trigger = trigger;
        return world.createBody(d);
    }

    const Vec3 camera{0, 30, -10};
    const Vec3 look{0, -std::sin(kPitch), std::cos(kPitch)};
    PhysicsWorld world;
    BodyHandle nearBox, farBox;
};

// At the near box's front edge, z = 16, the ray is still at y ≈ 12.5, above the roof, so it must
// enter from the top. Dropping 20 units takes t ≈ 35.8, which gives z ≈ 19.7, inside 16 to 22.
TEST_F(RaycastTest, DownwardRayHitsTheNearerOfTwoBoxes) {
    auto hit = world.raycast(camera, look, kInf, kAllLayers);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->body, nearBox);
    EXPECT_EQ(hit->userValue, 101u);
    // It comes down onto the near box's roof (y = 10).
    const float t = 20 / std::sin(kPitch);
    EXPECT_NEAR(hit->distance, t, 1e-3f);
    EXPECT_NEAR(hit->point.y, 10, 1e-3f);
    EXPECT_NEAR(hit->point.z, -10 + t * std::cos(kPitch), 1e-3f);
    EXPECT_NEAR(hit->normal.y, 1, 1e-5f);
}

TEST_F(RaycastTest, MaskTriggersHeightAndRangeDecideWhatIsHit) {
    // A trigger volume and a low wall, both in front of the near box under the ray's path.
    BodyHandle triggerBox = box(0, 10, 4, 2, 30, 3, 103, 0, true);
    box(0, 5, 10, 2, 1, 4, 104);
    const float tNear = 20 / std::sin(kPitch);
    // At z = 26 the ray is down to y ≈ 5.7, below the roof, so it meets the front face.
    const float tFar = 36 / std::cos(kPitch);  // front face of the far box, z = 26
    struct Case {
        const char* name;
        Vec3 dir;
        float maxDistance;
        uint32_t mask;
        bool triggers;
        BodyHandle expected;  // null: no hit
        float distance;
    };
    // Layer n is bit n of the mask, so ~(1u << 1) removes just the near box. The two range rows
    // sit 0.1 either side of the roof distance. In a row that expects a hit, a distance of 0 means
    // the distance goes unchecked.
    const Case cases[] = {
        {"nearest solid", look, kInf, kAllLayers, false, nearBox, tNear},
        {"near layer masked out", look, kInf, ~(1u << 1), false, farBox, tFar},
        {"triggers when asked", look, kInf, kAllLayers, true, triggerBox, 0},
        {"range ends before the roof", look, tNear - 0.1f, kAllLayers, false, {}, 0},
        {"range reaches the roof", look, tNear + 0.1f, kAllLayers, false, nearBox, tNear},
        {"all layers masked", look, kInf, 0, true, {}, 0},
        {"pointing at the sky", Vec3(0, 1, 0.3f), kInf, kAllLayers, true, {}, 0},
        {"pointing away", Vec3(0, -0.2f, -1), kInf, kAllLayers, true, {}, 0},
    };
    for (const Case& c : cases) {
        auto hit = world.raycast(camera, c.dir, c.maxDistance, c.mask, c.triggers);
        if (c.expected.isNull()) {
            EXPECT_FALSE(hit.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(hit.has_value()) << c.name;
        EXPECT_EQ(hit->body, c.expected) << c.name;
        if (c.distance > 0) {
            EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << c.name;
        }
    }
}

TEST_F(RaycastTest, RayPassingOverALowBoxMissesIt) {
    // The fixture's near box starts at z = 16 and would stop the level ray before the tall box's
    // face at z = 18.
    world.clear();
    BodyHandle low = box(0, 10, 4, 4, 1, 0, 1);
    BodyHandle tall = box(0, 20, 4, 4, 5, 0, 2);
    // Level ray at y = 2: over the low box, into the tall one.
    auto hit = world.raycast(Vec3(0, 2, 0), Vec3(0, 0, 1), kInf, kAllLayers);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->body, tall);
    EXPECT_NEAR(hit->distance, 18, 1e-4f);
    EXPECT_NEAR(hit->normal.z, -1, 1e-5f);
    // At y = 0.5 the low box is in the way.
    hit = world.raycast(Vec3(0, 0.5f, 0), Vec3(0, 0, 1), kInf, kAllLayers);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->body, low);
}

TEST_F(RaycastTest, YawedBoxesAndCylindersAreExact) {
    world.clear();
    // A long thin box yawed 30 degrees: its long axis runs along the rotation's right vector.
    const Vec3 right = engine::core::math::right(engine::core::math::euler(0, 30, 0));
    BodyHandle yawed = box(0, 0, 4, 1, 3, 0, 1, 30);
    const Vec3 alongAxis = right * 1.8f;
    auto hit = world.raycast(Vec3(alongAxis.x, 10, alongAxis.z), Vec3(0, -1, 0), kInf, kAllLayers);
    ASSERT_TRUE(hit.has_value()) << "straight down onto the far end of the long axis";
    EXPECT_EQ(hit->body, yawed);
    EXPECT_NEAR(hit->distance, 7, 1e-4f);
    // Mirroring z puts the point 60 degrees away from the long axis, so it lies 1.8 * sin 60 ≈
    // 1.56 off that axis, past the half width of 0.5.
    const Vec3 mirrored(alongAxis.x, 10, -alongAxis.z);
    EXPECT_FALSE(world.raycast(mirrored, Vec3(0, -1, 0), kInf, kAllLayers).has_value())
        << "the opposite yaw would have been hit here";

    BodyHandle pillar =
        world.createBody(BodyDesc::circle(BodyMotion::Static, 0, 10, 1, 0, 2, false));
    // At x = 0.6 the unit circle's surface is 0.8 from its centre in z, so the ray from z = 20
    // stops at z = 10.8, after 9.2.
    hit = world.raycast(Vec3(0.6f, 1, 20), Vec3(0, 0, -1), kInf, kAllLayers);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->body, pillar);
    EXPECT_NEAR(hit->distance, 10 - std::sqrt(1 - 0.36f), 1e-4f);
    EXPECT_NEAR(hit->normal.x, 0.6f, 1e-4f);
    EXPECT_NEAR(hit->normal.z, 0.8f, 1e-4f);
    // The range of 15 ends the ray at z = 5. An unbounded one would go on to the yawed box, whose
    // height of 3 is above y = 2.5.
    EXPECT_FALSE(world.raycast(Vec3(0.6f, 2.5f, 20), Vec3(0, 0, -1), 15, kAllLayers).has_value())
        << "over the top of the pillar";
    hit = world.raycast(Vec3(0.2f, 5, 10), Vec3(0, -1, 0), kInf, kAllLayers);
    ASSERT_TRUE(hit.has_value()) << "down onto the pillar's cap";
    EXPECT_NEAR(hit->point.y, 2, 1e-4f);
}

// The origin is inside the near box, which must give neither a hit at distance 0 nor one on its
// way out. The far box's face is 26 - 19 = 7 away.
TEST_F(RaycastTest, ColliderHoldingTheOriginIsIgnored) {
    auto hit = world.raycast(Vec3(0, 5, 19), Vec3(0, 0, 1), kInf, kAllLayers);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->body, farBox);
    EXPECT_NEAR(hit->distance, 7, 1e-4f);
}

// Each call breaks one rule and keeps the rest valid. A rejected call returns no hit, just like a
// miss, so the logged message is what tells them apart.
TEST_F(RaycastTest, BadInputIsReported) {
    EXPECT_FALSE(world.raycast(camera, Vec3(0), kInf, kAllLayers).has_value());
    EXPECT_TRUE(Debug::contains("PhysicsWorld.raycast: direction must not be zero"));
    EXPECT_FALSE(world.raycast(camera, look, -1, kAllLayers).has_value());
    EXPECT_TRUE(Debug::contains("PhysicsWorld.raycast: maximum distance must not be negative (got -1)"));
    EXPECT_FALSE(world.raycast(Vec3(NAN, 0, 0), look, kInf, kAllLayers).has_value());
    EXPECT_TRUE(Debug::contains("PhysicsWorld.raycast: origin and direction must be finite"));
}

}  // namespace
