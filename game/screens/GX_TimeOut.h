#pragma once
// The results screen shown when the time runs out or one group is left: the three best
// groups of the final ranking with their sizes and kills, and a restart button.

#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace game {

class GX_TimeOut : public engine::core::BehaviourOf<GX_TimeOut> {
public:
    engine::core::Ref<engine::ui::Text> name1, name2, name3;
    engine::core::Ref<engine::ui::Text> rank1, rank2, rank3;
    engine::core::Ref<engine::ui::Text> kill1, kill2, kill3;
    // The panel's restart control; its click calls Restart().
    engine::core::Ref<engine::ui::Button> restartButton;

    // Fills the rows from the match manager's final ranking. Rows without a group (fewer
    // than three records) are emptied.
    void TimeOutPanelActivate();
    // Reloads the running scene by its name.
    void Restart();

    void awake() override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;
};

}  // namespace game
