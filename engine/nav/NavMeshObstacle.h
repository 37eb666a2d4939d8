#pragma once
// A solid box in the way of navigation agents (a building, a wall): size and centre in the
// object's local space, placed by the object's world position, yaw and scale. Pitch and roll
// are ignored. Part of the static geometry gathered when a scene has loaded.

#include "engine/core/Component.h"
#include "engine/nav/NavMeshBuilder.h"

namespace engine::nav {

class NavMeshObstacle : public core::ComponentOf<NavMeshObstacle> {
public:
    Vec3 size{1.0f};    // full extents [Limit: > 0]
    Vec3 center{0.0f};  // in the object's local space

    NavBox box() const;
    void deserialize(const core::Json& data, core::SceneLoader& loader) override;
};

}  // namespace engine::nav
