#pragma once
// The in-game HUD: the three leading groups of the live standings with their sizes, the
// leader's kill count and the remaining time, rewritten every physics step while the match runs.

#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Text.h"
#include "game/state/GX_GroupData.h"

namespace game {

class GX_GameManager;
class GX_GameTimer;

class GX_InGame : public engine::core::BehaviourOf<GX_InGame> {
public:
    engine::core::Ref<engine::ui::Text> timeTxt;
    engine::core::Ref<engine::ui::Text> killNumTxt;
    engine::core::Ref<engine::ui::Text> player1;
    engine::core::Ref<engine::ui::Text> player2;
    engine::core::Ref<engine::ui::Text> player3;
    engine::core::Ref<GX_GameManager> gm;
    std::vector<GroupRef> data;
    engine::core::Ref<GX_GameTimer> gt;

    void start() override;
    void fixedUpdate() override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;
};

}  // namespace game
