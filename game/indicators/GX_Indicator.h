#pragma once
// A group's label on the in-game screen: the group's size and its leader's name in the group's
// colour. It shows the record as of its last UpdateText; its pointer places it on screen.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/state/GX_GroupData.h"

namespace game {

class GX_LocationIndicator;

class GX_Indicator : public engine::core::BehaviourOf<GX_Indicator> {
public:
    engine::core::Ref<engine::ui::Text> onScreenText;
    engine::core::Ref<engine::ui::Text> onScreenName;
    engine::core::Ref<GX_LocationIndicator> locationIndicator;
    std::vector<engine::core::Ref<engine::ui::Image>> imageRenders;

    // Binds the label to a record: points its pointer at the record's leader, takes the
    // group colour once and shows the texts. An empty record leaves the label unbound.
    void setUpIndicator(GroupRef data);
    void UpdateText();
    void ChangeColor(engine::core::Color c);
    // Hides the label for the rest of the match.
    void OnDeath();

    void start() override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;

private:
    GroupRef data;
};

}  // namespace game
