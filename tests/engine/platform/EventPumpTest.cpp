/*
 * Feeds hand-made SDL events to an EventPump and checks what game code then reads from Input. The
 * fixture's helpers build one event each and pass it to handle(); the tests call
 * Input::beginFrame() before they look at keys or touches, because that step turns the collected
 * events into the frame's state. The pump's own flags, such as active() and quitRequested(), are
 * read straight after the event. Input's state is static and shared by the tests, so the engine is
 * reset around each one.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/EventPump.h"
#include "engine/platform/KeyMap.h"

using engine::core::Vec2;
using engine::input::Input;
using engine::input::Key;
using engine::input::TouchPhase;
using engine::platform::EventPump;

namespace {

// A 640 x 360 window on a screen with twice the pixels per point.
class EventPumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::core::Engine::reset();
        pump.setGeometry(640, 360, 1280, 720);
    }
    void TearDown() override { engine::core::Engine::reset(); }

    // SDL_Event is a union, so the coordinates must go into the member that the event type
    // selects: motion for movement, button for presses and releases.
    void mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.which = which;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.which = which;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        pump.handle(e);
    }
    // SDL gives finger positions as fractions of the window, 0 to 1 from the top left, unlike the
    // mouse's window points. The default device just has to differ from SDL_MOUSE_TOUCHID.
    void finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 7) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = device;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        pump.handle(e);
    }
    void key(Uint32 type, SDL_Keycode code, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = code;
        e.key.repeat = repeat ? 1 : 0;
        pump.handle(e);
    }
    void window(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        pump.handle(e);
    }
    // Finds a touch by id, so tests need not rely on the list's order. The result is null when no
    // touch has that id, hence the ASSERT_TRUE before the first use of one.
    const engine::input::Touch* touch(int id) {
        for (const auto& t : Input::touches()) {
            if (t.fingerId == id) return &t;
        }
        return nullptr;
    }
    EventPump pump;
};

}  // namespace

TEST_F(EventPumpTest, TheMouseIsTouchZeroInDrawablePixelsFromTheBottomLeft) {
    mouse(SDL_MOUSEBUTTONDOWN, 100, 50);
    Input::beginFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).fingerId, 0);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);
    // Two pixels per point and y flipped: x = 100 * 2 = 200, y = (360 - 50) * 2 = 620. Moving up
    // the window by 10 points therefore gives a delta of +20 in y.
    EXPECT_EQ(Input::getTouch(0).position, Vec2(200, 620));
    mouse(SDL_MOUSEMOTION, 110, 40);
    Input::beginFrame();
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::getTouch(0).deltaPosition, Vec2(20, 20));
    mouse(SDL_MOUSEBUTTONUP, 110, 40);
    Input::beginFrame();
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    // Moving without a button held is no touch.
    mouse(SDL_MOUSEMOTION, 200, 200);
    Input::beginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(EventPumpTest, EachPhysicalInputArrivesOnce) {
    // Mouse events SDL made from a finger, and finger events it made from the mouse, are
    // dropped: the finger and the mouse already count as themselves.
    mouse(SDL_MOUSEBUTTONDOWN, 100, 50, SDL_TOUCH_MOUSEID);
    finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID);
    Input::beginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
    finger(SDL_FINGERDOWN, 1, 0.25f, 0.75f);
    Input::beginFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).fingerId, 0) << "the first finger is touch 0";
    // 0.25 * 1280 = 320 and (1 - 0.75) * 720 = 180.
    EXPECT_EQ(Input::getTouch(0).position, Vec2(320, 180));
}

// The held mouse takes id 0, so fingers 501 and 502 become 1 and 2.
TEST_F(EventPumpTest, FingersGetSmallIdsThatAreReusedAfterTheyLift) {
    mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    finger(SDL_FINGERDOWN, 501, 0.1f, 0.1f);
    finger(SDL_FINGERDOWN, 502, 0.2f, 0.2f);
    Input::beginFrame();
    ASSERT_EQ(Input::touchCount(), 3);
    ASSERT_TRUE(touch(1));
    ASSERT_TRUE(touch(2));
    finger(SDL_FINGERMOTION, 502, 0.3f, 0.2f);
    Input::beginFrame();
    EXPECT_EQ(touch(2)->phase, TouchPhase::Moved);
    EXPECT_FLOAT_EQ(touch(2)->position.x, 0.3f * 1280);
    finger(SDL_FINGERUP, 501, 0.1f, 0.1f);
    Input::beginFrame();
    EXPECT_EQ(touch(1)->phase, TouchPhase::Ended);
    // Finger 501 has had its Ended frame, so id 1 is free again while 502 keeps id 2.
    finger(SDL_FINGERDOWN, 503, 0.5f, 0.5f);
    Input::beginFrame();
    ASSERT_TRUE(touch(1)) << "the freed id goes to the next finger";
    EXPECT_EQ(touch(1)->phase, TouchPhase::Began);
    // A finger the pump never saw go down is ignored.
    finger(SDL_FINGERMOTION, 999, 0.9f, 0.9f);
    finger(SDL_FINGERUP, 999, 0.9f, 0.9f);
    Input::beginFrame();
    EXPECT_EQ(Input::touchCount(), 3);
    // The pump counts the mouse too: mouse, 502 and 503.
    EXPECT_EQ(pump.activeTouches(), 3);
}

TEST_F(EventPumpTest, KeysIgnoreRepeatsAndF11AsksForFullscreen) {
    key(SDL_KEYDOWN, SDLK_SPACE);
    key(SDL_KEYDOWN, SDLK_SPACE, true);
    key(SDL_KEYDOWN, SDLK_F11);
    key(SDL_KEYDOWN, SDLK_z);  // not a game key
    Input::beginFrame();
    EXPECT_TRUE(Input::getKeyDown(Key::Space));
    EXPECT_TRUE(Input::getKey(Key::F11));
    // F11 is both an ordinary key and a request; taking the request clears it, so one press
    // toggles once.
    EXPECT_TRUE(pump.takeFullscreenToggle());
    EXPECT_FALSE(pump.takeFullscreenToggle());
    key(SDL_KEYUP, SDLK_SPACE);
    Input::beginFrame();
    EXPECT_TRUE(Input::getKeyUp(Key::Space));
    EXPECT_FALSE(Input::getKey(Key::Space));
}

TEST_F(EventPumpTest, LosingFocusReleasesEverythingAndPausesUntilItComesBack) {
    key(SDL_KEYDOWN, SDLK_UP);
    mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f);
    Input::beginFrame();
    EXPECT_TRUE(pump.active());
    // No key-up, button-up or finger-up event follows, so the pump itself has to release whatever
    // was held.
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_FALSE(pump.active());
    Input::beginFrame();
    EXPECT_FALSE(Input::getKey(Key::UpArrow));
    for (const auto& t : Input::touches()) {
        EXPECT_TRUE(t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) << t.fingerId;
    }
    EXPECT_EQ(pump.activeTouches(), 0);
    window(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_TRUE(pump.active());
    window(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_FALSE(pump.active());
    window(SDL_WINDOWEVENT_RESTORED);
    EXPECT_TRUE(pump.active());
    // The resize flag is cleared by taking it, like the fullscreen request.
    window(SDL_WINDOWEVENT_SIZE_CHANGED);
    EXPECT_TRUE(pump.takeResized());
    EXPECT_FALSE(pump.takeResized());
    EXPECT_FALSE(pump.quitRequested());
    window(SDL_WINDOWEVENT_CLOSE);
    EXPECT_TRUE(pump.quitRequested());
}

TEST(KeyMap, TranslatesTheGamesKeys) {
    const std::pair<SDL_Keycode, Key> cases[] = {
        {SDLK_SPACE, Key::Space}, {SDLK_UP, Key::UpArrow}, {SDLK_q, Key::Q},          {SDLK_e, Key::E},
        {SDLK_ESCAPE, Key::Escape}, {SDLK_F11, Key::F11}, {SDLK_KP_ENTER, Key::Return}, {SDLK_p, Key::P}};
    for (const auto& [code, expect] : cases) {
        // Starts at a value no row expects, so a translate() that returned true without setting k
        // would fail the next check.
        Key k = Key::Count;
        EXPECT_TRUE(engine::platform::KeyMap::translate(code, k)) << code;
        EXPECT_EQ(k, expect) << code;
    }
    Key k;
    EXPECT_FALSE(engine::platform::KeyMap::translate(SDLK_F1, k));
}
