#pragma once
// Keeps an AI leader's record flag isLeaderOnScreen equal to whether a camera draws the leader.
// One of the visibility counters; it sits with the leader it reads, below the indicators' users.

#include "engine/core/Component.h"

namespace game {

class GX_Leader;

class GX_OnScreenLeader : public engine::core::BehaviourOf<GX_OnScreenLeader> {
public:
    engine::core::Ref<GX_Leader> leaderScript;

    void onBecameVisible() override;
    void onBecameInvisible() override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;

private:
    // A missing leader or record leaves the flag as it is.
    void setOnScreen(bool onScreen);
};

}  // namespace game
