#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/EngineFixture.h"

using namespace engine::core;
using namespace engine::ui;
using engine::input::Input;

namespace {

class DragProbe : public BehaviourOf<DragProbe>, public IBeginDragHandler, public IDragHandler {
public:
    std::vector<Vec2> begins, drags;
    void OnBeginDrag(PointerEventData& e) override { begins.push_back(e.position); }
    void OnDrag(PointerEventData& e) override { drags.push_back(e.position); }
};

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
    GameObject& element(const char* name, Vec2 anchor, Vec2 pos, Vec2 size, Transform* parent = nullptr) {
        GameObject& g = scene().createObject(name, parent ? parent : &canvas->transform());
        auto& rt = g.addComponent<RectTransform>();
        rt.anchorMin = rt.anchorMax = anchor;
        rt.anchoredPosition = pos;
        rt.sizeDelta = size;
        g.addComponent<Image>();
        return g;
    }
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
    tap(Vec2(400, 300), Vec2(700, 500));  // dragged off before release
    EXPECT_EQ(clicks, 1);
    tap(Vec2(10, 10), Vec2(400, 300));    // pressed elsewhere
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, TopmostElementTakesThePress) {
    GameObject& under = element("Under", Vec2(0.5f, 0.5f), Vec2(0, 0), Vec2(400, 400));
    GameObject& over = element("Over", Vec2(0.5f, 0.5f), Vec2(0, 0), Vec2(100, 100));
    int a = 0, b = 0;
    under.addComponent<Button>().addListener([&] { ++a; });
    over.addComponent<Button>().addListener([&] { ++b; });
    tap(Vec2(400, 300), Vec2(400, 300));
    EXPECT_EQ(b, 1);
    EXPECT_EQ(a, 0);
    tap(Vec2(250, 300), Vec2(250, 300));
    EXPECT_EQ(a, 1);
    over.setActive(false);
    tap(Vec2(400, 300), Vec2(400, 300));
    EXPECT_EQ(a, 2);
}

TEST_F(EventSystemTest, DragBeginsPastTheThresholdAndReportsPositions) {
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
    EXPECT_EQ(probe.begins[0], Vec2(130, 100));
    Input::touchMove(0, Vec2(130, 160));
    frames(1);
    EXPECT_EQ(probe.drags, (std::vector<Vec2>{Vec2(130, 100), Vec2(130, 160)}));
    Input::touchUp(0, Vec2(130, 160));
    frames(1);
    EXPECT_EQ(probe.drags.size(), 2u);
}

TEST_F(EventSystemTest, EventTriggerEntriesGetTheirKinds) {
    GameObject& wheel = element("Wheel", Vec2(0, 0), Vec2(100, 100), Vec2(150, 150));
    auto& trig = wheel.addComponent<EventTrigger>();
    std::vector<std::string> seen;
    auto add = [&](EventTriggerType k, const char* name) {
        EventTrigger::Entry e;
        e.eventID = k;
        e.callback.push_back([&seen, name](BaseEventData& d) {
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
    Input::touchMove(0, Vec2(140, 120));
    frames(1);
    Input::touchUp(0, Vec2(140, 120));
    frames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "drag", "up"}));
}

TEST_F(EventSystemTest, AnchoredLayoutFollowsTheScreenSize) {
    GameObject& corner = element("TopRight", Vec2(1, 1), Vec2(-60, -40), Vec2(100, 60));
    GameObject& stretch = scene().createObject("Full", &canvas->transform());
    auto& srt = stretch.addComponent<RectTransform>();
    srt.anchorMin = Vec2(0, 0);
    srt.anchorMax = Vec2(1, 1);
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

}  // namespace
