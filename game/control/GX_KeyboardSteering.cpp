/*
 * Turns the held keys into a unit heading and writes it to the static heading in
 * GX_TouchRotateSingle, which GX_PlayerMovement reads to turn the leader.
 */
#include "game/control/GX_KeyboardSteering.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/control/GX_TouchRotateSingle.h"
#include "game/state/MatchState.h"

namespace game {

using engine::core::Vec3;
using engine::input::Input;
using engine::input::Key;

Vec3 GX_KeyboardSteering::headingFromKeys() {
    auto held = [](Key a, Key b) { return Input::getKey(a) || Input::getKey(b); };
    float x = 0, z = 0;
    // Opposite keys add and subtract to zero, so neither wins.
    if (held(Key::RightArrow, Key::D)) x += 1;
    if (held(Key::LeftArrow, Key::A)) x -= 1;
    if (held(Key::UpArrow, Key::W)) z += 1;
    if (held(Key::DownArrow, Key::S)) z -= 1;
    const float len = std::sqrt(x * x + z * z);
    // Up and right together give (0.707, 0, 0.707), so diagonals are no longer than straight
    // headings. The length test avoids dividing by zero.
    return len > 0 ? Vec3(x / len, 0, z / len) : Vec3(0, 0, 0);
}

void GX_KeyboardSteering::update() {
    // Only while the match runs and is not paused.
    if (!MatchState::isGameStarted || engine::core::Time::timeScale() <= 0) return;
    const Vec3 h = headingFromKeys();
    if (h != Vec3(0, 0, 0)) GX_TouchRotateSingle::eulerRotation = h;
}

}  // namespace game
