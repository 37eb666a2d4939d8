#pragma once
// Polled input: keys that went down this frame, held keys, touches (the mouse drives touch 0
// on desktop) and the mouse. The platform layer or a bot feeds events at any time; the
// InputSystem turns them into this frame's state at the input phase of the frame, so every
// reader in the frame sees the same state.
//
// Two views of the touches of a frame:
// - touches(): one entry per finger with its phase, as a polling reader wants it. A press and
//   release inside one frame show as a single Ended touch.
// - pointerEvents(): every touch event fed since the last frame, in feeding order (down, move,
//   up, cancel). The user-interface event system reads this list, so a press and release in
//   one frame still reach it as down then up, and two taps in one frame as two of each.
// The feeding calls are the whole input of a run: the same calls in the same frames give the
// same polled state and the same pointer events, which is what a recording replays.

#include <functional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace engine::input {

using engine::core::Vec2;

// New keys go at the end (before Count): recordings store keys by number.
enum class Key { Space, UpArrow, DownArrow, LeftArrow, RightArrow, Q, E, Escape, Return, F11, P, W, A, S, D, Count };

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

enum class PointerEventKind { Down, Move, Up, Cancel };

// One fed touch event. Cancel ends every touch (fingerId is -1).
struct PointerEvent {
    PointerEventKind kind = PointerEventKind::Down;
    int fingerId = 0;
    Vec2 position{0, 0};  // pixels, origin bottom-left
};

struct Touch {
    int fingerId = 0;
    Vec2 position{0, 0};       // pixels, origin bottom-left
    Vec2 deltaPosition{0, 0};
    TouchPhase phase = TouchPhase::Began;
};

// One call of the feeding functions below, as a value: what a recording keeps and a replay feeds.
struct FedEvent {
    enum class Kind { KeyDown, KeyUp, TouchDown, TouchMove, TouchUp, CancelTouches };
    Kind kind = Kind::KeyDown;
    Key key = Key::Space;  // key events
    int fingerId = 0;      // touch events
    Vec2 position{0, 0};   // touch events: pixels from the bottom-left
};

class Input {
public:
    static bool getKeyDown(Key k);  // went down this frame
    static bool getKey(Key k);      // held
    static bool getKeyUp(Key k);

    static int touchCount();
    static Touch getTouch(int index);  // index out of range: a default touch
    const static std::vector<Touch>& touches();
    // This frame's touch events in the order they were fed (see the top of this file).
    static const std::vector<PointerEvent>& pointerEvents();

    // Feeding. Positions in pixels from the bottom-left.
    static void keyDown(Key k);
    static void keyUp(Key k);
    static void touchDown(int fingerId, Vec2 position);
    static void touchMove(int fingerId, Vec2 position);
    static void touchUp(int fingerId, Vec2 position);
    static void cancelAllTouches();
    // The same as the matching call above.
    static void feed(const FedEvent& e);
    // Sees every fed event, in feeding order, before it is queued; returning false drops it.
    // One tap at a time (a recorder, or a replay that keeps the viewer's own input out of the
    // match it shows); an empty function removes it. Not cleared by reset().
    using FeedTap = std::function<bool(const FedEvent&)>;
    static void setFeedTap(FeedTap tap);

    static void reset();
    // Applies the queued events: called by InputSystem at the input phase.
    static void beginFrame();
};

class InputSystem : public engine::core::EngineSystem {
public:
    void onInput() override { Input::beginFrame(); }
};

}  // namespace engine::input
