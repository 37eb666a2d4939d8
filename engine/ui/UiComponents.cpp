/*
 * Loads the fields of labels and images from scene data and ties each user-interface component
 * type to the name it is registered under.
 */
#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"

namespace engine::ui {

namespace {
TextAlign parseAlign(const std::string& s) {
    // The index is cast straight to TextAlign, so the names must stay in the enum's order:
    // "MiddleRight" is at 5, as is its enumerator. A new alignment needs a change here and in the
    // loop's bound.
    static const char* names[] = {"UpperLeft",  "UpperCenter",  "UpperRight", "MiddleLeft", "MiddleCenter",
                                  "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
    for (int i = 0; i < 9; ++i) {
        if (s == names[i]) return static_cast<TextAlign>(i);
    }
    // A name that matches none, even if only in letter case, ends up centred without an error.
    return TextAlign::MiddleCenter;
}
}  // namespace

void Text::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) {
    l.get(j, "text", text);
    l.get(j, "color", color);
    l.get(j, "fontSize", fontSize);
    l.get(j, "bold", bold);
    std::string a;
    l.get(j, "alignment", a);
    l.get(j, "raycastTarget", raycastTarget);
    // Without this test an empty name would go through parseAlign and replace the current
    // alignment with MiddleCenter.
    if (!a.empty()) alignment = parseAlign(a);
}

// raycastTarget starts as true, so a decorative image drawn over a button catches its presses
// unless the data turns it off.
void Image::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) {
    l.get(j, "sprite", sprite);
    l.get(j, "color", color);
    l.get(j, "raycastTarget", raycastTarget);
}

void registerUiComponents() {
    engine::core::ComponentRegistry::add<Text>("Text");
    engine::core::ComponentRegistry::add<Image>("Image");
    engine::core::ComponentRegistry::add<RawImage>("RawImage");
    engine::core::ComponentRegistry::add<RectTransform>("RectTransform");
    engine::core::ComponentRegistry::add<Canvas>("Canvas");
    engine::core::ComponentRegistry::add<CanvasScaler>("CanvasScaler");
    engine::core::ComponentRegistry::add<SafeArea>("SafeArea");
    engine::core::ComponentRegistry::add<Button>("Button");
    engine::core::ComponentRegistry::add<EventTrigger>("EventTrigger");
}

}  // namespace engine::ui
