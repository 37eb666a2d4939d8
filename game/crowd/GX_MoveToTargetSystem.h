#pragma once
// Moves the whole crowd once per frame. A member of a group runs after its leader, faster the
// farther it is, turning toward the leader's facing; a neutral follower, and every follower
// once the match has ended, walks from wander node to wander node. Path requests are limited
// to one per second per member and one per three seconds per wanderer.

#include <cstdint>
#include <vector>

#include "engine/ecs/EcsWorld.h"

namespace game {

struct FollowAgent;

class GX_MoveToTargetSystem final : public engine::ecs::System {
public:
    static constexpr float kNodeReached = 2.0f;
    static constexpr float kWanderRequestInterval = 3.0f;
    static constexpr float kFollowRequestInterval = 1.0f;
    static constexpr float kStalledSpeed = 0.1f;

    // Member speed and acceleration for a distance to the leader: 0 -> 2, 20 -> 16, unclamped.
    static float followSpeed(float distance);

    void onUpdate(engine::ecs::Registry& registry) override;

private:
    std::vector<uint8_t> leftOver_;       // per follower: what is left to the in-order pass this frame
    std::vector<float> leaderDistance_;  // per follower: a member's distance to its leader, for that pass
};

}  // namespace game
