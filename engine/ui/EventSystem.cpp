/*
 * Turns the frame's queued pointer events into calls on user-interface handlers. onInput brings
 * the layout up to date first, because hit tests use the rectangles it leaves, then runs each
 * event through press, move or release. A press fixes, for its pointer id, one element for down,
 * up and click and another for the drag; later events go to those even when the pointer has left
 * them. Handlers may change the scene, so the stored references are read again between deliveries.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"

namespace engine::ui {

using engine::core::GameObject;
using engine::core::Ref;
using engine::core::Vec2;
using engine::input::Input;
using engine::input::PointerEventKind;

namespace {

// One enabled graphic with its flag set is enough. A button without a graphic of its own is not
// hit itself; it gets its press through a child's graphic and the walk up in handlerFor.
bool isRaycastTarget(const GameObject& go) {
    for (const auto& c : go.components()) {
        if (auto* i = dynamic_cast<Image*>(c.get())) {
            if (i->enabled() && i->raycastTarget) return true;
        } else if (auto* r = dynamic_cast<RawImage*>(c.get())) {
            if (r->enabled() && r->raycastTarget) return true;
        } else if (auto* t = dynamic_cast<Text*>(c.get())) {
            if (t->enabled() && t->raycastTarget) return true;
        }
    }
    return false;
}

// Disabled behaviours do not count, so handlerFor goes on past them to an ancestor. An event
// trigger counts only if it has an entry for this kind.
template <class Handler>
bool hasHandler(const GameObject& go, EventTriggerType kind) {
    for (const auto& c : go.components()) {
        auto* b = dynamic_cast<engine::core::Behaviour*>(c.get());
        if (!b || !b->enabled()) continue;
        if (dynamic_cast<Handler*>(c.get())) return true;
        if (auto* t = dynamic_cast<EventTrigger*>(c.get()); t && t->handles(kind)) return true;
    }
    return false;
}

// The object itself or its nearest ancestor that handles the event.
GameObject* handlerFor(GameObject* go, bool (*test)(const GameObject&)) {
    for (GameObject* g = go; g; g = g->transform().parent() ? &g->transform().parent()->gameObject() : nullptr) {
        if (test(*g)) return g;
    }
    return nullptr;
}

// A Button counts even when it is disabled or not interactable: it then still takes the press
// instead of letting it through to an ancestor, and release checks both flags before clicking. Up
// handlers count because release delivers the up only to the object chosen here.
bool pressTarget(const GameObject& g) {
    return hasHandler<IPointerDownHandler>(g, EventTriggerType::PointerDown) ||
           hasHandler<IPointerClickHandler>(g, EventTriggerType::PointerClick) ||
           hasHandler<IPointerUpHandler>(g, EventTriggerType::PointerUp) || g.getComponent<Button>() != nullptr;
}

// Looked up apart from the press target, so a button inside a draggable panel can take the press
// while the panel takes the drag. An end-drag handler alone does not make an object a drag target.
bool dragTarget(const GameObject& g) {
    return hasHandler<IDragHandler>(g, EventTriggerType::Drag) ||
           hasHandler<IBeginDragHandler>(g, EventTriggerType::BeginDrag);
}

// Delivers one kind of event to every handler on the object. Components are collected first
// so a handler that changes the object is safe.
template <class Handler, class Call>
void deliver(GameObject* go, EventTriggerType kind, PointerEventData& e, Call call) {
    if (!go) return;
    std::vector<Ref<engine::core::Component>> comps;
    for (const auto& c : go->components()) comps.emplace_back(c.get());
    for (auto& r : comps) {
        engine::core::Component* c = r.get();
        // Tested anew for each component: a handler that ran just before may have destroyed this
        // one or deactivated the object, and then it gets no event.
        if (!c || !go->activeInHierarchy()) continue;
        auto* b = dynamic_cast<engine::core::Behaviour*>(c);
        if (!b || !b->enabled()) continue;
        if (auto* h = dynamic_cast<Handler*>(c)) call(*h);
        if (auto* t = dynamic_cast<EventTrigger*>(c)) t->dispatch(kind, e);
    }
}

// Parents go in before their children and earlier siblings before later ones, which is drawing
// order. An inactive object leaves out its whole subtree.
void collect(GameObject& g, std::vector<GameObject*>& out) {
    if (!g.activeInHierarchy()) return;
    out.push_back(&g);
    for (auto* c : g.transform().children()) collect(c->gameObject(), out);
}

}  // namespace

void EventSystem::layoutAll() {
    for (Canvas* c : Canvas::live()) c->layout(static_cast<float>(engine::render::Screen::width()),
                                         static_cast<float>(engine::render::Screen::height()));
}

void EventSystem::collectTargets() {
    targets_.clear();
    auto canvases = Canvas::live();
    // The sort must be stable: canvases with equal sortingOrder keep their creation order, so the
    // later one counts as on top.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : canvases) {
        if (!c->enabled()) continue;
        collect(c->gameObject(), targets_);
    }
}

GameObject* EventSystem::raycast(Vec2 p) {
    // Rebuilt for every hit test, since handlers of an earlier event may have changed the tree.
    // targets_ holds raw pointers, so its contents should not be relied on after handlers have
    // run.
    collectTargets();
    // The list runs bottom to top, so the walk from its end meets the topmost element first.
    for (auto it = targets_.rbegin(); it != targets_.rend(); ++it) {
        GameObject* g = *it;
        auto* rt = g->getComponent<RectTransform>();
        if (!rt || !rt->enabled() || !isRaycastTarget(*g)) continue;
        if (rt->rect().contains(p)) return g;
    }
    return nullptr;
}

// The returned reference points into pointers_ and is good only until that vector grows or is
// pruned.
EventSystem::PointerState& EventSystem::state(int id) {
    for (auto& s : pointers_) {
        if (s.id == id) return s;
    }
    pointers_.push_back(PointerState{});
    pointers_.back().id = id;
    return pointers_.back();
}

// Ends a pointer in the order end-drag, up, click. A cancelled pointer still gets the first two,
// so handlers can undo their pressed or dragging state, but no click.
void EventSystem::release(PointerState& s, Vec2 position, bool cancelled) {
    PointerEventData e;
    e.pointerId = s.id;
    e.position = position;
    e.pressPosition = s.pressPosition;
    e.delta = position - s.lastPosition;
    GameObject* drag = s.drag.get();
    if (s.dragging && drag) {
        deliver<IEndDragHandler>(drag, EventTriggerType::EndDrag, e, [&](IEndDragHandler& h) { h.OnEndDrag(e); });
    }
    // Read only now because the end-drag handlers above may have destroyed the pressed object.
    GameObject* press = s.press.get();
    if (press) {
        if (auto* b = press->getComponent<Button>()) b->setPressed(false);
        deliver<IPointerUpHandler>(press, EventTriggerType::PointerUp, e, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
        // A click needs the release over the pressed element (or inside it) and no drag of it.
        GameObject* under = cancelled ? nullptr : raycast(position);
        bool over = false;
        for (GameObject* g = under; g; g = g->transform().parent() ? &g->transform().parent()->gameObject() : nullptr) {
            if (g == press) over = true;
        }
        // The up handlers have run since press was read, so the reference is tested again before
        // the pointer is used.
        if (over && s.press) {
            deliver<IPointerClickHandler>(press, EventTriggerType::PointerClick, e,
                                          [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
            if (s.press) {
                if (auto* b = press->getComponent<Button>(); b && b->enabled() && b->interactable) b->click();
            }
        }
    }
    // Resetting gives the entry id -1, which marks it as finished. It is not erased here because
    // callers may be looping over pointers_ or holding a reference into it; onInput does that
    // afterwards.
    s = PointerState{};
}

void EventSystem::onInput() {
    int w = engine::render::Screen::width(), h = engine::render::Screen::height();
    const unsigned long long elements = RectTransform::treeVersion();
    // layoutVersion_ works as a flag: onSceneLoaded sets it to -1 to force a pass. Changing an
    // element's anchors or sizeDelta does not cause a layout by itself.
    if (layoutVersion_ < 0 || w != lastWidth_ || h != lastHeight_ || elements != lastTreeVersion_) {
        layoutAll();
        layoutVersion_ = 0;
        lastWidth_ = w;
        lastHeight_ = h;
        lastTreeVersion_ = elements;
    }
    // Every fed event in order: a press and release inside one frame is a down, an up and a
    // click; two taps in one frame are two clicks.
    for (const engine::input::PointerEvent& ev : Input::pointerEvents()) {
        switch (ev.kind) {
            case PointerEventKind::Down: press(ev.fingerId, ev.position); break;
            case PointerEventKind::Move:
                // A finger without an entry is ignored, so after a cancel its moves and its up do
                // nothing until it goes down again.
                if (PointerState* s = find(ev.fingerId)) move(*s, ev.position);
                break;
            case PointerEventKind::Up:
                if (PointerState* s = find(ev.fingerId)) {
                    // The last stretch is handled as a move first, so a press at x 100 released at
                    // x 115 with no move between still gets begin-drag, drag and end-drag. It also
                    // leaves the delta in release at zero.
                    move(*s, ev.position);
                    release(*s, ev.position, false);
                }
                break;
            case PointerEventKind::Cancel:
                // A cancel ends every pointer, whichever finger the event names.
                for (PointerState& s : pointers_) {
                    if (s.id >= 0) release(s, s.lastPosition, true);
                }
                break;
        }
        pointers_.erase(std::remove_if(pointers_.begin(), pointers_.end(), [](const PointerState& p) { return p.id < 0; }),
                        pointers_.end());
    }
}

EventSystem::PointerState* EventSystem::find(int id) {
    for (auto& s : pointers_) {
        if (s.id == id) return &s;
    }
    return nullptr;
}

void EventSystem::press(int id, Vec2 position) {
    // A second down for a pointer that is still pressed ends the first press without a click.
    if (PointerState* old = find(id)) release(*old, old->lastPosition, true);
    // If an old press was just released, its entry now has id -1, so state() does not find it and
    // appends a new one.
    PointerState& s = state(id);
    s = PointerState{};
    s.id = id;
    s.pressPosition = s.lastPosition = position;
    PointerEventData e;
    e.pointerId = id;
    e.position = e.pressPosition = position;
    GameObject* hit = raycast(position);
    // Both may be empty when nothing suitable was hit. The entry stays, so the pointer is still
    // tracked but its events reach no one.
    s.press = handlerFor(hit, pressTarget);
    s.drag = handlerFor(hit, dragTarget);
    if (GameObject* target = s.press.get()) {
        if (auto* b = target->getComponent<Button>()) b->setPressed(true);
        deliver<IPointerDownHandler>(target, EventTriggerType::PointerDown, e,
                                     [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
    }
}

void EventSystem::move(PointerState& s, Vec2 position) {
    PointerEventData e;
    e.pointerId = s.id;
    e.position = position;
    e.pressPosition = s.pressPosition;
    e.delta = position - s.lastPosition;
    GameObject* drag = s.drag.get();
    // Measured from the press and not from the last position, so slow movement adds up: three
    // moves of 4 pixels start the drag at the third, with 12 against a threshold of 10.
    if (drag && !s.dragging && engine::core::math::distance(position, s.pressPosition) >= pixelDragThreshold) {
        s.dragging = true;
        deliver<IBeginDragHandler>(drag, EventTriggerType::BeginDrag, e, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
    }
    // The begin-drag handlers may have destroyed the object, so it is fetched again. The first
    // drag event follows in the same move, and its delta covers only this step, not the way from
    // the press.
    drag = s.drag.get();
    if (drag && s.dragging && position != s.lastPosition) {
        deliver<IDragHandler>(drag, EventTriggerType::Drag, e, [&](IDragHandler& h) { h.OnDrag(e); });
    }
    s.lastPosition = position;
}

}  // namespace engine::ui
