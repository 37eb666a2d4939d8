/*
 * Checks two ways of turning touches into a direction. The drag pad takes begin and drag events,
 * measures from the last begin point and writes a heading of length 0 to 1 into a static that
 * other code reads. GX_RotateCharacter reads the touches from Input each frame and sets its own
 * yaw from the angle between start and current position. The pad tests call the handlers directly,
 * so they need no event system, while the yaw tests need the input system and a frame after each
 * touch.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/PointerEvents.h"
#include "game/control/GX_RotateCharacter.h"
#include "game/control/GX_TouchRotateSingle.h"
#include "tests/game/control/ControlFixture.h"

using namespace game;

using namespace engine::core;
using engine::input::Input;
using engine::ui::PointerEventData;

namespace {

void expectNear(const Vec3& actual, const Vec3& expected, float tol = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// Only the finger id and the position are filled in; the other fields keep their defaults.
PointerEventData pointer(int id, Vec2 position) {
    PointerEventData e;
    e.pointerId = id;
    e.position = position;
    return e;
}

// --- drag pad ---------------------------------------------------------------------------

class DragPadTest : public ControlTest {
protected:
    // Runs one frame so that the pad has started before the first event. Tests of an unstarted pad
    // build it themselves.
    GX_TouchRotateSingle& makePad() {
        auto& pad = scene().createObject("DragPad").addComponent<GX_TouchRotateSingle>();
        frames(1);
        return pad;
    }
    void begin(GX_TouchRotateSingle& pad, int id, Vec2 at) {
        // The handler takes a reference it may change, so the event needs a named variable.
        auto e = pointer(id, at);
        pad.OnBeginDrag(e);
    }
    void drag(GX_TouchRotateSingle& pad, int id, Vec2 at) {
        auto e = pointer(id, at);
        pad.OnDrag(e);
    }
};

TEST_F(DragPadTest, HeadingGrowsWithTheDragUpToLengthOneAtTwentyEightPointEightPixels) {
    GX_TouchRotateSingle& pad = makePad();
    begin(pad, 0, {100, 100});
    struct Case {
        Vec2 at;
        Vec3 heading;
    } cases[] = {
        {{114.4f, 100}, {0.5f, 0, 0}},     // half of 0.3 inch at 96 per inch
        {{100, 128.8f}, {0, 0, 1}},        // exactly the limit: screen up is +z
        {{100, 40}, {0, 0, -1}},           // beyond it: only the direction changes
        {{130, 140}, {0.6f, 0, 0.8f}},     // 50 pixels at (3, 4)
        {{40, 100}, {-1, 0, 0}},
    };
    // Each drag is measured from the begin point (100, 100) and not from the previous case. 0.3
    // inch * 96 = 28.8 pixels is length 1, so 14.4 pixels give 0.5. (30, 40) is 50 pixels long,
    // past the limit, and is cut to (0.6, 0.8).
    for (const Case& c : cases) {
        drag(pad, 0, c.at);
        SCOPED_TRACE(testing::Message() << "drag to " << c.at.x << ", " << c.at.y);
        expectNear(GX_TouchRotateSingle::eulerRotation, c.heading);
        EXPECT_LE(glm::length(GX_TouchRotateSingle::eulerRotation), 1.0f + 1e-6f);
    }
}

TEST_F(DragPadTest, DragBackOntoTheStartPointGivesAZeroHeading) {
    GX_TouchRotateSingle& pad = makePad();
    begin(pad, 0, {300, 200});
    drag(pad, 0, {350, 260});
    drag(pad, 0, {300, 200});
    // Exactly zero and not NaN, which dividing by a length of zero would give.
    EXPECT_EQ(GX_TouchRotateSingle::eulerRotation, Vec3(0, 0, 0));
}

TEST_F(DragPadTest, SecondFingerReplacesTheStartAndBothFingersWriteTheHeading) {
    GX_TouchRotateSingle& pad = makePad();
    begin(pad, 0, {100, 100});
    drag(pad, 0, {110, 100});
    begin(pad, 1, {500, 300});

    drag(pad, 0, {100, 100});  // measured from the second finger's start now
    // (100, 100) minus the new start (500, 300) is (-400, -200). That is far past the limit, so
    // just the direction remains.
    expectNear(GX_TouchRotateSingle::eulerRotation, glm::normalize(Vec3(-400, 0, -200)));
    drag(pad, 1, {500, 314.4f});
    // 14.4 pixels up from the second finger's own start, which is half the limit.
    expectNear(GX_TouchRotateSingle::eulerRotation, {0, 0, 0.5f});
}

TEST_F(DragPadTest, HeadingOutlivesThePadAndTheScene) {
    {
        GX_TouchRotateSingle& pad = makePad();
        begin(pad, 0, {0, 0});
        drag(pad, 0, {0, -50});
    }
    std::string error;
    engine().registerSceneBuilder("Empty", [](Scene&, std::string&) { return true; });
    // Loading the scene takes the pad away, which is why its reference is confined to the block
    // above.
    ASSERT_TRUE(engine().loadSceneNow("Empty", error)) << error;
    // The drag of 50 pixels down was past the limit, so the heading had length 1, and the static
    // keeps it.
    expectNear(GX_TouchRotateSingle::eulerRotation, {0, 0, -1});
}

TEST_F(DragPadTest, DragBeforeThePadsFirstFrameStillConvertsAtNinetySixPerInch) {
    auto& pad = scene().createObject("DragPad").addComponent<GX_TouchRotateSingle>();
    // No frame has run yet, so the conversion cannot depend on anything the pad prepares when it
    // starts.
    begin(pad, 0, {0, 0});
    drag(pad, 0, {14.4f, 0});
    expectNear(GX_TouchRotateSingle::eulerRotation, {0.5f, 0, 0});
}

TEST_F(DragPadTest, NonPositiveDragLengthIsReportedAndReplaced) {
    auto& pad = scene().createObject("DragPad").addComponent<GX_TouchRotateSingle>();
    // Zero would leave no length to scale the drag by. The value is replaced during the first
    // frame, so the frame has to run before the drag.
    pad.maxDistanceInInch = 0;
    frames(1);
    EXPECT_TRUE(Debug::contains("The drag pad on 'DragPad' needs a positive maxDistanceInInch; using 0.3."));
    begin(pad, 0, {0, 0});
    drag(pad, 0, {0, 14.4f});
    // 14.4 / 28.8 = 0.5, the result for the replacement value of 0.3.
    expectNear(GX_TouchRotateSingle::eulerRotation, {0, 0, 0.5f});
}

// --- finger-turned yaw ------------------------------------------------------------------

TEST(Vector2ToAngleTest, MeasuresCounterClockwiseFromScreenUp) {
    struct Case {
        Vec2 v;
        float degrees;
    } cases[] = {
        {{0, 0}, 270}, {{0, 1}, 0}, {{-1, 0}, 90}, {{0, -1}, 180}, {{1, 0}, 270},
        {{-3, 3}, 45}, {{2, -2}, 225},
    };
    // Left is 90 and down is 180, so (-3, 3) lies halfway between up and left at 45. The zero
    // vector has no direction and gives 270, the same as pointing right.
    for (const Case& c : cases) {
        const float a = GX_RotateCharacter::Vector2ToAngle(c.v);
        EXPECT_NEAR(a, c.degrees, 1e-4f) << "v = " << c.v.x << ", " << c.v.y;
        EXPECT_GE(a, 0.0f);
        // The range excludes 360, so straight up has to come out as 0.
        EXPECT_LT(a, 360.0f);
    }
}

class RotateCharacterTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        engine().addSystem<engine::input::InputSystem>();
    }
};

TEST_F(RotateCharacterTest, MovedTouchSetsTheYawFromTheTouchStart) {
    auto& rot = scene().createObject("Turner").addComponent<GX_RotateCharacter>();
    Input::touchDown(0, {200, 200});
    frames(1);
    // The frame in which a touch begins stores its position, and later moves are measured from
    // there.
    EXPECT_EQ(rot.startPos, Vec2(200, 200));

    Input::touchMove(0, {100, 200});  // to the left: 90 degrees
    frames(1);
    // Current position minus start: (100, 200) - (200, 200).
    EXPECT_EQ(rot.direction, Vec2(-100, 0));
    EXPECT_NEAR(rot.Angle, 90.0f, 1e-4f);
    expectNear(rot.transform().forward(), math::forward(math::euler(0, 90, 0)));

    frames(1);  // stationary: nothing changes
    EXPECT_NEAR(rot.Angle, 90.0f, 1e-4f);
}

TEST_F(RotateCharacterTest, TouchWhoseBeganWasMissedMeasuresFromThePreviousStart) {
    auto& rot = scene().createObject("Turner").addComponent<GX_RotateCharacter>();
    Input::touchDown(0, {50, 50});
    frames(1);
    Input::touchUp(0, {50, 50});
    // Lets the first touch end completely; its start (50, 50) stays stored.
    frames(2);

    // While disabled the component does not see the second touch begin at (400, 400), so the old
    // start is not replaced.
    rot.setEnabled(false);
    Input::touchDown(1, {400, 400});
    frames(1);  // this touch's began goes unseen
    rot.setEnabled(true);
    Input::touchMove(1, {50, 10});
    frames(1);
    EXPECT_EQ(rot.startPos, Vec2(50, 50));
    // (50, 10) - (50, 50) = (0, -40), straight down, hence 180 degrees. Measured from the touch's
    // real start, the direction would be (-350, -390).
    EXPECT_EQ(rot.direction, Vec2(0, -40));
    EXPECT_NEAR(rot.Angle, 180.0f, 1e-4f);
}

}  // namespace
