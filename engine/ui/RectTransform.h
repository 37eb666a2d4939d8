#pragma once
// Layout of a user-interface element on a screen-space overlay canvas. The element's world
// position (its Transform) is the pixel position of its pivot, from the screen's bottom-left;
// anchors place it relative to the parent's rectangle when the layout is (re)applied: at
// start and whenever the screen size changes. sizeDelta, anchoredPosition and size() are in
// canvas units, which the canvas's scale factor (CanvasScaler) turns into pixels; rect() is
// in pixels. Game code may move an element by setting its world position directly; that
// position holds until the next layout.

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
    // Places the element in the parent's rectangle (pixels; sets the transform's world
    // position) on a canvas of the given scale factor (pixels per canvas unit).
    void applyLayout(const Rect& parent, float scale = 1.0f);
    // Makes the element exactly cover a rectangle in pixels (a safe area, say).
    void fill(const Rect& pixels, float scale = 1.0f);
    // The element's rectangle now, in pixels: around its world position, with the size of the
    // last layout times the element's scale.
    Rect rect() const;
    engine::core::Vec2 size() const { return size_; }  // canvas units
    void setSize(engine::core::Vec2 s) { size_ = s; }

    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;

    // Changes whenever an element joins (first becomes active) or leaves the process's user
    // interface, so the event system re-lays out only then, not on every object made elsewhere.
    static unsigned long long treeVersion() { return treeVersion_; }
    void awake() override { ++treeVersion_; }
    void onDestroy() override { ++treeVersion_; }

private:
    static inline unsigned long long treeVersion_ = 0;
    engine::core::Vec2 size_{100, 100};
};

}  // namespace engine::ui
