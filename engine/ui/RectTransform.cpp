#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/core/SceneLoader.h"

namespace engine::ui {

using engine::core::Vec2;
using engine::core::Vec3;

void RectTransform::applyLayout(const Rect& parent) {
    Vec2 ps(parent.width, parent.height);
    size_ = sizeFor(ps);
    Vec2 ref = Vec2(parent.x, parent.y) + ps * (anchorMin + (anchorMax - anchorMin) * pivot);
    Vec2 p = ref + anchoredPosition;
    Vec3 cur = transform().position();
    transform().setPosition(Vec3(p.x, p.y, cur.z));
}

Rect RectTransform::rect() const {
    Vec3 p = transform().position();
    return Rect{p.x - size_.x * pivot.x, p.y - size_.y * pivot.y, size_.x, size_.y};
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
