#pragma once
// Walkable ground of a scene for the navigation mesh: a flat rectangle around the object's
// position, turned with its yaw and stretched by its scale, and the agent the mesh is made
// for. The navigation system gathers surfaces when a scene has loaded.

#include "engine/core/Component.h"
#include "engine/nav/NavMeshBuilder.h"

namespace engine::nav {

class NavMeshSurface : public core::ComponentOf<NavMeshSurface> {
public:
    Vec2 size{100.0f, 100.0f};    // along the object's own x and z [Limit: > 0]
    Vec3 center{0.0f};            // in the object's local space
    NavBuildSettings settings;    // agent radius, height, climb and voxel sizes

    NavGround ground() const;
    void deserialize(const core::Json& data, core::SceneLoader& loader) override;
};

}  // namespace engine::nav
