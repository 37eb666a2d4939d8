/*
 * Layout stores an element's size in canvas units and writes its pivot's pixel position to the
 * transform. rect() rebuilds the rectangle from these, so it follows later moves and scaling
 * without a new layout.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Json.h"
#include "engine/core/SceneLoader.h"

namespace engine::ui {

using engine::core::Vec2;
using engine::core::Vec3;

void RectTransform::applyLayout(const Rect& parent, float scale) {
    const float s = scale > 0 ? scale : 1.0f;
    Vec2 ps(parent.width, parent.height);
    // sizeDelta is in canvas units, so the parent's pixels are converted first: 1280 pixels at
    // scale 2 are 640 units, and full stretch with a sizeDelta of -40 gives 600.
    size_ = sizeFor(ps / s);
    Vec2 ref = Vec2(parent.x, parent.y) + ps * (anchorMin + (anchorMax - anchorMin) * pivot);
    Vec2 p = ref + anchoredPosition * s;
    Vec3 cur = transform().position();
    transform().setPosition(Vec3(p.x, p.y, cur.z));
}

void RectTransform::fill(const Rect& r, float scale) {
    const float s = scale > 0 ? scale : 1.0f;
    size_ = Vec2(r.width, r.height) / s;
    Vec3 cur = transform().position();
    transform().setPosition(Vec3(r.x + r.width * pivot.x, r.y + r.height * pivot.y, cur.z));
}

Rect RectTransform::rect() const {
    Vec3 p = transform().position();
    Vec3 k = transform().lossyScale();
    // A mirrored element has a negative scale; without fabs its width would be negative and
    // contains() could not match.
    const float w = size_.x * std::fabs(k.x), h = size_.y * std::fabs(k.y);
    return Rect{p.x - w * pivot.x, p.y - h * pivot.y, w, h};
}

void RectTransform::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) {
    l.get(j, "anchorMin", anchorMin);
    l.get(j, "anchorMax", anchorMax);
    l.get(j, "pivot", pivot);
    l.get(j, "anchoredPosition", anchoredPosition);
    l.get(j, "sizeDelta", sizeDelta);
    if (j.contains("anchor")) {  // shorthand: one anchor point for both corners
        Vec2 a;
        l.get(j, "anchor", a);
        anchorMin = anchorMax = a;
    }
    size_ = sizeDelta;
}

}  // namespace engine::ui
