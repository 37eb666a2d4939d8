/*
 * Pins down where the pointer puts a label and its arrow on a 1280 x 720 screen. Each frame the
 * pointer projects a point 4 units above its target; a point in view gets the label above it, and
 * other points are moved to a centred rectangle with the arrow turned toward the target. Some
 * tests call UpdateOffScreen or OnScreen directly with screen points, others run frames with a
 * real target. A missing target or camera leaves the parts where they were.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "tests/game/indicators/IndicatorFixture.h"

using namespace engine::core;

namespace {

constexpr float kW = 1280, kH = 720;

class OffScreenPointerTest : public IndicatorTest {
protected:
    // A leader whose point 4 units overhead projects to the given screen point (z > 0).
    GameObject& leaderAt(const Vec3& screenPoint, const std::string& name = "Leader") {
        GameObject& go = scene().createObject(name);
        // The pointer adds the 4 units back when it projects its target, so subtracting them here
        // makes the projection land on screenPoint.
        go.transform().setPosition(camera->screenToWorldPoint(screenPoint) - Vec3(0, 4, 0));
        return go;
    }
    // A label whose pointer tracks `leader` from its first frame on.
    Label track(GameObject* leader) {
        Label l = makeLabel();
        // The target must be set before the first frame, because the pointer picks it up once and
        // ignores later changes to this field.
        l.pointer->TargetToIndicate = leader;
        l.pointer->setEnabled(true);
        return l;
    }
};

// Depth is left out; tests that care about z check it themselves.
void expectNear2(const Vec3& actual, float x, float y, float tol = 0.02f) {
    EXPECT_NEAR(actual.x, x, tol);
    EXPECT_NEAR(actual.y, y, tol);
}

TEST_F(OffScreenPointerTest, LeaderInViewGetsItsLabelAboveItAndTheArrowPointingDown) {
    GameObject& leader = leaderAt({400, 300, 20});
    Label l = track(&leader);
    frames(1);
    // With the default offsets the label sits 100 pixels above the projected point (300 + 100),
    // and the arrow another 100 above the label.
    expectNear2(l.part->position(), 400, 400);
    expectNear2(l.arrow->position(), 400, 500);
    EXPECT_NEAR(l.part->position().z, 20.0f, 1e-3f);
    const Vec3 up = l.arrow->up();
    EXPECT_NEAR(up.x, 0.0f, 1e-5f);
    EXPECT_NEAR(up.y, -1.0f, 1e-5f);

    l.pointer->onScreenPositionOffset = Vec3(-30, 40, 0);
    l.pointer->onScreenPositionOffsetArrow = Vec3(0, 25, 0);
    frames(1);
    // The arrow's offset is added to the label's position, not to the projected point: 400 - 30 =
    // 370 and 300 + 40 = 340 for the label, then 340 + 25 = 365 for the arrow.
    expectNear2(l.part->position(), 370, 340);
    expectNear2(l.arrow->position(), 370, 365);
}

TEST_F(OffScreenPointerTest, OffScreenPointerMeetsTheRectangleOnTheLineFromTheCentre) {
    Label l = makeLabel();
    // The expected point is the direction from the centre (640, 360), scaled until it meets the
    // first edge. For {1280, 1080} the direction is (640, 720); halving it reaches the top at
    // (320, 360), which gives (960, 720). Behind the camera the direction is flipped: {700, 400}
    // gives (-60, -40), and a factor of 9 reaches the bottom at (100, 0). An offset of 0.5 halves
    // the rectangle to 320 x 180 around the centre.
    struct Case {
        const char* what;
        Vec3 p;
        float offset;
        float x, y;
    } cases[] = {
        {"right", {2000, 360, 10}, 1, 1280, 360},
        {"top", {640, 1000, 10}, 1, 640, 720},
        {"bottom", {640, -300, 10}, 1, 640, 0},
        {"left", {-300, 360, 10}, 1, 0, 360},
        {"steep corner reaches the top first", {1280, 1080, 10}, 1, 960, 720},
        {"flat corner reaches the right first", {1920, 720, 10}, 1, 1280, 540},
        {"exact diagonal", {1920, 1080, 10}, 1, 1280, 720},
        {"lower left, flat", {-640, 0, 10}, 1, 0, 180},
        {"upper left, steep", {0, 1080, 10}, 1, 320, 720},
        {"on the left border", {0, 500, 10}, 1, 0, 500},
        {"behind, inside the screen", {700, 400, -10}, 1, 100, 0},
        {"half size, right", {2000, 360, 10}, 0.5f, 960, 360},
        {"half size, top", {640, 1000, 10}, 0.5f, 640, 540},
        {"half size, flat corner", {1920, 720, 10}, 0.5f, 960, 450},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        l.pointer->offScreenPositionOffset = c.offset;
        // The pointer stays disabled and no frames run, so the positions below come from this call
        // alone.
        l.pointer->UpdateOffScreen(c.p);
        expectNear2(l.part->position(), c.x, c.y);
        EXPECT_EQ(l.arrow->position(), l.part->position());
        EXPECT_EQ(l.part->position().z, 0.0f);
        // The arrow's up axis points from the centre toward the leader (mirrored when behind).
        Vec2 toward = Vec2(c.p.x - kW / 2, c.p.y - kH / 2) * (c.p.z < 0 ? -1.0f : 1.0f);
        toward = glm::normalize(toward);
        const Vec3 up = l.arrow->up();
        EXPECT_NEAR(up.x, toward.x, 1e-4f);
        EXPECT_NEAR(up.y, toward.y, 1e-4f);
        EXPECT_NEAR(up.z, 0.0f, 1e-5f);
    }
}

TEST_F(OffScreenPointerTest, ArrowRollsAQuarterTurnPerSide) {
    Label l = makeLabel();
    struct Case {
        Vec3 p;
        float roll;  // degrees about z, nothing else
    } cases[] = {{{2000, 360, 10}, -90}, {{640, 1000, 10}, 0}, {{640, -300, 10}, -180}, {{-300, 360, 10}, 90}};
    for (const Case& c : cases) {
        l.pointer->UpdateOffScreen(c.p);
        // A quaternion and its negative describe the same rotation, so the absolute dot product is
        // compared with 1.
        EXPECT_NEAR(std::fabs(glm::dot(l.arrow->rotation(), math::euler(0, 0, c.roll))), 1.0f, 1e-6f)
            << "at " << c.p.x << ", " << c.p.y;
    }
}

TEST_F(OffScreenPointerTest, PointerNeverLeavesItsRectangle) {
    Label l = makeLabel();
    for (float offset : {1.0f, 0.5f, 0.92f}) {
        l.pointer->offScreenPositionOffset = offset;
        // Half extents of the rectangle: an offset of 0.5 gives 320 and 180.
        const float bx = offset * kW / 2, by = offset * kH / 2;
        for (int deg = 0; deg < 360; deg += 5) {
            const float a = static_cast<float>(deg) * kDeg2Rad;
            // A radius of 5000 puts the point well outside the screen in each direction, since the
            // corners are only about 734 pixels from the centre.
            const Vec3 p(kW / 2 + 5000 * std::cos(a), kH / 2 + 5000 * std::sin(a), 10);
            l.pointer->UpdateOffScreen(p);
            const Vec3 q = l.part->position() - Vec3(kW / 2, kH / 2, 0);
            SCOPED_TRACE(testing::Message() << "offset " << offset << ", direction " << deg);
            EXPECT_LE(std::fabs(q.x), bx + 0.01f);
            EXPECT_LE(std::fabs(q.y), by + 0.01f);
            // On the boundary: at least one coordinate at the edge.
            EXPECT_LT(std::min(bx - std::fabs(q.x), by - std::fabs(q.y)), 0.01f);
            // On the ray from the centre toward the target.
            EXPECT_NEAR(q.x * std::sin(a) - q.y * std::cos(a), 0.0f, 0.05f);
            // The cross product above is also zero on the opposite side of the centre; this dot
            // product rules that side out.
            EXPECT_GE(q.x * std::cos(a) + q.y * std::sin(a), 0.0f);
        }
    }
}

TEST_F(OffScreenPointerTest, TheBorderCountsAsOffScreen) {
    Label l = makeLabel();
    // The limits come from the camera, so the depth cases hold for whatever clip planes it uses.
    // Both planes count as outside, just like the screen edges.
    const float nearZ = camera->nearClipPlane(), farZ = camera->farClipPlane();
    struct Case {
        Vec3 p;
        bool on;
    } cases[] = {
        {{640, 360, 10}, true},      {{0.01f, 0.01f, 10}, true}, {{1279.99f, 719.99f, 10}, true},
        {{0, 360, 10}, false},       {{kW, 360, 10}, false},     {{640, 0, 10}, false},
        {{640, kH, 10}, false},      {{640, 360, nearZ}, false}, {{640, 360, farZ}, false},
        {{640, 360, -10}, false},    {{-1, 360, 10}, false},     {{640, 360, farZ - 1}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(l.pointer->OnScreen(c.p), c.on) << c.p.x << ", " << c.p.y << ", " << c.p.z;
    }
}

TEST_F(OffScreenPointerTest, LeadersOutOfViewOrBehindTheCameraGoToTheEdge) {
    GameObject& right = scene().createObject("Right");
    // At y = -4 the point 4 units overhead is level with the camera, so the pointer should end at
    // half the screen height.
    right.transform().setPosition(Vec3(100, -4, 20));  // far to the right, level with the camera
    Label l = track(&right);
    frames(1);
    expectNear2(l.part->position(), kW, kH / 2, 0.05f);

    // Behind the camera and a little to the right: its projection is mirrored to the left of
    // the centre, and the pointer goes to the side opposite that point.
    GameObject& behind = scene().createObject("Behind");
    behind.transform().setPosition(Vec3(5, -4, -20));
    const Vec3 p = camera->worldToScreenPoint(Vec3(5, 0, -20));
    // These two assertions confirm the mirrored projection; without it the edge check below would
    // not test the flip.
    ASSERT_LT(p.x, kW / 2);
    ASSERT_LT(p.z, 0.0f);
    Label b = track(&behind);
    frames(1);
    expectNear2(b.part->position(), kW, kH / 2, 0.05f);
}

TEST_F(OffScreenPointerTest, MissingTargetIsReportedEveryFrameAndThePartsStay) {
    Label l = track(nullptr);
    frames(1);
    const Vec3 part = l.part->position(), arrow = l.arrow->position();
    frames(2);
    // One report from the first frame and two from the next two.
    EXPECT_EQ(Debug::count("Attached to label0"), 3);
    EXPECT_EQ(l.part->position(), part);
    EXPECT_EQ(l.arrow->position(), arrow);
}

TEST_F(OffScreenPointerTest, DestroyedTargetIsReportedAndThePartsStayWhereTheyWere) {
    GameObject& leader = leaderAt({800, 500, 30});
    Label l = track(&leader);
    frames(1);
    const Vec3 part = l.part->position(), arrow = l.arrow->position();
    expectNear2(part, 800, 600);

    // destroy takes effect at the end of a frame, so the next frame still finds the leader and the
    // reports start one frame later.
    scene().destroy(leader);
    frames(1);  // still readable in this frame
    EXPECT_EQ(Debug::count("Attached to label0"), 0);
    frames(3);
    EXPECT_EQ(Debug::count("Attached to label0"), 3);
    EXPECT_EQ(l.part->position(), part);
    EXPECT_EQ(l.arrow->position(), arrow);
}

TEST_F(OffScreenPointerTest, TargetIsTakenOnceBeforeTheFirstFrame) {
    GameObject& first = leaderAt({300, 300, 15}, "First");
    GameObject& second = leaderAt({900, 400, 15}, "Second");
    Label l = track(&first);
    frames(1);
    l.pointer->TargetToIndicate = &second;
    frames(1);
    // This is the place for First, 300 + 100 high; following Second would give (900, 500).
    expectNear2(l.part->position(), 300, 400);
}

TEST_F(OffScreenPointerTest, WithoutAMainCameraThePartsStayAndOneLineSaysWhy) {
    GameObject& leader = leaderAt({800, 500, 30});
    // The camera goes off after leaderAt has used it to place the leader, and before the pointer
    // has run a frame.
    camera->setEnabled(false);
    Label l = track(&leader);
    frames(1);
    const Vec3 part = l.part->position();
    frames(3);
    EXPECT_EQ(l.part->position(), part);
    // Four frames have run, yet the line appears once, unlike the report for a missing target.
    EXPECT_EQ(Debug::count("The pointer on 'label0' has no main camera to place its label with."), 1);
}

}  // namespace
