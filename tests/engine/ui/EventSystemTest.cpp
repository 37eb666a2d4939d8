/*
 * Feeds raw touches into the input system and checks what reaches the interface elements. Each
 * test builds elements under one canvas on an 800x600 screen, queues touches with Input, and then
 * runs frames, since handlers are called and layout is applied during a frame. Anchors, sizes and
 * screen scale decide the pixel rectangle of an element, and that rectangle decides which touches
 * hit it. Screen positions start at the bottom left, with y growing upwards.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/EngineFixture.h"

using namespace engine::core;
using namespace engine::ui;
using engine::input::Input;

namespace {

// Keeps the position carried by each drag event in order of arrival, so a test can compare the
// whole sequence and not just the last value.
class DragProbe : public BehaviourOf<DragProbe>, public IBeginDragHandler, public IDragHandler {
public:
    std::vector<Vec2> begins, drags;
    void OnBeginDrag(PointerEventData& e) override { begins.push_back(e.position); }
    void OnDrag(PointerEventData& e) override { drags.push_back(e.position); }
};

// Sets up the input and event systems and a root canvas. There is no CanvasScaler by default, so
// sizes given to element() are plain pixels unless a test adds one.
class EventSystemTest : public testsupport::EngineTest {
protected:
    GameObject* canvas = nullptr;
    void SetUp() override {
        EngineTest::SetUp();
        engine::render::Screen::setResolution(800, 600);
        engine().addSystem<engine::input::InputSystem>();
        engine().addSystem<EventSystem>();
        canvas = &scene().createObject("Canvas");
        canvas->addComponent<Canvas>();
        canvas->addComponent<RectTransform>();
    }
    // Both anchors sit on the same point, so sizeDelta is the full size of the element and pos is
    // the offset of its centre from that point. For example, anchor (0.5, 0.5), pos (0, 0) and
    // size (200, 80) cover x 300 to 500 and y 260 to 340 on the 800x600 screen. Without a parent
    // the element goes directly under the canvas.
    GameObject& element(const char* name, Vec2 anchor, Vec2 pos, Vec2 size, Transform* parent = nullptr) {
        GameObject& g = scene().createObject(name, parent ? parent : &canvas->transform());
        auto& rt = g.addComponent<RectTransform>();
        rt.anchorMin = rt.anchorMax = anchor;
        rt.anchoredPosition = pos;
        rt.sizeDelta = size;
        g.addComponent<Image>();
        return g;
    }
    // Runs a frame after each step, so press, move and release are seen in separate frames. The
    // move is skipped when both points are equal.
    void tap(Vec2 down, Vec2 up) {
        Input::touchDown(0, down);
        frames(1);
        if (up != down) {
            Input::touchMove(0, up);
            frames(1);
        }
        Input::touchUp(0, up);
        frames(1);
    }
};

TEST_F(EventSystemTest, ButtonClicksOnlyWhenReleasedOverIt) {
    GameObject& b = element("Play", Vec2(0.5f, 0.5f), Vec2(0, 0), Vec2(200, 80));
    int clicks = 0;
    b.addComponent<Button>().addListener([&] { ++clicks; });
    tap(Vec2(400, 300), Vec2(400, 300));
    EXPECT_EQ(clicks, 1);
    // The button ends at x 500 and y 340, so the release at (700, 500) is outside it.
    tap(Vec2(400, 300), Vec2(700, 500));  // dragged off before release
    EXPECT_EQ(clicks, 1);
    tap(Vec2(10, 10), Vec2(400, 300));    // pressed elsewhere
    EXPECT_EQ(clicks, 1);
}

// Presses shorter than a frame: everything fed between two frames reaches the element in order.
TEST_F(EventSystemTest, PressesInsideOneFrameAreNotLost) {
    GameObject& b = element("Arrow", Vec2(0.5f, 0.5f), Vec2(0, 0), Vec2(200, 80));
    int clicks = 0;
    b.addComponent<Button>().addListener([&] { ++clicks; });
    auto& trig = b.addComponent<EventTrigger>();
    std::vector<std::string> seen;
    // The three entries write to one list, which makes the order across different event kinds
    // visible.
    for (auto [kind, name] : {std::pair{EventTriggerType::PointerDown, "down"}, std::pair{EventTriggerType::PointerUp, "up"},
                              std::pair{EventTriggerType::PointerClick, "click"}}) {
        EventTrigger::Entry e;
        e.eventID = kind;
        // The init capture copies the name, because a C++17 lambda cannot capture a structured
        // binding directly.
        e.callback.push_back([&seen, n = name](BaseEventData&) { seen.push_back(n); });
        trig.triggers.push_back(e);
    }
    struct Case {
        const char* what;
        int taps;
        std::vector<std::string> events;
    };
    for (const Case& c : {Case{"one tap", 1, {"down", "up", "click"}},
                          Case{"two taps", 2, {"down", "up", "click", "down", "up", "click"}}}) {
        SCOPED_TRACE(c.what);
        seen.clear();
        clicks = 0;
        for (int i = 0; i < c.taps; ++i) {
            // The second tap lands one pixel to the right, still well inside the element, so the
            // two taps differ in position.
            Input::touchDown(0, Vec2(400 + i, 300));
            Input::touchUp(0, Vec2(400 + i, 300));
        }
        frames(1);
        EXPECT_EQ(seen, c.events);
        EXPECT_EQ(clicks, c.taps);
        // A further frame with no new input shows that the queued touches were used up by the
        // first one.
        frames(1);
        EXPECT_EQ(clicks, c.taps) << "nothing is delivered twice";
    }
    // A press and release in one frame that leaves the element is no click.
    Input::touchDown(0, Vec2(400, 300));
    Input::touchUp(0, Vec2(780, 580));
    frames(1);
    // Still 2 from the two-tap case, which was the last to reset the counter.
    EXPECT_EQ(clicks, 2);
}

TEST_F(EventSystemTest, CancelledTouchesDoNotClick) {
    GameObject& b = element("Play", Vec2(0.5f, 0.5f), Vec2(0, 0), Vec2(200, 80));
    int clicks = 0;
    b.addComponent<Button>().addListener([&] { ++clicks; });
    Input::touchDown(0, Vec2(400, 300));
    frames(1);
    // The cancel comes before the release, so the later touchUp on the same finger has no press
    // left to complete. The button must also drop its pressed state, or it would stay down with no
    // finger on it.
    Input::cancelAllTouches();
    Input::touchUp(0, Vec2(400, 300));
    frames(1);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(b.getComponent<Button>()->pressed());
}

TEST_F(EventSystemTest, TopmostElementTakesThePress) {
    GameObject& under = element("Under", Vec2(0.5f, 0.5f), Vec2(0, 0), Vec2(400, 400));
    // Created after its sibling and therefore on top. It covers x 350 to 450, while the lower one
    // covers x 200 to 600.
    GameObject& over = element("Over", Vec2(0.5f, 0.5f), Vec2(0, 0), Vec2(100, 100));
    int a = 0, b = 0;
    under.addComponent<Button>().addListener([&] { ++a; });
    over.addComponent<Button>().addListener([&] { ++b; });
    tap(Vec2(400, 300), Vec2(400, 300));
    EXPECT_EQ(b, 1);
    EXPECT_EQ(a, 0);
    // x 250 is inside the lower button but left of the upper one, so the press goes to the lower
    // one.
    tap(Vec2(250, 300), Vec2(250, 300));
    EXPECT_EQ(a, 1);
    // An inactive element no longer blocks the press, and the centre belongs to the lower button
    // again.
    over.setActive(false);
    tap(Vec2(400, 300), Vec2(400, 300));
    EXPECT_EQ(a, 2);
}

TEST_F(EventSystemTest, DragBeginsPastTheThresholdAndReportsPositions) {
    // The pad fills the screen, so each touch below stays on it and only the distance moved
    // decides whether a drag starts.
    GameObject& pad = element("Pad", Vec2(0.5f, 0.5f), Vec2(0, 0), Vec2(800, 600));
    auto& probe = pad.addComponent<DragProbe>();
    Input::touchDown(0, Vec2(100, 100));
    frames(1);
    Input::touchMove(0, Vec2(105, 100));  // under the 10 px threshold
    frames(1);
    EXPECT_TRUE(probe.begins.empty());
    Input::touchMove(0, Vec2(130, 100));
    frames(1);
    ASSERT_EQ(probe.begins.size(), 1u);
    // The drag begins at the point where the threshold was passed, 30 pixels from the press, and
    // not at the press itself.
    EXPECT_EQ(probe.begins[0], Vec2(130, 100));
    Input::touchMove(0, Vec2(130, 160));
    frames(1);
    // The move that begins the drag is also reported as its first drag event, so (130, 100)
    // appears in both lists.
    EXPECT_EQ(probe.drags, (std::vector<Vec2>{Vec2(130, 100), Vec2(130, 160)}));
    Input::touchUp(0, Vec2(130, 160));
    frames(1);
    // The release at the last position adds no drag event.
    EXPECT_EQ(probe.drags.size(), 2u);

    // A whole drag fed between two frames still begins and reports each position.
    probe.begins.clear();
    probe.drags.clear();
    Input::touchDown(0, Vec2(300, 300));
    // This first move covers 40 pixels and passes the threshold at once. The following move must
    // not be merged with it, or a handler would miss the corner of the path.
    Input::touchMove(0, Vec2(340, 300));
    Input::touchMove(0, Vec2(340, 350));
    Input::touchUp(0, Vec2(340, 350));
    frames(1);
    EXPECT_EQ(probe.begins, (std::vector<Vec2>{Vec2(340, 300)}));
    EXPECT_EQ(probe.drags, (std::vector<Vec2>{Vec2(340, 300), Vec2(340, 350)}));
}

TEST_F(EventSystemTest, EventTriggerEntriesGetTheirKinds) {
    // Centred on (100, 100) and 150 wide, the wheel covers 25 to 175 on both axes, so the whole
    // gesture stays on it.
    GameObject& wheel = element("Wheel", Vec2(0, 0), Vec2(100, 100), Vec2(150, 150));
    auto& trig = wheel.addComponent<EventTrigger>();
    std::vector<std::string> seen;
    auto add = [&](EventTriggerType k, const char* name) {
        EventTrigger::Entry e;
        e.eventID = k;
        e.callback.push_back([&seen, name](BaseEventData& d) {
            // Entries receive the base event type, and the cast shows that pointer kinds really
            // carry pointer data. A fatal assertion needs a function returning void, as this
            // lambda does.
            ASSERT_NE(dynamic_cast<PointerEventData*>(&d), nullptr);
            seen.push_back(name);
        });
        trig.triggers.push_back(e);
    };
    add(EventTriggerType::PointerDown, "down");
    add(EventTriggerType::Drag, "drag");
    add(EventTriggerType::PointerUp, "up");
    Input::touchDown(0, Vec2(100, 100));
    frames(1);
    // The move of (40, 20) is about 45 pixels long, which is past the drag threshold, and gives
    // exactly one drag event.
    Input::touchMove(0, Vec2(140, 120));
    frames(1);
    Input::touchUp(0, Vec2(140, 120));
    frames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "drag", "up"}));
}

TEST_F(EventSystemTest, AnchoredLayoutFollowsTheScreenSize) {
    // Anchored to the top right corner, so its centre is at (300, 600) on a 360x640 screen.
    GameObject& corner = element("TopRight", Vec2(1, 1), Vec2(-60, -40), Vec2(100, 60));
    GameObject& stretch = scene().createObject("Full", &canvas->transform());
    auto& srt = stretch.addComponent<RectTransform>();
    srt.anchorMin = Vec2(0, 0);
    srt.anchorMax = Vec2(1, 1);
    // With the anchors on opposite corners, sizeDelta is added to the parent's size; zero makes
    // the element exactly as large as the canvas.
    srt.sizeDelta = Vec2(0, 0);
    for (auto [w, h] : {std::pair{360, 640}, std::pair{2560, 1440}}) {
        engine::render::Screen::setResolution(w, h);
        frames(1);
        Vec3 p = corner.transform().position();
        EXPECT_FLOAT_EQ(p.x, w - 60.0f);
        EXPECT_FLOAT_EQ(p.y, h - 40.0f);
        Rect r = srt.rect();
        EXPECT_FLOAT_EQ(r.width, static_cast<float>(w));
        EXPECT_FLOAT_EQ(r.height, static_cast<float>(h));
    }
}

// The layout is applied again when the interface itself changes, not whenever an object is made
// elsewhere: a position the game gave an element holds while the 3D world spawns objects.
TEST_F(EventSystemTest, LayoutRunsAgainOnlyWhenTheInterfaceChanges) {
    GameObject& label = element("Label", Vec2(0, 0), Vec2(50, 50), Vec2(20, 20));
    frames(1);
    EXPECT_FLOAT_EQ(label.transform().position().x, 50.0f);
    label.transform().setPosition(Vec3(300, 200, 0));  // the game moves it, as a follower label does
    // These objects are made at the scene root, outside the canvas, so they must not cause a new
    // layout.
    for (int i = 0; i < 3; ++i) scene().createObject("Pedestrian");
    frames(1);
    EXPECT_FLOAT_EQ(label.transform().position().x, 300.0f);
    element("NewButton", Vec2(1, 1), Vec2(-10, -10), Vec2(20, 20));  // a new element: lay out again
    frames(1);
    // The new layout covers the whole canvas, so the label loses the position set by hand and
    // returns to its anchored one.
    EXPECT_FLOAT_EQ(label.transform().position().x, 50.0f);
}

// The canvases the event system works on: live ones of the active scene in creation order,
// copies included, inactive and destroyed ones not.
TEST_F(EventSystemTest, LiveCanvasesAreTheSceneScanInCreationOrder) {
    GameObject& second = scene().createObject("Second");
    second.addComponent<Canvas>();
    GameObject& hidden = scene().createObject("Hidden");
    hidden.addComponent<Canvas>();
    hidden.setActive(false);
    // Copying the object copies its Canvas component as well, and the copy has to register itself
    // as live.
    GameObject& copy = scene().instantiate(second);
    frames(1);
    std::vector<Canvas*> expected = scene().findObjectsOfType<Canvas>();
    EXPECT_EQ(Canvas::live(), expected);
    // The fixture's canvas, the second one and the copy; the inactive one is left out.
    ASSERT_EQ(expected.size(), 3u);
    EXPECT_EQ(&expected[2]->gameObject(), &copy);
    // No frame runs after this, so the list of live canvases has to be right straight after the
    // removal.
    scene().destroyImmediate(second);
    EXPECT_EQ(Canvas::live(), scene().findObjectsOfType<Canvas>());
    EXPECT_EQ(Canvas::live().size(), 2u);
}

// The canvas scaler keeps proportions: with Expand and the reference turning with the screen,
// a 1280x720 design is 1280x720 on a landscape 720p screen, 720x1280 on a portrait one, and
// scales by the smaller ratio elsewhere. Sizes, positions and hit tests follow in pixels.
TEST_F(EventSystemTest, CanvasScalerScalesSizesPositionsAndHitsFromPhoneToLargeScreens) {
    auto& scaler = canvas->addComponent<CanvasScaler>();
    GameObject& corner = element("TopRight", Vec2(1, 1), Vec2(-60, -40), Vec2(100, 60));
    int clicks = 0;
    corner.addComponent<Button>().addListener([&] { ++clicks; });
    struct Case {
        int w, h;
        float scale;
    };
    // At 1024x768 the ratios are 1024/1280 = 0.8 and 768/720 = 1.07, and the smaller is used. At
    // 360x640 the reference turns to 720x1280, which gives 0.5 on both axes.
    for (const Case& c : {Case{360, 640, 0.5f}, Case{720, 1280, 1.0f}, Case{1280, 720, 1.0f}, Case{1920, 1080, 1.5f},
                          Case{2560, 1440, 2.0f}, Case{1024, 768, 0.8f}, Case{2400, 1080, 1.5f}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        engine::render::Screen::setResolution(c.w, c.h);
        frames(1);
        EXPECT_FLOAT_EQ(canvas->getComponent<Canvas>()->scaleFactor(), c.scale);
        Rect r = corner.getComponent<RectTransform>()->rect();
        EXPECT_NEAR(r.width, 100 * c.scale, 1e-3f);
        EXPECT_NEAR(r.height, 60 * c.scale, 1e-3f);
        EXPECT_NEAR(r.x + r.width / 2, c.w - 60 * c.scale, 1e-3f);
        EXPECT_NEAR(r.y + r.height / 2, c.h - 40 * c.scale, 1e-3f);
        const int before = clicks;
        // Two pixels inside the lower left corner of the scaled rectangle. A hit test that used
        // unscaled sizes would miss this point at larger scales.
        Input::touchDown(0, Vec2(r.x + 2, r.y + 2));
        Input::touchUp(0, Vec2(r.x + 2, r.y + 2));
        frames(1);
        EXPECT_EQ(clicks, before + 1);
    }
    // Matching height only: the scale follows the height alone.
    scaler.screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    scaler.matchWidthOrHeight = 1;
    // The reference now stays 1280x720 whatever the shape of the screen, so the height gives
    // 1440/720 = 2.
    scaler.followOrientation = false;
    EXPECT_FLOAT_EQ(scaler.scaleFactorFor(3000, 1440), 2.0f);
    // Zero matches the width alone: 2560/1280 = 2, and the height of 100 has no influence.
    scaler.matchWidthOrHeight = 0;
    EXPECT_FLOAT_EQ(scaler.scaleFactorFor(2560, 100), 2.0f);
}

TEST_F(EventSystemTest, SafeAreaElementKeepsItsContentClearOfTheInsets) {
    canvas->addComponent<CanvasScaler>();
    GameObject& safe = scene().createObject("Safe", &canvas->transform());
    safe.addComponent<RectTransform>();
    safe.addComponent<SafeArea>();
    GameObject& topLeft = element("TopLeft", Vec2(0, 1), Vec2(10, -10), Vec2(40, 40), &safe.transform());
    // With the pivot in its top left corner, the anchored position places that corner and not the
    // centre.
    topLeft.getComponent<RectTransform>()->pivot = Vec2(0, 1);
    engine::render::Screen::setResolution(720, 1280);
    // The values are left, top, right and bottom. At 720x1280 the canvas scale is 1, so they can
    // be compared with the layout directly.
    engine::render::Screen::setSafeAreaInsets({30, 88, 0, 34});
    frames(1);
    Rect s = safe.getComponent<RectTransform>()->rect();
    EXPECT_FLOAT_EQ(s.x, 30);
    EXPECT_FLOAT_EQ(s.y, 34);
    EXPECT_FLOAT_EQ(s.width, 690);
    EXPECT_FLOAT_EQ(s.height, 1280 - 88 - 34);
    Rect r = topLeft.getComponent<RectTransform>()->rect();
    // The left inset of 30 plus the element's own offset of 10.
    EXPECT_FLOAT_EQ(r.x, 40);
    EXPECT_FLOAT_EQ(r.y + r.height, 1280 - 88 - 10);
    // The insets belong to Screen and not to the scene, so they are cleared here to keep them out
    // of later tests.
    engine::render::Screen::setSafeAreaInsets({});
}

}  // namespace
