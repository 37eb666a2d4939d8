#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/RawImage.h"

namespace engine::ui {

namespace {
void layoutChildren(engine::core::Transform& t, const Rect& parent) {
    for (engine::core::Transform* c : t.children()) {
        Rect r = parent;
        if (auto* rt = c->gameObject().getComponent<RectTransform>()) {
            rt->applyLayout(parent);
            r = rt->rect();
        }
        layoutChildren(*c, r);
    }
}
}  // namespace

void Canvas::layout(float w, float h) {
    Rect screen{0, 0, w, h};
    transform().setPosition(engine::core::Vec3(w / 2, h / 2, 0));
    if (auto* rt = gameObject().getComponent<RectTransform>()) rt->setSize(engine::core::Vec2(w, h));
    layoutChildren(transform(), screen);
}

void Canvas::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) { l.get(j, "sortingOrder", sortingOrder); }

void Button::click() {
    // Copy: a listener may add or remove listeners.
    auto fns = listeners_;
    for (auto& f : fns) {
        if (f) f();
    }
}

void Button::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) { l.get(j, "interactable", interactable); }

bool EventTrigger::handles(EventTriggerType kind) const {
    for (const auto& e : triggers) {
        if (e.eventID == kind && !e.callback.empty()) return true;
    }
    return false;
}

void EventTrigger::dispatch(EventTriggerType kind, BaseEventData& data) {
    auto copy = triggers;
    for (auto& e : copy) {
        if (e.eventID != kind) continue;
        for (auto& cb : e.callback) {
            if (cb) cb(data);
        }
    }
}

void RawImage::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) {
    l.get(j, "textureName", textureName);
    l.get(j, "color", color);
    l.get(j, "raycastTarget", raycastTarget);
}

}  // namespace engine::ui
