#pragma once
// The record through which the follow system sees one follower object. Besides the follower
// it keeps the follower's own transform, so the per-frame pass does not look it up again;
// the cache is only trusted while the follower is alive and still names that same transform.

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
};

}  // namespace game
