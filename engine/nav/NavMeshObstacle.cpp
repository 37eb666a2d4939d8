/*
 * Turns an obstacle's local size and centre into a world-space box for the mesh builder, and reads
 * both from scene data.
 */
#include "engine/nav/NavMeshObstacle.h"

#include <cmath>

#include "engine/core/SceneLoader.h"
#include "engine/core/StableMath.h"
#include "engine/core/Transform.h"

namespace engine::nav {

NavBox NavMeshObstacle::box() const {
    const core::Transform& t = transform();
    const Vec3 f = core::math::forward(t.rotation());
    NavBox b;
    b.center = t.transformPoint(center);
    // Absolute scale keeps mirrored objects' extents positive: size 2 at scale -3 gives 6.
    b.size = size * glm::abs(t.lossyScale());
    b.yawDegrees = core::stable::atan2(f.x, f.z) * core::kRad2Deg;
    return b;
}

void NavMeshObstacle::deserialize(const core::Json& data, core::SceneLoader& loader) {
    loader.get(data, "size", size);
    loader.get(data, "center", center);
}

}  // namespace engine::nav
