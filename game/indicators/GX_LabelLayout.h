#pragma once
// Keeps the leader labels readable: after every label's pointer has placed it for the frame,
// moves labels the least distance needed so that no two labels overlap and none covers the
// widgets listed in `blockers` (the HUD, the board, the wheel, the banner strip) or leaves the
// screen. The player's label is placed first, so it stays where its pointer put it unless a
// widget is in the way, and it is drawn on top of the others. Off-screen pointers spread
// along their edge before they move inward. Lives on the object whose children are the labels;
// LabelLayoutSystem runs it after the late-frame step, before drawing.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace game {

class GX_Indicator;

class GX_LabelLayout : public engine::core::BehaviourOf<GX_LabelLayout> {
public:
    // Widgets no label may cover (only those active are considered).
    std::vector<engine::core::Ref<engine::ui::RectTransform>> blockers;
    float spacing = 4;  // canvas units kept free around every label
    // The labels show only while this object is shown (the in-game panel); empty: always.
    engine::core::Ref<engine::core::GameObject> showWith;

    // Arranges this frame's labels (called by LabelLayoutSystem).
    void arrange();

    void onEnable() override;
    void onDisable() override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;

    // The layouts enabled now, in the order they were enabled.
    static std::vector<GX_LabelLayout*> enabledLayouts();

private:
    static inline std::vector<engine::core::Ref<GX_LabelLayout>> enabled_;
};

class LabelLayoutSystem : public engine::core::EngineSystem {
public:
    void onRender() override;
};

}  // namespace game
