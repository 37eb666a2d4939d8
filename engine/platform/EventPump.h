#pragma once
// Turns SDL's events into the engine's input and the window's state. The mouse drives touch 0
// and each finger on a touch screen is a touch of its own; SDL is told not to synthesise
// mouse events from touches or touches from the mouse (and such events are dropped if they
// come anyway), so each physical input arrives once. Positions are drawable pixels from the
// bottom-left. Keys repeat-free; losing focus releases every key and touch.

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

union SDL_Event;

namespace engine::platform {

class EventPump {
public:
    // Sets the SDL hints that keep mouse and touch apart; call before SDL_Init.
    static void configureHints();

    // Window size in points and drawable size in pixels (they differ on high-DPI screens).
    void setGeometry(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);

    void poll();  // handles every pending SDL event
    void handle(const SDL_Event& e);

    bool quitRequested() const { return quit_; }
    bool focused() const { return focused_; }
    bool minimised() const { return minimised_; }
    // The game runs only while focused and not minimised.
    bool active() const { return focused_ && !minimised_; }
    // True once after the window changed size (or its drawable did).
    bool takeResized();
    // True once after F11.
    bool takeFullscreenToggle();

    // Ends every touch and releases every held key (focus loss).
    void releaseAll();
    int activeTouches() const;

    engine::core::Vec2 toPixels(float windowX, float windowY) const;

private:
    int fingerSlot(int64_t touchId, int64_t fingerId, bool create);
    void freeFinger(int64_t touchId, int64_t fingerId);

    struct Finger {
        int64_t touchId;
        int64_t fingerId;
        int slot;
    };
    int windowW_ = 1, windowH_ = 1, drawableW_ = 1, drawableH_ = 1;
    bool quit_ = false;
    bool focused_ = true;
    bool minimised_ = false;
    bool resized_ = false;
    bool fullscreenToggle_ = false;
    bool mouseDown_ = false;
    engine::core::Vec2 mousePosition_{0, 0};
    std::vector<Finger> fingers_;
    std::vector<int> heldKeys_;
};

}  // namespace engine::platform
