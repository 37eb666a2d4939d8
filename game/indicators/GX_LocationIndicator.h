#pragma once
// Places a label's parts in screen pixels every frame: above its leader while the leader is in
// view (arrow pointing down at it), else where the line from the screen centre toward the
// leader meets a rectangle around the centre, the arrow turned toward the leader. The parts
// are transforms on a screen-space overlay canvas, so their world positions are pixels.

#include <optional>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace game {

class GX_LocationIndicator : public engine::core::BehaviourOf<GX_LocationIndicator> {
public:
    // The leader to track; set before the component is enabled.
    engine::core::Ref<engine::core::GameObject> TargetToIndicate;
    // Off-screen rectangle as a fraction of the screen (1 = the screen's edge). [Limits: 0..1]
    float offScreenPositionOffset = 1;
    // Offsets of the label part from the leader's screen point and of the arrow from the label
    // part, in canvas units (pixels on an unscaled canvas; the canvas's scale factor applies).
    engine::core::Vec3 onScreenPositionOffset{0, 100, 0};
    engine::core::Vec3 onScreenPositionOffsetArrow{0, 100, 0};
    // Off screen, the arrow sits on the rectangle and the label part further toward the screen
    // centre, beside the arrow: its centre is moved along the line to the centre until it
    // leaves a box of this half-size (canvas units) around the arrow. Zero puts both on the
    // same point.
    engine::core::Vec2 offScreenLabelGap{0, 0};
    engine::core::Ref<engine::core::Transform> UiStational;   // moves, never turns
    engine::core::Ref<engine::core::Transform> UiRotational;  // moves and turns

    // Screen point (pixels from the bottom-left, z = depth) of 4 units above the transform, or
    // nothing when the transform is missing (logged) or there is no main camera.
    std::optional<engine::core::Vec3> WorldToScreen(const engine::core::Transform* t);
    // Strictly inside the screen and the camera's depth range: the border counts as off screen.
    bool OnScreen(const engine::core::Vec3& p) const;
    void UpdateOffScreen(const engine::core::Vec3& p);
    // Whether the last pointer step found the leader in view.
    bool targetOnScreen() const { return onScreen_; }

    void start() override;
    void lateUpdate() override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;

private:
    engine::core::Ref<engine::core::Transform> targetTransform;
    bool reportedNoCamera_ = false;
    bool onScreen_ = false;
    // Pixels per canvas unit of the canvas the label part lives on.
    float canvasScale() const;
};

}  // namespace game
