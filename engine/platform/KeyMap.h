#pragma once
// SDL key codes to the engine's keys.

#include <cstdint>

#include "engine/input/Input.h"

namespace engine::platform {

class KeyMap {
public:
    // False for keys the game does not read.
    static bool translate(int32_t sdlKeycode, engine::input::Key& out);
};

}  // namespace engine::platform
