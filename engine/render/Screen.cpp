/*
 * Holds the screen's size, dpi and safe-area insets in one record for the whole process, which the
 * static getters read and the setters replace only with checked values. The reset hook registered
 * here puts the defaults back.
 */
#include "engine/render/Screen.h"

#include <cmath>

#include "engine/core/Reset.h"

namespace engine::render {
namespace {
// Starts fresh with every Engine::reset().
[[maybe_unused]] const bool kScreenReset = core::registerReset(&Screen::reset);

struct ScreenState {
    int width = Screen::kDefaultWidth;
    int height = Screen::kDefaultHeight;
    float dpi = Screen::kDefaultDpi;
    Screen::Insets safe;
};

// Built on first use, so a call made while other files' statics are still initialising already
// finds it ready.
ScreenState& state() {
    static ScreenState s;
    return s;
}

}  // namespace

int Screen::width() { return state().width; }
int Screen::height() { return state().height; }
float Screen::dpi() { return state().dpi; }

void Screen::setResolution(int width, int height) {
    state().width = width < 1 ? 1 : width;
    // The lower bound keeps aspect() from dividing by zero: 800 x 0 is stored as 800 x 1.
    state().height = height < 1 ? 1 : height;
}

void Screen::setDpi(float dpi) {
    if (std::isfinite(dpi) && dpi > 0) state().dpi = dpi;
}

Screen::Insets Screen::safeAreaInsets() { return state().safe; }

void Screen::setSafeAreaInsets(Insets in) {
    auto clean = [](float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; };
    state().safe = Insets{clean(in.left), clean(in.top), clean(in.right), clean(in.bottom)};
}

void Screen::reset() { state() = ScreenState{}; }

}  // namespace engine::render
