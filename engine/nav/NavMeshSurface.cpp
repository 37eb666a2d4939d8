/*
 * Turns a surface's local rectangle into a world-space ground patch, and reads the rectangle with
 * its agent and voxel settings from scene data.
 */
#include "engine/nav/NavMeshSurface.h"

#include <cmath>

#include "engine/core/SceneLoader.h"
#include "engine/core/StableMath.h"
#include "engine/core/Transform.h"

namespace engine::nav {

NavGround NavMeshSurface::ground() const {
    const core::Transform& t = transform();
    const Vec3 scale = glm::abs(t.lossyScale());
    const Vec3 f = core::math::forward(t.rotation());
    NavGround g;
    g.center = t.transformPoint(center);
    // The rectangle's second extent runs along z, so size.y takes the z scale: (100, 50) at scale
    // (2, 1, 3) gives 200 by 150.
    g.size = Vec2(size.x * scale.x, size.y * scale.z);
    // Heading in xz: forward (1, 0, 0) gives 90 degrees.
    g.yawDegrees = core::stable::atan2(f.x, f.z) * core::kRad2Deg;
    return g;
}

void NavMeshSurface::deserialize(const core::Json& data, core::SceneLoader& loader) {
    loader.get(data, "size", size);
    loader.get(data, "center", center);
    loader.get(data, "agentRadius", settings.agent.radius);
    loader.get(data, "agentHeight", settings.agent.height);
    loader.get(data, "agentMaxClimb", settings.agent.maxClimb);
    loader.get(data, "maxSlope", settings.maxSlopeDegrees);
    loader.get(data, "cellSize", settings.cellSize);
    loader.get(data, "cellHeight", settings.cellHeight);
    loader.get(data, "tileSize", settings.tileSize);
}

}  // namespace engine::nav
