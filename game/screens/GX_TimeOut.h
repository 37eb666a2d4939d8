#pragma once
// The results screen shown when the time runs out or one group is left: the three best
// groups of the final ranking with their sizes and kills, and a restart button.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace game {

class GX_TimeOut : public engine::core::BehaviourOf<GX_TimeOut> {
public:
    engine::core::Ref<engine::ui::Text> name1, name2, name3;
    engine::core::Ref<engine::ui::Text> rank1, rank2, rank3;
    engine::core::Ref<engine::ui::Text> kill1, kill2, kill3;
    // The player's result: "1st place!" or "You placed 5th of 10", and the player's own row
    // (place, name, size, kills), shown only when the player is outside the top three.
    engine::core::Ref<engine::ui::Text> resultText;
    engine::core::Ref<engine::core::GameObject> ownRow;
    engine::core::Ref<engine::ui::Text> ownPlace, ownName, ownRank, ownKill;
    // The panel's restart control; its click calls Restart().
    engine::core::Ref<engine::ui::Button> restartButton;

    // Fills the rows from the match manager's final ranking. Rows without a group (fewer
    // than three records) are emptied.
    void TimeOutPanelActivate();
    // "1st", "2nd", "3rd", "4th", ..., "11th", "12th", "13th", "21st", ...
    static std::string ordinal(int place);
    // Reloads the running scene by its name.
    void Restart();

    void awake() override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;
};

}  // namespace game
