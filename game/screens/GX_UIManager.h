#pragma once
// Holds the game screen's four panels and shows exactly one of them: the menu's play button
// switches to the in-game panel, the match's end (MatchEnded) to one of the two end panels,
// which it then fills.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/state/MatchEvents.h"

namespace game {

class GX_UIManager : public engine::core::BehaviourOf<GX_UIManager> {
public:
    engine::core::Ref<engine::core::GameObject> menuPanel;
    engine::core::Ref<engine::core::GameObject> ingamePanel;
    engine::core::Ref<engine::core::GameObject> timeOutPanel;
    engine::core::Ref<engine::core::GameObject> killedByPanel;

    // Shows the time-out panel and hides the other three.
    void TimeOut();
    // Shows the killed-by panel and hides the other three.
    void KilledBy();

    // The end of the match, as each stop route's last two steps: the scene's first live panel
    // switcher shows the end panel of the reason, then the scene's first live end screen of
    // that kind fills it. Every panel switcher listens from construction on, so one in a scene
    // built without lifecycle calls hears the end too.
    void onMatchEnded(const MatchEnded& e);

    GX_UIManager();
    GX_UIManager(const GX_UIManager& other);
    GX_UIManager& operator=(const GX_UIManager&) = delete;

    void awake() override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;

    // Shows or hides a panel; an unset or destroyed panel is skipped.
    static void setPanel(const engine::core::Ref<engine::core::GameObject>& panel, bool shown);

private:
    void listen();
    MatchEvents::Subscription matchEnded_;
};

}  // namespace game
