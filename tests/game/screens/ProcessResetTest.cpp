// The one reset of process-wide state: every static of the game starts fresh with
// Engine::reset(), and none of them is touched by a scene reload, which they must outlive.

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "game/control/GX_SteeringWheel.h"
#include "game/control/GX_TouchRotateSingle.h"
#include "game/crowd/GX_AllNodes.h"
#include "game/crowd/GX_Follower.h"
#include "game/crowd/GX_PlayerController.h"
#include "game/indicators/GX_OnScreenObjsCount.h"
#include "game/match/GX_GameManager.h"
#include "game/menu/GX_Menu.h"
#include "game/menu/UrlOpener.h"
#include "game/menu/menu.h"
#include "game/monetisation/GX_ADManager.h"
#include "game/promotion_feed/AdManager.h"
#include "game/promotion_feed/MenuAdPage.h"
#include "game/state/MatchEvents.h"
#include "game/state/MatchState.h"
#include "tests/support/EngineFixture.h"

using namespace game;
using engine::core::Vec3;

namespace {

// The fixture adds dirty(), which moves the statics off their starting values, and dirtyCount(),
// which counts how many are still off. The two lists must stay in step: a static set in one but
// missing from the other would go unchecked.
class ProcessResetTest : public testsupport::EngineTest {
protected:
    // Every process-wide value away from its start; the objects live in the current scene.
    void dirty() {
        engine::core::Scene& s = scene();
        // Must come before the addComponent calls below, so that none of these bare, unwired
        // components runs its lifecycle callbacks.
        s.suspendLifecycle();  // the components only stand for themselves here
        engine::core::GameObject& go = s.createObject("Everything");
        // One object carries all seven components and has to outlive the scene load, because the
        // instance checks after the load need the components to exist still.
        s.dontDestroyOnLoad(go);
        GX_GameManager::Instance = &go.addComponent<GX_GameManager>();
        GX_AllNodes::Instance = &go.addComponent<GX_AllNodes>();
        GX_ADManager::_instance = &go.addComponent<GX_ADManager>();
        GX_Menu::instance = &go.addComponent<GX_Menu>();
        menu::instance = &go.addComponent<menu>();
        AdManager::instance = &go.addComponent<AdManager>();
        MenuAdPage::instance = &go.addComponent<MenuAdPage>();
        GX_GameManager::isGameStarted = true;
        GX_GameManager::isGameEnded = true;
        GX_GameManager::endReason = MatchEnd::LastGroup;
        GX_GameManager::matchesStarted = 3;
        GX_Follower::TotalFollowersCount = 7;
        GX_PlayerController::killedBy = "Rex";
        GX_OnScreenObjsCount::ObjectCount = 5;
        GX_TouchRotateSingle::eulerRotation = Vec3(1, 0, 0);
        GX_SteeringWheel::rotationAxis = Vec3(0, 0, 9);
        UrlOpener::open("https://example.org/");
        // dirtyCount() looks at the width alone, so 123 is the number that matters here and in the
        // comparison there.
        engine::render::Screen::setResolution(123, 45);
        engine::input::Input::keyDown(engine::input::Key::Space);
        engine::input::Input::beginFrame();
        // Kept in a member because a Subscription unsubscribes when it goes out of scope. As a
        // local it would be gone when dirty() returns, and the count would be 19.
        subscription = MatchEvents::subscribe<MatchEnded>([](const MatchEnded&) {});
    }
    // How many of the values above are still away from their start.
    static int dirtyCount() {
        // Twenty entries: seven instances, then thirteen plain values. A new entry also needs a
        // line in dirty() and a higher number in the test's assertion.
        const bool dirtyValues[] = {
            bool(GX_GameManager::Instance), bool(GX_AllNodes::Instance), bool(GX_ADManager::_instance),
            bool(GX_Menu::instance), bool(menu::instance), bool(AdManager::instance), bool(MenuAdPage::instance),
            GX_GameManager::isGameStarted, GX_GameManager::isGameEnded, GX_GameManager::endReason != MatchEnd::None,
            GX_GameManager::matchesStarted != 0, GX_Follower::TotalFollowersCount != 0,
            !GX_PlayerController::killedBy.empty(), GX_OnScreenObjsCount::ObjectCount != 0,
            GX_TouchRotateSingle::eulerRotation != Vec3(0), GX_SteeringWheel::rotationAxis != Vec3(0),
            !UrlOpener::requests().empty(), engine::render::Screen::width() == 123,
            engine::input::Input::getKey(engine::input::Key::Space), MatchEvents::subscriberCount() != 0};
        int n = 0;
        for (bool d : dirtyValues) n += d ? 1 : 0;
        return n;
    }
    MatchEvents::Subscription subscription;
};

TEST_F(ProcessResetTest, SceneReloadKeepsEveryStaticAndTheEngineResetClearsThemAll) {
    dirty();
    const int all = dirtyCount();
    // Proves that each entry really was moved off its start. Otherwise a value that was never
    // dirtied would pass the final zero check without showing anything.
    ASSERT_EQ(all, 20);
    std::string error;
    engine().registerSceneBuilder("Next", [](engine::core::Scene&, std::string&) { return true; });
    ASSERT_TRUE(engine().loadSceneNow("Next", error)) << error;
    // The full count again means that the load cleared none of the twenty.
    EXPECT_EQ(dirtyCount(), all);

    engine::core::Engine::reset();
    EXPECT_EQ(dirtyCount(), 0);
}

}  // namespace
