#pragma once
// Holds the game screen's four panels and shows exactly one of them: the menu's play button
// switches to the in-game panel, the match's stop routes to one of the two end panels.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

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

    void awake() override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;

    // Shows or hides a panel; an unset or destroyed panel is skipped.
    static void setPanel(const engine::core::Ref<engine::core::GameObject>& panel, bool shown);
};

}  // namespace game
