// The steering wheel (turned by real pointer events through the UI event system, and its
// edge cases called directly) and the building see-through over physics boxes.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/control/GX_ClearViewer.h"
#include "game/control/GX_SteeringWheel.h"
#include "tests/support/EngineFixture.h"

using namespace game;

using namespace engine::core;
using engine::input::Input;
using engine::render::Material;
using engine::ui::EventTrigger;
using engine::ui::EventTriggerType;
using engine::ui::PointerEventData;

namespace {

// Runs the wheel with input and UI events on an 800 by 600 screen. Tests either send touches
// through the input system and let frames deliver them, or call the wheel's event handlers
// directly to choose exact positions and event data.
class SteeringWheelTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The resolution fixes the middle of the screen at (400, 300), which the centre field
        // below repeats; change both together.
        engine::render::Screen::setResolution(800, 600);
        engine().addSystem<engine::input::InputSystem>();
        engine().addSystem<engine::ui::EventSystem>();
    }

    // A 200 px wheel image in the middle of an overlay canvas, turned by a wheel component
    // on another object.
    GX_SteeringWheel& wheelScene() {
        GameObject& canvas = scene().createObject("Canvas");
        canvas.addComponent<engine::ui::Canvas>();
        canvas.addComponent<engine::ui::RectTransform>();
        image = &scene().createObject("Wheel Image", &canvas.transform());
        auto& rt = image->addComponent<engine::ui::RectTransform>();
        // Half the width is 100 px, so a finger 80 px from the centre lands on the image and its
        // press reaches the wheel.
        rt.sizeDelta = Vec2(200, 200);
        image->addComponent<engine::ui::Image>();
        GameObject& driver = scene().createObject("Wheel Driver");
        auto& w = driver.addComponent<GX_SteeringWheel>();
        // The element has to be assigned before the frame below, in which the wheel starts and
        // hooks itself up to the image.
        w.UI_Element = image->getComponent<engine::ui::Image>();
        frames(1);
        return w;
    }

    // Moves touch 0 around the centre, one degree per frame, starting `fromDeg` clockwise from
    // screen-up; half-degree offsets keep it off the vertical line through the centre.
    void circle(Vec2 c, float radius, float fromDeg, int degrees) {
        const int dir = degrees < 0 ? -1 : 1;
        for (int i = 1; i <= std::abs(degrees); ++i) {
            // With sine for x and cosine for y, 0 degrees is screen-up and angles grow clockwise.
            // The samples sit in the middle of each step: from 0 over 90 degrees they run 0.5, 1.5
            // and so on to 89.5.
            const float a = (fromDeg + static_cast<float>(dir) * (static_cast<float>(i) - 0.5f)) * kDeg2Rad;
            Input::touchMove(0, c + radius * Vec2(std::sin(a), std::cos(a)));
            frames(1);
        }
    }

    static PointerEventData at(Vec2 p) {
        PointerEventData e;
        e.position = p;
        return e;
    }

    // Set by wheelScene(), and null in tests that build their own scene.
    GameObject* image = nullptr;
    const Vec2 centre{400, 300};
};

TEST_F(SteeringWheelTest, TwoClockwiseCirclesOfTheFingerSumToAbout720) {
    GX_SteeringWheel& w = wheelScene();
    Input::touchDown(0, centre + Vec2(0, 80));
    frames(1);
    circle(centre, 80, 0, 90);
    // The press was straight up, at angle 0, and the last sample lies at 89.5, so the half degree
    // is still missing here.
    EXPECT_NEAR(w.GetAngle(), 89.5f, 0.01f);
    // The image turns clockwise with the finger: its up axis now points at screen right.
    const Vec3 up = image->transform().up();
    EXPECT_NEAR(up.x, 1, 1e-3f);
    // At 89.5 degrees the up axis still has a y of about 0.0087, hence the wider tolerance than
    // for x.
    EXPECT_NEAR(up.y, 0, 1e-2f);

    // Goes on from 90 degrees for another 630, which makes two full circles in one unbroken drag.
    circle(centre, 80, 90, 630);
    Input::touchUp(0, centre + Vec2(0, 80));
    frames(1);
    // Each crossing of the vertical line through the centre loses up to one step (1 degree).
    EXPECT_NEAR(w.GetAngle(), 720, 4);
    // The value is the angle divided by 200, so 720 gives 3.6, and the 4 degrees of slack above
    // become 0.02.
    EXPECT_NEAR(w.GetClampedValue(), 3.6f, 0.02f);
    // A clockwise turn is a negative rotation about z. The axis is a static member, so it is
    // shared by all wheels and not kept per wheel.
    EXPECT_EQ(GX_SteeringWheel::rotationAxis, Vec3(0, 0, -w.GetAngle()));
    EXPECT_EQ(w.rotations, GX_SteeringWheel::rotationAxis);

    // It stays where the finger left it; a counter-clockwise circle takes one turn back.
    const float summed = w.GetAngle();
    frames(5);
    EXPECT_EQ(w.GetAngle(), summed);
    Input::touchDown(0, centre + Vec2(0, 80));
    frames(1);
    circle(centre, 80, 0, -360);
    Input::touchUp(0, centre + Vec2(0, 80));
    frames(1);
    // The backward circle passes the vertical line straight below and again at the top, so up to
    // two steps of 1 degree may be lost.
    EXPECT_NEAR(summed - w.GetAngle(), 360, 2);
}

TEST_F(SteeringWheelTest, EdgeCasesOfTheTurnStep) {
    struct Step {
        bool press;
        Vec2 offset;  // from the centre
    };
    // The expected angle is the total after all steps, clockwise positive. In the first case (15,
    // 5) is about 15.8 px out, inside the 20 px dead zone: it does not turn the wheel but is
    // remembered as 71.57 degrees, so going on to (100, 0) at 90 degrees adds only 18.43.
    struct Case {
        const char* what;
        std::vector<Step> steps;
        float angle;
    } cases[] = {
        {"moving out of the dead zone turns by the difference to the last angle seen in it",
         {{true, {0, 10}}, {false, {15, 5}}, {false, {100, 0}}}, 90.0f - std::atan2(15.0f, 5.0f) / kDeg2Rad},
        {"a press on the centre has angle 0; straight below counts as the left side", {{true, {0, 0}}, {false, {0, -100}}}, -180},
        {"left of the centre, moving up, turns clockwise", {{true, {-100, 0}}, {false, {-70, 70}}}, 45},
        {"within 20 px nothing turns", {{true, {0, 30}}, {false, {19, 0}}, {false, {0, -19}}}, 0},
    };
    GX_SteeringWheel& w = wheelScene();
    for (const Case& c : cases) {
        // A fresh wheel per case starts from angle 0. All of them share one image, but the events
        // are handed straight to this wheel, so the others do not turn.
        GX_SteeringWheel& wheel = scene().createObject(c.what).addComponent<GX_SteeringWheel>();
        wheel.UI_Element = w.UI_Element;
        // No frame runs inside the loop, so the setup is called by hand before the first event.
        wheel.InitEventsSystem();
        for (const Step& s : c.steps) {
            PointerEventData e = at(centre + s.offset);
            if (s.press) {
                wheel.PressEvent(e);
            } else {
                wheel.DragEvent(e);
            }
        }
        EXPECT_NEAR(wheel.GetAngle(), c.angle, 1e-3f) << c.what;
        EXPECT_NEAR(wheel.GetClampedValue(), c.angle / 200, 1e-5f) << c.what;
    }
}

TEST_F(SteeringWheelTest, ReleaseRunsTheDragStepAndOtherEventDataIsIgnored) {
    GX_SteeringWheel& w = wheelScene();
    PointerEventData press = at(centre + Vec2(0, 100));
    w.PressEvent(press);
    // The base event type carries no pointer position, so neither handler can take an angle from
    // it and the wheel stays at 0.
    engine::ui::BaseEventData plain;
    w.DragEvent(plain);
    w.ReleaseEvent(plain);
    EXPECT_EQ(w.GetAngle(), 0);
    PointerEventData release = at(centre + Vec2(100, 0));
    w.ReleaseEvent(release);
    // The release is the only event with a new position, from straight up to the right, so the
    // whole 90 degrees come from the release handler. The plain release before it did not disturb
    // the angle remembered from the press.
    EXPECT_NEAR(w.GetAngle(), 90, 1e-3f);
}

TEST_F(SteeringWheelTest, CentreIsProjectedWithThePressCamera) {
    GameObject& camObject = scene().createObject("Camera");
    auto& cam = camObject.addComponent<engine::render::Camera>();
    GameObject& board = scene().createObject("World Wheel");
    board.transform().setPosition(Vec3(0, 0, 10));
    board.addComponent<engine::ui::RectTransform>();
    auto& img = board.addComponent<engine::ui::Image>();
    auto& w = scene().createObject("Driver").addComponent<GX_SteeringWheel>();
    w.UI_Element = &img;
    frames(1);
    // The wheel sits in the world, 10 units along z, so its centre in pixels has to come from the
    // camera; the offsets below are measured from that point.
    const Vec3 projected = cam.worldToScreenPoint(Vec3(0, 0, 10));
    const Vec2 c(projected.x, projected.y);
    PointerEventData press = at(c + Vec2(0, 100));
    // Only the press is given the camera. The drag has to work from the centre found at the press.
    press.pressEventCamera = &cam;
    w.PressEvent(press);
    PointerEventData drag = at(c + Vec2(100, 0));
    w.DragEvent(drag);
    EXPECT_NEAR(w.GetAngle(), 90, 1e-2f);
}

TEST_F(SteeringWheelTest, SetUpAppendsThreeEntriesToTheImagesEventTrigger) {
    GameObject& canvas = scene().createObject("Canvas");
    GameObject& img = scene().createObject("Wheel Image", &canvas.transform());
    img.addComponent<engine::ui::RectTransform>();
    auto& image = img.addComponent<engine::ui::Image>();
    auto& existing = img.addComponent<EventTrigger>();
    EventTrigger::Entry click;
    click.eventID = EventTriggerType::PointerClick;
    // An entry that is already there must survive the setup and stay first.
    existing.triggers.push_back(click);
    auto& w = scene().createObject("Driver").addComponent<GX_SteeringWheel>();
    w.UI_Element = &image;
    frames(1);
    // The wheel reuses the trigger component on the image and does not add a second one.
    ASSERT_EQ(img.getComponent<EventTrigger>(), &existing);
    // One old entry plus three new ones; the assertion also guards the indexing below.
    ASSERT_EQ(existing.triggers.size(), 4u);
    EXPECT_EQ(existing.triggers[1].eventID, EventTriggerType::PointerDown);
    EXPECT_EQ(existing.triggers[2].eventID, EventTriggerType::Drag);
    EXPECT_EQ(existing.triggers[3].eventID, EventTriggerType::PointerUp);

    auto& lost = scene().createObject("Lost Driver").addComponent<GX_SteeringWheel>();
    frames(1);
    EXPECT_TRUE(Debug::contains("The steering wheel on 'Lost Driver' has no UI_Element to turn."));
    // Without an element the update has to return early and leave the angle alone.
    lost.update();
    EXPECT_EQ(lost.GetAngle(), 0);
}

// Puts a camera with the viewer at height 2, looking along +z by default, and places boxes in its
// path. Every box with a renderer starts out on the same material, so a fade that leaked into the
// shared material would show on all of them.
class ClearViewerTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::physics::PhysicsSystem::install(engine());
        shared = &scene().addAsset(std::make_unique<Material>("Building", Material::kTransparentShader));
        shared->setColor("_Color", Color{1, 1, 1, 1});
        GameObject& camObject = scene().createObject("Camera");
        camObject.transform().setPosition(Vec3(0, 2, 0));
        cam = &camObject.transform();
        viewer = &camObject.addComponent<GX_ClearViewer>();
    }
    // One frame of exactly one physics step.
    void step(int n = 1) { frames(n, 0.02); }

    GameObject& box(const std::string& name, Vec3 position, const std::string& tag = "buildings", int layer = 0,
                    bool renderer = true) {
        GameObject& b = scene().createObject(name);
        b.setActive(false);  // shaped before its body joins the world
        b.setTag(tag);
        b.setLayer(layer);
        b.transform().setPosition(position);
        auto& c = b.addComponent<engine::physics::BoxCollider>();
        // The centre is raised by half the height, so the box stands on its position and spans y 0
        // to 10, which the camera's height of 2 falls within. It reaches 3 units to each side: a
        // box at z 10 fills z 7 to 13.
        c.setCenter(Vec3(0, 5, 0));
        c.setSize(Vec3(6, 10, 6));
        if (renderer) b.addComponent<engine::render::MeshRenderer>().setSharedMaterial(shared);
        b.setActive(true);
        return b;
    }
    static float alpha(GameObject& b) {
        // Reads the material the renderer is using now, which is its own copy once it has one and
        // the shared one until then. The box must have been made with a renderer.
        return b.getComponent<engine::render::Renderer>()->sharedMaterial()->getColor("_Color").a;
    }

    Material* shared = nullptr;
    Transform* cam = nullptr;
    GX_ClearViewer* viewer = nullptr;
};

TEST_F(ClearViewerTest, OnlyTheNearerOfTwoBuildingsFadesAndOnlyItsOwnCopy) {
    GameObject& nearB = box("Near", Vec3(0, 0, 10));
    GameObject& farB = box("Far", Vec3(0, 0, 25));
    step();
    EXPECT_FLOAT_EQ(alpha(nearB), 0.1f);
    EXPECT_TRUE(nearB.getComponent<engine::render::Renderer>()->hasOwnMaterial());
    EXPECT_FLOAT_EQ(alpha(farB), 1.0f);
    EXPECT_FALSE(farB.getComponent<engine::render::Renderer>()->hasOwnMaterial());
    // The fade was written to the near building's copy, so the shared material keeps its alpha of
    // 1.
    EXPECT_FLOAT_EQ(shared->getColor("_Color").a, 1.0f);
}

TEST_F(ClearViewerTest, TheFadeMovesFromOneBuildingToTheNextInOneStep) {
    GameObject& a = box("A", Vec3(0, 0, 10));
    GameObject& b = box("B", Vec3(20, 0, 10));
    step();
    ASSERT_FLOAT_EQ(alpha(a), 0.1f);
    // The boxes span x -3 to 3 and 17 to 23, so from x 20 only B is in front of the camera.
    cam->setPosition(Vec3(20, 2, 0));
    step();
    EXPECT_FLOAT_EQ(alpha(b), 0.1f);
    // The same step that fades the new building restores the old one; there is no step with both
    // faded.
    EXPECT_FLOAT_EQ(alpha(a), 1.0f);
    cam->setPosition(Vec3(0, 2, 0));
    step();
    EXPECT_FLOAT_EQ(alpha(a), 0.1f);
    EXPECT_FLOAT_EQ(alpha(b), 1.0f);
}

TEST_F(ClearViewerTest, AClearViewRestoresOpaqueWhite) {
    shared->setColor("_Color", Color{0.5f, 0.4f, 0.3f, 1});
    GameObject& a = box("A", Vec3(0, 0, 10));
    step();
    ASSERT_FLOAT_EQ(alpha(a), 0.1f);
    // Turning the camera round leaves nothing in front of it, which is the case that triggers the
    // restore.
    cam->setRotation(math::euler(Vec3(0, 180, 0)));
    step(3);
    const Color c = a.getComponent<engine::render::Renderer>()->sharedMaterial()->getColor("_Color");
    EXPECT_EQ(c, (Color{1, 1, 1, 1})) << "opaque white, not the colour it had before";
}

TEST_F(ClearViewerTest, AnotherObjectInTheWayKeepsTheBuildingFaded) {
    GameObject& a = box("A", Vec3(0, 0, 20));
    step();
    ASSERT_FLOAT_EQ(alpha(a), 0.1f);
    // The lamp fills z 5 to 11, in front of A at 17 to 23, so it is met first. Its tag does not
    // match, and the step then changes nothing: the lamp is not faded and A is not restored.
    GameObject& lamp = box("Lamp", Vec3(0, 0, 8), "Untagged");
    step();
    EXPECT_FLOAT_EQ(alpha(a), 0.1f);
    EXPECT_FALSE(lamp.getComponent<engine::render::Renderer>()->hasOwnMaterial());
    // A building without a renderer ends the step too.
    lamp.setActive(false);
    // The tag matches here, but there is no material to fade, so A again keeps its state.
    GameObject& shell = box("Shell", Vec3(0, 0, 8), "buildings", 0, false);
    step();
    EXPECT_FLOAT_EQ(alpha(a), 0.1f);
    shell.setActive(false);
    step();
    EXPECT_FLOAT_EQ(alpha(a), 0.1f);
}

TEST_F(ClearViewerTest, TagMatchesAsACaseSensitiveFragment) {
    // The tag only has to contain "buildings" somewhere: text before or after it is fine, while a
    // capital B or a missing final s is not a match.
    struct Case {
        const char* tag;
        bool fades;
    } cases[] = {{"buildings", true}, {"old buildings block", true}, {"buildings2", true}, {"Buildings", false}, {"building", false}};
    float x = 0;
    for (const Case& c : cases) {
        GameObject& b = box(c.tag, Vec3(x, 0, 10), c.tag);
        cam->setPosition(Vec3(x, 2, 0));
        step();
        EXPECT_FLOAT_EQ(alpha(b), c.fades ? 0.1f : 1.0f) << c.tag;
        // Boxes are 6 wide and 20 apart, so the camera faces just the box of the current case.
        x += 20;
    }
}

TEST_F(ClearViewerTest, LayerEightIsLookedThroughAndNeverFaded) {
    // The wall has a matching tag and stands nearer than A, so the layer alone decides that it is
    // passed over.
    GameObject& ground = box("Crowd Wall", Vec3(0, 0, 5), "buildings", 8);
    GameObject& a = box("A", Vec3(0, 0, 20));
    step();
    EXPECT_FLOAT_EQ(alpha(a), 0.1f);
    EXPECT_FLOAT_EQ(alpha(ground), 1.0f);
    a.setActive(false);
    step();
    // With A gone the wall is the only box left in view, and it still does not fade.
    EXPECT_FLOAT_EQ(alpha(ground), 1.0f);
}

}  // namespace
