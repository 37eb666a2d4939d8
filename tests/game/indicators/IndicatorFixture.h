#pragma once
// A fresh engine per test with a main camera at the origin looking along +z on the default
// 1280 x 720 screen, and a group label built the way the in-game screen holds one.

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/render/VisibilitySystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/indicators/GX_Indicator.h"
#include "game/indicators/GX_LocationIndicator.h"
#include "game/indicators/GX_OnScreenObjsCount.h"
#include "tests/support/EngineFixture.h"

using namespace game;

class IndicatorTest : public testsupport::EngineTest {
protected:
    struct Label {
        GX_Indicator* indicator;
        GX_LocationIndicator* pointer;
        engine::ui::Text* count;
        engine::ui::Text* name;
        engine::core::Transform* part;   // label part: texts and badge
        engine::core::Transform* arrow;
        std::vector<engine::ui::Image*> images;
    };

    void SetUp() override {
        EngineTest::SetUp();
        engine().addSystem<engine::render::VisibilitySystem>();
        engine::core::GameObject& camObject = scene().createObject("Main Camera");
        camObject.setTag(engine::render::Camera::kMainCameraTag);
        camera = &camObject.addComponent<engine::render::Camera>();
    }

    // A label object with its pointer (disabled, as the scene keeps it), a count and a name
    // text under the label part, an arrow, and `images` badge images.
    Label makeLabel(const std::string& objectName = "label0", int images = 1) {
        using engine::core::GameObject;
        GameObject& root = scene().createObject(objectName);
        GameObject& part = scene().createObject(objectName + "_part", &root.transform());
        GameObject& arrow = scene().createObject(objectName + "_arrow", &root.transform());
        GameObject& count = scene().createObject(objectName + "_count", &part.transform());
        GameObject& name = scene().createObject(objectName + "_name", &part.transform());
        Label l{};
        l.count = &count.addComponent<engine::ui::Text>();
        l.count->color = {1, 1, 1, 1};
        l.name = &name.addComponent<engine::ui::Text>();
        l.part = &part.transform();
        l.arrow = &arrow.transform();
        for (int i = 0; i < images; ++i) {
            GameObject& badge = scene().createObject(objectName + "_badge" + std::to_string(i), &part.transform());
            l.images.push_back(&badge.addComponent<engine::ui::Image>());
        }
        l.pointer = &root.addComponent<GX_LocationIndicator>();
        l.pointer->setEnabled(false);
        l.pointer->UiStational = l.part;
        l.pointer->UiRotational = l.arrow;
        l.indicator = &root.addComponent<GX_Indicator>();
        l.indicator->onScreenText = l.count;
        l.indicator->onScreenName = l.name;
        l.indicator->locationIndicator = l.pointer;
        for (auto* i : l.images) l.indicator->imageRenders.emplace_back(i);
        return l;
    }

    engine::render::Camera* camera = nullptr;
};
