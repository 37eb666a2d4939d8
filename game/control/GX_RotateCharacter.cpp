/*
 * Turns its object about the vertical axis to match the direction of the first finger's drag,
 * measured from where the touch began.
 */
#include "game/control/GX_RotateCharacter.h"

#include <cmath>

#include "engine/input/Input.h"
#include "engine/core/StableMath.h"

namespace game {

using engine::input::Input;
using engine::input::TouchPhase;

float GX_RotateCharacter::Vector2ToAngle(engine::core::Vec2 v) {
    // Up (0, 1) gives 0 and right (1, 0) gives 270. Adding 360 keeps the value positive, so fmod
    // yields 0 up to 360.
    return std::fmod(engine::core::stable::atan2(v.y, v.x) * engine::core::kRad2Deg - 90.0f + 360.0f, 360.0f);
}

void GX_RotateCharacter::update() {
    if (Input::touchCount() <= 0) return;
    const engine::input::Touch touch = Input::getTouch(0);
    if (touch.phase == TouchPhase::Began) {
        startPos = touch.position;
    } else if (touch.phase == TouchPhase::Moved) {
        direction = touch.position - startPos;
        Angle = Vector2ToAngle(direction);
        transform().setRotation(engine::core::math::euler(0.0f, Angle, 0.0f));
    }
}

}  // namespace game
