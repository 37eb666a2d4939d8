#pragma once
// The live top-three board: three lines with the leading groups of the standings, each in
// its group's colour, refreshed every frame while the match runs; hides its placeholder then.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "game/state/GX_GroupData.h"

namespace game {

class GX_RankingUi : public engine::core::BehaviourOf<GX_RankingUi> {
public:
    engine::core::Ref<engine::core::GameObject> dummyPlaybutton;
    engine::core::Ref<engine::ui::Text> firstText;
    engine::core::Ref<engine::ui::Text> secondText;
    engine::core::Ref<engine::ui::Text> thirdText;
    std::vector<GroupRef> data;

    void start() override;
    void update() override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;
};

}  // namespace game
