// Polled input: fed events become the frame's state at the input phase; keys go down, stay
// held and come up once; touches run through their phases; the pointer events keep every fed
// touch event in order; the feed tap sees (and may drop) every event.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

using namespace engine::input;
using engine::core::Vec2;

namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { engine::core::Engine::reset(); }
    void TearDown() override {
        Input::setFeedTap({});
        engine::core::Engine::reset();
    }
    static std::vector<TouchPhase> phases() {
        std::vector<TouchPhase> out;
        for (const Touch& t : Input::touches()) out.push_back(t.phase);
        return out;
    }
};

TEST_F(InputTest, KeysGoDownStayHeldAndComeUpOnce) {
    Input::keyDown(Key::Space);
    EXPECT_FALSE(Input::getKey(Key::Space));  // nothing before the input phase
    Input::beginFrame();
    EXPECT_TRUE(Input::getKeyDown(Key::Space));
    EXPECT_TRUE(Input::getKey(Key::Space));
    Input::keyDown(Key::Space);  // a repeat while held is no new press
    Input::beginFrame();
    EXPECT_FALSE(Input::getKeyDown(Key::Space));
    EXPECT_TRUE(Input::getKey(Key::Space));
    Input::keyUp(Key::Space);
    Input::beginFrame();
    EXPECT_TRUE(Input::getKeyUp(Key::Space));
    EXPECT_FALSE(Input::getKey(Key::Space));
    Input::beginFrame();
    EXPECT_FALSE(Input::getKeyUp(Key::Space));

    // Down and up inside one frame: pressed and released in that frame, not held after.
    Input::keyDown(Key::P);
    Input::keyUp(Key::P);
    Input::beginFrame();
    EXPECT_TRUE(Input::getKeyDown(Key::P));
    EXPECT_TRUE(Input::getKeyUp(Key::P));
    EXPECT_FALSE(Input::getKey(Key::P));
    // The end marker is no key.
    Input::keyDown(Key::Count);
    Input::beginFrame();
    EXPECT_FALSE(Input::getKeyDown(Key::Count));
    EXPECT_FALSE(Input::getKey(Key::Count));
}

TEST_F(InputTest, TouchesRunThroughTheirPhasesWithTheirMovement) {
    Input::touchDown(0, Vec2(10, 10));
    Input::beginFrame();
    EXPECT_EQ(phases(), (std::vector<TouchPhase>{TouchPhase::Began}));
    Input::beginFrame();
    EXPECT_EQ(phases(), (std::vector<TouchPhase>{TouchPhase::Stationary}));
    Input::touchMove(0, Vec2(13, 10));
    Input::touchMove(0, Vec2(15, 14));
    Input::touchDown(1, Vec2(50, 50));
    Input::beginFrame();
    EXPECT_EQ(phases(), (std::vector<TouchPhase>{TouchPhase::Moved, TouchPhase::Began}));
    EXPECT_EQ(Input::getTouch(0).deltaPosition, Vec2(5, 4));
    EXPECT_EQ(Input::getTouch(0).position, Vec2(15, 14));
    EXPECT_EQ(Input::getTouch(1).fingerId, 1);
    Input::touchUp(0, Vec2(16, 14));
    Input::beginFrame();
    EXPECT_EQ(phases(), (std::vector<TouchPhase>{TouchPhase::Ended, TouchPhase::Stationary}));
    EXPECT_EQ(Input::getTouch(0).deltaPosition, Vec2(1, 0));
    Input::beginFrame();  // an ended touch is gone the frame after
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).fingerId, 1);
    Input::cancelAllTouches();
    Input::beginFrame();
    EXPECT_EQ(phases(), (std::vector<TouchPhase>{TouchPhase::Canceled}));
    Input::beginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
    // Out of range: a default touch.
    EXPECT_EQ(Input::getTouch(3).fingerId, 0);
    EXPECT_EQ(Input::getTouch(-1).phase, TouchPhase::Began);
}

TEST_F(InputTest, AQuickTapIsOneEndedTouchButEveryEventReachesThePointerList) {
    Input::touchDown(0, Vec2(5, 5));
    Input::touchUp(0, Vec2(5, 5));
    Input::touchDown(0, Vec2(8, 8));
    Input::touchUp(0, Vec2(8, 8));
    Input::touchMove(2, Vec2(1, 1));  // a move of no touch still reaches the list
    Input::cancelAllTouches();
    Input::beginFrame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::getTouch(1).position, Vec2(8, 8));
    std::vector<PointerEventKind> kinds;
    for (const PointerEvent& e : Input::pointerEvents()) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<PointerEventKind>{PointerEventKind::Down, PointerEventKind::Up, PointerEventKind::Down,
                                                    PointerEventKind::Up, PointerEventKind::Move,
                                                    PointerEventKind::Cancel}));
    EXPECT_EQ(Input::pointerEvents().back().fingerId, -1);
    Input::beginFrame();
    EXPECT_TRUE(Input::pointerEvents().empty());
}

TEST_F(InputTest, TheFeedTapSeesEveryEventAndMayDropIt) {
    std::vector<FedEvent::Kind> seen;
    Input::setFeedTap([&](const FedEvent& e) {
        seen.push_back(e.kind);
        return e.kind != FedEvent::Kind::KeyDown || e.key != Key::Escape;  // drops Escape presses
    });
    Input::keyDown(Key::Escape);
    Input::feed(FedEvent{FedEvent::Kind::KeyDown, Key::W});
    Input::feed(FedEvent{FedEvent::Kind::TouchDown, Key::Space, 4, Vec2(2, 3)});
    Input::beginFrame();
    EXPECT_EQ(seen, (std::vector<FedEvent::Kind>{FedEvent::Kind::KeyDown, FedEvent::Kind::KeyDown,
                                                 FedEvent::Kind::TouchDown}));
    EXPECT_FALSE(Input::getKey(Key::Escape));
    EXPECT_TRUE(Input::getKeyDown(Key::W));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).fingerId, 4);
    Input::setFeedTap({});
    Input::keyDown(Key::Escape);
    Input::beginFrame();
    EXPECT_TRUE(Input::getKeyDown(Key::Escape));
}

TEST_F(InputTest, TheEngineResetDropsHeldKeysQueuedEventsAndTouches) {
    Input::keyDown(Key::A);
    Input::touchDown(0, Vec2(1, 1));
    Input::beginFrame();
    Input::keyDown(Key::D);  // queued, not applied yet
    engine::core::Engine::reset();
    Input::beginFrame();
    EXPECT_FALSE(Input::getKey(Key::A));
    EXPECT_FALSE(Input::getKey(Key::D));
    EXPECT_EQ(Input::touchCount(), 0);
}

}  // namespace
