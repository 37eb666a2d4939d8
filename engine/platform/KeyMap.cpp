/*
 * A single switch turns SDL key codes into engine keys, and its result tells EventPump whether to
 * handle the event at all. Codes follow the keyboard layout, not the physical position of a key.
 */
#include "engine/platform/KeyMap.h"

#include <SDL.h>

namespace engine::platform {

using engine::input::Key;

bool KeyMap::translate(int32_t code, Key& out) {
    switch (code) {
        case SDLK_SPACE: out = Key::Space; return true;
        case SDLK_UP: out = Key::UpArrow; return true;
        case SDLK_DOWN: out = Key::DownArrow; return true;
        case SDLK_LEFT: out = Key::LeftArrow; return true;
        case SDLK_RIGHT: out = Key::RightArrow; return true;
        case SDLK_q: out = Key::Q; return true;
        case SDLK_e: out = Key::E; return true;
        case SDLK_ESCAPE: out = Key::Escape; return true;
        case SDLK_RETURN:
        // Both Enter keys become one engine key.
        case SDLK_KP_ENTER: out = Key::Return; return true;
        case SDLK_F11: out = Key::F11; return true;
        case SDLK_p: out = Key::P; return true;
        case SDLK_w: out = Key::W; return true;
        case SDLK_a: out = Key::A; return true;
        case SDLK_s: out = Key::S; return true;
        case SDLK_d: out = Key::D; return true;
        // The output is left unwritten here, so callers must check the result first.
        default: return false;
    }
}

}  // namespace engine::platform
