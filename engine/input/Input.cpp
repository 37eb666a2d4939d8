/*
 * Queues key and touch events as they arrive and applies them once per frame, so that queries give
 * the same answer throughout a frame. The key and touch calls all go through feed(), where a tap
 * may drop the event. beginFrame() then clears last frame's edges and replays the queue in order
 * into key flags, touches and pointer events.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>

#include "engine/core/Reset.h"

namespace engine::input {
namespace {
// Starts fresh with every Engine::reset().
[[maybe_unused]] const bool kReset = core::registerReset(&Input::reset);

enum class EventKind { KeyDown, KeyUp, TouchDown, TouchMove, TouchUp, Cancel };

struct Event {
    EventKind kind;
    Key key = Key::Space;
    int finger = 0;
    Vec2 position{0, 0};
};

// held lasts from press to release, while down, up and pointerEvents describe a single frame.
struct State {
    std::array<bool, static_cast<size_t>(Key::Count)> held{};
    std::array<bool, static_cast<size_t>(Key::Count)> down{};
    std::array<bool, static_cast<size_t>(Key::Count)> up{};
    std::vector<Touch> touches;
    std::vector<PointerEvent> pointerEvents;
    std::vector<Event> queue;
};

State& st() {
    static State s;
    return s;
}

// The tap lives outside State, so reset() leaves it installed.
Input::FeedTap& feedTap() {
    static Input::FeedTap t;
    return t;
}

size_t idx(Key k) { return static_cast<size_t>(k); }

// Finished touches are skipped, so a finger that lifts and lands again within a frame gets a
// second entry. The pointer is valid only until touches grows or shrinks.
Touch* findTouch(int finger) {
    for (auto& t : st().touches) {
        if (t.fingerId == finger && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return &t;
    }
    return nullptr;
}

}  // namespace

// Key::Count is one past the last array slot, so the queries reject it before indexing.
bool Input::getKeyDown(Key k) { return k != Key::Count && st().down[idx(k)]; }
bool Input::getKey(Key k) { return k != Key::Count && st().held[idx(k)]; }
bool Input::getKeyUp(Key k) { return k != Key::Count && st().up[idx(k)]; }
int Input::touchCount() { return static_cast<int>(st().touches.size()); }
Touch Input::getTouch(int index) {
    if (index < 0 || index >= touchCount()) return Touch{};
    return st().touches[static_cast<size_t>(index)];
}
const std::vector<Touch>& Input::touches() { return st().touches; }
const std::vector<PointerEvent>& Input::pointerEvents() { return st().pointerEvents; }

void Input::keyDown(Key k) { feed({FedEvent::Kind::KeyDown, k}); }
void Input::keyUp(Key k) { feed({FedEvent::Kind::KeyUp, k}); }
void Input::touchDown(int f, Vec2 p) { feed({FedEvent::Kind::TouchDown, Key::Space, f, p}); }
void Input::touchMove(int f, Vec2 p) { feed({FedEvent::Kind::TouchMove, Key::Space, f, p}); }
void Input::touchUp(int f, Vec2 p) { feed({FedEvent::Kind::TouchUp, Key::Space, f, p}); }
void Input::cancelAllTouches() { feed({FedEvent::Kind::CancelTouches}); }

void Input::setFeedTap(FeedTap t) { feedTap() = std::move(t); }

void Input::feed(const FedEvent& e) {
    // A tap that returns false swallows the event; with no tap set, everything passes.
    if (const FeedTap& t = feedTap(); t && !t(e)) return;
    // The table is indexed by the value of FedEvent::Kind, so its order must match that enum.
    // Values beyond its end are ignored.
    static constexpr EventKind kinds[] = {EventKind::KeyDown,   EventKind::KeyUp,   EventKind::TouchDown,
                                          EventKind::TouchMove, EventKind::TouchUp, EventKind::Cancel};
    auto kind = static_cast<size_t>(e.kind);
    if (kind >= std::size(kinds)) return;
    st().queue.push_back({kinds[kind], e.key, e.fingerId, e.position});
}

void Input::reset() { st() = State{}; }

// Must run before the frame's queries, since queued events are invisible until then.
void Input::beginFrame() {
    State& s = st();
    s.down.fill(false);
    s.up.fill(false);
    s.pointerEvents.clear();
    // Touches that ended last frame are gone; the rest start as stationary.
    s.touches.erase(std::remove_if(s.touches.begin(), s.touches.end(),
                                   [](const Touch& t) {
                                       return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
                                   }),
                    s.touches.end());
    for (auto& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vec2(0, 0);
    }
    for (const Event& e : s.queue) {
        switch (e.kind) {
            case EventKind::KeyDown:
                if (e.key == Key::Count) break;
                // Repeats while a key is held give no new down edge. A press and release within
                // one frame sets both down and up and leaves held false.
                if (!s.held[idx(e.key)]) s.down[idx(e.key)] = true;
                s.held[idx(e.key)] = true;
                break;
            case EventKind::KeyUp:
                if (e.key == Key::Count) break;
                if (s.held[idx(e.key)]) s.up[idx(e.key)] = true;
                s.held[idx(e.key)] = false;
                break;
            case EventKind::TouchDown:
                s.pointerEvents.push_back({PointerEventKind::Down, e.finger, e.position});
                // A second down for a finger already touching only moves it, though the pointer
                // event is still recorded.
                if (Touch* t = findTouch(e.finger)) {
                    t->position = e.position;
                } else {
                    s.touches.push_back(Touch{e.finger, e.position, Vec2(0, 0), TouchPhase::Began});
                }
                break;
            case EventKind::TouchMove:
                s.pointerEvents.push_back({PointerEventKind::Move, e.finger, e.position});
                if (Touch* t = findTouch(e.finger)) {
                    // Several moves in a frame add up: 10 to 14 to 20 gives a delta of 10.
                    t->deltaPosition += e.position - t->position;
                    t->position = e.position;
                    // Began is kept so that a touch that lands and moves in one frame is still
                    // seen as new.
                    if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
                }
                break;
            case EventKind::TouchUp:
                s.pointerEvents.push_back({PointerEventKind::Up, e.finger, e.position});
                if (Touch* t = findTouch(e.finger)) {
                    t->deltaPosition += e.position - t->position;
                    t->position = e.position;
                    // A tap shorter than a frame shows only as Ended here; pointerEvents holds
                    // both its Down and its Up.
                    t->phase = TouchPhase::Ended;
                }
                break;
            case EventKind::Cancel:
                // Finger -1 stands for all fingers. The cancelled touches stay readable this frame
                // and are removed by the next beginFrame().
                s.pointerEvents.push_back({PointerEventKind::Cancel, -1, Vec2(0, 0)});
                for (auto& t : s.touches) t.phase = TouchPhase::Canceled;
                break;
        }
    }
    s.queue.clear();
}

}  // namespace engine::input
