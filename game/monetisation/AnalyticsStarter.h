#pragma once
// Starts the analytics service with the game's app key and the "Android" channel and signs
// the fixed profile in, every time a scene that holds it starts.

#include "engine/core/Component.h"

namespace game {

class AnalyticsStarter : public engine::core::BehaviourOf<AnalyticsStarter> {
public:
    void start() override;
};

}  // namespace game
