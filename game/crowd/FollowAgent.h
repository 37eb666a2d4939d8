#pragma once
// The record through which the follow system sees one follower object. Besides the follower
// it keeps the follower's own transform, so the per-frame pass does not look it up again;
// the cache is only trusted while the follower is alive and still names that same transform.
// The goal's position is kept too, for as long as neither the goal nor its parent changed, and
// what the system last set on the follower's agent and animation controller.

#include <cstdint>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace game {

class GX_Follower;

struct FollowAgent {
    engine::core::Ref<GX_Follower> followerInstance;

    // Kept by GX_MoveToTargetSystem.
    engine::core::Transform* ownTransform = nullptr;  // the follower object's own transform
    uint32_t ownTransformSlot = 0;                   // identity of the Ref it was taken from
    uint32_t ownTransformGeneration = 0;
    // The goal's world position as last read, with the change stamps of the goal and its
    // parent then: a wander node under a still parent is not worked out again every frame.
    uint32_t goalSlot = 0;        // identity of the goal's Ref when it was read (0: none)
    uint32_t goalGeneration = 0;
    uint32_t goalStamp = 0;
    uint32_t goalParentStamp = 0;
    engine::core::Vec3 goalPosition{0, 0, 0};
    // What this system last left on the follower's agent (speed, acceleration) and animation
    // controller (state), named by their Refs' identity: true while no one else has changed
    // any agent's pace or any controller's state since (the counts of such changes were the
    // ones seen), so a wanderer keeping its walk reaches neither. 0 seen: nothing known.
    uint32_t agentSlot = 0;
    uint32_t agentGeneration = 0;
    uint32_t motionChangesSeen = 0;
    float agentSpeed = 0;
    float agentAcceleration = 0;
    uint32_t animSlot = 0;
    uint32_t animGeneration = 0;
    uint32_t stateChangesSeen = 0;
    int32_t animState = 0;
};

}  // namespace game
