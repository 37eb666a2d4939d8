#pragma once
// The screen shown when the player's leader is eliminated: the name of the group that did
// it, and a restart button.

#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace game {

class GX_KilledBy : public engine::core::BehaviourOf<GX_KilledBy> {
public:
    engine::core::Ref<engine::ui::Text> Killedname;
    // The panel's restart control; its click calls Restart().
    engine::core::Ref<engine::ui::Button> restartButton;

    // Shows GX_PlayerController::killedBy unchanged.
    void KilledByMethod();
    // Reloads the running scene by its name.
    void Restart();

    void awake() override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;
};

}  // namespace game
