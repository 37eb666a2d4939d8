#pragma once
// Counts the match down and ends it when the time is up.

#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Text.h"

namespace game {

class GX_GameTimer : public engine::core::BehaviourOf<GX_GameTimer> {
public:
    engine::core::Ref<engine::ui::Text> timeText;
    float targetTime = 60;

    void timerEnded();
    void update() override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;

    // "MM:SS" of a remaining time (minutes within the hour, seconds within the minute).
    static std::string format(float seconds);
};

}  // namespace game
