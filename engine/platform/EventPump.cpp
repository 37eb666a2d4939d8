/*
 * Each SDL event goes through handle, which either updates window flags for later reading or
 * passes a key or touch on to Input. The mouse state and the finger list together decide which
 * touch numbers are taken, and the held-key list decides which key events get through. Positions
 * are scaled by the sizes last given to setGeometry, so those must be current before events are
 * handled. releaseAll empties all three records, after which late releases and finger motions find
 * no entry and are dropped.
 */
#include "engine/platform/EventPump.h"

#include <SDL.h>

#include <algorithm>
#include <utility>

#include "engine/input/Input.h"
#include "engine/platform/KeyMap.h"

namespace engine::platform {

using engine::core::Vec2;
using engine::input::Input;
using engine::input::Key;

void EventPump::configureHints() {
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
}

void EventPump::setGeometry(int ww, int wh, int dw, int dh) {
    // Sizes are kept at 1 or more because toPixels divides by the window size.
    windowW_ = std::max(1, ww);
    windowH_ = std::max(1, wh);
    drawableW_ = std::max(1, dw);
    drawableH_ = std::max(1, dh);
}

// Scales points to pixels and flips y, as SDL counts from the top. With an 800x600 window and a
// 1600x1200 drawable, (100, 50) becomes (200, 1100).
Vec2 EventPump::toPixels(float x, float y) const {
    float sx = static_cast<float>(drawableW_) / static_cast<float>(windowW_);
    float sy = static_cast<float>(drawableH_) / static_cast<float>(windowH_);
    return Vec2(x * sx, static_cast<float>(drawableH_) - y * sy);
}

// Reading clears the flag, so several size events between two calls are reported as one.
bool EventPump::takeResized() { return std::exchange(resized_, false); }
bool EventPump::takeFullscreenToggle() { return std::exchange(fullscreenToggle_, false); }

int EventPump::activeTouches() const { return static_cast<int>(fingers_.size()) + (mouseDown_ ? 1 : 0); }

// Finds the touch number of a finger by its device and finger ids together. An unknown finger gets
// -1, or a new entry when create is set.
int EventPump::fingerSlot(int64_t touchId, int64_t fingerId, bool create) {
    for (const Finger& f : fingers_) {
        if (f.touchId == touchId && f.fingerId == fingerId) return f.slot;
    }
    if (!create) return -1;
    // The smallest id not held by the mouse or another finger: the first finger is touch 0.
    int slot = 0;
    // With the mouse down and fingers on 1 and 3, this tries 0 and 1, then settles on 2.
    for (;;) {
        bool used = mouseDown_ && slot == 0;
        for (const Finger& f : fingers_) used = used || f.slot == slot;
        if (!used) break;
        ++slot;
    }
    fingers_.push_back({touchId, fingerId, slot});
    return slot;
}

void EventPump::freeFinger(int64_t touchId, int64_t fingerId) {
    fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(),
                                  [&](const Finger& f) { return f.touchId == touchId && f.fingerId == fingerId; }),
                   fingers_.end());
}

void EventPump::releaseAll() {
    // The mouse has no up event of its own here, so its touch ends at the last position seen.
    if (mouseDown_) Input::touchUp(0, mousePosition_);
    mouseDown_ = false;
    if (!fingers_.empty()) Input::cancelAllTouches();
    fingers_.clear();
    for (int k : heldKeys_) Input::keyUp(static_cast<Key>(k));
    heldKeys_.clear();
}

void EventPump::poll() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
}

void EventPump::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: quit_ = true; break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Only the change from focused to unfocused releases input; a repeated event
                    // does nothing.
                    if (focused_) releaseAll();
                    focused_ = false;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: focused_ = true; break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    if (!minimised_) releaseAll();
                    minimised_ = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN: minimised_ = false; break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED: resized_ = true; break;
                default: break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            Key k;
            // Repeats and unmapped keys leave here, before k is read.
            if (e.key.repeat || !KeyMap::translate(e.key.keysym.sym, k)) break;
            int code = static_cast<int>(k);
            auto held = std::find(heldKeys_.begin(), heldKeys_.end(), code);
            if (e.type == SDL_KEYDOWN) {
                // The list holds engine keys, not SDL codes, so keypad Enter pressed while Return
                // is held adds no second press.
                if (held != heldKeys_.end()) break;
                heldKeys_.push_back(code);
                Input::keyDown(k);
                if (k == Key::F11) fullscreenToggle_ = true;
            } else {
                // A key already let go by releaseAll sends no second up when it is physically
                // released.
                if (held == heldKeys_.end()) break;
                heldKeys_.erase(held);
                Input::keyUp(k);
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            mousePosition_ = toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            if (!mouseDown_) {
                // A finger already holding touch 0 keeps it; the mouse waits for it to lift.
                bool taken = false;
                for (const Finger& f : fingers_) taken = taken || f.slot == 0;
                if (taken) break;
                mouseDown_ = true;
                Input::touchDown(0, mousePosition_);
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            mousePosition_ = toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            // Motion with no button down only updates the stored position.
            if (mouseDown_) Input::touchMove(0, mousePosition_);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            mousePosition_ = toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            // A press that was refused, or already ended by releaseAll, gets no up.
            if (mouseDown_) Input::touchUp(0, mousePosition_);
            mouseDown_ = false;
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            // SDL gives finger positions as fractions of the window, so they scale straight to the
            // drawable: (0.25, 0.25) on 1600x1200 becomes (400, 900).
            Vec2 p(e.tfinger.x * static_cast<float>(drawableW_), (1.0f - e.tfinger.y) * static_cast<float>(drawableH_));
            if (e.type == SDL_FINGERDOWN) {
                int slot = fingerSlot(e.tfinger.touchId, e.tfinger.fingerId, true);
                Input::touchDown(slot, p);
            } else {
                int slot = fingerSlot(e.tfinger.touchId, e.tfinger.fingerId, false);
                if (slot < 0) break;
                if (e.type == SDL_FINGERMOTION) {
                    Input::touchMove(slot, p);
                } else {
                    Input::touchUp(slot, p);
                    // Removing the entry frees its number for the next finger or the mouse.
                    freeFinger(e.tfinger.touchId, e.tfinger.fingerId);
                }
            }
            break;
        }
        default: break;
    }
}

}  // namespace engine::platform
