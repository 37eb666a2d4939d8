#pragma once
// Routes touches (the mouse is touch 0 on desktop) to user-interface elements: hit-tests the
// canvases topmost first and delivers pointer down, begin-drag, drag, end-drag, pointer up
// and click to the element's handlers (behaviours implementing the handler interfaces,
// event-trigger entries, buttons). It reads the frame's pointer events in the order they were
// fed (Input::pointerEvents), not the polled touches, so no press is lost however short.
// Also lays the canvases out when the screen size changes.

#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

class EventSystem : public engine::core::EngineSystem {
public:
    // Pixels a pointer must move from its press before a drag begins.
    float pixelDragThreshold = 10.0f;

    void onInput() override;
    void onSceneLoaded() override { layoutVersion_ = -1; }

    // The topmost element under a screen point (nullptr when there is none).
    engine::core::GameObject* raycast(engine::core::Vec2 screenPoint);
    // Lays out every canvas for the current screen size.
    void layoutAll();

private:
    struct PointerState {
        int id = -1;
        engine::core::Ref<engine::core::GameObject> press;
        engine::core::Ref<engine::core::GameObject> drag;
        engine::core::Vec2 pressPosition{0, 0};
        engine::core::Vec2 lastPosition{0, 0};
        bool dragging = false;
    };
    void collectTargets();
    PointerState& state(int id);
    PointerState* find(int id);
    void press(int id, engine::core::Vec2 position);
    void move(PointerState& s, engine::core::Vec2 position);
    void release(PointerState& s, engine::core::Vec2 position, bool cancelled);

    std::vector<PointerState> pointers_;
    std::vector<engine::core::GameObject*> targets_;  // bottom to top
    long long layoutVersion_ = -1;
    int lastWidth_ = 0, lastHeight_ = 0;
    unsigned long long lastTreeVersion_ = 0;
};

}  // namespace engine::ui
