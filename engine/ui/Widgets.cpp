/*
 * Places canvases and their elements, runs button and event-trigger callbacks, and reads scene
 * fields for these components. Canvases enter one shared list when constructed or copied and leave
 * it when destroyed; live() filters that list down to those in use in the active scene. layout()
 * settles the scale and the root rectangle first, then walks down the tree, because an element is
 * placed against its parent's finished rectangle.
 */
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/render/Screen.h"

#include <algorithm>
#include "engine/ui/EventTrigger.h"
#include "engine/ui/RawImage.h"

namespace engine::ui {

namespace {
void layoutChildren(engine::core::Transform& t, const Rect& parent, const Rect& safe, float scale) {
    for (engine::core::Transform* c : t.children()) {
        // A child without a RectTransform hands its parent's rectangle straight on, so plain
        // grouping objects don't disturb the layout below them.
        Rect r = parent;
        if (auto* rt = c->gameObject().getComponent<RectTransform>()) {
            auto* sa = c->gameObject().getComponent<SafeArea>();
            if (sa && sa->enabled()) {
                // An enabled SafeArea takes the screen's safe rectangle however deep it sits,
                // ignoring its parent's rectangle.
                rt->fill(safe, scale);
            } else {
                rt->applyLayout(parent, scale);
            }
            // Read only after the child itself is placed, since its own children are laid out
            // against this.
            r = rt->rect();
        }
        layoutChildren(*c, r, safe, scale);
    }
}
}  // namespace

namespace {
std::vector<Canvas*>& canvases() {
    static auto* list = new std::vector<Canvas*>();  // outlives teardown at exit
    return *list;
}
}  // namespace

Canvas::Canvas() { canvases().push_back(this); }

// A copy has to register itself too, or live() would never find it.
Canvas::Canvas(const Canvas& other) : BehaviourOf<Canvas>(other), sortingOrder(other.sortingOrder), scaleFactor_(other.scaleFactor_) {
    canvases().push_back(this);
}

Canvas::~Canvas() {
    auto& list = canvases();
    // Without this, live() would go on to dereference a destroyed canvas.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::vector<Canvas*> Canvas::live() {
    engine::core::Scene* scene = &engine::core::activeScene();
    std::vector<Canvas*> out;
    for (Canvas* c : canvases()) {
        if (!c->attached()) continue;  // a copy on its way into an object
        const engine::core::GameObject& go = c->gameObject();
        if (go.scene() == scene && !go.isTemplate() && go.activeInHierarchy()) out.push_back(c);
    }
    // Ordering by instance id makes the result independent of registration order; sortingOrder
    // plays no part here.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        return a->gameObject().instanceId() < b->gameObject().instanceId();
    });
    return out;
}

float Canvas::scaleFactorFor(float w, float h) const {
    const auto* scaler = gameObject().getComponent<CanvasScaler>();
    return scaler && scaler->enabled() ? scaler->scaleFactorFor(w, h) : 1.0f;
}

void Canvas::layout(float w, float h) {
    Rect screen{0, 0, w, h};
    const engine::render::Screen::Insets in = engine::render::Screen::safeAreaInsets();
    // With w 1000 and insets of 50 left and right, the safe area starts at x 50 and is 900 wide.
    // Insets larger than the screen give a size of zero, not a negative one.
    Rect safe{std::min(in.left, w), std::min(in.bottom, h), std::max(0.0f, w - in.left - in.right),
              std::max(0.0f, h - in.top - in.bottom)};
    scaleFactor_ = scaleFactorFor(w, h);
    transform().setPosition(engine::core::Vec3(w / 2, h / 2, 0));
    // The canvas's own scale is the factor, so elements' sizes and fonts are drawn in pixels.
    transform().setLocalScale(engine::core::Vec3(scaleFactor_, scaleFactor_, 1));
    // Divided by the factor because the local scale multiplies it back: 1920 by 1080 at factor 2
    // is stored as 960 by 540.
    if (auto* rt = gameObject().getComponent<RectTransform>()) rt->setSize(engine::core::Vec2(w, h) / scaleFactor_);
    layoutChildren(transform(), screen, safe, scaleFactor_);
}

void Canvas::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) { l.get(j, "sortingOrder", sortingOrder); }

void Button::click() {
    // Copy: a listener may add or remove listeners.
    auto fns = listeners_;
    // A listener added during this click first runs on the next one, and one removed during it
    // still runs now.
    for (auto& f : fns) {
        if (f) f();
    }
}

void Button::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) { l.get(j, "interactable", interactable); }

bool EventTrigger::handles(EventTriggerType kind) const {
    for (const auto& e : triggers) {
        // An entry of the right kind with no callbacks doesn't count as handling the event.
        if (e.eventID == kind && !e.callback.empty()) return true;
    }
    return false;
}

void EventTrigger::dispatch(EventTriggerType kind, BaseEventData& data) {
    // Iterates over a copy, so callbacks may change triggers. All entries of the kind run in list
    // order and share the same data object.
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
