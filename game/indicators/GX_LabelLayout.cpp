/*
 * Moves labels apart greedily. arrange() collects the active labels as boxes, puts the player's
 * first, and gives each in turn the cheapest grid offset whose box clears the blockers and the
 * labels already placed; a placed label is not moved again for a later one. It starts from the
 * positions the pointers wrote in lateUpdate, so it has to run after them. LabelLayoutSystem calls
 * it for each layout in the static enabled_ list, which onEnable and onDisable maintain.
 */
#include "game/indicators/GX_LabelLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "engine/core/GameObject.h"
#include "engine/core/SceneLoader.h"
#include "engine/render/Screen.h"
#include "game/indicators/GX_Indicator.h"
#include "game/indicators/GX_LocationIndicator.h"
#include "game/state/MatchState.h"

namespace game {

using engine::core::Transform;
using engine::core::Vec2;
using engine::core::Vec3;
using engine::ui::Rect;
using engine::ui::RectTransform;

namespace {

Rect unite(const Rect& a, const Rect& b) {
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

Rect grow(const Rect& r, float d) { return Rect{r.x - d, r.y - d, r.width + 2 * d, r.height + 2 * d}; }

// The comparisons are strict, so boxes that only touch along an edge count as apart.
bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

Rect shifted(const Rect& r, Vec2 d) { return Rect{r.x + d.x, r.y + d.y, r.width, r.height}; }

// Grid steps (along, across), nearest first, sliding along preferred to moving across.
const std::vector<std::pair<int, int>>& candidateSteps() {
    static const std::vector<std::pair<int, int>> steps = [] {
        std::vector<std::pair<int, int>> s;
        for (int a = -32; a <= 32; ++a) {
            for (int c = -16; c <= 16; ++c) s.emplace_back(a, c);
        }
        // A step along costs 2 and a step across 3, so the order starts (0,0), (-1,0), (1,0),
        // (0,-1), (0,1). With (0,0) first, a label that is already free stays put; the stable sort
        // leaves ties in the order they were generated.
        std::stable_sort(s.begin(), s.end(), [](auto l, auto r) {
            auto cost = [](std::pair<int, int> p) { return std::abs(p.first) * 2 + std::abs(p.second) * 3; };
            return cost(l) < cost(r);
        });
        return s;
    }();
    return steps;
}

struct Item {
    GX_Indicator* label;
    Transform* part;
    Transform* arrow;
    Rect box;
    bool player;
    Vec2 along;   // the direction it may slide in first
    Vec2 across;  // then this one
    bool inwardOnly;  // off screen: never further out than the pointer put it
};

// A transform without a RectTransform counts as a point, so its position still widens the united
// box.
Rect rectOf(Transform* t) {
    if (!t) return Rect{};
    if (auto* rt = t->gameObject().getComponent<RectTransform>()) return rt->rect();
    const Vec3 p = t->position();
    return Rect{p.x, p.y, 0, 0};
}

}  // namespace

void GX_LabelLayout::onEnable() {
    // Erasing its own entry first prevents a duplicate, and dead references are dropped in the
    // same pass.
    std::erase_if(enabled_, [this](const auto& r) { return !r || r.get() == this; });
    enabled_.emplace_back(this);
}

void GX_LabelLayout::onDisable() {
    std::erase_if(enabled_, [this](const auto& r) { return !r || r.get() == this; });
}

// Returns a snapshot, so a layout switched on or off while the caller loops over it cannot upset
// the iteration.
std::vector<GX_LabelLayout*> GX_LabelLayout::enabledLayouts() {
    std::vector<GX_LabelLayout*> out;
    for (const auto& r : enabled_) {
        if (GX_LabelLayout* l = r.get(); l && l->isActiveAndEnabled()) out.push_back(l);
    }
    return out;
}

void GX_LabelLayout::arrange() {
    const float w = static_cast<float>(engine::render::Screen::width());
    const float h = static_cast<float>(engine::render::Screen::height());
    const float k = std::max(1e-3f, transform().lossyScale().y);
    // Converts canvas units to screen units: spacing 4 at scale 1.5 gives a gap of 6.
    const float gap = spacing * k;
    const GX_Indicator* playerLabel = nullptr;
    if (GX_GroupData* p = MatchState::playerRecord()) playerLabel = p->indicatorInstance.get();

    // Shown with the in-game panel only: never over the menu or an end screen.
    const bool visible = !showWith || showWith->activeInHierarchy();
    for (Transform* child : transform().children()) {
        auto* label = child->gameObject().getComponent<GX_Indicator>();
        GX_LocationIndicator* pointer = label ? label->locationIndicator.get() : nullptr;
        if (!pointer) continue;
        for (Transform* t : {pointer->UiStational.get(), pointer->UiRotational.get()}) {
            if (t && t->gameObject().activeSelf() != visible) t->gameObject().setActive(visible);
        }
    }
    if (!visible) return;

    std::vector<Item> items;
    for (Transform* child : transform().children()) {
        engine::core::GameObject& go = child->gameObject();
        if (!go.activeInHierarchy()) continue;
        auto* label = go.getComponent<GX_Indicator>();
        GX_LocationIndicator* pointer = label ? label->locationIndicator.get() : nullptr;
        if (!label || !pointer || !pointer->isActiveAndEnabled()) continue;
        Transform* part = pointer->UiStational.get();
        Transform* arrow = pointer->UiRotational.get();
        if (!part) continue;
        Item it{label, part, arrow, unite(rectOf(part), arrow ? rectOf(arrow) : rectOf(part)), label == playerLabel,
                Vec2(0, 1), Vec2(1, 0), false};
        if (!pointer->targetOnScreen()) {
            // Along the edge it sits on, then inward.
            const Vec2 c(it.box.x + it.box.width / 2 - w / 2, it.box.y + it.box.height / 2 - h / 2);
            // Dividing by the screen size makes the two axes comparable: on a 1000 by 500 screen a
            // box centred at (950, 400) is 0.45 out sideways and 0.30 vertically, so it belongs to
            // a side edge and slides vertically.
            const bool side = std::fabs(c.x) / std::max(1.0f, w) > std::fabs(c.y) / std::max(1.0f, h);
            it.along = side ? Vec2(0, 1) : Vec2(1, 0);
            it.across = side ? Vec2(c.x > 0 ? -1.0f : 1.0f, 0) : Vec2(0, c.y > 0 ? -1.0f : 1.0f);
            it.inwardOnly = true;
        }
        items.push_back(it);
    }
    // Earlier items get first pick of the free space; the stable partition leaves the other labels
    // in child order.
    std::stable_partition(items.begin(), items.end(), [](const Item& i) { return i.player; });

    std::vector<Rect> taken;
    for (const auto& b : blockers) {
        RectTransform* rt = b.get();
        if (!rt || !rt->isActiveAndEnabled()) continue;
        taken.push_back(rt->rect());
    }
    const Rect screen{gap, gap, w - 2 * gap, h - 2 * gap};
    for (Item& it : items) {
        const Rect box = it.box;
        // Inside the screen first.
        Vec2 base(0, 0);
        if (box.x < screen.x) base.x = screen.x - box.x;
        else if (box.x + box.width > screen.x + screen.width) base.x = screen.x + screen.width - box.x - box.width;
        if (box.y < screen.y) base.y = screen.y - box.y;
        else if (box.y + box.height > screen.y + screen.height) base.y = screen.y + screen.height - box.y - box.height;
        // A step is a quarter of the box's extent in that direction, but at least 2 so that tiny
        // boxes still move: a 120 by 40 box sliding vertically moves by 10.
        const float stepAlong = std::max(2.0f, (std::fabs(it.along.x) * box.width + std::fabs(it.along.y) * box.height) / 4);
        const float stepAcross = std::max(2.0f, (std::fabs(it.across.x) * box.width + std::fabs(it.across.y) * box.height) / 4);
        // Also the fallback when no candidate is free: the label is pulled into the screen but may
        // overlap.
        Vec2 chosen = base;
        for (auto [a, c] : candidateSteps()) {
            if (it.inwardOnly && c < 0) continue;
            const Vec2 d = base + it.along * (static_cast<float>(a) * stepAlong) + it.across * (static_cast<float>(c) * stepAcross);
            const Rect r = shifted(box, d);
            if (r.x < 0 || r.y < 0 || r.x + r.width > w || r.y + r.height > h) continue;
            // Only this box is grown, because the taken ones are stored without a margin; growing
            // both would double the gap.
            const Rect g = grow(r, gap);
            bool free = true;
            for (const Rect& t : taken) {
                if (overlap(g, t)) {
                    free = false;
                    break;
                }
            }
            if (free) {
                chosen = d;
                break;
            }
        }
        const Vec3 d3(chosen.x, chosen.y, 0);
        if (d3 != Vec3(0, 0, 0)) {
            it.part->setPosition(it.part->position() + d3);
            // An arrow that is the same transform as the part has already been moved.
            if (it.arrow && it.arrow != it.part) it.arrow->setPosition(it.arrow->position() + d3);
        }
        taken.push_back(shifted(box, chosen));
    }

    // The player's label is drawn last, over every other.
    for (const Item& it : items) {
        if (!it.player) continue;
        Transform& t = it.label->transform();
        if (!transform().children().empty() && transform().children().back() != &t) {
            // Detaching and attaching again puts the label at the end of the child list. The test
            // above skips this when it is already last, and the loop runs over items because the
            // child list changes here.
            t.setParent(nullptr, true);
            t.setParent(&transform(), true);
        }
    }
}

void GX_LabelLayout::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) {
    l.get(j, "blockers", blockers);
    l.get(j, "spacing", spacing);
    l.get(j, "showWith", showWith);
}

void LabelLayoutSystem::onRender() {
    for (GX_LabelLayout* l : GX_LabelLayout::enabledLayouts()) l->arrange();
}

}  // namespace game
