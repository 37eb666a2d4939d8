#pragma once
// The scan volume of an AI leader: while a scan runs it grows toward its full size and keeps
// the first suitable follower that enters it (neutral, or of another, strictly smaller
// group); a scan that finds nobody ends at full size with a random wander node instead.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "game/state/GX_GroupData.h"

namespace game {

class GX_TriggerSearch : public engine::core::BehaviourOf<GX_TriggerSearch> {
public:
    int scanArea = 5;
    engine::core::Ref<engine::core::Transform> SearchedTransform;

private:
    engine::core::Vec3 startingScale{1, 1, 1};

public:
    GroupRef data;

    void StartScan();
    // Keeps the result (or takes a wander node when there is none), stops the growth and
    // puts the volume back at its resting size.
    void EndScan();

    void awake() override;
    void start() override;
    void update() override;
    void onTriggerEnter(engine::core::Component& otherCollider) override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;

private:
    bool ScanForFollowers = true;
};

}  // namespace game
