#pragma once
// Moves the whole crowd once per frame. A member of a group runs after its leader, faster the
// farther it is, turning toward the leader's facing; a neutral follower, and every follower
// once the match has ended, walks from wander node to wander node. Path requests are limited
// to one per second per member and one per three seconds per wanderer.

#include <cstdint>
#include <vector>

#include "engine/ecs/EcsWorld.h"
#include "engine/nav/NavWorld.h"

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

    // What the pass over the workers leaves to the in-order pass for one follower: its whole
    // step, or the filing of the path request it marked.
    struct Deferred {
        uint32_t index;  // in the follower records
        uint8_t inOrder;  // 1: the whole step; 0: file `mark`
        engine::nav::NavWorld::DestinationMark mark;
    };

private:
    // Per block of followers, in order: what is left of them this frame. Blocks are fixed
    // ranges, so the in-order pass reads them the same way on any number of threads.
    struct alignas(64) Block {  // a cache line each: the workers fill neighbouring blocks at once
        std::vector<Deferred> left;
    };
    std::vector<Block> deferred_;
};

}  // namespace game
