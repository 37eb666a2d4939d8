#pragma once
// Sets the yaw of its object straight from a drag of the first touch. Not part of the match's
// steering; kept for scenes that want a directly finger-turned object.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class GX_RotateCharacter : public engine::core::BehaviourOf<GX_RotateCharacter> {
public:
    engine::core::Vec2 startPos{0, 0};
    engine::core::Vec2 direction{0, 0};
    float Angle = 0;

    // Degrees counter-clockwise from screen up, 0 <= result < 360: up 0, left 90, down 180,
    // right 270 (and 270 for the zero vector).
    static float Vector2ToAngle(engine::core::Vec2 v);

    void update() override;
};

}  // namespace game
