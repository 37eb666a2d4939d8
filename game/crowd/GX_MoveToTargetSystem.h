#pragma once
// Moves the whole crowd once per frame. A member of a group runs after its leader, faster the
// farther it is, turning toward the leader's facing; a neutral follower, and every follower
// once the match has ended, walks from wander node to wander node. Path requests are limited
// to one per second per member and one per three seconds per wanderer.

#include <cstdint>
#include <vector>

#include "engine/ecs/EcsWorld.h"

namespace engine::nav {
class NavMeshAgent;
}

namespace game {

struct FollowAgent;
class GX_Follower;

class GX_MoveToTargetSystem final : public engine::ecs::System {
public:
    static constexpr float kNodeReached = 2.0f;
    static constexpr float kWanderRequestInterval = 3.0f;
    static constexpr float kFollowRequestInterval = 1.0f;
    static constexpr float kStalledSpeed = 0.1f;

    // Member speed and acceleration for a distance to the leader: 0 -> 2, 20 -> 16, unclamped.
    static float followSpeed(float distance);

    void onUpdate(engine::ecs::Registry& registry) override;

    // What the pass over the workers hands to the in-order pass for one follower whose path
    // request is due; valid within the frame's run (nothing is destroyed in between).
    struct Request {
        GX_Follower* follower;
        engine::nav::NavMeshAgent* agent;
        float leaderDistance;  // a member's, or -1 with no own transform
    };

private:
    std::vector<uint8_t> leftOver_;   // per follower: what is left to the in-order pass this frame
    std::vector<Request> requests_;   // per follower, read where leftOver_ says so
    std::vector<uint32_t> pending_;   // the followers left over this frame, in crowd order
};

}  // namespace game
