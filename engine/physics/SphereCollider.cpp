/*
 * Reads a sphere collider from scene JSON, the base collider's part before the radius.
 */
#include "engine/physics/SphereCollider.h"

#include "engine/core/SceneLoader.h"

namespace engine::physics {

void SphereCollider::deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) {
    Collider::deserialize(data, loader);
    // Written straight to the field, so changed() is not called here as in setRadius.
    loader.get(data, "radius", radius_);
}

}  // namespace engine::physics
