#pragma once
// Layout of a user-interface element on a screen-space overlay canvas, in pixels from the
// screen's bottom-left. The element's world position (its Transform) is the pixel position
// of its pivot; anchors place it relative to the parent's rectangle when the layout is
// (re)applied: at start and whenever the screen size changes. Game code may move an element
// by setting its world position directly; that position holds until the next layout.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine::ui {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // bottom-left corner and size
    bool contains(engine::core::Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

class RectTransform : public engine::core::BehaviourOf<RectTransform> {
public:
    engine::core::Vec2 anchorMin{0.5f, 0.5f};
    engine::core::Vec2 anchorMax{0.5f, 0.5f};
    engine::core::Vec2 pivot{0.5f, 0.5f};
    engine::core::Vec2 anchoredPosition{0, 0};
    engine::core::Vec2 sizeDelta{100, 100};

    // Size in pixels for a parent rectangle of the given size.
    engine::core::Vec2 sizeFor(engine::core::Vec2 parentSize) const {
        return parentSize * (anchorMax - anchorMin) + sizeDelta;
    }
    // Places the element in the parent's rectangle (sets the transform's world position).
    void applyLayout(const Rect& parent);
    // The element's rectangle now: around its world position, with the size of the last layout.
    Rect rect() const;
    engine::core::Vec2 size() const { return size_; }
    void setSize(engine::core::Vec2 s) { size_ = s; }

    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;

private:
    engine::core::Vec2 size_{100, 100};
};

}  // namespace engine::ui
