#pragma once
// Marker on the follower template: while the object is enabled it is an entity of the ECS
// world carrying a FollowAgent, so GX_MoveToTargetSystem moves it with the rest of the crowd.

#include "engine/core/Component.h"
#include "engine/ecs/Registry.h"

namespace game {

class GX_FollowAgentAuthoring : public engine::core::BehaviourOf<GX_FollowAgentAuthoring> {
public:
    GX_FollowAgentAuthoring() = default;
    // A copy (instantiation) registers on its own when it is enabled.
    GX_FollowAgentAuthoring(const GX_FollowAgentAuthoring& other) : BehaviourOf(other) {}
    GX_FollowAgentAuthoring& operator=(const GX_FollowAgentAuthoring&) = delete;

    engine::ecs::Entity entity() const { return entity_; }

    void onEnable() override;
    void start() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void unregister();
    engine::ecs::Entity entity_;
};

}  // namespace game
